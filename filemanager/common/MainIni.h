#pragma once
// The settings file of the program, opened on demand and freed by whoever finished with it;
// the next OpenMainIni reads the file again.
#include <memory>

#include "platform/core/IniFile.h"

namespace qeldesk {

extern std::unique_ptr<platform::TIniFile> MainIni;

void OpenMainIni();
void FreeMainIni();

}  // namespace qeldesk
