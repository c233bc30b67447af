// Fuzz target: the BGRA decoder over arbitrary bytes.
#include "engine/graphics/image/jpeg_loader.h"
#include "engine/graphics/image/png_loader.h"
#include "tests/fuzz/image_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzImageDecoder(DecodeBgraImage, data, size);
  return 0;
}
