/*
 * Starts the image editor and returns RunProgram's result as the exit code.
 */
#include "companions/imageeditor/MainForm.h"

int main(int argc, char** argv) {
    return rastiv::RunProgram(argc, argv);
}
