#pragma once

#include <QRect>

class QBackingStore;

namespace talvex {

class QtSystem;

// On X11 with shared memory, Qt syncs with the X server before it paints over
// an area whose last upload the server might still be reading. After an idle
// answer window that sync waits for a server that has gone to sleep, about a
// millisecond, and it would fall on the cleared cell's pump, inside the
// pause. This settler does the sync at the start of each waiting pump
// instead, right after the digit's upload while the server is still awake,
// so that the clearing has nothing left to wait for. Elsewhere it does
// nothing. It must not outlive the system or the window's backing store.
class UploadSettler {
 public:
  // area is the window in its own coordinates.
  UploadSettler(QtSystem& sys, QBackingStore& store, const QRect& area);
  ~UploadSettler();
  UploadSettler(const UploadSettler&) = delete;
  UploadSettler& operator=(const UploadSettler&) = delete;

 private:
  QtSystem& sys_;
};

}  // namespace talvex
