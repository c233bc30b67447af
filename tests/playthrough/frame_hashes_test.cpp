// Every presented frame of one segment, hashed into a file, so that two builds of the game (GCC and Clang, say) can
// be compared frame by frame: the same files, seed and driver must give the same game and the same pictures. Runs
// only when PLAYTHROUGH_FRAME_HASHES names the output file; PLAYTHROUGH_FRAME_SEGMENT picks the segment (default
// hero0-stage-1) and PLAYTHROUGH_FRAME_LIMIT its frames (default 5000); PLAYTHROUGH_FRAME_PNGS lists frame numbers
// (comma-separated) to save as <output file>.<number>.png, to look at frames that differ.
//
// Each line: the frame's number among the presented frames, the game mode, a hash of its pixels and a hash of the
// game's state when it was presented (the random generator, the hero, the enemy and hazard pools).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/flow/main_loop.h"
#include "platform/display/ddraw.h"
#include "platform/display/headless_display.h"
#include "tests/engine_start/engine_fixture.h"
#include "tests/playthrough/segments.h"
#include "tests/support/child_wait.h"
#include "tests/support/test_skips.h"

namespace playthrough {
namespace {

constexpr std::uint32_t kSeed = 20260101;

struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void Add(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  void Add(std::int32_t v) { Add(&v, sizeof v); }
};

// Field by field (records copied whole may carry padding bytes that differ between compilers).
std::uint64_t StateHash() {
  Fnv f;
  std::size_t size = 0;
  const void* random = RandomStateBytes(&size);
  f.Add(random, size);
  for (std::int32_t v : {game_mode, static_cast<int>(PlayerState), static_cast<int>(mx), static_cast<int>(my), g_x, g_y,
                         static_cast<int>(hp), static_cast<int>(sp), static_cast<int>(money)}) {
    f.Add(v);
  }
  for (const EnemyRecord& e : enemy_pool) {
    for (std::int32_t v : {e.type, e.state, e.x, e.y, e.hp}) f.Add(v);
  }
  for (const HazardRecord& h : hazard_pool) {
    for (std::int32_t v : {h.type, h.state, h.x, h.y}) f.Add(v);
  }
  return f.h;
}

std::FILE* g_out = nullptr;
std::string g_path;
std::vector<unsigned long long> g_pngs;
std::uint64_t g_frames = 0;
std::vector<std::uint8_t> g_held;

// Hashes the frame, then stores it in the headless framebuffer as the display would without a hook.
void HashAndStore(const platform::dd::Frame& frame) {
  const std::uint8_t* rows = frame.pixels;
  int pitch = frame.pitch;
  if (rows == nullptr && frame.held != nullptr) {
    pitch = frame.width * 4;
    g_held.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(frame.height));
    frame.held->read(g_held.data(), pitch);
    rows = g_held.data();
  }
  Fnv f;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      std::uint32_t p;
      std::memcpy(&p, rows + static_cast<std::ptrdiff_t>(y) * pitch + 4 * x, 4);
      p &= 0xFFFFFFu;
      f.Add(&p, sizeof p);
    }
  }
  const unsigned long long n = g_frames++;
  std::fprintf(g_out, "%llu %d %016llx %016llx\n", n, game_mode, static_cast<unsigned long long>(f.h),
               static_cast<unsigned long long>(StateHash()));
  platform::headless::StoreFrameRows(frame.window, frame.width, frame.height, rows, pitch);
  for (unsigned long long wanted : g_pngs) {
    if (wanted == n) platform::headless::SaveFramebufferPng(g_path + "." + std::to_string(n) + ".png");
  }
}

class FrameHashes : public engine_test::HeadlessEngine {};

TEST_F(FrameHashes, EveryPresentedFrameOfASegmentHashedToAFile) {
  const char* path = std::getenv("PLAYTHROUGH_FRAME_HASHES");
  if (path == nullptr) SKIP_INTENDED() << "PLAYTHROUGH_FRAME_HASHES names the output file";
  const char* name = std::getenv("PLAYTHROUGH_FRAME_SEGMENT");
  const Segment* segment = FindSegment(name != nullptr ? name : "hero0-stage-1");
  ASSERT_NE(segment, nullptr);
  const char* limit = std::getenv("PLAYTHROUGH_FRAME_LIMIT");
  g_path = path;
  if (const char* pngs = std::getenv("PLAYTHROUGH_FRAME_PNGS")) {
    for (const char* p = pngs; *p != '\0';) {
      char* end = nullptr;
      g_pngs.push_back(std::strtoull(p, &end, 10));
      if (end == p) break;
      p = *end == ',' ? end + 1 : end;
    }
  }
  const int frames = limit != nullptr ? std::atoi(limit) : 5000;
  ASSERT_TRUE(WriteResources());
  CraftFiles(segment->start);
  const pid_t child = fork();
  if (child == 0) {
    g_out = std::fopen(path, "w");
    if (g_out == nullptr) std::_Exit(2);
    DriverOptions options;
    options.seed = kSeed;
    options.frame_limit = frames;
    options.routes_folder = PLAYTHROUGH_ROUTES_DIR;
    Driver driver(segment->errands, options);
    InstallDriver(&driver);
    platform::dd::SetPresentHook(HashAndStore);
    game_main();
    std::fprintf(g_out, "presented %llu hooked %llu frames %d\n",
                 static_cast<unsigned long long>(platform::dd::PresentedFrames()),
                 static_cast<unsigned long long>(g_frames), driver.record().frames);
    std::fclose(g_out);
    std::_Exit(0);
  }
  int status = 0;
  const double seconds = SegmentSeconds(frames);
  ASSERT_TRUE(test_support::WaitForChild(child, &status, seconds))
      << "the game process hashing " << frames << " frames of " << segment->name << ": "
      << test_support::ChildHung(seconds);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace playthrough
