#include "platform/desktop/desktop_beep.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <thread>

namespace talvex {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Points the sound library at a sound server that is not there, for one test.
class NoSoundServer {
 public:
  NoSoundServer() {
    qputenv("CANBERRA_DRIVER", "pulse");
    qputenv("PULSE_SERVER", "unix:/nonexistent/talvex-test/native");
  }
  ~NoSoundServer() {
    qunsetenv("CANBERRA_DRIVER");
    qunsetenv("PULSE_SERVER");
  }
  NoSoundServer(const NoSoundServer&) = delete;
  NoSoundServer& operator=(const NoSoundServer&) = delete;
};

// Every wrong key rings a bell, once: the first as soon as the sound thread
// has found the server missing, and later ones at once.
TEST(DesktopBeepTest, WithoutASoundServerTheBellRingsInstead) {
  const NoSoundServer noServer;
  std::atomic<int> bells = 0;
  DesktopBeep beep([&] { ++bells; });
  const auto pressed = Clock::now();
  beep.Play();
  EXPECT_LT(Clock::now() - pressed, EventSound::FeedbackWithin)
      << "the beep must not wait for the server";
  while (bells == 0 && Clock::now() - pressed < 3s) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(bells, 1) << "the first beep falls back to the bell";
  EXPECT_LT(Clock::now() - pressed, EventSound::FeedbackWithin) << "within a key's feedback time";

  beep.Play();
  EXPECT_EQ(bells, 2) << "once the server is known to be missing, the bell rings at once";
  // A bell of the sound thread for that key would be due within the
  // feedback time; none comes.
  std::this_thread::sleep_for(EventSound::FeedbackWithin);
  EXPECT_EQ(bells, 2) << "and only once";
}

}  // namespace
}  // namespace talvex
