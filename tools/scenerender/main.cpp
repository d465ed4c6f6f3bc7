/*
 * Entry point that passes argc and argv to RunCommandLine and returns its exit code.
 */
#include "SceneRender.h"

int main(int argc, char** argv) {
    return Tovo::SceneRender::RunCommandLine(argc, argv);
}
