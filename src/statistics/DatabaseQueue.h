#pragma once

#include <QObject>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// What a running observation holds; shared between its handle and the queue.
struct ObservationState
{
    std::atomic<bool> active = true;  // cleared on the main thread, read on both
    std::set<std::string> region;     // tables its request reads (the worker's alone)
    std::function<void()> refresh;    // on the worker: fetch again, hand the value to the main thread
};

// The handle of an observation: cancelling it (or dropping it) stops every later delivery,
// values already queued for the main thread included.
class DatabaseObservation
{
public:
    DatabaseObservation() = default;
    explicit DatabaseObservation(std::shared_ptr<ObservationState> state) : m_state(std::move(state)) {}
    DatabaseObservation(DatabaseObservation &&) noexcept = default;
    DatabaseObservation &operator=(DatabaseObservation &&other) noexcept;
    DatabaseObservation(const DatabaseObservation &) = delete;
    DatabaseObservation &operator=(const DatabaseObservation &) = delete;
    ~DatabaseObservation() { cancel(); }

    void cancel();
    bool isActive() const { return m_state && m_state->active; }

private:
    std::shared_ptr<ObservationState> m_state;
};

// One SQLite connection, used only by one worker thread that runs its tasks one after another in
// the order they were queued. A caller either queues a task and goes on (enqueue) or waits for
// its read or write (read, write), which then sees every task queued before it. Writes run as
// transactions; observations fetch their request again after every committed transaction that
// touched a table the request reads, and deliver the value on the thread of this object (the
// main thread). Destroying the queue finishes every queued task before the connection closes.
class DatabaseQueue : public QObject
{
    Q_OBJECT

public:
    using PrepareHook = std::function<void(SQLite::Database &)>;

    // Opens (creating when missing) the file and runs the hook on the new connection; throws
    // SQLite::Exception when either fails.
    DatabaseQueue(const QString &filePath, const PrepareHook &prepare);
    ~DatabaseQueue() override;

    // Queues a task for the worker and returns at once. The task reaches the connection through
    // read() and write(), which run at once when called on the worker; it catches its own errors
    // and never waits for the main thread.
    void enqueue(std::function<void()> task);

    // Returns once every task queued before the call has run.
    void waitForWrites();

    // Runs the body on the connection after every task queued before it, waits, and returns what
    // it returns (or throws what it throws).
    template <typename Body>
    auto read(Body &&body) -> std::invoke_result_t<Body, SQLite::Database &>
    {
        return onWorker([&] { return body(*m_db); });
    }

    // The same as one transaction: committed when the body returns, rolled back when it throws
    // (the error is rethrown). Observers of the touched tables hear of the commit afterwards.
    template <typename Body>
    auto write(Body &&body) -> std::invoke_result_t<Body, SQLite::Database &>
    {
        return onWorker([&] { return transaction(body); });
    }

    // Starts an observation: the first value (or error) is delivered during this call, later ones
    // on this object's thread after each commit that touched the request's tables.
    template <typename T>
    DatabaseObservation observe(std::function<T(SQLite::Database &)> fetch,
                                std::function<void(const T &)> onValue,
                                std::function<void(const QString &)> onError)
    {
        auto state = std::make_shared<ObservationState>();
        std::weak_ptr<ObservationState> weakState = state;
        // On the worker: the value (or the error) and the call that hands it over.
        auto fetchValue = [this, weakState, fetch, onValue, onError]() -> std::function<void()> {
            std::shared_ptr<ObservationState> current = weakState.lock();
            if (!current || !current->active)
                return {};
            std::optional<T> value;
            QString error;
            try {
                value.emplace(fetchRecordingRegion(*current, fetch));
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            return [weakState, value = std::move(value), error, onValue, onError] {
                std::shared_ptr<ObservationState> target = weakState.lock();
                if (!target || !target->active)
                    return;
                if (value)
                    onValue(*value);
                else
                    onError(error);
            };
        };
        state->refresh = [this, fetchValue] {
            if (std::function<void()> deliver = fetchValue())
                QMetaObject::invokeMethod(this, std::move(deliver), Qt::QueuedConnection);
        };
        const std::function<void()> first = onWorker([&] {
            m_observations.push_back(state);
            return fetchValue();
        });
        if (first)
            first();
        return DatabaseObservation(state);
    }

private:
    // Runs the task on the worker after every task queued before it and waits for it; at once
    // when called on the worker itself.
    template <typename Task>
    auto onWorker(Task &&task) -> std::invoke_result_t<Task>
    {
        using Result = std::invoke_result_t<Task>;
        if constexpr (std::is_void_v<Result>) {
            runAndWait(task);
        } else {
            std::optional<Result> result;
            runAndWait([&] { result.emplace(task()); });
            return std::move(*result);
        }
    }

    template <typename Body>
    auto transaction(Body &body) -> std::invoke_result_t<Body, SQLite::Database &>
    {
        using Result = std::invoke_result_t<Body, SQLite::Database &>;
        SQLite::Transaction transaction(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        if constexpr (std::is_void_v<Result>) {
            body(*m_db);
            transaction.commit();
            notifyObservers();
        } else {
            Result result = body(*m_db);
            transaction.commit();
            notifyObservers();
            return result;
        }
    }

    void runAndWait(const std::function<void()> &task);
    bool onWorkerThread() const { return std::this_thread::get_id() == m_worker.get_id(); }
    void work();
    void notifyObservers();

    template <typename Fetch>
    auto fetchRecordingRegion(ObservationState &state, const Fetch &fetch)
    {
        m_readRegion = &state.region;
        struct Reset { std::set<std::string> *&target; ~Reset() { target = nullptr; } } reset{m_readRegion};
        return fetch(*m_db);
    }

    static int authorize(void *self, int action, const char *first, const char *, const char *, const char *);
    static void rowChanged(void *self, int, const char *, const char *table, long long);
    static int willCommit(void *self);
    static void didRollBack(void *self);

    std::unique_ptr<SQLite::Database> m_db;

    // Used on the worker only.
    std::set<std::string> m_touchedTables;       // by the transaction under way
    std::set<std::string> m_committedTables;     // by transactions committed since the last notice
    std::set<std::string> *m_readRegion = nullptr;
    std::vector<std::shared_ptr<ObservationState>> m_observations;

    std::mutex m_tasksMutex;
    std::condition_variable m_tasksChanged;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_worker; // started last, once the connection is ready
};
