#include "filemanager/window/ProgramStart.h"

int main(int argc, char** argv) {
    return qeldesk::RunProgram(argc, argv);
}
