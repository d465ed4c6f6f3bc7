// PNG decoder (libpng glue, size limits, error recovery) on arbitrary bytes.
#include "DecodedImageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TovoFuzz::DecodeAndCheck(&Tovo::DecodePng, data, size);
    return 0;
}
