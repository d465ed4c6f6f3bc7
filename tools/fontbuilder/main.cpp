/*
 * Hands the command line to the font builder and returns its exit status.
 */
#include "FontBuilder.h"

int main(int argc, char** argv) {
    return Tovo::FontBuilder::RunCommandLine(argc, argv);
}
