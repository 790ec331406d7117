#pragma once
// Printing a drawing: a printer takes no drawing file, so the engine draws it and the picture is
// printed. Files that are printer data already (plot files, PostScript, PDF, pictures, text) go
// to the print command as they are.
#include <string>

#include "filemanager/common/FileRecords.h"

class QWidget;

namespace qeldesk {

// Whether a file of the kind is a drawing that only its drawing can print.
bool IsDrawingToRender(TFileKind kind);

// Asks for the printer, then prints the drawing fitted to the page. The user is told when the
// engine cannot draw it; nothing is printed then.
void PrintDrawing(QWidget& window, const std::string& path);

}  // namespace qeldesk
