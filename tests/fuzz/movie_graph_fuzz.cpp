// Movie files through the engine's own graphic loading, on a started headless engine: arbitrary bytes written to a
// file and loaded as a graphic (an image decode is tried first, then the movie open with its sound track made into a
// buffer of the engine's sound device), then played, a few frames pulled and drawn, the sound mixed a little, paused
// and deleted. The first byte picks the movie mode, texture or not and the frames pulled; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/mem_alloc.h"
#include "engine/graphics/graph_load.h"
#include "engine/graphics/movie.h"
#include "platform/audio/audio.h"
#include "platform/files/path.h"
#include "tests/fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  fuzz::StartEngineOnce();
  static const std::string native = fuzz::TempDirectory() + "/movie_graph.avi";
  static const std::string name = platform::ToEnginePath(native);
  std::FILE* file = std::fopen(native.c_str(), "wb");
  if (file == nullptr) std::abort();
  const bool written = std::fwrite(data + 1, 1, size - 1, file) == size - 1;
  if (std::fclose(file) != 0 || !written) std::abort();

  const int mode = data[0] & 3;
  const int wantTexture = (data[0] >> 2) & 1;
  const int frames = 1 + ((data[0] >> 3) & 3);
  const bool pause = (data[0] & 0x20) != 0;

  fuzz::EngineLock lock;
  const int blocksBefore = g_MemAlloc.blockCount;
  const int handle = LoadGraphFromFile(name.c_str(), wantTexture, 0, mode);
  if (handle < 0) return 0;
  PlayMovieGraph(handle);
  std::int16_t mix[2 * 512];
  for (int i = 0; i < frames; ++i) {
    UpdateMovieFrame(handle, i & 1);
    DrawGraphAt(i * 3, i * 2, handle, i & 1);
    platform::MixAudio(mix, 512);
  }
  if (pause) {
    PauseMovieGraph(handle);
    UpdateMovieFrame(handle, 1);
    DrawGraphAt(0, 0, handle, 1);
  }
  if (DeleteGraphic(handle, 0) != 0) std::abort();
  if (g_MemAlloc.blockCount != blocksBefore) std::abort();  // the movie and its graphic give back every block
  return 0;
}
