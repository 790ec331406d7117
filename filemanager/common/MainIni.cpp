/*
 * Holds the one shared settings object; opening again keeps the existing one, and freeing
 * invalidates pointers to it.
 */
#include "filemanager/common/MainIni.h"

#include "filemanager/common/ProgramFolders.h"

namespace qeldesk {

std::unique_ptr<platform::TIniFile> MainIni;

void OpenMainIni() {
    if (!MainIni) MainIni = std::make_unique<platform::TIniFile>(SettingsFileName());
}

void FreeMainIni() {
    MainIni.reset();
}

}  // namespace qeldesk
