#pragma once
// The SHX settings of a test: fonts from one folder, a default font of it and no CAD support
// folders; the settings before come back when it goes.
#include <string>

#include "CAD/model/ConverterFonts.h"

namespace qeltest {

class ScopedShxFolder {
public:
    ScopedShxFolder(const std::string& AFolder, const std::string& ADefaultFont)
        : FSaved(ravlin::SHXSettings()) {
        ravlin::TkwSHXSettings& s = ravlin::SHXSettings();
        s.SearchPath = AFolder;
        s.DefaultFont = ADefaultFont;
        s.UseCADSupportFolders = false;
    }
    ~ScopedShxFolder() { ravlin::SHXSettings() = FSaved; }
    ScopedShxFolder(const ScopedShxFolder&) = delete;
    ScopedShxFolder& operator=(const ScopedShxFolder&) = delete;

private:
    ravlin::TkwSHXSettings FSaved;
};

}  // namespace qeltest
