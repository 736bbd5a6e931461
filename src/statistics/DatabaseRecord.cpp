/*
 * Turns record fields into SqlValue variants and binds them to statements, reads named columns of
 * a statement's current row through RowReader, and builds the generic insert, update, count and
 * lookup statements from a DatabaseRow. insertRow and updateRow quote every table and column name
 * and bind values by position in row order. updateRow takes the row's first entry as the key.
 * RowReader turns a missing column or an unexpected NULL into RecordDecodingError.
 * prepareSelectWhere builds the lookup statement, and selectFirst binds the value and steps it.
 */
#include "DatabaseRecord.h"

#include "DatabaseErrors.h"
#include "StoredDate.h"

#include <SQLiteCpp/Column.h>

#include <string>

namespace SqlValues {

SqlValue integer(qint64 value) { return value; }

SqlValue optionalInteger(const std::optional<qint64> &value)
{
    // An empty optional becomes monostate, which bind turns into SQL NULL.
    return value ? SqlValue(*value) : SqlValue(std::monostate{});
}

SqlValue text(const QString &value) { return value; }

// RowReader::boolean reads any nonzero integer back as true.
SqlValue boolean(bool value) { return qint64(value ? 1 : 0); }

SqlValue date(const QDateTime &value) { return StoredDate::toText(value); }

void bind(SQLite::Statement &statement, int index, const SqlValue &value)
{
    // A QString is bound as UTF-8 text, and monostate falls through to bind(index) with no value,
    // which binds NULL.
    if (const auto *number = std::get_if<qint64>(&value))
        statement.bind(index, int64_t(*number));
    else if (const auto *string = std::get_if<QString>(&value))
        statement.bind(index, string->toStdString());
    else
        statement.bind(index);
}

} // namespace SqlValues

namespace {

std::string quoted(const char *identifier)
{
    return '"' + std::string(identifier) + '"';
}

std::string columnError(const char *column, const char *problem)
{
    return std::string("Column \"") + column + "\" " + problem;
}

} // namespace

SQLite::Column RowReader::column(const char *name) const
{
    try {
        return m_statement.getColumn(name);
    } catch (const SQLite::Exception &) {
        throw RecordDecodingError(columnError(name, "is missing"));
    }
}

qint64 RowReader::integer(const char *name) const
{
    const SQLite::Column value = column(name);
    if (value.isNull())
        throw RecordDecodingError(columnError(name, "is NULL"));
    return value.getInt64();
}

std::optional<qint64> RowReader::optionalInteger(const char *name) const
{
    const SQLite::Column value = column(name);
    if (value.isNull())
        return std::nullopt;
    return value.getInt64();
}

QString RowReader::text(const char *name) const
{
    const SQLite::Column value = column(name);
    if (value.isNull())
        throw RecordDecodingError(columnError(name, "is NULL"));
    // Passing the byte count decodes the whole value by its length rather than up to a terminator.
    return QString::fromUtf8(value.getText(), value.getBytes());
}

bool RowReader::boolean(const char *name) const { return integer(name) != 0; }

QDateTime RowReader::date(const char *name) const
{
    // text() has already rejected a missing or NULL column, so an invalid result here means text
    // that is not in the stored date form.
    const QDateTime value = StoredDate::fromText(text(name));
    if (!value.isValid())
        throw RecordDecodingError(columnError(name, "does not hold a date"));
    return value;
}

namespace RecordStore {

void insertRow(SQLite::Database &db, const char *table, const DatabaseRow &row)
{
    std::string names;
    std::string placeholders;
    for (const ColumnValue &column : row) {
        // For columns id and name this yields "\"id\", \"name\"" and the placeholders "?, ?".
        names += (names.empty() ? "" : ", ") + quoted(column.name);
        placeholders += placeholders.empty() ? "?" : ", ?";
    }
    SQLite::Statement statement(db, "INSERT INTO " + quoted(table) + " (" + names + ") VALUES (" + placeholders + ")");
    for (size_t i = 0; i < row.size(); ++i)
        SqlValues::bind(statement, int(i + 1), row[i].value);
    statement.exec();
}

void updateRow(SQLite::Database &db, const char *table, const DatabaseRow &row)
{
    // The first column is "id"; a record without one has no row to update.
    if (row.empty() || std::holds_alternative<std::monostate>(row.front().value))
        throw RecordNotFoundError(table);
    std::string assignments;
    // For a row of id, a and b, this builds SET "a" = ?, "b" = ? WHERE "id" = ?, binding a at 1, b
    // at 2 and the id at 3, which is row.size().
    for (size_t i = 1; i < row.size(); ++i)
        assignments += (i == 1 ? "" : ", ") + quoted(row[i].name) + " = ?";
    SQLite::Statement statement(db, "UPDATE " + quoted(table) + " SET " + assignments + " WHERE " + quoted(row.front().name) + " = ?");
    for (size_t i = 1; i < row.size(); ++i)
        SqlValues::bind(statement, int(i), row[i].value);
    SqlValues::bind(statement, int(row.size()), row.front().value);
    // exec returns the number of changed rows, so 0 means no row has that id.
    if (statement.exec() == 0)
        throw RecordNotFoundError(table);
}

qint64 countRows(SQLite::Database &db, const char *table)
{
    SQLite::Statement statement(db, "SELECT COUNT(*) FROM " + quoted(table));
    // COUNT(*) always returns one row, so the step's result needs no check.
    statement.executeStep();
    return statement.getColumn(0).getInt64();
}

bool rowExists(SQLite::Database &db, const char *table, qint64 id)
{
    SQLite::Statement statement(db, "SELECT 1 FROM " + quoted(table) + " WHERE \"id\" = ?");
    statement.bind(1, int64_t(id));
    // A step that yields a row means the id exists.
    return statement.executeStep();
}

SQLite::Statement prepareSelectWhere(SQLite::Database &db, const char *table, const char *column)
{
    return SQLite::Statement(db, "SELECT * FROM " + quoted(table) + " WHERE " + quoted(column) + " = ? LIMIT 1");
}

bool selectFirst(SQLite::Statement &statement, const SqlValue &value)
{
    SqlValues::bind(statement, 1, value);
    // When true, the statement rests on the matching row for RowReader to read.
    return statement.executeStep();
}

} // namespace RecordStore
