#pragma once

#include <string>

namespace talvex {

// A unix socket that listens at path until it goes, and then removes the
// path. Nothing reads what clients send unless the test accepts them: the
// kernel queues each connection, as it does for a server that has stopped.
class ListeningSocket {
 public:
  explicit ListeningSocket(std::string path);
  ~ListeningSocket();
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;

  bool Listening() const { return listening_; }
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  // Ends a waiting accept() on another thread.
  void Shutdown() const;

 private:
  std::string path_;
  int fd_ = -1;
  bool listening_ = false;
};

}  // namespace talvex
