#include "filemanager/drawings/ImagePreviews.h"
#include "filemanager/window/ProgramStart.h"

int main(int argc, char** argv) {
    qeldesk::RegisterImagePreviews();
    return qeldesk::RunProgram(argc, argv);
}
