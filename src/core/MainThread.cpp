#include "MainThread.h"

#include <QCoreApplication>

namespace MainThread {

void runIfAlive(const QPointer<QObject> &guard, std::function<void()> work)
{
    // Without an application there is no event loop left to run it.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [guard, work = std::move(work)] {
            if (guard)
                work();
        },
        Qt::QueuedConnection);
}

} // namespace MainThread
