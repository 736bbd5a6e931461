#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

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
    bool active = true;
    std::set<std::string> region;     // tables its request reads
    std::function<void()> refresh;    // fetch again and hand the value to the main thread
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

// One SQLite connection whose every use is serialized. Writes run as transactions; observations
// fetch their request again after every committed transaction that touched a table the request
// reads, and deliver the value on the thread of this object (the main thread).
class DatabaseQueue : public QObject
{
    Q_OBJECT

public:
    using PrepareHook = std::function<void(SQLite::Database &)>;

    // Opens (creating when missing) the file and runs the hook on the new connection; throws
    // SQLite::Exception when either fails.
    DatabaseQueue(const QString &filePath, const PrepareHook &prepare);
    ~DatabaseQueue() override;

    // Runs the body on the connection and returns what it returns.
    template <typename Body>
    auto read(Body &&body) -> std::invoke_result_t<Body, SQLite::Database &>
    {
        std::lock_guard lock(m_mutex);
        return body(*m_db);
    }

    // Runs the body as one transaction: committed when it returns, rolled back when it throws (the
    // error is rethrown). Observers of the touched tables hear of the commit afterwards.
    template <typename Body>
    auto write(Body &&body) -> std::invoke_result_t<Body, SQLite::Database &>
    {
        using Result = std::invoke_result_t<Body, SQLite::Database &>;
        if constexpr (std::is_void_v<Result>) {
            runTransaction([&] { body(*m_db); });
            notifyObservers();
        } else {
            std::optional<Result> result;
            runTransaction([&] { result.emplace(body(*m_db)); });
            notifyObservers();
            return std::move(*result);
        }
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
        auto run = [this, weakState, fetch, onValue, onError](bool immediate) {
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
            auto deliver = [weakState, value = std::move(value), error, onValue, onError] {
                std::shared_ptr<ObservationState> target = weakState.lock();
                if (!target || !target->active)
                    return;
                if (value)
                    onValue(*value);
                else
                    onError(error);
            };
            if (immediate)
                deliver();
            else
                QMetaObject::invokeMethod(this, std::move(deliver), Qt::QueuedConnection);
        };
        state->refresh = [run] { run(false); };
        m_observations.push_back(state);
        run(true);
        return DatabaseObservation(state);
    }

    SQLite::Database &database() { return *m_db; }

private:
    void runTransaction(const std::function<void()> &body);
    void notifyObservers();

    template <typename Fetch>
    auto fetchRecordingRegion(ObservationState &state, const Fetch &fetch)
    {
        std::lock_guard lock(m_mutex);
        m_readRegion = &state.region;
        struct Reset { std::set<std::string> *&target; ~Reset() { target = nullptr; } } reset{m_readRegion};
        return fetch(*m_db);
    }

    static int authorize(void *self, int action, const char *first, const char *, const char *, const char *);
    static void rowChanged(void *self, int, const char *, const char *table, long long);
    static int willCommit(void *self);
    static void didRollBack(void *self);

    std::unique_ptr<SQLite::Database> m_db;
    std::recursive_mutex m_mutex;
    std::set<std::string> m_touchedTables;       // by the transaction under way
    std::set<std::string> m_committedTables;     // by transactions committed since the last notice
    std::set<std::string> *m_readRegion = nullptr;
    std::vector<std::shared_ptr<ObservationState>> m_observations;
};
