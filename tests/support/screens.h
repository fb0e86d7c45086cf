#pragma once

#include <QtGlobal>

class QScreen;
class QWidget;

namespace talvex::sim {

// The offscreen platform's screens in the in-process tests, each with a
// device pixel ratio of its own: the primary screen at 1, the others at
// 1.5 and 2, side by side.
//
// The configuration file that gives Qt those screens
// (QT_QPA_PLATFORM=offscreen:configfile=PATH); the test's main() writes it
// before the application object exists, and keeps it until the end.
const char* OffscreenScreensConfiguration();

// The screen of that ratio; the test fails where there is none.
QScreen* ScreenAtRatio(qreal ratio);

// Puts a top-level widget on the screen of that ratio, its native window
// created there, as a window opened on that screen is.
void PutOnScreenAtRatio(QWidget& window, qreal ratio);

}  // namespace talvex::sim
