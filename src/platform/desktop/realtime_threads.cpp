#include "platform/desktop/realtime_threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace talvex {

namespace {

const QString Service = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString Path = QStringLiteral("/org/freedesktop/RealtimeKit1");

QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, interface, method);
  message.setArguments(arguments);
  return message;
}

// The limit on a real-time thread's processor time without a blocking call,
// as RealtimeKit requires it of a process before it grants: a thread that
// spins past it is stopped by the kernel. Both limits at it, as PulseAudio
// sets them. Returns whether the process is within it.
bool LimitRealtimeRunning(qlonglong microseconds) {
  if (microseconds <= 0) return false;
  rlimit limit{};
  if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
  const auto wanted = static_cast<rlim_t>(microseconds);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= wanted) return true;
  limit.rlim_cur = wanted;
  limit.rlim_max = wanted;
  return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

}  // namespace

RealtimeThreads::RealtimeThreads(QDBusConnection bus, std::chrono::milliseconds answerWithin)
    : bus_(std::move(bus)),
      timeoutMs_(static_cast<int>(answerWithin.count())),
      gameThread_(gettid()) {
  AskForLimits();
}

RealtimeThreads::~RealtimeThreads() {
  GameEnded();
}

void RealtimeThreads::AskForLimits() {
  if (!bus_.isConnected()) return;
  const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
  const auto ask = [&](const char* property, auto take) {
    auto* answer = new QDBusPendingCallWatcher(
        bus_.asyncCall(
            Call(properties, QStringLiteral("Get"), {Service, QString::fromLatin1(property)}),
            timeoutMs_),
        this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [take](QDBusPendingCallWatcher* call) {
              call->deleteLater();
              const QDBusPendingReply<QDBusVariant> reply = *call;
              if (!reply.isError()) take(reply.value().variant());
            });
  };
  ask("MaxRealtimePriority", [this](const QVariant& value) {
    maxPriority_ = value.toInt();
    LimitsCame();
  });
  ask("RTTimeUSecMax", [this](const QVariant& value) {
    rtTimeLimited_ = LimitRealtimeRunning(value.toLongLong());
    LimitsCame();
  });
}

void RealtimeThreads::LimitsCame() {
  // A game that started before them asks now.
  if (playing_ && askedFor_.empty()) AskForGameThreads();
}

void RealtimeThreads::GameStarted() {
  playing_ = true;
  AskForGameThreads();
}

void RealtimeThreads::AskForGameThreads() {
  if (!KnowsLimits()) return;
  AskForRealtime(gameThread_);
  for (const pid_t thread : DisplayEventThreads()) AskForRealtime(thread);
}

void RealtimeThreads::AskForRealtime(pid_t thread) {
  if (std::ranges::find(askedFor_, thread) == askedFor_.end()) askedFor_.push_back(thread);
  const QDBusMessage request =
      Call(Service, QStringLiteral("MakeThreadRealtimeWithPID"),
           {QVariant::fromValue(static_cast<qulonglong>(getpid())),
            QVariant::fromValue(static_cast<qulonglong>(thread)),
            QVariant::fromValue(static_cast<uint>(std::min(maxPriority_, GamePriority)))});
  auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(request, timeoutMs_), this);
  connect(answer, &QDBusPendingCallWatcher::finished, this,
          [this, thread](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            // A game that has ended meanwhile gives back what it was granted,
            // and what may yet be granted after the answer's bound.
            if (!playing_) PutBackToNormal(thread);
          });
}

void RealtimeThreads::GameEnded() {
  playing_ = false;
  for (const pid_t thread : askedFor_) PutBackToNormal(thread);
  askedFor_.clear();
}

void RealtimeThreads::PutBackToNormal(pid_t thread) {
  // RealtimeKit grants with SCHED_RESET_ON_FORK, which an unprivileged
  // thread may keep but not clear: asked without it, the kernel refuses, and
  // the thread would stay real-time.
  const sched_param normal{};
  if (sched_setscheduler(thread, SCHED_OTHER | SCHED_RESET_ON_FORK, &normal) != 0 &&
      errno != ESRCH) {
    qWarning("thread %d stays at its scheduling: %s", static_cast<int>(thread),
             std::strerror(errno));
  }
}

std::vector<pid_t> RealtimeThreads::DisplayEventThreads(const std::string& taskRoot) {
  std::vector<pid_t> threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(taskRoot, error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "QXcbEventQueue" && name != "WaylandEventThr") continue;
    const std::string id = task.path().filename().string();
    if (!id.empty() && std::ranges::all_of(id, [](char c) { return c >= '0' && c <= '9'; })) {
      threads.push_back(static_cast<pid_t>(std::stol(id)));
    }
  }
  std::ranges::sort(threads);
  return threads;
}

}  // namespace talvex
