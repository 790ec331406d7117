#pragma once
// Icons of the file list. The desktop's icon theme gives them where it has one; without a theme
// the program's own icons still tell folders, drawings, pictures and documents apart. Drawings
// always take the program's own icon: themes know nothing of them.
#include <QIcon>
#include <string>

class QLabel;

#include "filemanager/common/FileRecords.h"

namespace qeldesk {

QIcon FolderIcon();
QIcon PlainFileIcon();
// The icon of a file of this kind and name (by its extension, not its content).
QIcon FileIconFor(const std::string& path, TFileKind kind);
// The icon centred on a grey picture of the control's size.
void DrawIconPicture(const QIcon& icon, QLabel* picture);

}  // namespace qeldesk
