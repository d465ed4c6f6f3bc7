// effectpreview: draws a particle effect headless into a PNG.
#include "EffectPreview.h"

int main(int argc, char** argv) {
    return Tovo::EffectPreview::RunCommandLine(argc, argv);
}
