#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// Hands work from a worker back to the main thread for an object that may be destroyed meanwhile.
namespace MainThread {

// From any thread: runs work on the main thread in a later turn of its event loop, unless the
// guarded object has been destroyed by then. The work is posted to the application object, which
// outlives every worker, and the guard is tested on the main thread: a post to the guarded object
// itself could land after the main thread had freed it, between the worker's check and its post.
void runIfAlive(const QPointer<QObject> &guard, std::function<void()> work);

} // namespace MainThread
