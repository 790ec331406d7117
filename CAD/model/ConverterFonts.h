#pragma once
// Process-wide font settings every new drawing database starts from, and the SHX search path
// it composes from them.
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/Constants.h"

namespace ravlin {

class TkwDXFConverter;
class TkwDXFEntity;

struct TkwSHXSettings {
    // Folders separated by ";".
    std::string SearchPath;
    std::string DefaultFont{DefaultSHXFontName};
    bool UseSHXFonts = true;
    // Whether the support folders of an installed CAD application join the search path.
    bool UseCADSupportFolders = true;
};

// Written at start-up; the search path changes later only through SetSHXSearchPath.
TkwSHXSettings& SHXSettings();
// The settings a new database starts from: this thread's search path when one is set
// (TkwThreadSHXSearchPath), else the process-wide settings, copied under their lock.
TkwSHXSettings CurrentSHXSettings();
// The search path of the databases made from now on, with SHX fonts on; safe beside loads on
// other threads.
void SetSHXSearchPath(std::string path);

// While it lives, the databases this thread makes search path for SHX fonts: a worker's
// loads take their own folder whatever the process-wide setting says.
class TkwThreadSHXSearchPath {
public:
    explicit TkwThreadSHXSearchPath(std::string path);
    ~TkwThreadSHXSearchPath();
    TkwThreadSHXSearchPath(const TkwThreadSHXSearchPath&) = delete;
    TkwThreadSHXSearchPath& operator=(const TkwThreadSHXSearchPath&) = delete;

private:
    std::string FOuter;
    bool FHadOuter;
};

// The folders of the process-wide support-folder list that hold stroke fonts.
std::vector<std::string> CADSupportFolders();

// The folders, then the search path, as one ";"-separated list without empty entries: never
// ";;", no leading ";", and a final ";" unless the list is empty.
std::string ComposeSHXSearchPath(const std::vector<std::string>& folders,
                                 std::string_view searchPath);

// The block record of the external reference a dependent name ("PLAN|WALLS") comes from: the
// part before the first "|", without regard to case; null when there is none.
TkwDXFEntity* FindXrefByDependentName(const TkwDXFEntity* AEntity, TkwDXFConverter* AConverter);

}  // namespace ravlin
