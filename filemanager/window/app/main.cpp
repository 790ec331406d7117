#include "filemanager/drawings/DescriptionCommands.h"
#include "filemanager/drawings/ImagePreviews.h"
#include "filemanager/window/ProgramStart.h"

int main(int argc, char** argv) {
    qeldesk::RegisterImagePreviews();
    qeldesk::RegisterDescriptions();
    return qeldesk::RunProgram(argc, argv);
}
