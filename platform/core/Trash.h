#pragma once
// The user's own freedesktop trash, without the toolkit, for programs that must stay small.
#include <string>

namespace platform {

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when XDG_DATA_HOME is unset or not absolute.
std::string UserTrashFolder();

// Moves a file into UserTrashFolder(): the record info/<name>.trashinfo is created first
// (exclusively, so a name in use gets ".2", ".3", ...), then the file goes to files/<name> by a
// rename, or by a copy and a removal when the trash lies on another file system. On failure the
// file stays where it was, no record is left and `reason` says why.
bool MoveToUserTrash(const std::string& path, std::string& reason);

}  // namespace platform
