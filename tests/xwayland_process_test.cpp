#include "platform/desktop/xwayland_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace talvex {
namespace {

// A process folder of made-up processes, each with its command line.
class FakeProcesses {
 public:
  void Add(const std::string& pid, const std::vector<std::string>& arguments) {
    ASSERT_TRUE(QDir(root_.path()).mkpath(QString::fromStdString(pid)));
    QFile cmdline(root_.filePath(QString::fromStdString(pid + "/cmdline")));
    ASSERT_TRUE(cmdline.open(QIODevice::WriteOnly));
    for (const std::string& argument : arguments) {
      cmdline.write(argument.c_str(), static_cast<qint64>(argument.size() + 1));
    }
  }
  std::string Root() const { return root_.path().toStdString(); }

 private:
  QTemporaryDir root_;
};

struct DisplayCase {
  const char* Display;
  bool Runs;
};

TEST(XWaylandProcessTest, IsFoundByItsProgramAndDisplayArgument) {
  FakeProcesses procs;
  procs.Add("1", {"/sbin/init"});
  procs.Add("812", {"sway", "-c", "/home/p/.config/sway/config"});
  // As the compositors start it: sway, GNOME, KWin.
  procs.Add("840", {"Xwayland", ":1", "-rootless", "-core", "-listenfd", "28", "-listenfd", "29",
                    "-displayfd", "84", "-wm", "81"});
  procs.Add("902", {"/usr/bin/Xwayland", ":3", "-rootless", "-noreset", "-accessx"});
  // Not Xwayland, but with a display argument; an Xwayland of ":5" named
  // only after an argument of its own.
  procs.Add("950", {"Xvfb", ":4", "-screen", "0", "1280x1024x24"});
  procs.Add("951", {"/usr/bin/xterm", "-e", "Xwayland", ":5"});
  procs.Add("960", {"Xwayland", ":70", "-rootless"});
  procs.Add("self", {"Xwayland", ":6"});  // not a process's folder
  ASSERT_FALSE(HasFailure());
  for (const auto& [display, runs] : std::vector<DisplayCase>{
           {":1", true},
           {":1.0", true},
           {"unix:1", true},
           {":3", true},
           {":0", false},
           {":4", false},
           {":5", false},
           {":6", false},
           {":7", false},
           {":70", true},
           {":10", false},
           {"", false},
           {"remote:1", false},
           {":x", false},
       }) {
    EXPECT_EQ(XWaylandRuns(display, procs.Root()), runs) << "DISPLAY=" << display;
  }
}

TEST(XWaylandProcessTest, AMissingProcessFolderFindsNone) {
  EXPECT_FALSE(XWaylandRuns(":0", "/nonexistent/talvex-test/proc"));
}

}  // namespace
}  // namespace talvex
