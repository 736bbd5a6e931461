#include "DatabaseQueue.h"

#include <sqlite3.h>

#include <algorithm>
#include <future>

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

DatabaseQueue::DatabaseQueue(const QString &filePath, const PrepareHook &prepare)
    : m_db(std::make_unique<SQLite::Database>(filePath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE))
{
    prepare(*m_db);
    sqlite3 *handle = m_db->getHandle();
    sqlite3_set_authorizer(handle, &DatabaseQueue::authorize, this);
    sqlite3_update_hook(handle, &DatabaseQueue::rowChanged, this);
    sqlite3_commit_hook(handle, &DatabaseQueue::willCommit, this);
    sqlite3_rollback_hook(handle, &DatabaseQueue::didRollBack, this);
    m_worker = std::thread(&DatabaseQueue::work, this);
}

DatabaseQueue::~DatabaseQueue()
{
    {
        std::lock_guard lock(m_tasksMutex);
        m_stopping = true;
    }
    m_tasksChanged.notify_all();
    m_worker.join();
    sqlite3 *handle = m_db->getHandle();
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    sqlite3_update_hook(handle, nullptr, nullptr);
    sqlite3_commit_hook(handle, nullptr, nullptr);
    sqlite3_rollback_hook(handle, nullptr, nullptr);
}

void DatabaseQueue::enqueue(std::function<void()> task)
{
    {
        std::lock_guard lock(m_tasksMutex);
        m_tasks.push_back(std::move(task));
    }
    m_tasksChanged.notify_one();
}

void DatabaseQueue::waitForWrites()
{
    runAndWait([] {});
}

void DatabaseQueue::runAndWait(const std::function<void()> &task)
{
    if (onWorkerThread()) {
        task();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    enqueue([&task, &done] {
        try {
            task();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

// Runs the tasks in the order they came; once asked to stop, it still finishes every task queued.
void DatabaseQueue::work()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_tasksMutex);
            m_tasksChanged.wait(lock, [this] { return !m_tasks.empty() || m_stopping; });
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

void DatabaseQueue::notifyObservers()
{
    std::set<std::string> committed;
    committed.swap(m_committedTables);
    std::erase_if(m_observations, [](const auto &state) { return !state->active; });
    if (committed.empty())
        return;
    for (const auto &state : m_observations) {
        const bool touched = std::any_of(state->region.begin(), state->region.end(),
                                         [&](const std::string &table) { return committed.count(table) > 0; });
        if (touched && state->active)
            state->refresh();
    }
}

// Statements are prepared right before they run, so the authorizer sees every table a write is
// about to change. It is also the only place that learns of "DELETE FROM t" without WHERE, which
// SQLite runs as a truncation that the update hook never reports.
int DatabaseQueue::authorize(void *self, int action, const char *first, const char *, const char *, const char *)
{
    auto *queue = static_cast<DatabaseQueue *>(self);
    if (!first)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        queue->m_touchedTables.insert(first);
        break;
    case SQLITE_READ:
        if (queue->m_readRegion)
            queue->m_readRegion->insert(first);
        break;
    default:
        break;
    }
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
