#include "platform/desktop/realtime_threads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace talvex {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// RealtimeKit as a test's own service, on a peer-to-peer connection: it
// answers as it is told, and grants as RealtimeKit does, with
// SCHED_RESET_ON_FORK, where the test has the privilege for it.
class FakeRealtimeKit final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
  Q_PROPERTY(int MaxRealtimePriority READ MaxRealtimePriority)
  Q_PROPERTY(qlonglong RTTimeUSecMax READ RTTimeUSecMax)

 public:
  enum class Answer { Grant, Refuse, Never, Later };
  struct Request {
    qulonglong Process;
    qulonglong Thread;
    uint Priority;
  };

  Answer answer = Answer::Grant;
  std::vector<Request> requests;
  std::optional<QDBusMessage> held;
  QDBusConnection connection{QString()};

  int MaxRealtimePriority() const { return 20; }
  qlonglong RTTimeUSecMax() const { return 200'000; }

  // Grants a request held back (Answer::Later) now.
  void GrantHeld() {
    ASSERT_TRUE(held.has_value());
    Grant(static_cast<pid_t>(requests.back().Thread), requests.back().Priority);
    connection.send(held->createReply());
    held.reset();
  }

 public Q_SLOTS:
  void MakeThreadRealtimeWithPID(qulonglong process, qulonglong thread, uint priority,
                                 const QDBusMessage& message) {
    requests.push_back({process, thread, priority});
    message.setDelayedReply(true);
    switch (answer) {
      case Answer::Grant:
        Grant(static_cast<pid_t>(thread), priority);
        connection.send(message.createReply());
        break;
      case Answer::Refuse:
        connection.send(message.createErrorReply(QDBusError::AccessDenied, "not allowed"));
        break;
      case Answer::Never:
        break;
      case Answer::Later:
        held = message;
        break;
    }
  }

 private:
  static void Grant(pid_t thread, uint priority) {
    const sched_param realtime{.sched_priority = static_cast<int>(priority)};
    sched_setscheduler(thread, SCHED_RR | SCHED_RESET_ON_FORK, &realtime);
  }
};

// The calling thread's scheduling, flags and all.
int Scheduling() {
  return sched_getscheduler(0);
}

// Handles events until done() holds, for 5 s at most, blocking between
// rounds: a real-time thread that never blocked would meet its RLIMIT_RTTIME.
bool HandleEventsUntil(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + 5s;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class RealtimeThreadsTest : public ::testing::Test {
 protected:
  RealtimeThreadsTest() {
    fake.setObjectName(QStringLiteral("realtimekit"));
    QObject::connect(&server, &QDBusServer::newConnection, [this](const QDBusConnection& c) {
      fake.connection = c;
      fake.connection.registerObject(
          QStringLiteral("/org/freedesktop/RealtimeKit1"), &fake,
          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    });
    bus = QDBusConnection::connectToPeer(server.address(), QStringLiteral("realtimekit-test"));
    EXPECT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    EXPECT_TRUE(HandleEventsUntil([this] { return fake.connection.isConnected(); }))
        << "no connection reached the service";
  }
  ~RealtimeThreadsTest() override {
    QDBusConnection::disconnectFromPeer(QStringLiteral("realtimekit-test"));
    // Whatever a test left, the next starts from normal scheduling.
    const sched_param normal{};
    sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &normal);
  }

  // Whether this process may grant real time, as RealtimeKit may.
  static bool MayGrant() {
    const sched_param realtime{.sched_priority = 1};
    if (sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &realtime) != 0) return false;
    const sched_param normal{};
    sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &normal);
    return true;
  }

  QDBusServer server{QStringLiteral("unix:tmpdir=/tmp")};
  FakeRealtimeKit fake;
  QDBusConnection bus{QString()};
};

// The game's thread is real-time during the game and back to normal after
// it, with the flag RealtimeKit set, which an unprivileged thread must keep.
TEST_F(RealtimeThreadsTest, TheGamesThreadIsRealTimeOnlyWhileAGameRuns) {
  if (!MayGrant()) GTEST_SKIP() << "the test cannot grant real time, as RealtimeKit does";
  RealtimeThreads realtime(bus);
  ASSERT_TRUE(HandleEventsUntil([&] { return realtime.KnowsLimits(); }));
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &limit), 0);
  EXPECT_LE(limit.rlim_max, 200'000u) << "RLIMIT_RTTIME as RealtimeKit requires it";

  realtime.GameStarted();
  ASSERT_TRUE(HandleEventsUntil([] { return Scheduling() == (SCHED_RR | SCHED_RESET_ON_FORK); }))
      << "the grant came";
  ASSERT_EQ(fake.requests.size(), 1u) << "the offscreen platform has no display event thread";
  EXPECT_EQ(fake.requests[0].Process, static_cast<qulonglong>(getpid()));
  EXPECT_EQ(fake.requests[0].Thread, static_cast<qulonglong>(gettid()));
  EXPECT_EQ(fake.requests[0].Priority, static_cast<uint>(RealtimeThreads::GamePriority));
  realtime.GameEnded();
  EXPECT_EQ(Scheduling(), SCHED_OTHER | SCHED_RESET_ON_FORK);
}

// A game that starts before RealtimeKit's limits have come asks once they
// come.
TEST_F(RealtimeThreadsTest, AGameStartedBeforeTheLimitsAsksOnceTheyCome) {
  if (!MayGrant()) GTEST_SKIP() << "the test cannot grant real time, as RealtimeKit does";
  RealtimeThreads realtime(bus);
  realtime.GameStarted();
  ASSERT_FALSE(realtime.KnowsLimits()) << "no answer before the events are handled";
  EXPECT_TRUE(HandleEventsUntil([] { return Scheduling() == (SCHED_RR | SCHED_RESET_ON_FORK); }));
  EXPECT_EQ(fake.requests.size(), 1u);
  realtime.GameEnded();
  EXPECT_EQ(Scheduling(), SCHED_OTHER | SCHED_RESET_ON_FORK);
}

// A grant that comes after the game has ended is given back at once.
TEST_F(RealtimeThreadsTest, AGrantAfterTheGameIsGivenBack) {
  if (!MayGrant()) GTEST_SKIP() << "the test cannot grant real time, as RealtimeKit does";
  fake.answer = FakeRealtimeKit::Answer::Later;
  RealtimeThreads realtime(bus);
  ASSERT_TRUE(HandleEventsUntil([&] { return realtime.KnowsLimits(); }));
  realtime.GameStarted();
  ASSERT_TRUE(HandleEventsUntil([&] { return fake.held.has_value(); }));
  realtime.GameEnded();
  fake.GrantHeld();
  EXPECT_EQ(Scheduling(), SCHED_RR | SCHED_RESET_ON_FORK) << "granted";
  EXPECT_TRUE(HandleEventsUntil([] { return Scheduling() == (SCHED_OTHER | SCHED_RESET_ON_FORK); }))
      << "given back once the grant came";
}

struct FallbackCase {
  const char* Name;
  FakeRealtimeKit::Answer Answer;
  bool Service;  // whether RealtimeKit is on the bus at all
  size_t Requests;
  friend void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.Name; }
};

class RealtimeFallbackTest : public RealtimeThreadsTest,
                             public ::testing::WithParamInterface<FallbackCase> {};

// Without a grant the game runs as it would without RealtimeKit: nothing
// waits for the bus, and the thread keeps its scheduling.
TEST_P(RealtimeFallbackTest, LeavesTheSchedulingAndWaitsForNothing) {
  const FallbackCase& c = GetParam();
  fake.answer = c.Answer;
  if (!c.Service) fake.connection.unregisterObject(QStringLiteral("/org/freedesktop/RealtimeKit1"));
  const int before = Scheduling();
  const auto created = Clock::now();
  RealtimeThreads realtime(bus, 200ms);
  // The limits' answer, or past their bound.
  HandleEventsUntil([&] { return realtime.KnowsLimits() || Clock::now() - created > 300ms; });
  const auto start = Clock::now();
  realtime.GameStarted();
  EXPECT_LT(Clock::now() - start, 50ms) << "the game's start waits for nothing";
  // Past the request's bound, an answer or none has been handled.
  HandleEventsUntil([start] { return Clock::now() - start > 400ms; });
  EXPECT_EQ(fake.requests.size(), c.Requests);
  EXPECT_EQ(Scheduling(), before);
  realtime.GameEnded();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RealtimeFallbackTest,
    ::testing::Values(FallbackCase{"Refused", FakeRealtimeKit::Answer::Refuse, true, 1},
                      FallbackCase{"NeverAnswered", FakeRealtimeKit::Answer::Never, true, 1},
                      FallbackCase{"NoRealtimeKit", FakeRealtimeKit::Answer::Grant, false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RealtimeThreadsBusTest, WithoutASystemBusNothingIsAsked) {
  const int before = Scheduling();
  RealtimeThreads realtime(QDBusConnection(QStringLiteral("not connected")));
  realtime.GameStarted();
  EXPECT_FALSE(realtime.KnowsLimits());
  EXPECT_EQ(Scheduling(), before);
  realtime.GameEnded();
}

TEST(DisplayEventThreadsTest, AreFoundByTheNamesQtGivesThem) {
  QTemporaryDir tasks;
  const auto add = [&](const char* id, const char* name) {
    ASSERT_TRUE(QDir(tasks.path()).mkpath(QString::fromLatin1(id)));
    QFile comm(tasks.filePath(QString::fromLatin1(id) + QStringLiteral("/comm")));
    ASSERT_TRUE(comm.open(QIODevice::WriteOnly));
    comm.write(name);
    comm.write("\n");
  };
  add("4100", "talvex");
  add("4102", "QXcbEventQueue");
  add("4103", "QDBusConnection");
  add("4107", "WaylandEventThr");
  add("4105", "WaylandEventThr");
  add("4110", "gmain");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(RealtimeThreads::DisplayEventThreads(tasks.path().toStdString()),
            (std::vector<pid_t>{4102, 4105, 4107}));
}

}  // namespace
}  // namespace talvex

#include "realtime_threads_test.moc"
