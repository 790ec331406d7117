/*
 * Hands the command line to RunProgram and returns its exit code.
 */
#include "companions/texteditor/EditorProgram.h"

int main(int argc, char** argv) {
    return qeltedit::RunProgram(argc, argv);
}
