/*
 * Starts the file manager: it hands over the CAD engine's functions, registers the optional
 * features one after another, then runs the program and returns its result as the exit code.
 */
#include "engine/Exports.h"
#include "filemanager/archive/ArchivePanel.h"
#include "filemanager/common/CadClient.h"
#include "filemanager/drawings/DescriptionCommands.h"
#include "filemanager/drawings/DrawingThumbnails.h"
#include "filemanager/drawings/ImagePreviews.h"
#include "filemanager/drawings/PreviewWindow.h"
#include "filemanager/drawings/ScreenCapture.h"
#include "filemanager/window/BatchPlot.h"
#include "filemanager/window/ProgramStart.h"

int main(int argc, char** argv) {
    // The entries are matched by position, so their order has to follow the members of the table.
    qeldesk::CadExports() = {fshowcad, fresizecad,  fclosecad,       fDrawBmp,
                             fFreeBmp, fCancelDraw, fDrawBmpOnThread};
    qeldesk::RegisterImagePreviews();
    qeldesk::RegisterViewerSupport();
    qeldesk::RegisterDrawingThumbnails();
    qeldesk::RegisterDescriptions();
    qeldesk::RegisterScreenCapture();
    qeldesk::RegisterArchivePanel();
    qeldesk::RegisterBatchPlot();
    return qeldesk::RunProgram(argc, argv);
}
