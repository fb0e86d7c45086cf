#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

// One socket of a D-Bus address that a client can connect to.
struct BusSocket {
  std::string Name;       // a file's path, or a name in the abstract namespace
  bool Abstract = false;  // unix:abstract=
};

// What a client would try, in order, for a D-Bus address such as the value
// of DBUS_SESSION_BUS_ADDRESS: the unix sockets it names, unescaped. Entries
// of other transports, and a malformed address, end the list there: whether
// they answer cannot be told here.
struct BusAddress {
  std::vector<BusSocket> Sockets;
  bool OnlyUnixSockets = true;  // no entry was left out
};
BusAddress ParseBusAddress(std::string_view address);

enum class BusState : uint8_t {
  Answers,  // a socket took the connection and answered the handshake
  Silent,   // a socket took the connection and said nothing in time
  Unknown,  // none could be reached, or the address names other transports
};

// Connects as a client would, to the first socket that takes the connection,
// and asks it to list its ways of authentication, which every bus answers at
// once; waits at most patience for the answer.
BusState ProbeBus(const BusAddress& address, std::chrono::milliseconds patience);

// A bus that takes connections and never answers holds up Qt's first call to
// it for ever, at start-up: the accessibility bridge connects while the window
// is shown. Each of the session's bus variables that names such a bus is
// pointed at no bus for this run, so that Qt gives up at once and the game
// does without. Must run before any thread is started.
void SetAsideSilentBuses(std::chrono::milliseconds patience);

}  // namespace talvex
