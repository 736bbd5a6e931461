#pragma once

#include <stdexcept>
#include <string>

// Errors of the statistics access layer. SQLite's own errors arrive as SQLite::Exception; all of
// them are std::exception, whose what() is the description printed in console lines.

// An update addressed a row that does not exist (or a record that has no id yet).
class RecordNotFoundError : public std::runtime_error
{
public:
    explicit RecordNotFoundError(const std::string &table)
        : std::runtime_error("Record not found in table " + table)
    {
    }
};

// A row lacks a column or holds NULL (or an unreadable value) in a field that needs one.
class RecordDecodingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The database could not be opened at start-up, so there is no connection to use.
class DatabaseUnavailableError : public std::runtime_error
{
public:
    DatabaseUnavailableError() : std::runtime_error("The statistics database is not open") {}
};

// The queue closed (the app is quitting) before a write could land, or a later call came.
class DatabaseClosedError : public std::runtime_error
{
public:
    DatabaseClosedError() : std::runtime_error("The statistics database has closed") {}
};
