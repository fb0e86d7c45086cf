#include "platform/desktop/session_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "support/listening_socket.h"

namespace talvex {
namespace {

using namespace std::chrono_literals;

struct AddressCase {
  const char* Name;
  const char* Address;
  std::vector<std::pair<std::string, bool>> Sockets;  // name, abstract
  bool OnlyUnixSockets;
  friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.Name; }
};

class BusAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(BusAddressTest, ListsTheUnixSocketsAClientWouldTry) {
  const BusAddress parsed = ParseBusAddress(GetParam().Address);
  std::vector<std::pair<std::string, bool>> sockets;
  for (const BusSocket& socket : parsed.Sockets) sockets.emplace_back(socket.Name, socket.Abstract);
  EXPECT_EQ(sockets, GetParam().Sockets);
  EXPECT_EQ(parsed.OnlyUnixSockets, GetParam().OnlyUnixSockets);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BusAddressTest,
    ::testing::Values(
        AddressCase{"Path", "unix:path=/run/user/1000/bus", {{"/run/user/1000/bus", false}}, true},
        AddressCase{"AbstractWithGuid",
                    "unix:abstract=/tmp/dbus-Xy12,guid=0123456789abcdef0123456789abcdef",
                    {{"/tmp/dbus-Xy12", true}},
                    true},
        AddressCase{"Escaped", "unix:path=/tmp/a%2cb%3Bc", {{"/tmp/a,b;c", false}}, true},
        AddressCase{"SeveralInOrder",
                    "unix:path=/missing;unix:abstract=bus",
                    {{"/missing", false}, {"bus", true}},
                    true},
        AddressCase{"OtherTransportEndsTheList",
                    "unix:path=/a;tcp:host=localhost,port=4;unix:path=/b",
                    {{"/a", false}},
                    false},
        AddressCase{"ListeningFormIsNoSocket", "unix:runtime=yes", {}, false},
        AddressCase{"BrokenEscape", "unix:path=/tmp/%2", {}, false},
        AddressCase{"KeyWithoutValue", "unix:path", {}, false},
        AddressCase{"NoBusAtAll", "disabled:", {}, false}, AddressCase{"Empty", "", {}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// A listening socket of the test's own: silent, or answering every
// connection with one line as a bus answers AUTH.
class FakeBus {
 public:
  explicit FakeBus(bool answers) : socket_(folder_.filePath("bus").toStdString()) {
    if (!answers || !socket_.Listening()) return;
    server_ = std::thread([this] {
      for (;;) {
        const int client = accept(socket_.Fd(), nullptr, nullptr);
        if (client < 0) return;
        std::array<char, 16> request{};
        if (recv(client, request.data(), request.size(), 0) > 0) {
          const char reply[] = "REJECTED EXTERNAL\r\n";
          send(client, reply, sizeof(reply) - 1, MSG_NOSIGNAL);
        }
        close(client);
      }
    });
  }
  ~FakeBus() {
    socket_.Shutdown();
    if (server_.joinable()) server_.join();
  }
  FakeBus(const FakeBus&) = delete;
  FakeBus& operator=(const FakeBus&) = delete;
  bool Listening() const { return socket_.Listening(); }
  std::string Address() const { return "unix:path=" + socket_.Path(); }

 private:
  QTemporaryDir folder_;
  ListeningSocket socket_;
  std::thread server_;
};

TEST(BusProbeTest, TellsAnAnsweringBusFromASilentOne) {
  const FakeBus answering(true);
  const FakeBus silent(false);
  ASSERT_TRUE(answering.Listening() && silent.Listening());
  EXPECT_EQ(ProbeBus(ParseBusAddress(answering.Address()), 2s), BusState::Answers);
  EXPECT_EQ(ProbeBus(ParseBusAddress("unix:path=/nonexistent/bus;" + answering.Address()), 2s),
            BusState::Answers)
      << "a socket that refuses the connection is passed over";

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ProbeBus(ParseBusAddress(silent.Address()), 100ms), BusState::Silent);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 100ms) << "the bus had its time";
  EXPECT_LT(waited, 2s) << "the probe waited on past its patience";

  EXPECT_EQ(ProbeBus(ParseBusAddress("unix:path=/nonexistent/bus"), 100ms), BusState::Unknown);
  EXPECT_EQ(ProbeBus(ParseBusAddress("tcp:host=localhost,port=1"), 100ms), BusState::Unknown);
}

// Only a silent bus is set aside; an answering one, and one that cannot be
// told, stay as the session gave them.
TEST(BusProbeTest, SetsAsideOnlySilentBuses) {
  const FakeBus answering(true);
  const FakeBus silent(false);
  const QByteArray oldSession = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const bool sessionWasSet = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", silent.Address().c_str());
  qputenv("AT_SPI_BUS_ADDRESS", answering.Address().c_str());
  SetAsideSilentBuses(100ms);
  const QString session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  const QString accessibility = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");

  qputenv("DBUS_SESSION_BUS_ADDRESS", "tcp:host=localhost,port=1");
  qputenv("AT_SPI_BUS_ADDRESS", silent.Address().c_str());
  SetAsideSilentBuses(100ms);
  const QString otherSession = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  const QString silentAccessibility = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");

  qunsetenv("AT_SPI_BUS_ADDRESS");
  if (sessionWasSet) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldSession);
  } else {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  EXPECT_EQ(session.toStdString(), "disabled:");
  EXPECT_EQ(accessibility.toStdString(), answering.Address());
  EXPECT_EQ(otherSession.toStdString(), "tcp:host=localhost,port=1");
  EXPECT_EQ(silentAccessibility.toStdString(), "disabled:");
}

// The real bus daemon answers; stopped, it still takes connections, and is
// silent.
TEST(BusProbeTest, TheBusDaemonAnswersUnlessStopped) {
  const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
  if (daemon.isEmpty()) GTEST_FAIL() << "dbus-daemon missing (scripts/install-deps test)";
  QTemporaryDir folder;
  const QString address = "unix:path=" + folder.filePath("bus");
  QProcess bus;
  bus.start(daemon,
            {"--session", "--nofork", "--nopidfile", "--address=" + address, "--print-address"});
  ASSERT_TRUE(bus.waitForStarted(5000));
  ASSERT_TRUE(bus.waitForReadyRead(5000)) << "the daemon did not listen";
  EXPECT_EQ(ProbeBus(ParseBusAddress(address.toStdString()), 2s), BusState::Answers);
  kill(static_cast<pid_t>(bus.processId()), SIGSTOP);
  EXPECT_EQ(ProbeBus(ParseBusAddress(address.toStdString()), 200ms), BusState::Silent);
  kill(static_cast<pid_t>(bus.processId()), SIGCONT);
  bus.terminate();
  bus.waitForFinished(5000);
}

}  // namespace
}  // namespace talvex
