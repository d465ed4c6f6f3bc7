// JPEG decoder (libjpeg glue, size limits, error recovery), baseline and
// progressive, on arbitrary bytes.
#include "DecodedImageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TovoFuzz::DecodeAndCheck(&Tovo::DecodeJpeg, data, size);
    return 0;
}
