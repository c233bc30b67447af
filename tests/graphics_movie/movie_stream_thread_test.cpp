// The movie stream's decoding thread: asynchronous updates complete in frame order when each frame falls due and set
// the caller's event; the end of the stream completes the last one with its own status; withdrawing an update, seeking
// and closing while the thread decodes are safe.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../engine_start/engine_fixture.h"
#include "../support/movie_writer.h"
#include "platform/base/clock.h"
#include "platform/base/debug_output.h"
#include "platform/base/thread.h"
#include "platform/movie/movie.h"
#include "tests/support/clock_reports.h"

namespace engine_test {
namespace movie_stream_thread_test {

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

// Under the virtual clock a read by the driver that passes a follower's deadline waits for the followers to run up to
// their next wait. The decoding thread woken so needs the stream's lock: a call that read the clock under it would
// wait out the clock's settle limit (5 s), which the clock reports through the debug output. Each call here reads the
// clock from just short of the deadline of the thread's timed wait for an outstanding update's frame.
TEST_F(MovieStreamThread, ACallReadingTheClockAcrossTheDecodingThreadsDeadlineWaitsForNobody) {
  test_support::ClockReports reports;
  struct Case {
    const char* what;
    std::function<void()> call;
    std::function<void()> before = [] {};  // made before the clock is brought up to the deadline
  };
  const Case cases[] = {
      {"time", [this] { stream_->GetTime(); }},
      {"pause", [this] { stream_->Pause(); }},
      {"run", [this] { stream_->Run(); }, [this] { stream_->Pause(); }},
      {"forced update", [this] { stream_->Update(pixels_.data(), stream_->Width() * 4, true); }},
      {"asynchronous update", [this] { Ask(); }},
      {"seek", [this] { stream_->Seek(3 * 1000000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(mv::OpenMovieStream(directory_ + "/clip.avi", &stream_), mv::kOk);
    done_.Reset();
    stream_->Run();
    ASSERT_EQ(Ask(), mv::kOk);
    ASSERT_EQ(Ask(), mv::kPending);
    platform::AdvanceVirtualClock(0);  // the decoding thread runs up to its timed wait for frame 1
    c.before();
    const std::uint64_t deadline = platform::clock_internal::EarliestFollowerDeadline();
    ASSERT_GT(deadline, platform::ObserveNanoseconds() + 1);
    ASSERT_LT(deadline, platform::ObserveNanoseconds() + 200'000'000u);
    platform::AdvanceVirtualClock(deadline - 1 - platform::ObserveNanoseconds());
    c.call();
    EXPECT_GE(platform::ObserveNanoseconds(), deadline) << "the call's read passed the deadline";
    EXPECT_EQ(reports.Take(), "");
  }
}

// At the last frame an update wakes the decoding thread and then looks whether the stream has ended, which reads the
// clock: a read there that passed any follower's deadline (a helper's, two reads ahead) would wait for the woken
// thread, which needs the stream's lock.
TEST_F(MovieStreamThread, AnUpdateAtTheLastFrameAcrossAnotherFollowersDeadlineWaitsForNobody) {
  test_support::ClockReports reports;
  ASSERT_EQ(stream_->Seek((kFrames - 1) * 1000000), mv::kOk);
  stream_->Run();
  ASSERT_EQ(Ask(), mv::kOk);
  ASSERT_EQ(Shown(), kFrames - 1);
  platform::Thread helper;
  helper.Start([] { platform::SleepMilliseconds(5); }, platform::ClockRole::Follower);
  platform::AdvanceVirtualClock(0);  // the decoding thread, at the end of the file, waits for a request
  const std::uint64_t deadline = platform::clock_internal::EarliestFollowerDeadline();
  ASSERT_GT(deadline, platform::ObserveNanoseconds() + 2 * platform::kVirtualReadStepNs);
  platform::AdvanceVirtualClock(deadline - 3 * platform::kVirtualReadStepNs / 2 - platform::ObserveNanoseconds());
  EXPECT_EQ(Ask(), mv::kPending);
  helper.Join();
  EXPECT_EQ(reports.Take(), "");
}

// An update whose frame lies beyond the frames decoded ahead waits for the decoding thread and then reads the clock
// again. That read passes the deadline of a helper (two reads ahead), a follower that then looks at the stream's time,
// and so waits for the helper: made under the stream's lock, the read would wait out the settle limit. Frame 8 shown
// says the update waited (frames 0 to 2 were decoded ahead).
TEST_F(MovieStreamThread, AnUpdateWaitingForTheDecodingThreadReadsTheClockAfterItsWaitWithoutTheLock) {
  test_support::ClockReports reports;
  struct Case {
    const char* what;
    std::function<mv::Result()> call;
  };
  const Case cases[] = {
      {"forced update", [this] { return stream_->Update(pixels_.data(), stream_->Width() * 4, true); }},
      {"asynchronous update", [this] { return Ask(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(mv::OpenMovieStream(directory_ + "/clip.avi", &stream_), mv::kOk);
    stream_->Run();
    platform::AdvanceVirtualClock(795'000'000);  // the decoding thread has decoded frames 0 to 2 and waits
    platform::Thread helper;
    helper.Start(
        [this] {
          platform::SleepMilliseconds(5);
          stream_->GetTime();
        },
        platform::ClockRole::Follower);
    const std::uint64_t deadline = platform::clock_internal::EarliestFollowerDeadline();
    ASSERT_GT(deadline, platform::ObserveNanoseconds() + 2 * platform::kVirtualReadStepNs);
    platform::AdvanceVirtualClock(deadline - 3 * platform::kVirtualReadStepNs / 2 - platform::ObserveNanoseconds());
    EXPECT_EQ(c.call(), mv::kOk);
    EXPECT_EQ(Shown(), 8);
    helper.Join();
    EXPECT_EQ(reports.Take(), "");
  }
}

// Two threads on one stream: a call reads the clock, and before it takes the stream's lock another thread's seek or
// run starts the stream's time again from a later reading. The older reading counts as that start, not as a time
// before it (unsigned, thousands of years on). Here the call's read passes a helper's deadline and so waits for the
// helper, which meanwhile has an independent thread (whose reads step the clock) seek or run the stream.
TEST_F(MovieStreamThread, AClockReadOlderThanTheStreamsStartCountsAsTheStart) {
  struct Case {
    const char* what;
    std::function<std::int64_t(mv::MovieStream&)> other;  // returns the stream time it started the stream from
  };
  const Case cases[] = {
      {"seek",
       [](mv::MovieStream& s) {
         EXPECT_EQ(s.Seek(3'000'000), mv::kOk);
         return std::int64_t{3'000'000};
       }},
      {"run",
       [](mv::MovieStream& s) {
         s.Pause();
         const std::int64_t paused = s.GetTime();
         s.Run();
         return paused;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(mv::OpenMovieStream(directory_ + "/clip.avi", &stream_), mv::kOk);
    stream_->Run();
    platform::AdvanceVirtualClock(200'000'000);
    std::int64_t started = -1;
    platform::Thread helper;
    helper.Start(
        [&] {
          platform::SleepMilliseconds(5);
          std::thread other([&] { started = c.other(*stream_); });
          other.join();
        },
        platform::ClockRole::Follower);
    const std::uint64_t deadline = platform::clock_internal::EarliestFollowerDeadline();
    ASSERT_GT(deadline, platform::ObserveNanoseconds() + platform::kVirtualReadStepNs);
    platform::AdvanceVirtualClock(deadline - platform::kVirtualReadStepNs / 2 - platform::ObserveNanoseconds());
    const std::int64_t time = stream_->GetTime();
    helper.Join();
    ASSERT_GT(started, 0) << "the other thread did not start the stream before the call took the lock";
    EXPECT_EQ(time, started);
  }
}

// The converter from the decoder's planes writes whole groups of pixels, past the end of a row whose width is not a
// multiple of the group, and two rows at a time: a frame kept with rows of exactly its width loses the first pixels of
// every second row to the row above (and the last row writes past the buffer). Black frames with a white right edge
// show it: the left edge stays black in every row.
TEST(MovieStreamRows, WidthsOffTheConvertersGroupKeepEveryRowWhole) {
  platform::SetClockMode(platform::ClockMode::Virtual);
  const std::string directory = MakeTempDirectory("movie-rows");
  ASSERT_FALSE(directory.empty());
  for (const int width : {10, 26, 58}) {
    SCOPED_TRACE(width);
    movie_test::MovieParams params;
    params.width = width;
    params.height = 8;
    params.frames = 3;
    params.videoCodec = AV_CODEC_ID_MPEG4;  // planar frames, the converter's grouped path
    const std::string path = directory + "/edge" + std::to_string(width) + ".avi";
    ASSERT_TRUE(
        movie_test::WriteMovie(path, params, [width](int, int x, int) { return x >= width - 4 ? 0xFFFFFFu : 0u; }));
    std::unique_ptr<mv::MovieStream> stream;
    ASSERT_EQ(mv::OpenMovieStream(path, &stream), mv::kOk);
    ASSERT_EQ(stream->Width(), width);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * params.height * 4, 0x80);
    ASSERT_EQ(stream->Update(pixels.data(), width * 4, true), mv::kOk);
    for (int y = 0; y < params.height; ++y) {
      const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width * 4;
      EXPECT_LT(row[1], 0x40) << "row " << y << " starts bright";
      EXPECT_GT(row[(width - 1) * 4 + 1], 0xC0) << "row " << y << " ends dark";
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

}  // namespace movie_stream_thread_test
}  // namespace engine_test
