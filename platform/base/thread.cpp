#include "platform/base/thread.h"

#include <atomic>
#include <chrono>
#include <system_error>

#include "platform/base/clock.h"

namespace platform {

namespace ci = clock_internal;

ThreadId CurrentThreadId() {
  static std::atomic<ThreadId> next{1};
  thread_local ThreadId id = next.fetch_add(1);
  return id;
}

void Event::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    if (followerWaiting_ != nullptr) ci::MarkFollowerRunning(followerWaiting_);
  }
  cv_.notify_all();
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

bool Event::Wait(std::uint32_t timeoutMs) {
  const auto signalled = [this] { return signalled_; };
  if (timeoutMs == 0) {
    std::lock_guard lock(mutex_);
    return signalled_;
  }
  constexpr auto kPoll = std::chrono::milliseconds(1);

  if (ci::IsFollowerThread() && (timeoutMs == kInfinite || IsVirtualClock())) {
    // The follower's clock state changes under the event's lock, as Set's does: a Set after the follower is marked
    // waiting finds it here and marks it running again, so the driver never takes a woken follower for a waiting one.
    std::unique_lock lock(mutex_);
    if (signalled_) return true;
    followerWaiting_ = ci::CurrentFollowerSlot();
    bool result = true;
    if (timeoutMs == kInfinite) {
      ci::BeginBlockingWait();
      cv_.wait(lock, signalled);
    } else {
      const std::uint64_t deadline = ci::BeginTimedWait(timeoutMs);
      while (!cv_.wait_for(lock, kPoll, signalled)) {
        lock.unlock();
        const bool expired = ci::TimedWaitExpired(deadline);
        lock.lock();
        if (expired) {
          result = signalled_;
          break;
        }
      }
    }
    followerWaiting_ = nullptr;
    lock.unlock();
    if (timeoutMs == kInfinite) {
      ci::EndBlockingWait();
    } else {
      ci::EndTimedWait();
    }
    return result;
  }

  if (timeoutMs == kInfinite) {
    ci::BeginBlockingWait();
    {
      std::unique_lock lock(mutex_);
      if (IsVirtualClock() && ci::IsDriverThread()) {
        // The blocked driver keeps the virtual clock going when only time can wake its followers.
        while (!cv_.wait_for(lock, kPoll, signalled)) {
          lock.unlock();
          ci::AdvanceWhileDriverBlocked();
          lock.lock();
        }
      } else {
        cv_.wait(lock, signalled);
      }
    }
    ci::EndBlockingWait();
    return true;
  }

  if (!IsVirtualClock()) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled);
  }

  // Give another thread a moment of real time to signal, then let virtual time run out.
  {
    std::unique_lock lock(mutex_);
    if (cv_.wait_for(lock, kPoll, signalled)) return true;
  }
  AdvanceVirtualClock(static_cast<std::uint64_t>(timeoutMs) * 1000000ull);
  return false;
}

Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body, ClockRole role) {
  Join();
  finished_.Reset();
  if (role == ClockRole::Follower) {
    ci::FollowerSlot* slot = ci::CreateFollowerSlot();
    try {
      thread_ = std::thread([this, slot, body = std::move(body)] {
        ci::AdoptFollowerSlot(slot);
        body();
        ci::ReleaseFollowerSlot();
        finished_.Set();
      });
    } catch (const std::system_error&) {
      // The slot would otherwise stay "running" and hold up the driver.
      ci::DiscardFollowerSlot(slot);
      return false;
    }
    ci::SettleFollowers();
    return true;
  }
  try {
    thread_ = std::thread([this, body = std::move(body)] {
      body();
      finished_.Set();
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Thread::Join() {
  if (!thread_.joinable()) return;
  finished_.Wait(kInfinite);
  thread_.join();
}

}  // namespace platform
