#include "support/listening_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace talvex {

ListeningSocket::ListeningSocket(std::string path) : path_(std::move(path)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path_.size() >= sizeof(address.sun_path)) return;
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  listening_ = fd_ >= 0 &&
               bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
               listen(fd_, 8) == 0;
}

ListeningSocket::~ListeningSocket() {
  if (fd_ >= 0) close(fd_);
  if (listening_) unlink(path_.c_str());
}

void ListeningSocket::Shutdown() const {
  shutdown(fd_, SHUT_RDWR);
}

}  // namespace talvex
