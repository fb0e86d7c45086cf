#include "platform/desktop/xwayland_process.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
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
  const bool digits = std::ranges::all_of(
      number, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  if (number.empty() || !digits) return std::nullopt;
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
  while (const dirent* entry = readdir(processes.get())) {
    if (std::isdigit(static_cast<unsigned char>(entry->d_name[0])) == 0) continue;
    // A process that has ended meanwhile, or is not ours to read, reads empty.
    std::ifstream cmdline(procRoot + "/" + entry->d_name + "/cmdline", std::ios::binary);
    const std::string commandLine{std::istreambuf_iterator<char>(cmdline), {}};
    if (RunsXWaylandFor(commandLine, wanted)) return true;
  }
  return false;
}

}  // namespace talvex
