/*
 * Holds every open of a file with a fanotify permission group that a background thread answers.
 * The constructor starts answer() only when the group, an inotify instance and an eventfd all
 * exist. answer() polls all three and keeps each open event's descriptor and process id pending.
 * It sets m_released when the trigger name is removed or release() is called, and once released it
 * allows everything pending. The destructor stops the thread through the eventfd, then allows what
 * is left.
 */
#include "FileOpenHold.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
QString lastError(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// The verdict lets the held process continue; the event's descriptor is closed only after the
// answer is written.
void respond(int notify, int descriptor, unsigned int verdict)
{
    const fanotify_response response{descriptor, verdict};
    [[maybe_unused]] const auto written = ::write(notify, &response, sizeof response);
    ::close(descriptor);
}
} // namespace

FileOpenHold::FileOpenHold(const QString &path)
{
    m_notify = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
    if (m_notify < 0) {
        m_problem = lastError("fanotify_init");
        return;
    }
    if (::fanotify_mark(m_notify, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, QFile::encodeName(path).constData()) != 0) {
        m_problem = lastError("fanotify_mark");
        return;
    }
    m_removals = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_removals < 0 || m_wake < 0) {
        m_problem = lastError("inotify_init1 or eventfd");
        return;
    }
    m_answerer = std::thread([this] { answer(); });
}

FileOpenHold::~FileOpenHold()
{
    // m_stopping is set under the mutex before the eventfd is written, so the woken poll loop sees
    // the flag and returns.
    if (m_answerer.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
        m_answerer.join();
    }
    // After the join no thread touches m_pending, so the opens still pending are allowed here.
    allowHeld();
    for (const int descriptor : {m_notify, m_removals, m_wake}) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

bool FileOpenHold::waitForAHeldOpen(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    return m_held.wait_for(lock, bound, [this] { return !m_processes.empty(); });
}

std::vector<int> FileOpenHold::heldProcesses()
{
    std::lock_guard lock(m_mutex);
    return m_processes;
}

// Only the file name is kept and its parent folder is watched, so deleting that name in the
// folder, or renaming it away, counts as the trigger.
void FileOpenHold::releaseWhenRemoved(const QString &trigger)
{
    const QFileInfo file(trigger);
    std::lock_guard lock(m_mutex);
    m_trigger = file.fileName();
    ::inotify_add_watch(m_removals, QFile::encodeName(file.absolutePath()).constData(), IN_DELETE | IN_MOVED_FROM);
}

void FileOpenHold::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
}

void FileOpenHold::allowHeld()
{
    std::lock_guard lock(m_mutex);
    for (const int descriptor : m_pending)
        respond(m_notify, descriptor, FAN_ALLOW);
    m_pending.clear();
}

void FileOpenHold::answer()
{
    for (;;) {
        pollfd ready[] = {{m_notify, POLLIN, 0}, {m_removals, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // An interrupted poll goes round again; any other error ends the thread.
        if (::poll(ready, 3, -1) < 0 && errno != EINTR)
            return;
        if (ready[2].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const auto read = ::read(m_wake, &count, sizeof count);
        }
        if (ready[1].revents & POLLIN) {
            alignas(inotify_event) char events[4096];
            const ssize_t length = ::read(m_removals, events, sizeof events);
            std::lock_guard lock(m_mutex);
            // Records vary in length: each is the fixed header plus len bytes of padded name, so
            // the offset advances by both.
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                if (event->len > 0 && QFile::decodeName(event->name) == m_trigger)
                    m_released = true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        if (ready[0].revents & POLLIN) {
            alignas(fanotify_event_metadata) char events[4096];
            const ssize_t length = ::read(m_notify, events, sizeof events);
            auto *event = reinterpret_cast<fanotify_event_metadata *>(events);
            int left = int(std::max<ssize_t>(length, 0));
            std::lock_guard lock(m_mutex);
            for (; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0)
                    continue;
                m_pending.push_back(event->fd);
                m_processes.push_back(event->pid);
            }
            m_held.notify_all();
        }
        // The flags are copied under the lock and acted on after it is released, since allowHeld()
        // takes the same mutex.
        bool released = false, stopping = false;
        {
            std::lock_guard lock(m_mutex);
            released = m_released;
            stopping = m_stopping;
        }
        if (released)
            allowHeld();
        if (stopping)
            return;
    }
}
