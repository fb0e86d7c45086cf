#include "platform/desktop/event_sound.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <thread>

#include "support/listening_socket.h"

namespace talvex {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every test of the binary sees one environment, set before the first sound
// thread starts and never changed after: a thread left stuck in the sound
// server may read it at any time. The sound server is a socket in a folder of
// the run's own, and the desktop's settings are none of the machine's.
class EventSoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const QTemporaryDir folder;
    socketPath_ = folder.filePath("native").toStdString();
    qputenv("CANBERRA_DRIVER", "pulse");
    qputenv("PULSE_SERVER", ("unix:" + socketPath_).c_str());
    qputenv("XDG_CONFIG_HOME", folder.filePath("config").toUtf8());
    qputenv("XDG_CONFIG_DIRS", folder.filePath("config-dirs").toUtf8());
  }
  static inline std::string socketPath_;
};

// A key whose sound cannot start in time gets the fallback when its time is
// up, not before and not much after; keys meanwhile are told at once that no
// sound will come; and closing does not wait for the stuck server.
TEST_F(EventSoundTest, ASoundServerThatDoesNotAnswerGetsTheFallbackInTime) {
  // Takes connections and never answers, as a stopped server does.
  const ListeningSocket server(socketPath_);
  ASSERT_TRUE(server.Listening());
  std::atomic<int> fallbacks = 0;
  std::atomic<Clock::rep> fellBackAt = 0;
  auto sound = std::make_unique<EventSound>(EventSound::Options{}, [&] {
    fellBackAt = Clock::now().time_since_epoch().count();
    ++fallbacks;
  });

  const auto pressed = Clock::now();
  EXPECT_TRUE(sound->Play()) << "the first sound is tried";
  EXPECT_TRUE(sound->Play()) << "a key while it is pending joins it";
  while (fallbacks == 0 && Clock::now() - pressed < 3s) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(fallbacks, 1) << "one fallback for the two keys";
  const auto waited = Clock::time_point(Clock::duration(fellBackAt.load())) - pressed;
  EXPECT_GE(waited, EventSound::FeedbackWithin - 5ms) << "the sound had its time";
  EXPECT_LT(waited, EventSound::FeedbackWithin + 700ms) << "the fallback came late";

  EXPECT_FALSE(sound->Play()) << "the server still has not answered: the caller rings now";
  std::this_thread::sleep_for(EventSound::FeedbackWithin + 100ms);
  EXPECT_EQ(fallbacks, 1) << "a refused sound gets no fallback of its own";

  const auto closing = Clock::now();
  sound.reset();
  EXPECT_LT(Clock::now() - closing, 1s) << "closing waited for the stuck sound thread";
}

// Without a server to reach, the first sound falls back as soon as that is
// known, well before its time is up, and later ones are refused until the
// retry.
TEST_F(EventSoundTest, AMissingSoundServerFallsBackAtOnce) {
  std::atomic<int> fallbacks = 0;
  EventSound sound(EventSound::Options{}, [&] { ++fallbacks; });
  const auto pressed = Clock::now();
  EXPECT_TRUE(sound.Play());
  while (fallbacks == 0 && Clock::now() - pressed < 3s) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(fallbacks, 1);
  EXPECT_LT(Clock::now() - pressed, EventSound::FeedbackWithin - 50ms)
      << "the fallback waited for the deadline instead of the failure";
  EXPECT_FALSE(sound.Play()) << "known to be missing: the caller rings at once";
  std::this_thread::sleep_for(EventSound::FeedbackWithin + 50ms);
  EXPECT_EQ(fallbacks, 1);
}

// After a failure the sound is tried again once the retry time is up, so
// that a server started meanwhile is found; until then the caller rings.
TEST_F(EventSoundTest, AFailedSoundIsTriedAgainAfterTheRetryTime) {
  std::atomic<int> fallbacks = 0;
  EventSound::Options options;
  options.RetryAfter = 1s;
  EventSound sound(options, [&] { ++fallbacks; });
  ASSERT_TRUE(sound.Play());
  const auto pressed = Clock::now();
  while (fallbacks == 0 && Clock::now() - pressed < 3s) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(fallbacks, 1) << "no server: the first sound fails";
  const auto failed = Clock::now();
  EXPECT_FALSE(sound.Play()) << "inside the retry time";

  // The server is there now, but takes the connection without answering.
  const ListeningSocket server(socketPath_);
  ASSERT_TRUE(server.Listening());
  std::this_thread::sleep_until(failed + options.RetryAfter + 100ms);
  EXPECT_TRUE(sound.Play()) << "the retry time is up: the sound is tried again";
  const auto retried = Clock::now();
  while (fallbacks == 1 && Clock::now() - retried < 3s) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(fallbacks, 2) << "the retried sound that could not start got the fallback";
}

}  // namespace
}  // namespace talvex
