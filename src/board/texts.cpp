#include "board/texts.h"

#include "build_info.h"

namespace talvex {

QString StartPrompt() {
  return QStringLiteral("Klicken zum Starten!");
}

QString ArrowKeyHint() {
  return QStringLiteral("Pfeil hoch/runter um Backshift zu ver\u00e4ndern.");
}

QString PositionKeyHint() {
  return QStringLiteral("F: gleiche Position");
}

QString NumberKeyHint() {
  return QStringLiteral("J: gleiche Zahl");
}

QString ResultLine(int passed) {
  return QStringLiteral("Das waren %1 Durchg\u00e4nge!").arg(passed);
}

QString CreditLine() {
  return QStringLiteral("\u00a9 ") + QString::fromUtf8(build::Maker);
}

QString WebAddress() {
  return QString::fromUtf8(build::Website);
}

}  // namespace talvex
