#include "platform/desktop/session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

namespace talvex {

namespace {

using Clock = std::chrono::steady_clock;

// What a client puts in this run's bus variables for a bus that does not
// answer: an address of no transport, which every D-Bus library refuses at
// once.
constexpr const char* NoBus = "disabled:";

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// A value with its %XX escapes resolved; nullopt for a broken escape.
std::optional<std::string> Unescaped(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      text += value[i];
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    const auto high = HexDigit(value[i + 1]);
    const auto low = HexDigit(value[i + 2]);
    if (!high || !low) return std::nullopt;
    text += static_cast<char>(*high * 16 + *low);
    i += 2;
  }
  return text;
}

class Socket {
 public:
  Socket() : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Waits until fd is ready for events or the deadline has passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{.fd = fd, .events = events, .revents = 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// nullopt where the socket cannot be reached at all: a client goes on to
// the next one.
std::optional<BusState> ProbeSocket(const BusSocket& target, Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = target.Abstract ? 1 : 0;  // an abstract name follows a zero byte
  if (target.Name.size() + offset >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path + offset, target.Name.data(), target.Name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             target.Name.size() + (target.Abstract ? 0 : 1));

  // A full backlog refuses a non-blocking connection with EAGAIN, where a
  // blocking client would wait: tried again until the deadline.
  std::optional<Socket> socket;
  for (;;) {
    socket.emplace();
    if (socket->Fd() < 0) return std::nullopt;
    if (connect(socket->Fd(), reinterpret_cast<const sockaddr*>(&address), length) == 0) break;
    if (errno != EAGAIN) return std::nullopt;
    if (Clock::now() >= deadline) return BusState::Silent;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The zero byte that opens every conversation, then a request for the list
  // of mechanisms, which a bus answers with REJECTED and that list.
  static constexpr std::array<char, 7> Hello{'\0', 'A', 'U', 'T', 'H', '\r', '\n'};
  if (send(socket->Fd(), Hello.data(), Hello.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(Hello.size())) {
    return BusState::Unknown;  // refused at once: no client would wait on it
  }
  if (!WaitFor(socket->Fd(), POLLIN, deadline)) return BusState::Silent;
  std::array<char, 64> reply{};
  return recv(socket->Fd(), reply.data(), reply.size(), 0) > 0 ? BusState::Answers
                                                               : BusState::Unknown;
}

}  // namespace

BusAddress ParseBusAddress(std::string_view address) {
  BusAddress parsed;
  while (!address.empty()) {
    const size_t end = std::min(address.find(';'), address.size());
    const std::string_view entry = address.substr(0, end);
    address.remove_prefix(std::min(end + 1, address.size()));
    if (entry.empty()) continue;
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos || entry.substr(0, colon) != "unix") {
      parsed.OnlyUnixSockets = false;
      break;
    }
    std::optional<BusSocket> socket;
    bool broken = false;
    std::string_view pairs = entry.substr(colon + 1);
    while (!pairs.empty() && !broken) {
      const size_t comma = std::min(pairs.find(','), pairs.size());
      const std::string_view pair = pairs.substr(0, comma);
      pairs.remove_prefix(std::min(comma + 1, pairs.size()));
      const size_t equals = pair.find('=');
      const auto value =
          equals == std::string_view::npos ? std::nullopt : Unescaped(pair.substr(equals + 1));
      if (!value) {
        broken = true;
        break;
      }
      const std::string_view key = pair.substr(0, equals);
      if (key == "path" || key == "abstract") {
        socket = BusSocket{.Name = *value, .Abstract = key == "abstract"};
      }
    }
    // Other unix forms (dir, tmpdir, runtime) are for a bus to listen on.
    if (broken || !socket) {
      parsed.OnlyUnixSockets = false;
      break;
    }
    parsed.Sockets.push_back(std::move(*socket));
  }
  return parsed;
}

BusState ProbeBus(const BusAddress& address, std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  for (const BusSocket& socket : address.Sockets) {
    // The first socket that takes the connection decides, as for a client.
    // cppcheck-suppress useStlAlgorithm
    if (const auto state = ProbeSocket(socket, deadline)) return *state;
  }
  return BusState::Unknown;
}

void SetAsideSilentBuses(std::chrono::milliseconds patience) {
  // Without an address, libdbus looks for the session bus in the runtime
  // folder.
  QString session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (session.isEmpty() && !qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty()) {
    session = "unix:path=" + qEnvironmentVariable("XDG_RUNTIME_DIR") + "/bus";
  }
  // The accessibility bus where the session names it directly; otherwise Qt
  // asks the session bus for it.
  const QString accessibility = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
  for (const auto& [variable, address] :
       {std::pair{"DBUS_SESSION_BUS_ADDRESS", session}, {"AT_SPI_BUS_ADDRESS", accessibility}}) {
    if (address.isEmpty()) continue;
    if (ProbeBus(ParseBusAddress(address.toStdString()), patience) == BusState::Silent) {
      qputenv(variable, QByteArray(NoBus));
    }
  }
}

}  // namespace talvex
