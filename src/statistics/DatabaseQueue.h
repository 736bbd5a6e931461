#pragma once

#include "DatabaseErrors.h"
#include "SerialWorker.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// What a running observation holds; shared between its handle and the queue.
struct ObservationState
{
    std::atomic<bool> active = true;  // cleared on the main thread, read on both
    std::set<std::string> region;     // tables its request reads (the read worker's alone)
    std::function<void()> refresh;    // on the read worker: fetch again, hand the value to the main thread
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

// What closing the queue left unwritten: the writes it gave up on and the listening time they held.
struct UnsavedWrites
{
    int writes = 0;
    qint64 listeningSeconds = 0;
};

// Two connections to one SQLite file in WAL mode, each used by a worker thread of its own.
//
// Writes run on the write worker one after another, in the order they were queued, each as one
// transaction. A write that finds the file locked by another process (a backup, a shell in a
// transaction) is kept and tried again until it lands, so nothing queued behind it is lost or
// reordered; only closing the queue, or a deadline the caller gives, ends the wait.
//
// Reads run on the read worker, which never waits behind the writes: WAL lets it read what has
// been committed while another process writes. Observations fetch their request there again after
// every committed write that touched a table the request reads, and deliver the value on the
// thread of this object (the main thread).
class DatabaseQueue : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    using PrepareHook = std::function<void(SQLite::Database &)>;

    // Opens (creating when missing) the file twice and runs the hook on each connection; throws
    // SQLite::Exception when any of it fails. A statement that finds the file locked waits for it
    // up to busyTimeout before it fails (a queued write is then tried again).
    DatabaseQueue(const QString &filePath, std::chrono::milliseconds busyTimeout, const PrepareHook &prepare);
    // Closes with the default bound (see close).
    ~DatabaseQueue() override;

    static constexpr std::chrono::milliseconds defaultCloseBound{3000};

    // ---- Writes

    // Queues a task for the write worker and returns at once. The task reaches the connection
    // through write(), which runs at once when called on the worker; it catches its own errors.
    // listeningSeconds is what the task records, for the account of what a close gave up.
    void enqueue(std::function<void()> task, qint64 listeningSeconds = 0);

    // Runs the body as one transaction on the write worker after every task queued before it,
    // waits, and returns what it returns: committed when it returns, rolled back when it throws
    // (the error is rethrown). While the file is locked it is tried again, until the deadline
    // when one is given (the lock's error is thrown then), or until the queue closes
    // (DatabaseClosedError). Observers of the touched tables hear of the commit afterwards.
    template <typename Body>
    auto write(Body &&body, std::optional<Clock::time_point> deadline = std::nullopt)
        -> std::invoke_result_t<Body, SQLite::Database &>
    {
        using Result = std::invoke_result_t<Body, SQLite::Database &>;
        return onWriter([&]() -> Result {
            if constexpr (std::is_void_v<Result>) {
                retryWhileLocked([&] { transaction(body); }, deadline);
            } else {
                std::optional<Result> result;
                retryWhileLocked([&] { result.emplace(transaction(body)); }, deadline);
                return std::move(*result);
            }
        });
    }

    // Returns once every task queued so far has run.
    void waitForWrites();
    // The same for at most the bound; false when tasks are still queued or running then.
    bool waitForWrites(std::chrono::milliseconds bound) { return m_writer.waitUntilIdle(Clock::now() + bound); }
    bool hasPendingWrites() const { return m_writer.hasWork(); }
    // Calls back on the context's thread once every task queued so far has run; nothing when the
    // context has gone by then.
    void afterQueuedWrites(QObject *context, std::function<void()> callback);

    // ---- Reads

    // Runs the body on the read connection and returns what it returns (or throws what it
    // throws). Blocks the caller only for the read itself, never for queued writes.
    template <typename Body>
    auto read(Body &&body) -> std::invoke_result_t<Body, SQLite::Database &>
    {
        return onReader([&] { return body(*m_readDb); });
    }

    // Runs the fetch on the read worker and hands its result to deliver on this object's thread,
    // unless the context has gone by then. The fetch catches its own errors.
    template <typename Fetch, typename Deliver>
    void readLater(QObject *context, Fetch fetch, Deliver deliver)
    {
        QPointer<QObject> guard(context);
        postRead([this, guard, fetch = std::move(fetch), deliver = std::move(deliver)]() mutable {
            auto value = fetch(*m_readDb);
            QMetaObject::invokeMethod(this, [guard, value = std::move(value), deliver = std::move(deliver)] {
                if (guard)
                    deliver(value);
            }, Qt::QueuedConnection);
        });
    }

    // Returns once every read queued so far has run (for tests and benchmarks).
    void waitForReads();

    // Starts an observation: its first value (or error) and every later one are delivered on this
    // object's thread, later ones after each commit that touched the request's tables.
    template <typename T>
    DatabaseObservation observe(std::function<T(SQLite::Database &)> fetch,
                                std::function<void(const T &)> onValue,
                                std::function<void(const QString &)> onError)
    {
        auto state = std::make_shared<ObservationState>();
        std::weak_ptr<ObservationState> weakState = state;
        // On the read worker: fetch, then hand the value (or the error) to the main thread.
        state->refresh = [this, weakState, fetch, onValue, onError] {
            std::shared_ptr<ObservationState> current = weakState.lock();
            if (!current || !current->active)
                return;
            std::optional<T> value;
            QString error;
            try {
                value.emplace(fetchRecordingRegion(*current, fetch));
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            QMetaObject::invokeMethod(this, [weakState, value = std::move(value), error, onValue, onError] {
                std::shared_ptr<ObservationState> target = weakState.lock();
                if (!target || !target->active)
                    return;
                if (value)
                    onValue(*value);
                else
                    onError(error);
            }, Qt::QueuedConnection);
        };
        postRead([this, state] {
            m_observations.push_back(state);
            state->refresh();
        });
        return DatabaseObservation(state);
    }

    // ---- Closing

    // Waits for the queued writes up to the bound in all; when the file is still locked then,
    // gives up on what is left: a write under way is rolled back as a whole, and each write after
    // it is tried once without waiting. Returns what could not be written. Later writes and
    // reads fail with DatabaseClosedError.
    UnsavedWrites close(std::chrono::milliseconds bound);
    bool isClosed() const { return m_closed; }

private:
    struct BusyWait
    {
        DatabaseQueue *queue = nullptr;
        Clock::time_point started;
        const std::optional<Clock::time_point> *deadline = nullptr;
    };

    template <typename Task>
    auto onWriter(Task &&task) -> std::invoke_result_t<Task>
    {
        return onWorker(m_writer, std::forward<Task>(task));
    }

    template <typename Task>
    auto onReader(Task &&task) -> std::invoke_result_t<Task>
    {
        return onWorker(m_reader, std::forward<Task>(task));
    }

    // Runs the task on the worker after every task queued before it and waits for it; at once
    // when called on that worker itself.
    template <typename Task>
    auto onWorker(SerialWorker &worker, Task &&task) -> std::invoke_result_t<Task>
    {
        using Result = std::invoke_result_t<Task>;
        if (m_closed && !worker.isCurrentThread())
            throw DatabaseClosedError();
        if constexpr (std::is_void_v<Result>) {
            worker.runAndWait(task);
        } else {
            std::optional<Result> result;
            worker.runAndWait([&] { result.emplace(task()); });
            return std::move(*result);
        }
    }

    template <typename Body>
    auto transaction(Body &body) -> std::invoke_result_t<Body, SQLite::Database &>
    {
        using Result = std::invoke_result_t<Body, SQLite::Database &>;
        SQLite::Transaction transaction(*m_writeDb, SQLite::TransactionBehavior::IMMEDIATE);
        if constexpr (std::is_void_v<Result>) {
            body(*m_writeDb);
            transaction.commit();
            notifyObservers();
        } else {
            Result result = body(*m_writeDb);
            transaction.commit();
            notifyObservers();
            return result;
        }
    }

    template <typename Fetch>
    auto fetchRecordingRegion(ObservationState &state, const Fetch &fetch)
    {
        m_readRegion = &state.region;
        struct Reset { std::set<std::string> *&target; ~Reset() { target = nullptr; } } reset{m_readRegion};
        return fetch(*m_readDb);
    }

    void retryWhileLocked(const std::function<void()> &attempt, std::optional<Clock::time_point> deadline);
    void postRead(std::function<void()> job);
    void notifyObservers();
    void refreshObservers(const std::set<std::string> &committed);
    // Sleeps for the time given, or less when the queue starts closing; false once it is closing.
    bool pause(std::chrono::milliseconds time);
    void beginClosing();
    void installHooks();
    void removeHooks();

    static int authorizeWrite(void *self, int action, const char *first, const char *, const char *, const char *);
    static int authorizeRead(void *self, int action, const char *first, const char *, const char *, const char *);
    static void rowChanged(void *self, int, const char *, const char *table, long long);
    static int willCommit(void *self);
    static void didRollBack(void *self);
    static int waitWhileBusy(void *wait, int count);

    const std::chrono::milliseconds m_busyTimeout;
    std::unique_ptr<SQLite::Database> m_writeDb;
    std::unique_ptr<SQLite::Database> m_readDb;
    BusyWait m_writeWait;
    BusyWait m_readWait;

    // Used on the write worker only.
    std::optional<Clock::time_point> m_writeDeadline; // of the write under way
    bool m_writeGivenUp = false;                       // a write of the task under way met the close
    std::set<std::string> m_touchedTables;             // by the transaction under way
    std::set<std::string> m_committedTables;           // by transactions committed since the last notice
    UnsavedWrites m_unsaved;                           // read by close() once the worker has stopped

    // Used on the read worker only.
    std::set<std::string> *m_readRegion = nullptr;
    std::vector<std::shared_ptr<ObservationState>> m_observations;

    std::atomic<bool> m_closing = false;
    std::atomic<bool> m_closed = false;
    std::mutex m_closingMutex;
    std::condition_variable m_closingStarted;

    // Declared last: destroyed (and so stopped) first, while the connections still stand.
    SerialWorker m_writer;
    SerialWorker m_reader;
};
