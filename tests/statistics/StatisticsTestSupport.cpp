/*
 * Backs the statistics tests. StatisticsFixture owns a temporary folder, a settable clock, the
 * app's StatisticsDatabase and a StatisticsManager on it, while its read-back helpers open
 * separate SQLiteCpp connections to the same file and so see only what the app's writes have
 * committed. Calling settle, or acting through linesOf, before reading back lets queued writes
 * land first. WriteLock and WriteLockHolder hold a write transaction on another connection so that
 * tests can make the app's writes wait. The remaining functions build songs, zoned instants and
 * the days whose clocks jump forward.
 */
#include "StatisticsTestSupport.h"

#include "Song.h"

#include <QCoreApplication>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <future>

namespace {

// Opens a read-only connection, turns each result row into an R through R::fromRow, and closes the
// connection on return; an empty result gives an empty list.
template <typename R>
QList<R> fetchAll(const QString &path, const char *sql)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement statement(db, sql);
    QList<R> rows;
    while (statement.executeStep())
        rows.append(R::fromRow(RowReader(statement)));
    return rows;
}

} // namespace

StatisticsFixture::StatisticsFixture(const QDateTime &start, const QTimeZone &zone) : clock(start, zone) {}

// Closes the manager, then the database, before the members go; left to member order, m_folder,
// declared last, would be removed first while the file is still open.
StatisticsFixture::~StatisticsFixture()
{
    manager.reset();
    database.reset();
}

QString StatisticsFixture::databasePath() const { return m_folder.path() + QStringLiteral("/Quavermill/statistics.sqlite"); }

void StatisticsFixture::open()
{
    manager.reset(); // a manager goes before the database it writes to
    database = std::make_unique<StatisticsDatabase>(databasePath(), clock);
    manager = std::make_unique<StatisticsManager>(*database, clock);
}

void StatisticsFixture::settle()
{
    // A delivered value may start another read (the daily records after a new session), whose
    // value comes back in turn: a few rounds let every such chain end.
    for (int round = 0; round < 4; ++round) {
        // Without an open database, only posted events are delivered.
        if (database) {
            database->waitForWrites();
            database->waitForReads();
        }
        QCoreApplication::sendPostedEvents();
    }
}

QStringList StatisticsFixture::linesOf(const std::function<void()> &action)
{
    return ConsoleCapture::linesOf([&] {
        action();
        settle();
    });
}

// Answers the first column of the first row: no row or a NULL gives an invalid QVariant, an
// integer gives a qint64, and anything else gives its UTF-8 text.
QVariant StatisticsFixture::scalar(const QString &sql) const
{
    SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement statement(db, sql.toStdString());
    if (!statement.executeStep())
        return {};
    const SQLite::Column column = statement.getColumn(0);
    if (column.isNull())
        return {};
    if (column.isInteger())
        return QVariant::fromValue(qint64(column.getInt64()));
    return QString::fromUtf8(column.getText());
}

std::optional<AppStatistics> StatisticsFixture::totals() const
{
    const auto rows = fetchAll<AppStatistics>(databasePath(), "SELECT * FROM appStatistics WHERE id = 1");
    return rows.isEmpty() ? std::nullopt : std::optional<AppStatistics>(rows.first());
}

std::optional<DailyStatistics> StatisticsFixture::day(const QString &key) const
{
    // Matches the date key in C++ over all rows; no match gives nullopt.
    for (const DailyStatistics &row : fetchAll<DailyStatistics>(databasePath(), "SELECT * FROM dailyStatistics")) {
        if (row.date == key)
            return row;
    }
    return std::nullopt;
}

QList<PlayingSession> StatisticsFixture::sessions() const
{
    return fetchAll<PlayingSession>(databasePath(), "SELECT * FROM playingSessions ORDER BY id");
}

QList<CompletedSong> StatisticsFixture::completedSongs() const
{
    return fetchAll<CompletedSong>(databasePath(), "SELECT * FROM completedSongs ORDER BY id");
}

QStringList StatisticsFixture::dump() const
{
    SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READONLY);
    QStringList rows;
    for (const char *table : {"appStatistics", "dailyStatistics", "completedSongs", "playingSessions"}) {
        // Rows are ordered by id and every column is read as text, so two dumps of an unchanged
        // file compare equal.
        SQLite::Statement statement(db, std::string("SELECT * FROM ") + table + " ORDER BY id");
        while (statement.executeStep()) {
            QStringList values;
            for (int i = 0; i < statement.getColumnCount(); ++i)
                values << QString::fromUtf8(statement.getColumn(i).getText());
            rows << QLatin1String(table) + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

void StatisticsFixture::execute(const QString &sql) const
{
    SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql.toStdString());
}

// A write of the app's in flight keeps the lock for a moment: the lock is taken once it has landed.
WriteLock::WriteLock(const QString &path)
    : m_db(std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE, 30000))
{
    // BEGIN IMMEDIATE takes the write lock at once; the 30000 ms busy timeout given to the
    // connection bounds the wait.
    m_db->exec("BEGIN IMMEDIATE");
}

WriteLock::~WriteLock() { release(); }

// Commits to free the lock and closes the connection; a second call, such as the destructor's
// after an explicit release, finds m_db empty and does nothing.
void WriteLock::release()
{
    if (m_db)
        m_db->exec("COMMIT");
    m_db.reset();
}

WriteLockHolder::WriteLockHolder(const QString &path, std::chrono::milliseconds hold)
{
    std::promise<void> locked;
    std::future<void> isLocked = locked.get_future();
    // The thread takes the lock, signals it, sleeps for the hold, and releases the lock as it
    // leaves scope.
    m_thread = std::thread([path, hold, &locked] {
        WriteLock lock(path);
        locked.set_value();
        std::this_thread::sleep_for(hold);
    });
    isLocked.wait();
}

// Joining blocks until the hold has passed and the lock is released.
WriteLockHolder::~WriteLockHolder() { m_thread.join(); }

Song makeSong(const QString &title, const QString &artist, const QString &album, const QString &cover)
{
    return Song(title, artist, album, 1, 2020, QStringLiteral("Genre"), 200.0, QStringLiteral("/music/") + title + QStringLiteral(".flac"), cover);
}

QDateTime localTime(const QTimeZone &zone, int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone);
}

QList<ClockJump> forwardClockJumps()
{
    return {
        {"Europe/Berlin", QDate(2026, 3, 29), QTime(2, 30), QTime(3, 30)},
        {"America/New_York", QDate(2026, 3, 8), QTime(2, 30), QTime(3, 30)},
        {"Australia/Lord_Howe", QDate(2026, 10, 4), QTime(2, 15), QTime(2, 45)},
        {"America/Santiago", QDate(2026, 9, 6), QTime(0, 30), QTime(1, 30)},
        {"Asia/Beirut", QDate(2026, 3, 29), QTime(0, 30), QTime(1, 30)},
    };
}
