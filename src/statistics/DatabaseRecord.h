#pragma once

#include <QDateTime>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <variant>
#include <vector>

// Mapping between value records and table rows. A record type R offers:
//   static constexpr const char *tableName;
//   DatabaseRow toRow() const;              // "id" first, then the other columns in order
//   static R fromRow(const RowReader &row); // reads each field by column name

using SqlValue = std::variant<std::monostate, qint64, QString>;

struct ColumnValue
{
    const char *name;
    SqlValue value;
};
using DatabaseRow = std::vector<ColumnValue>;

// Value encodings shared by all records.
namespace SqlValues {
SqlValue integer(qint64 value);
SqlValue optionalInteger(const std::optional<qint64> &value);
SqlValue text(const QString &value);
SqlValue boolean(bool value);
SqlValue date(const QDateTime &value);
void bind(SQLite::Statement &statement, int index, const SqlValue &value);
} // namespace SqlValues

// Reads the columns of the current row of a statement by name; throws RecordDecodingError for a
// missing column, NULL in a required field or a date that is not in the stored form.
class RowReader
{
public:
    explicit RowReader(SQLite::Statement &statement) : m_statement(statement) {}

    qint64 integer(const char *column) const;
    std::optional<qint64> optionalInteger(const char *column) const;
    QString text(const char *column) const;
    bool boolean(const char *column) const;
    QDateTime date(const char *column) const;

private:
    SQLite::Column column(const char *name) const;
    SQLite::Statement &m_statement;
};

// The generic record operations: plain statements, no conflict clause.
namespace RecordStore {

void insertRow(SQLite::Database &db, const char *table, const DatabaseRow &row);
// Rewrites every column but "id" in the row with the record's "id"; RecordNotFoundError when the
// id is absent or no such row exists.
void updateRow(SQLite::Database &db, const char *table, const DatabaseRow &row);
qint64 countRows(SQLite::Database &db, const char *table);
bool rowExists(SQLite::Database &db, const char *table, qint64 id);
// "SELECT * FROM table WHERE column = ? LIMIT 1", positioned on its row when there is one.
bool selectFirst(SQLite::Statement &statement, const SqlValue &value);
SQLite::Statement prepareSelectWhere(SQLite::Database &db, const char *table, const char *column);

template <typename R>
void insert(SQLite::Database &db, const R &record)
{
    insertRow(db, R::tableName, record.toRow());
}

template <typename R>
void update(SQLite::Database &db, const R &record)
{
    updateRow(db, R::tableName, record.toRow());
}

template <typename R>
std::optional<R> fetchFirst(SQLite::Database &db, const char *column, const SqlValue &value)
{
    SQLite::Statement statement = prepareSelectWhere(db, R::tableName, column);
    if (!selectFirst(statement, value))
        return std::nullopt;
    return R::fromRow(RowReader(statement));
}

template <typename R>
std::optional<R> fetchById(SQLite::Database &db, qint64 id)
{
    return fetchFirst<R>(db, "id", SqlValues::integer(id));
}

template <typename R>
qint64 count(SQLite::Database &db)
{
    return countRows(db, R::tableName);
}

} // namespace RecordStore
