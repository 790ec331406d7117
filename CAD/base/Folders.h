#pragma once
// The temporary folder, whether a folder can be written, and the folders of stroke fonts that a
// CAD application's support-folder list names.
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

// With a trailing "/".
std::string GetTempFolder();
// Creates a file of a fresh name in the folder and removes it again: true only when both work.
// Never touches a file that is already there.
bool IsFolderWritable(std::string_view folder);
// At least one "*.shx" file (any letter case) in the folder itself.
bool FolderHasSHXFiles(std::string_view folder);

// The process-wide support-folder list: folders separated by ";", as a CAD application's
// profile keeps them. Empty until the settings fill it.
std::string& SupportFolderList();
// Appends to list the folders of the list (the process-wide one when none is given) that hold
// stroke fonts; false for a null list, else whether the list holds anything afterwards.
bool GetAutoCADSupportFolders(std::vector<std::string>* list);
bool GetAutoCADSupportFolders(std::vector<std::string>* list, std::string_view folders);

}  // namespace ravlin
