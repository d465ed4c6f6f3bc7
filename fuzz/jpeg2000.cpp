// JPEG 2000 decoder (OpenJPEG glue; J2K codestreams and JP2 files) on
// arbitrary bytes.
#include "DecodedImageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TovoFuzz::DecodeAndCheck(&Tovo::DecodeJpeg2000, data, size);
    return 0;
}
