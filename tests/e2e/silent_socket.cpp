// A socket that takes connections and never answers, as a hung bus or a
// stopped server does: the kernel queues each connection, and nobody reads.
//   silent_socket PATH      runs until it is killed
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (argc != 2 || std::strlen(argv[1]) >= sizeof(address.sun_path)) {
    std::fprintf(stderr, "usage: silent_socket PATH\n");
    return 2;
  }
  std::strncpy(address.sun_path, argv[1], sizeof(address.sun_path) - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(fd, 64) != 0) {
    std::perror("silent_socket");
    return 1;
  }
  for (;;) pause();
}
