// 2D tile draws onto the back screen of the hardware window model at 640 x 480 x 32, with the tiles held as display
// surfaces (the default: copies between surfaces and locks of the tile surface) against the same tiles held as memory
// images (the graphics made with system memory asked for), in the same run: 48 cells of 96 x 96 cut from a 1024 x 1024
// sheet per frame, with and without the transparent colour, and added at a low level (a blended draw).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/image/graph_image.h"
#include "engine/graphics/surface2d.h"
#include "platform/base/backend.h"
#include "platform/base/clock.h"
#include "platform/window/window.h"

namespace {

constexpr int kSheet = 1024, kCell = 96, kDraws = 48;

// The engine, headless in the hardware window model at 32 bits, drawing to the back screen; started once. Two copies
// of one sheet: [0] held as a display surface, [1] as a memory image. A quarter of each cell is the transparent colour
// (black), the rest a pattern.
const int* Sheets() {
  static int sheets[2] = {-1, -1};
  static const bool started = [] {
    char dirTemplate[] = "/tmp/tile-bench-XXXXXX";
    const char* made = mkdtemp(dirTemplate);
    if (made == nullptr || chdir(made) != 0) return false;
    static const std::string directory = made;
    platform::RequestBackend(platform::BackendKind::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    platform::SetInstanceLockDirectory(directory);
    ChangeWindowMode(1);
    SetLogFileOutput(0);
    if (StartEngine() != 0) return false;
    std::atexit([] {
      EndEngine();
      std::error_code ignored;
      std::filesystem::remove_all(directory, ignored);
    });
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kSheet) * kSheet);
    for (int y = 0; y < kSheet; ++y) {
      for (int x = 0; x < kSheet; ++x) {
        const bool clear = (x % kCell) < kCell / 4;
        pixels[static_cast<std::size_t>(y) * kSheet + x] =
            clear ? 0u : 0xFF000000u | static_cast<std::uint32_t>((x * 7) << 16 | (y * 3) << 8 | (x ^ y));
      }
    }
    GraphImage image{};
    CreateColorData(&image.colorData, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    image.width = image.height = kSheet;
    image.pitch = kSheet * 4;
    image.pixels = pixels.data();
    ApiLockGuard lock;
    SetFlipWaitForVBlank(0);
    SelectDrawTargetBody(-2);
    for (int i = 0; i < 2; ++i) {
      SetUseVideoMemoryFlagBody(i == 0 ? 1 : 0);
      sheets[i] = CreateGraph(kSheet, kSheet, 0, 0, 0);
      if (sheets[i] < 0 || TransferImageToAllTiles(&image, nullptr, 0, 0, GetGraphData(sheets[i])) < 0) return false;
    }
    SetUseVideoMemoryFlagBody(1);
    return true;
  }();
  return started ? sheets : nullptr;
}

// One frame: the cells drawn over the screen, then the draws held back applied (the present would do it).
void Frame(int sheet, int transparent, int blendMode, int param) {
  SetBlendMode(blendMode, param);
  for (int i = 0; i < kDraws; ++i) {
    const int cx = (i * 5) % (kSheet / kCell), cy = (i * 3) % (kSheet / kCell);
    DrawGraphPart((i * 83) % (640 - kCell), (i * 47) % (480 - kCell), cx * kCell, cy * kCell, kCell, kCell, sheet,
                  transparent, 0);
  }
  SetBlendMode(0, 0);
  ApiLockGuard apply;
}

template <int Storage, int Transparent, int BlendMode, int Param>
void BM_TileFrame(benchmark::State& state) {
  const int* sheets = Sheets();
  if (sheets == nullptr) {
    state.SkipWithError("the engine did not start");
    return;
  }
  for (auto _ : state) Frame(sheets[Storage], Transparent, BlendMode, Param);
}
BENCHMARK_TEMPLATE(BM_TileFrame, 0, 0, 0, 0)->Name("BM_TileCopy/DisplaySurface");
BENCHMARK_TEMPLATE(BM_TileFrame, 1, 0, 0, 0)->Name("BM_TileCopy/MemoryImage");
BENCHMARK_TEMPLATE(BM_TileFrame, 0, 1, 0, 0)->Name("BM_TileKeyedCopy/DisplaySurface");
BENCHMARK_TEMPLATE(BM_TileFrame, 1, 1, 0, 0)->Name("BM_TileKeyedCopy/MemoryImage");
BENCHMARK_TEMPLATE(BM_TileFrame, 0, 1, 2, 64)->Name("BM_TileKeyedAdd/DisplaySurface");
BENCHMARK_TEMPLATE(BM_TileFrame, 1, 1, 2, 64)->Name("BM_TileKeyedAdd/MemoryImage");

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_TileCopy/DisplaySurface", "BM_TileCopy/MemoryImage"},
                               {"BM_TileKeyedCopy/DisplaySurface", "BM_TileKeyedCopy/MemoryImage"},
                               {"BM_TileKeyedAdd/DisplaySurface", "BM_TileKeyedAdd/MemoryImage"}});
}
