/*
 * Holds accesses to one file through a fanotify permission group. The constructor marks the path
 * for open or access permission events. waitForAHeldAccess() polls the group and keeps each
 * event's descriptor and process id unanswered. The destructor allows every pending event and then
 * closes the group. A setup failure leaves its reason in m_problem, which makes the wait return at
 * once.
 */
#include "FileAccessHold.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

FileAccessHold::FileAccessHold(const QString &path, Access access)
{
    m_notify = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
    const uint64_t held = access == Access::open ? FAN_OPEN_PERM : FAN_ACCESS_PERM;
    if (m_notify < 0
        || ::fanotify_mark(m_notify, FAN_MARK_ADD, held, AT_FDCWD, QFile::encodeName(path).constData()) != 0)
        m_problem = QStringLiteral("fanotify: ") + QString::fromLocal8Bit(std::strerror(errno));
}

FileAccessHold::~FileAccessHold()
{
    for (const int descriptor : m_pending) {
        const fanotify_response response{descriptor, FAN_ALLOW};
        [[maybe_unused]] const auto written = ::write(m_notify, &response, sizeof response);
        ::close(descriptor);
    }
    // Closing the group lets any access still waiting go on as well.
    if (m_notify >= 0)
        ::close(m_notify);
}

bool FileAccessHold::waitForAHeldAccess(std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound);
    while (m_problem.isEmpty() && m_processes.empty() && !deadline.hasExpired()) {
        pollfd ready{m_notify, POLLIN, 0};
        // The poll is bounded by what is left of the deadline, clamped at zero; a timeout or
        // interrupted poll just rechecks the loop condition.
        if (::poll(&ready, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) <= 0)
            continue;
        alignas(fanotify_event_metadata) char events[4096];
        const ssize_t length = ::read(m_notify, events, sizeof events);
        int left = int(std::max<ssize_t>(length, 0));
        for (auto *event = reinterpret_cast<fanotify_event_metadata *>(events); FAN_EVENT_OK(event, left);
             event = FAN_EVENT_NEXT(event, left)) {
            if (event->fd < 0)
                continue;
            m_pending.push_back(event->fd);
            m_processes.push_back(event->pid);
        }
    }
    return !m_processes.empty();
}
