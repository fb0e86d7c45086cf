// Takes a picture of one of mutter's monitors, in its own device pixels,
// through mutter's screencast interface (org.gnome.Mutter.ScreenCast): a
// session records the monitor into a PipeWire stream, and GStreamer's
// pipewiresrc takes one frame of it. mutter ends a session whose client
// leaves, so one program holds it from its start to the frame.
//   mutter_screencast CONNECTOR OUT.png
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

namespace {

constexpr auto Service = "org.gnome.Mutter.ScreenCast";

// Waits for the stream's PipeWire node.
class StreamWatch : public QObject {
  Q_OBJECT

 public:
  uint Node = 0;

 public slots:
  void added(uint node) {
    Node = node;
    QCoreApplication::quit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CONNECTOR OUT.png\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusInterface screenCast(QString::fromLatin1(Service),
                            QStringLiteral("/org/gnome/Mutter/ScreenCast"),
                            QStringLiteral("org.gnome.Mutter.ScreenCast"), bus);
  const QDBusReply<QDBusObjectPath> session =
      screenCast.call(QStringLiteral("CreateSession"), QVariantMap{});
  if (!session.isValid()) {
    std::fprintf(stderr, "mutter opens no screencast: %s\n", qPrintable(session.error().message()));
    return 1;
  }
  QDBusInterface control(QString::fromLatin1(Service), session.value().path(),
                         QStringLiteral("org.gnome.Mutter.ScreenCast.Session"), bus);
  const QDBusReply<QDBusObjectPath> stream =
      control.call(QStringLiteral("RecordMonitor"), QString::fromLocal8Bit(argv[1]),
                   QVariantMap{{QStringLiteral("cursor-mode"), QVariant::fromValue(0u)}});
  if (!stream.isValid()) {
    std::fprintf(stderr, "mutter records no %s: %s\n", argv[1],
                 qPrintable(stream.error().message()));
    return 1;
  }
  StreamWatch watch;
  bus.connect(QString::fromLatin1(Service), stream.value().path(),
              QStringLiteral("org.gnome.Mutter.ScreenCast.Stream"),
              QStringLiteral("PipeWireStreamAdded"), &watch, SLOT(added(uint)));
  control.call(QStringLiteral("Start"));
  QTimer::singleShot(10000, &app, &QCoreApplication::quit);
  QCoreApplication::exec();
  if (watch.Node == 0) {
    std::fprintf(stderr, "mutter gave the stream no PipeWire node within 10 s\n");
    return 1;
  }
  QProcess frame;
  frame.setProcessChannelMode(QProcess::ForwardedChannels);
  frame.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-q"), QStringLiteral("pipewiresrc"),
               QStringLiteral("path=%1").arg(watch.Node), QStringLiteral("num-buffers=1"),
               QStringLiteral("!"), QStringLiteral("videoconvert"), QStringLiteral("!"),
               QStringLiteral("pngenc"), QStringLiteral("!"), QStringLiteral("filesink"),
               QStringLiteral("location=%1").arg(QString::fromLocal8Bit(argv[2]))});
  const bool taken = frame.waitForFinished(20000) && frame.exitCode() == 0;
  if (!taken) frame.kill();
  control.call(QStringLiteral("Stop"));
  return taken ? 0 : 1;
}

#include "mutter_screencast.moc"
