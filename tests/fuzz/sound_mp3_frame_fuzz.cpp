// The MPEG frame-header parser and the MP3 frame walk alone, on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/files/file_functions.h"
#include "engine/core/mem_stream.h"
#include "engine/sound/sound.h"

// Parses a frame header straight from the first four input bytes, so this step runs only when at
// least four exist; any header it accepts must report a positive frame length and sample count, or
// the input traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 4) {
    MpegFrameHeader header{};
    if (ParseMpegFrameHeader(data, &header) == 0 && (header.frameBytes <= 0 || header.samples <= 0)) __builtin_trap();
  }
  // Larger inputs are skipped, which also keeps the size within the uint32 stream length and the
  // int range check below.
  if (size > (1u << 20)) return 0;
  MemStream* stream = OpenMemStream(data, static_cast<std::uint32_t>(size));
  if (stream == nullptr) return 0;
  SoundConverter converter{};
  // The stream is set on the converter by hand and OpenMp3Acm is called alone, so only the MP3
  // frame walk runs, not the format probing of OpenSoundConverter.
  converter.source = StreamSource{*GetMemStreamFunctions(), reinterpret_cast<StreamHandle>(stream)};
  if (OpenMp3Acm(&converter) == 0) {
    // An accepted walk must place its data range wholly inside the input: start not negative, size
    // positive, end at most the input size.
    if (converter.dataStart < 0 || converter.dataSize <= 0 ||
        converter.dataStart + converter.dataSize > static_cast<int>(size))
      __builtin_trap();
    // The flag is set before closing so the converter is closed as an opened one.
    converter.open = 1;
    CloseConverter(&converter);
  }
  CloseMemStream(reinterpret_cast<StreamHandle>(stream));
  return 0;
}
