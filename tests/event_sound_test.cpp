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

// A sound server that takes the connection and never answers, as a stopped
// one does, holds the sound thread. The first key's sound is lost with it, and
// a key while it is on its way joins it; once the thread has been stuck
// longer than a key's feedback may take, every key rings the fallback bell at
// once. Closing does not wait for the stuck thread.
TEST_F(EventSoundTest, AStuckSoundServerGetsTheFallbackBellAtOnceForLaterKeys) {
  const ListeningSocket server(socketPath_);
  ASSERT_TRUE(server.Listening());
  std::atomic<int> bells = 0;
  auto sound = std::make_unique<EventSound>(EventSound::Options{}, [&] { ++bells; });

  const auto pressed = Clock::now();
  sound->Play();
  sound->Play();
  EXPECT_EQ(bells, 0) << "the first sound is on its way, and the second key joins it";
  std::this_thread::sleep_until(pressed + EventSound::FeedbackWithin + 150ms);
  EXPECT_EQ(bells, 0) << "the lost sound rang a late bell";
  sound->Play();
  EXPECT_EQ(bells, 1) << "the sound thread is stuck: the bell rings in the call";
  sound->Play();
  EXPECT_EQ(bells, 2);

  // The program's close is due within a second, however stuck its sound.
  const auto closing = Clock::now();
  sound.reset();
  EXPECT_LT(Clock::now() - closing, 1s) << "closing waited for the stuck sound thread";
}

// A sound that fails long after its key, when the server that held it goes,
// rings no late bell; the sound thread is free again, and a key after the
// retry time tries the sound anew. Bells that a Play() rings in the call are
// told apart from those of the sound thread.
TEST_F(EventSoundTest, ASoundThatFailsLongAfterItsKeyRingsNoLateBell) {
  auto server = std::make_unique<ListeningSocket>(socketPath_);
  ASSERT_TRUE(server->Listening());
  std::atomic<int> bells = 0;
  EventSound::Options options;
  options.RetryAfter = 500ms;
  EventSound sound(options, [&] { ++bells; });
  int ringInCall = 0;
  const auto play = [&] {
    const int before = bells;
    sound.Play();
    const bool rang = bells != before;
    ringInCall += rang ? 1 : 0;
    return !rang;  // true: the request went to the sound thread
  };
  ASSERT_TRUE(play());
  std::this_thread::sleep_for(EventSound::FeedbackWithin + 150ms);
  server.reset();  // the connection it held is dropped: the sound fails now

  // Stuck, then inside the retry time, every key rings in the call; once the
  // retry time is up after the failure, a key goes to the thread again.
  const auto failedBy = Clock::now();
  bool accepted = false;
  while (!accepted && Clock::now() - failedBy < 5s) {
    std::this_thread::sleep_for(100ms);
    accepted = play();
  }
  ASSERT_TRUE(accepted) << "the sound thread stayed stuck after its server went";
  EXPECT_EQ(bells, ringInCall) << "the failure rang a bell long after its key";

  const auto retried = Clock::now();
  while (bells == ringInCall && Clock::now() - retried < 3s) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(bells, ringInCall + 1) << "the retried sound found no server and rang the bell";
  EXPECT_LT(Clock::now() - retried, EventSound::FeedbackWithin) << "the bell came late";
}

// Without a server to reach, the first sound's bell rings within a key's
// feedback time, and later keys ring it in the call until the retry.
TEST_F(EventSoundTest, AMissingSoundServerRingsTheFallbackBellAtOnce) {
  std::atomic<int> bells = 0;
  EventSound sound(EventSound::Options{}, [&] { ++bells; });
  const auto pressed = Clock::now();
  sound.Play();
  while (bells == 0 && Clock::now() - pressed < 3s) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(bells, 1);
  EXPECT_LT(Clock::now() - pressed, EventSound::FeedbackWithin) << "the bell came late";
  sound.Play();
  EXPECT_EQ(bells, 2) << "known to be missing: the bell rings in the call";
  std::this_thread::sleep_for(EventSound::FeedbackWithin + 50ms);
  EXPECT_EQ(bells, 2) << "one bell for each key";
}

// After a failure the sound is tried again once the retry time is up, so
// that a server started meanwhile is found; until then the bell rings.
TEST_F(EventSoundTest, AFailedSoundIsTriedAgainAfterTheRetryTime) {
  std::atomic<int> bells = 0;
  EventSound::Options options;
  options.RetryAfter = 1s;
  EventSound sound(options, [&] { ++bells; });
  sound.Play();
  const auto pressed = Clock::now();
  while (bells == 0 && Clock::now() - pressed < 3s) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(bells, 1) << "no server: the first sound fails";
  const auto failed = Clock::now();
  sound.Play();
  EXPECT_EQ(bells, 2) << "inside the retry time";

  // The server is there now, but takes the connection without answering.
  const ListeningSocket server(socketPath_);
  ASSERT_TRUE(server.Listening());
  std::this_thread::sleep_until(failed + options.RetryAfter + 100ms);
  sound.Play();
  EXPECT_EQ(bells, 2) << "the retry time is up: the sound is tried again";
  std::this_thread::sleep_for(EventSound::FeedbackWithin + 150ms);
  sound.Play();
  EXPECT_EQ(bells, 3) << "the retried sound went to the new server, which holds it";
}

}  // namespace
}  // namespace talvex
