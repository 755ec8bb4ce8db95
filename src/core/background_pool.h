// The pool our own background work runs on (file reads and writes, digests,
// decoding and encoding, the release of large values): a pool of its own,
// apart from Qt's global pool. Qt's raster engine splits its fills over the
// global pool and the UI thread waits for them, so work of ours queued there
// held every frame drawn meanwhile until it had run. The pool's threads run
// a little below the UI thread (Linux: nice +5 over the main thread; elsewhere
// as they are), so on a busy processor the UI loop's turns come first and the
// work takes the time they leave.
#pragma once

#include <functional>

class QThreadPool;

namespace zm {

// The background pool; null once it has been destroyed at exit. Tests hold
// or drain it through this.
QThreadPool* backgroundPool();

// Queues `work` on the background pool. Never fails: once the pool has been
// destroyed (at exit), `work` runs on the calling thread.
void startInBackground(std::function<void()> work);

} // namespace zm
