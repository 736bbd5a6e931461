#include "DatabaseQueue.h"

#include "Console.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// Between two tries of a write that found the file locked, beyond the busy wait of each try.
constexpr std::chrono::milliseconds retryPause{100};

bool isLockError(const SQLite::Exception &error)
{
    const int code = error.getErrorCode() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// SQLite's own steps while it waits for a lock: short at first, then at most 100 ms.
std::chrono::milliseconds busyStep(int count)
{
    static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50};
    return std::chrono::milliseconds(count < int(std::size(steps)) ? steps[count] : 100);
}

} // namespace

DatabaseObservation &DatabaseObservation::operator=(DatabaseObservation &&other) noexcept
{
    if (this != &other) {
        cancel();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void DatabaseObservation::cancel()
{
    if (m_state)
        m_state->active = false;
    m_state.reset();
}

DatabaseQueue::DatabaseQueue(const QString &filePath, std::chrono::milliseconds busyTimeout, const PrepareHook &prepare)
    : m_busyTimeout(busyTimeout),
      m_writeDb(std::make_unique<SQLite::Database>(filePath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)),
      m_writeWait{this, {}, &m_writeDeadline},
      m_readWait{this, {}, nullptr}
{
    sqlite3_busy_handler(m_writeDb->getHandle(), &DatabaseQueue::waitWhileBusy, &m_writeWait);
    prepare(*m_writeDb);
    // Opened once the hook has put the file in WAL mode, which is what lets it read during a write.
    m_readDb = std::make_unique<SQLite::Database>(filePath.toStdString(), SQLite::OPEN_READWRITE);
    installHooks();
    prepare(*m_readDb);
}

DatabaseQueue::~DatabaseQueue()
{
    close(defaultCloseBound);
    removeHooks();
}

void DatabaseQueue::installHooks()
{
    sqlite3 *writer = m_writeDb->getHandle();
    sqlite3_set_authorizer(writer, &DatabaseQueue::authorizeWrite, this);
    sqlite3_update_hook(writer, &DatabaseQueue::rowChanged, this);
    sqlite3_commit_hook(writer, &DatabaseQueue::willCommit, this);
    sqlite3_rollback_hook(writer, &DatabaseQueue::didRollBack, this);
    sqlite3 *reader = m_readDb->getHandle();
    sqlite3_busy_handler(reader, &DatabaseQueue::waitWhileBusy, &m_readWait);
    sqlite3_set_authorizer(reader, &DatabaseQueue::authorizeRead, this);
}

void DatabaseQueue::removeHooks()
{
    sqlite3 *writer = m_writeDb->getHandle();
    sqlite3_set_authorizer(writer, nullptr, nullptr);
    sqlite3_update_hook(writer, nullptr, nullptr);
    sqlite3_commit_hook(writer, nullptr, nullptr);
    sqlite3_rollback_hook(writer, nullptr, nullptr);
    sqlite3_busy_handler(writer, nullptr, nullptr);
    sqlite3 *reader = m_readDb->getHandle();
    sqlite3_set_authorizer(reader, nullptr, nullptr);
    sqlite3_busy_handler(reader, nullptr, nullptr);
}

void DatabaseQueue::enqueue(std::function<void()> task, qint64 listeningSeconds)
{
    const bool queued = !m_closed && m_writer.post([this, task = std::move(task), listeningSeconds] {
        m_writeGivenUp = false;
        task();
        if (m_writeGivenUp) {
            ++m_unsaved.writes;
            m_unsaved.listeningSeconds += listeningSeconds;
        }
    });
    if (!queued) {
        ++m_unsaved.writes;
        m_unsaved.listeningSeconds += listeningSeconds;
    }
}

void DatabaseQueue::waitForWrites()
{
    if (!m_closed)
        onWriter([] {});
}

void DatabaseQueue::afterQueuedWrites(QObject *context, std::function<void()> callback)
{
    QPointer<QObject> guard(context);
    m_writer.post([this, guard, callback = std::move(callback)] {
        QMetaObject::invokeMethod(this, [guard, callback] {
            if (guard)
                callback();
        }, Qt::QueuedConnection);
    });
}

void DatabaseQueue::waitForReads()
{
    if (!m_closed)
        onReader([] {});
}

void DatabaseQueue::postRead(std::function<void()> job)
{
    m_reader.post([this, job = std::move(job)] {
        // Reads are for the screen, which has gone once the queue closes.
        if (!m_closing)
            job();
    });
}

// Runs on the write worker. Each try is one whole transaction: a try that meets the lock has
// written nothing, so trying again cannot count anything twice.
void DatabaseQueue::retryWhileLocked(const std::function<void()> &attempt, std::optional<Clock::time_point> deadline)
{
    struct Scope
    {
        std::optional<Clock::time_point> &current;
        std::optional<Clock::time_point> saved;
        ~Scope() { current = saved; }
    } scope{m_writeDeadline, m_writeDeadline};
    m_writeDeadline = deadline;
    bool waited = false;
    for (;;) {
        try {
            attempt();
            if (waited)
                Console::printLine(QStringLiteral("[Statistics] The database is free again; the waiting write has landed"));
            return;
        } catch (const SQLite::Exception &e) {
            if (!isLockError(e))
                throw;
            if (m_closing) {
                m_writeGivenUp = true;
                throw DatabaseClosedError();
            }
            if (deadline && Clock::now() >= *deadline)
                throw;
            if (!waited) {
                Console::printLine(QStringLiteral("[Statistics] The database is locked by another connection; the write waits for it: ")
                                   + QString::fromUtf8(e.what()));
                waited = true;
            }
            pause(retryPause);
        }
    }
}

bool DatabaseQueue::pause(std::chrono::milliseconds time)
{
    std::unique_lock lock(m_closingMutex);
    return !m_closingStarted.wait_for(lock, time, [this] { return m_closing.load(); });
}

void DatabaseQueue::beginClosing()
{
    {
        std::lock_guard lock(m_closingMutex);
        m_closing = true;
    }
    m_closingStarted.notify_all();
}

UnsavedWrites DatabaseQueue::close(std::chrono::milliseconds bound)
{
    if (m_closed)
        return m_unsaved;
    m_writer.waitUntilIdle(Clock::now() + bound);
    // From here a write tries once without waiting, and the reads queued for the screen are dropped.
    beginClosing();
    m_writer.stop();
    m_reader.stop();
    m_closed = true;
    return m_unsaved;
}

void DatabaseQueue::notifyObservers()
{
    std::set<std::string> committed;
    committed.swap(m_committedTables);
    if (!committed.empty())
        postRead([this, committed = std::move(committed)] { refreshObservers(committed); });
}

void DatabaseQueue::refreshObservers(const std::set<std::string> &committed)
{
    std::erase_if(m_observations, [](const auto &state) { return !state->active; });
    // A copy: a refresh may start nothing, but the list must not move under the loop.
    const std::vector<std::shared_ptr<ObservationState>> observations = m_observations;
    for (const auto &state : observations) {
        const bool touched = std::any_of(state->region.begin(), state->region.end(),
                                         [&](const std::string &table) { return committed.count(table) > 0; });
        if (touched && state->active)
            state->refresh();
    }
}

// Statements are prepared right before they run, so the authorizer sees every table a write is
// about to change. It is also the only place that learns of "DELETE FROM t" without WHERE, which
// SQLite runs as a truncation that the update hook never reports.
int DatabaseQueue::authorizeWrite(void *self, int action, const char *first, const char *, const char *, const char *)
{
    if (first && (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE))
        static_cast<DatabaseQueue *>(self)->m_touchedTables.insert(first);
    return SQLITE_OK;
}

// Records the tables an observation's request reads, so that it is fetched again when they change.
int DatabaseQueue::authorizeRead(void *self, int action, const char *first, const char *, const char *, const char *)
{
    auto *queue = static_cast<DatabaseQueue *>(self);
    if (first && action == SQLITE_READ && queue->m_readRegion)
        queue->m_readRegion->insert(first);
    return SQLITE_OK;
}

void DatabaseQueue::rowChanged(void *self, int, const char *, const char *table, long long)
{
    static_cast<DatabaseQueue *>(self)->m_touchedTables.insert(table);
}

int DatabaseQueue::willCommit(void *self)
{
    auto *queue = static_cast<DatabaseQueue *>(self);
    queue->m_committedTables.merge(queue->m_touchedTables);
    queue->m_touchedTables.clear();
    return 0;
}

void DatabaseQueue::didRollBack(void *self)
{
    static_cast<DatabaseQueue *>(self)->m_touchedTables.clear();
}

// SQLite's busy handler for both connections: waits in short steps for up to the busy timeout of
// one try, less when the write's deadline comes first, and not at all once the queue is closing.
int DatabaseQueue::waitWhileBusy(void *context, int count)
{
    auto *wait = static_cast<BusyWait *>(context);
    DatabaseQueue &queue = *wait->queue;
    const Clock::time_point now = Clock::now();
    if (count == 0)
        wait->started = now;
    if (queue.m_closing)
        return 0;
    Clock::time_point until = wait->started + queue.m_busyTimeout;
    if (wait->deadline && *wait->deadline)
        until = std::min(until, **wait->deadline);
    if (now >= until)
        return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now) + std::chrono::milliseconds(1);
    return queue.pause(std::min(busyStep(count), left)) ? 1 : 0;
}
