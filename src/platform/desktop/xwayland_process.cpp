#include "platform/desktop/xwayland_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <memory>
#include <optional>

namespace talvex {

namespace {

// The display's number, where it names a display of this machine.
std::optional<std::string> DisplayNumber(std::string_view display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return std::nullopt;
  std::string_view number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  if (number.empty()) return std::nullopt;
  for (const char c : number) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
  }
  return std::string(number);
}

// Whether a command line, its arguments each ended by a NUL, runs Xwayland
// for the display ":number". Xwayland takes the display as an argument of
// its own, whichever compositor starts it.
bool RunsXWaylandFor(std::string_view commandLine, std::string_view display) {
  const std::string_view program = commandLine.substr(0, commandLine.find('\0'));
  const size_t slash = program.rfind('/');
  if (program.substr(slash == std::string_view::npos ? 0 : slash + 1) != "Xwayland") return false;
  size_t start = program.size() + 1;
  while (start < commandLine.size()) {
    const size_t end = commandLine.find('\0', start);
    if (commandLine.substr(start, end - start) == display) return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool XWaylandRuns(std::string_view display, const std::string& procRoot) {
  const std::optional<std::string> number = DisplayNumber(display);
  if (!number) return false;
  const std::string wanted = ":" + *number;
  struct CloseDir {
    void operator()(DIR* dir) const { closedir(dir); }
  };
  const std::unique_ptr<DIR, CloseDir> processes(opendir(procRoot.c_str()));
  if (!processes) return false;
  // Xwayland's command line is short: the display and a few descriptors.
  std::array<char, 4096> buffer{};
  while (const dirent* entry = readdir(processes.get())) {
    if (std::isdigit(static_cast<unsigned char>(entry->d_name[0])) == 0) continue;
    const std::string path = procRoot + "/" + entry->d_name + "/cmdline";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;  // ended meanwhile, or not ours to read
    const ssize_t length = read(fd, buffer.data(), buffer.size());
    close(fd);
    if (length > 0 &&
        RunsXWaylandFor(std::string_view(buffer.data(), static_cast<size_t>(length)), wanted)) {
      return true;
    }
  }
  return false;
}

}  // namespace talvex
