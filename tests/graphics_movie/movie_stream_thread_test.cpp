// The movie stream's decoding thread: asynchronous updates complete in frame order when each frame falls due and set
// the caller's event; the end of the stream completes the last one with its own status; withdrawing an update, seeking
// and closing while the thread decodes are safe.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../engine_start/engine_fixture.h"
#include "../support/movie_writer.h"
#include "platform/base/clock.h"
#include "platform/base/thread.h"
#include "platform/movie/movie.h"

namespace engine_test {
namespace {

namespace mv = platform::movie;

constexpr int kFps = 10, kFrames = 12;

// Frame n is painted n * 16 in red everywhere.
std::uint32_t Numbered(int n, int, int) { return static_cast<std::uint32_t>(n * 16) << 16; }

class MovieStreamThread : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClockMode(platform::ClockMode::Virtual);
    directory_ = MakeTempDirectory("movie-thread");
    ASSERT_FALSE(directory_.empty());
    movie_test::MovieParams params;
    params.fps = kFps;
    params.frames = kFrames;
    ASSERT_TRUE(movie_test::WriteMovie(directory_ + "/clip.avi", params, Numbered));
    ASSERT_EQ(mv::OpenMovieStream(directory_ + "/clip.avi", &stream_), mv::kOk);
    pixels_.assign(static_cast<std::size_t>(stream_->Width()) * stream_->Height() * 4, 0);
  }
  void TearDown() override {
    stream_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  int Shown() const { return pixels_[2] / 16; }  // the red byte of pixel (0, 0)
  mv::Result Ask() { return stream_->UpdateAsync(pixels_.data(), stream_->Width() * 4, &done_); }

  std::string directory_;
  std::unique_ptr<mv::MovieStream> stream_;
  std::vector<std::uint8_t> pixels_;
  platform::Event done_;
};

TEST_F(MovieStreamThread, FramesArriveInOrderEachThroughTheEventThenTheEndCompletesTheLast) {
  stream_->Run();
  ASSERT_EQ(Ask(), mv::kOk);  // frame 0 is due at once
  EXPECT_EQ(Shown(), 0);
  for (int n = 1; n < kFrames; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(Ask(), mv::kPending);
    // Half-way to the frame's time nothing is written; at its time the thread writes it and sets the event.
    platform::SleepMilliseconds(50);
    EXPECT_FALSE(done_.Wait(0));
    EXPECT_EQ(Shown(), n - 1);
    platform::SleepMilliseconds(50);
    ASSERT_TRUE(done_.Wait(0));
    EXPECT_EQ(stream_->CompletionStatus(), mv::kOk);
    EXPECT_EQ(Shown(), n);
    done_.Reset();
  }
  // The last frame's time passes: the outstanding update completes with the end, and the stream pauses.
  ASSERT_EQ(Ask(), mv::kPending);
  platform::SleepMilliseconds(150);
  ASSERT_TRUE(done_.Wait(0));
  EXPECT_EQ(stream_->CompletionStatus(), mv::kEndOfStream);
  EXPECT_FALSE(stream_->Running());
  EXPECT_EQ(Ask(), mv::kEndOfStream);
}

TEST_F(MovieStreamThread, APausedStreamHoldsItsUpdateUntilItRunsAgain) {
  stream_->Run();
  ASSERT_EQ(Ask(), mv::kOk);
  ASSERT_EQ(Ask(), mv::kPending);
  stream_->Pause();
  platform::SleepMilliseconds(500);
  EXPECT_FALSE(done_.Wait(0));
  EXPECT_EQ(Shown(), 0);
  stream_->Run();
  platform::SleepMilliseconds(100);
  ASSERT_TRUE(done_.Wait(0));
  EXPECT_EQ(Shown(), 1);
}

TEST_F(MovieStreamThread, WithdrawingSeekingAndClosingWhileTheThreadDecodesAreSafe) {
  stream_->Run();
  ASSERT_EQ(Ask(), mv::kOk);
  ASSERT_EQ(Ask(), mv::kPending);
  // A withdrawn update is never completed: its pixels stay as they were.
  stream_->CancelUpdate();
  platform::SleepMilliseconds(300);
  EXPECT_FALSE(done_.Wait(0));
  EXPECT_EQ(Shown(), 0);
  // A forced update after a seek gives the frame due at the new time, whatever the thread had decoded ahead.
  ASSERT_EQ(stream_->Seek(7 * 1000000), mv::kOk);
  ASSERT_EQ(stream_->Update(pixels_.data(), stream_->Width() * 4, true), mv::kOk);
  EXPECT_EQ(Shown(), 7);
  // Closing with an update outstanding, and closing streams whose thread is still decoding ahead.
  ASSERT_EQ(Ask(), mv::kPending);
  stream_.reset();
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<mv::MovieStream> other;
    ASSERT_EQ(mv::OpenMovieStream(directory_ + "/clip.avi", &other), mv::kOk);
    if (i % 2 == 1) other->Run();
  }
}

}  // namespace
}  // namespace engine_test
