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

TkwSHXSettings& SHXSettings();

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
