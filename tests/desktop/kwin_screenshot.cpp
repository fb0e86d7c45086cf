// Takes a screenshot of one of KWin's outputs, in its own device pixels,
// through KWin's screenshot interface (org.kde.KWin.ScreenShot2), which
// writes the pixels into a pipe and answers with their layout. The
// compositor must let the caller in (KWin's own permission check is off in
// the tests' sessions).
//   kwin_screenshot OUTPUT OUT.png
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QVariantMap>
#include <cstdio>
#include <thread>

namespace {

QByteArray ReadAll(int fd) {
  QByteArray data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, n);
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT OUT.png\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return 1;
  QByteArray pixels;
  // The pipe is read while KWin writes, which may be more than it holds.
  std::thread reader([&] { pixels = ReadAll(pipeFds[0]); });

  QDBusInterface screenshot(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                            QStringLiteral("org.kde.KWin.ScreenShot2"));
  const QVariantMap options{{QStringLiteral("native-resolution"), true},
                            {QStringLiteral("include-cursor"), false},
                            {QStringLiteral("include-decoration"), true}};
  const QDBusReply<QVariantMap> reply = screenshot.call(
      QStringLiteral("CaptureScreen"), QString::fromLocal8Bit(argv[1]), options,
      QVariant::fromValue(QDBusUnixFileDescriptor(pipeFds[1])));
  close(pipeFds[1]);
  reader.join();
  close(pipeFds[0]);
  if (!reply.isValid()) {
    std::fprintf(stderr, "KWin took no screenshot: %s\n", qPrintable(reply.error().message()));
    return 1;
  }
  const QVariantMap layout = reply.value();
  const int width = layout.value(QStringLiteral("width")).toInt();
  const int height = layout.value(QStringLiteral("height")).toInt();
  const int stride = layout.value(QStringLiteral("stride")).toInt();
  const auto format = static_cast<QImage::Format>(layout.value(QStringLiteral("format")).toInt());
  if (width <= 0 || height <= 0 || pixels.size() < qsizetype{stride} * height) {
    std::fprintf(stderr, "KWin's screenshot is %dx%d with %lld bytes\n", width, height,
                 static_cast<long long>(pixels.size()));
    return 1;
  }
  const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride,
                     format);
  return image.convertToFormat(QImage::Format_RGB32).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
