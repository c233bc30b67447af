// Movies in graphics: frames follow the virtual clock (one frame per presented screen or per 18 ms), the sound track
// reaches the mix, pause, end and play again, release and reopen around a device rebuild (and a reopen that fails),
// and damaged files and files without a picture refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../engine_start/engine_fixture.h"
#include "../support/movie_writer.h"
#include "engine/core/api_lock.h"
#include "engine/core/archive/archive_writer.h"
#include "engine/core/public_api.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_load.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/movie.h"
#include "engine/graphics/surface2d.h"
#include "platform/audio/headless_audio.h"
#include "platform/base/clock.h"
#include "platform/base/debug_output.h"
#include "platform/files/path.h"
#include "tests/support/context_mode.h"

namespace engine_test {
namespace movies_test {

constexpr int kFps = 10, kFrames = 20;  // 2 s

std::uint32_t Painted(int n, int x, int y) {
  return (static_cast<std::uint32_t>(n * 8) << 16) | static_cast<std::uint32_t>(x * 4) << 8 |
         static_cast<std::uint32_t>(y * 4);
}

// The frame number the graphic shows (its red channel / 8).
int ShownFrame(int handle) {
  ApiLockGuard lock;
  const GraphData* g = GetGraphData(handle);
  MEMIMG view{};
  const MEMIMG* image = TileMemImg(GetSurface2D(g->Tiles[0]), &view);
  std::uint32_t v = 0;
  std::memcpy(&v, image->Image + image->Pitch + 4, 4);
  EXPECT_EQ(v & 0xFFFF, (4u << 8) | 4u);  // pixel (1, 1)
  return static_cast<int>((v >> 16) & 0xFF) / 8;
}

// A 16-bit stereo WAV file of silence: a media file without a picture.
std::string SoundFileBytes() {
  const std::uint32_t data = 44100 * 4 / 10;
  std::string b = "RIFF";
  auto u32 = [&b](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&b](std::uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
  };
  u32(36 + data);
  b += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  b += "data";
  u32(data);
  b.append(data, '\0');
  return b;
}

// Writes dir/MOV.PAC holding the given files and switches archive reading on for it.
void WriteMovieArchive(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  ArchiveWriterEntry root;
  root.directory = true;
  for (const auto& [name, bytes] : files) {
    ArchiveWriterEntry file;
    file.name = name;
    file.data.assign(bytes.begin(), bytes.end());
    root.children.push_back(file);
  }
  std::vector<std::uint8_t> image;
  std::string error;
  ASSERT_TRUE(WriteArchive(root, MakeArchiveWriteOptions("3842"), &image, &error)) << error;
  std::ofstream(dir + "/MOV.PAC", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  ASSERT_EQ(SetUseArchiveFiles(1), 0);
  ASSERT_EQ(SetArchiveExtension("PAC"), 0);
  ASSERT_EQ(SetArchiveKeyString("3842"), 0);
}

class Movies : public HeadlessEngine {
 protected:
  void SetUp() override {
    HeadlessEngine::SetUp();
    movie_test::MovieParams params;
    params.fps = kFps;
    params.frames = kFrames;
    params.toneHz = 441;
    ASSERT_TRUE(movie_test::WriteMovie(directory_ + "/clip.avi", params, Painted));
    // The shown frame is read from the graphic's 2D tile image, which a texture graphic does not have: software path
    // only (tests/graphics_d3d checks movie frames in textures).
    contextMode_.Set();
    ASSERT_EQ(StartEngine(), 0);
  }
  void TearDown() override {
    HeadlessEngine::TearDown();
    ResetDisplaySettings();
  }
  test_support::ContextModePin contextMode_;
  // Advances the virtual clock, then draws the graphic (which pulls its frame).
  static void WaitAndDraw(int ms, int handle) {
    platform::SleepMilliseconds(static_cast<std::uint32_t>(ms));
    ASSERT_EQ(DrawGraphAt(0, 0, handle, 0), 0);
  }
};

TEST_F(Movies, FramesFollowTheClockAndPauseHoldsThem) {
  const int handle = LoadGraphicFile("clip.avi");
  ASSERT_GE(handle, 0);
  int w = 0, h = 0;
  ASSERT_EQ(GetGraphicSize(handle, &w, &h), 0);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  {
    ApiLockGuard lock;
    EXPECT_EQ(GetMovieStateToGraph(handle), 0);
    ASSERT_EQ(PlayMovieGraph(handle), 0);
    EXPECT_EQ(GetMovieStateToGraph(handle), 1);
  }
  WaitAndDraw(50, handle);
  EXPECT_EQ(ShownFrame(handle), 0);
  // Frame n is due at n / 10 s of stream time.
  for (const int n : {3, 7, 12}) {
    WaitAndDraw(n * 100 + 50 - (n == 3 ? 50 : n == 7 ? 350 : 750), handle);
    EXPECT_EQ(ShownFrame(handle), n);
  }
  {
    ApiLockGuard lock;
    ASSERT_EQ(PauseMovieGraph(handle), 0);
  }
  WaitAndDraw(500, handle);
  EXPECT_EQ(ShownFrame(handle), 12);
  {
    ApiLockGuard lock;
    ASSERT_EQ(PlayMovieGraph(handle), 0);
  }
  WaitAndDraw(200, handle);
  EXPECT_EQ(ShownFrame(handle), 14);
}

TEST_F(Movies, TheEndStopsTheMovieAndPlayStartsItAgain) {
  const int handle = LoadGraphicFile("clip.avi");
  ASSERT_GE(handle, 0);
  {
    ApiLockGuard lock;
    ASSERT_EQ(PlayMovieGraph(handle), 0);
  }
  for (int i = 0; i < 30; ++i) WaitAndDraw(100, handle);
  EXPECT_EQ(ShownFrame(handle), kFrames - 1);
  {
    ApiLockGuard lock;
    EXPECT_EQ(GetMovieStateToGraph(handle), 0);
    ASSERT_EQ(PlayMovieGraph(handle), 0);
  }
  WaitAndDraw(50, handle);
  EXPECT_EQ(ShownFrame(handle), 0);
  WaitAndDraw(500, handle);
  EXPECT_EQ(ShownFrame(handle), 5);
}

TEST_F(Movies, TheSoundTrackPlaysInTheMixOnlyWhileTheMovieRuns) {
  const int handle = LoadGraphicFile("clip.avi");
  ASSERT_GE(handle, 0);
  platform::StartAudioCapture();
  {
    ApiLockGuard lock;
    ASSERT_EQ(PlayMovieGraph(handle), 0);
  }
  platform::SleepMilliseconds(1000);
  platform::CatchUpAudio();
  std::vector<std::int16_t> mix = platform::TakeCapturedAudio();
  {
    ApiLockGuard lock;
    ASSERT_EQ(PauseMovieGraph(handle), 0);
  }
  platform::SleepMilliseconds(500);
  platform::CatchUpAudio();
  const std::vector<std::int16_t> paused = platform::TakeCapturedAudio();
  platform::StopAudioCapture();
  // About a second of a 441 Hz tone: 882 sign changes per channel, give or take the edges.
  ASSERT_GE(mix.size(), 2u * 40000);
  int crossings = 0, peak = 0;
  for (std::size_t i = 2; i < mix.size(); i += 2) {
    if ((mix[i] >= 0) != (mix[i - 2] >= 0)) ++crossings;
    peak = std::max(peak, std::abs(static_cast<int>(mix[i])));
  }
  EXPECT_NEAR(crossings, 882, 30);
  EXPECT_GT(peak, 4000);
  int loud = 0;
  for (const std::int16_t s : paused) loud = std::max(loud, std::abs(static_cast<int>(s)));
  EXPECT_EQ(loud, 0);
}

TEST_F(Movies, ReleaseAndReopenKeepPositionAndPlayingState) {
  const int a = LoadGraphicFile("clip.avi");
  const int b = LoadGraphicFile("clip.avi");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  {
    ApiLockGuard lock;
    ASSERT_EQ(PlayMovieGraph(a), 0);
    ASSERT_EQ(PlayMovieGraph(b), 0);
  }
  WaitAndDraw(450, a);
  {
    ApiLockGuard lock;
    ASSERT_EQ(PauseMovieGraph(b), 0);
    ASSERT_EQ(ReleaseAllMovieStream(), 0);
    EXPECT_EQ(UpdateMovieFrame(a, 1), 0);  // released: nothing to take
    ASSERT_EQ(ReopenAllMovieStream(), 0);
    EXPECT_EQ(GetMovieStateToGraph(a), 1);
    EXPECT_EQ(GetMovieStateToGraph(b), 0);
    ASSERT_EQ(UpdateMovieFrame(b, 1), 0);
  }
  EXPECT_EQ(ShownFrame(b), 4);
  WaitAndDraw(300, a);
  EXPECT_EQ(ShownFrame(a), 7);
}

TEST_F(Movies, AMovieInAnArchivePlaysFromATemporaryCopyDeletedWithTheGraphic) {
  WriteMovieArchive(directory_, {{"clip.avi", ReadFile(directory_ + "/clip.avi")}});
  const int handle = LoadGraphicFile("mov\\clip.avi");
  ASSERT_GE(handle, 0);
  std::string temp;
  {
    ApiLockGuard lock;
    const MovieData* m = GetMovieData(GetGraphData(handle)->Movie);
    ASSERT_NE(m, nullptr);
    temp = platform::ToNativePath(MovieFileName(m));
    ASSERT_EQ(PlayMovieGraph(handle), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(temp)) << temp;
  WaitAndDraw(350, handle);
  EXPECT_EQ(ShownFrame(handle), 3);
  ASSERT_EQ(DeleteGraphic(handle, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(Movies, DamagedFilesAreRefusedAndLogged) {
  const std::string good = ReadFile(directory_ + "/clip.avi");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"noise.avi", std::string(4096, '\x5A')},
      {"cut.avi", good.substr(0, 300)},
      {"empty.avi", std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(directory_ + "/" + c.name, std::ios::binary) << c.bytes;
    EXPECT_EQ(LoadGraphicFile(c.name), -1);
  }
  // The steps' messages run on within a line of the log.
  const std::string log = Log();
  EXPECT_NE(log.find("ファイル:noise.avi が開けませんでした"), std::string::npos);
  EXPECT_NE(log.find("ムービーファイルオープン処理時にエラーが発生しました"), std::string::npos);
  EXPECT_NE(log.find("右記のグラフィックファイルのロードに失敗しました：noise.avi"), std::string::npos);
}

// A restore of the graphics reloads image files only: a movie graphic is not decoded as an image (which would fail
// and be logged), and its frames go on coming from its stream.
TEST_F(Movies, ARestoreLeavesAMovieGraphicToItsStream) {
  const int handle = LoadGraphicFile("clip.avi");
  ASSERT_GE(handle, 0);
  {
    ApiLockGuard lock;
    ASSERT_EQ(PlayMovieGraph(handle), 0);
  }
  WaitAndDraw(250, handle);
  const std::size_t from = Log().size();
  {
    ApiLockGuard lock;
    ASSERT_EQ(RestoreGraphDevice(), 0);
  }
  EXPECT_EQ(RestoreDecodeCount(), 0);
  const std::string log = Log().substr(from);
  EXPECT_EQ(log.find("clip.avi"), std::string::npos) << log;
  WaitAndDraw(200, handle);
  EXPECT_EQ(ShownFrame(handle), 4);
}

// A sound file opens as a media file but has no picture: its own message, and a temporary copy made for an archive
// member is deleted again.
TEST_F(Movies, ASoundFileIsNotAMovieAndLeavesNoTemporaryCopy) {
  const std::string tempDir = directory_ + "/temp";
  std::filesystem::create_directory(tempDir);
  const char* keptTmp = std::getenv("TMPDIR");
  const std::string kept = keptTmp != nullptr ? keptTmp : "";
  setenv("TMPDIR", tempDir.c_str(), 1);
  std::ofstream(directory_ + "/tone.wav", std::ios::binary) << SoundFileBytes();
  WriteMovieArchive(directory_, {{"tone.wav", SoundFileBytes()}});
  EXPECT_EQ(LoadGraphicFile("tone.wav"), -1);
  EXPECT_EQ(LoadGraphicFile("mov\\tone.wav"), -1);
  if (keptTmp != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(std::filesystem::is_empty(tempDir));
  const std::vector<std::string> lines = Lines();
  int notAMovie = 0, common = 0;
  for (const std::string& line : lines) {
    if (line.find("動画ファイルではない可能性があります！") != std::string::npos) ++notAMovie;
    if (line.find("ムービーファイルオープン処理時にエラーが発生しました") != std::string::npos) ++common;
    EXPECT_EQ(line.find("が開けませんでした"), std::string::npos) << line;
  }
  EXPECT_EQ(notAMovie, 2);
  EXPECT_EQ(common, 2);
}

// Drawing a playing movie again within one presented screen and 18 ms takes no new frame, even when one is due; a
// present or 18 ms let the next one through.
TEST_F(Movies, AtMostOneFramePerPresentedScreenOrPer18Ms) {
  movie_test::MovieParams params;
  params.fps = 100;
  params.frames = 30;
  ASSERT_TRUE(movie_test::WriteMovie(directory_ + "/fast.avi", params, Painted));
  const int handle = LoadGraphicFile("fast.avi");
  ASSERT_GE(handle, 0);
  {
    ApiLockGuard lock;
    ASSERT_EQ(PlayMovieGraph(handle), 0);
  }
  WaitAndDraw(5, handle);
  ASSERT_EQ(ShownFrame(handle), 0);
  struct Step {
    int ms;
    bool present;
    bool takes;
  };
  // Frame n is due at 10 n ms of stream time; a present waits for the vertical blank, so frames fall due meanwhile.
  const Step steps[] = {
      {12, false, false},  // a frame due, 12 ms since the last frame taken: held
      {0, true, true},     // a present lets it through
      {14, false, false},  // a frame due, 14 ms since: held
      {6, false, true},    // 20 ms since: taken
  };
  int shown = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.ms);
    if (step.present) {
      ASSERT_EQ(PresentBackScreen(), 0);
    }
    WaitAndDraw(step.ms, handle);
    const int now = ShownFrame(handle);
    if (step.takes) {
      EXPECT_GT(now, shown);
    } else {
      EXPECT_EQ(now, shown);
    }
    shown = now;
  }
}

// A movie that cannot be opened again after a release logs the step that failed and the common message, stays in the
// table released (its graphic keeps its frame and can be deleted), and a later reopen brings it back at its place.
// Without the display object a movie cannot be opened at all.
TEST_F(Movies, AFailedReopenLogsItsStepAndALaterOneResumes) {
  const int handle = LoadGraphicFile("clip.avi");
  ASSERT_GE(handle, 0);
  {
    ApiLockGuard lock;
    ASSERT_EQ(PlayMovieGraph(handle), 0);
  }
  WaitAndDraw(350, handle);
  ASSERT_EQ(ShownFrame(handle), 3);
  const std::string path = directory_ + "/clip.avi";
  const std::string bytes = ReadFile(path);
  // The step's message, then the common one, in what was logged since `from`.
  auto loggedFailure = [this](std::size_t from, const char* step) {
    const std::string log = Log().substr(from);
    const std::size_t at = log.find(step);
    return at != std::string::npos &&
           log.find("ムービーファイルオープン処理時にエラーが発生しました", at) != std::string::npos;
  };
  {
    ApiLockGuard lock;
    const std::size_t from = Log().size();
    ASSERT_EQ(ReleaseAllMovieStream(), 0);
    std::filesystem::remove(path);
    EXPECT_EQ(ReopenAllMovieStream(), -1);
    EXPECT_TRUE(loggedFailure(from, "ファイル:clip.avi が開けませんでした"));
    EXPECT_EQ(GetMovieStateToGraph(handle), 1);
    EXPECT_EQ(UpdateMovieFrame(handle, 1), 0);  // released: nothing to take
  }
  EXPECT_EQ(ShownFrame(handle), 3);
  std::ofstream(path, std::ios::binary) << bytes;
  {
    ApiLockGuard lock;
    ASSERT_EQ(ReopenAllMovieStream(), 0);
  }
  WaitAndDraw(200, handle);
  EXPECT_EQ(ShownFrame(handle), 5);
  ASSERT_EQ(DeleteGraphic(handle, 0), 0);
  // With the graphics ended there is no display object to take frames: the open fails before the file is read.
  ASSERT_EQ(EndEngine(), 0);
  std::string logged;
  platform::SetDebugOutputSink([&logged](std::string_view text) { logged += text; });
  int w = 0, h = 0;
  EXPECT_EQ(OpenMovieToGraph("clip.avi", &w, &h, 0), -1);
  platform::SetDebugOutputSink(nullptr);
  const std::size_t step = logged.find("DirectDraw4オブジェクトを取得できませんでした");
  ASSERT_NE(step, std::string::npos) << logged;
  EXPECT_NE(logged.find("ムービーファイルオープン処理時にエラーが発生しました", step), std::string::npos);
}

}  // namespace movies_test
}  // namespace engine_test
