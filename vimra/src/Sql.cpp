/*
 * Turns SQLite's C calls into objects that release their handles, and a failed open, prepare, bind
 * or step into an exception. A command borrows the connection's handle, prepares its statement on
 * construction, takes its parameters and is then stepped, directly or through a reader. The reader
 * steps the command's own statement, so the connection must outlive the command and the command
 * its reader.
 */
#include "Sql.h"

#include <QString>

#include <sqlite3.h>

namespace oxel::vimra::sql {

SqliteException::SqliteException(int code, std::string message) : code_(code), message_(std::move(message)) {}
SqliteException::~SqliteException() = default;
const char* SqliteException::what() const noexcept {
    return message_.c_str();
}

std::wstring FromUtf16(const char16_t* text, int bytes) {
    if (!text || bytes <= 0)
        return {};
    // The length comes in bytes and QString counts 16-bit units: 8 bytes are 4 units.
    return QString::fromUtf16(text, bytes / 2).toStdWString();
}

SqlConnection::SqlConnection(const std::wstring& path) {
    const QString utf16 = QString::fromStdWString(path);
    const int result = sqlite3_open16(utf16.utf16(), &db_);
    if (result != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the destructor does not
        // run after a throwing constructor, so it is closed here.
        if (db_)
            sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteException(result, "Cannot open Sqlite database");
    }
    sqlite3_busy_timeout(db_, 2000);
}

SqlConnection::~SqlConnection() {
    sqlite3_close(db_);
}

SqlCommand::SqlCommand(const SqlConnection& connection, const char16_t* sql) : db_(connection.Handle()) {
    const int result = sqlite3_prepare16_v2(db_, sql, -1, &statement_, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        Throw(result);
    }
}

SqlCommand::~SqlCommand() {
    sqlite3_finalize(statement_);
}

void SqlCommand::Throw(int code) const {
    throw SqliteException(code, sqlite3_errmsg(db_));
}

void SqlCommand::BindText(int index, const std::wstring& value) {
    const QString utf16 = QString::fromStdWString(value);
    // The length is given in bytes, two per unit. SQLITE_TRANSIENT makes SQLite take its own copy,
    // since the string is gone when this method returns.
    const int result = sqlite3_bind_text16(statement_, index, utf16.utf16(),
                                           static_cast<int>(utf16.size() * 2), SQLITE_TRANSIENT);
    if (result != SQLITE_OK)
        Throw(result);
}

void SqlCommand::BindInt64(int index, std::int64_t value) {
    const int result = sqlite3_bind_int64(statement_, index, value);
    if (result != SQLITE_OK)
        Throw(result);
}

bool SqlCommand::Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    Throw(result);
}

std::int64_t SqlCommand::ExecuteNonQuery() {
    // A statement that yields a row throws here too; only ones that finish in a single step fit.
    const int result = sqlite3_step(statement_);
    if (result != SQLITE_DONE)
        Throw(result);
    return sqlite3_changes(db_);
}

std::wstring SqlCommand::ExecuteScalarText(bool* found) {
    const bool row = Step();
    // Tells a missing row from a row whose text is empty or NULL, as both return an empty string.
    if (found)
        *found = row;
    if (!row)
        return {};
    // The text first, then its length in the same encoding.
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement_, 0));
    return FromUtf16(text, sqlite3_column_bytes16(statement_, 0));
}

std::int64_t SqlCommand::ExecuteScalarInt64(bool* found) {
    const bool row = Step();
    if (found)
        *found = row;
    return row ? sqlite3_column_int64(statement_, 0) : 0;
}

std::wstring SqlDataReader::GetText(int column) const {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(command_.statement_, column));
    return FromUtf16(text, sqlite3_column_bytes16(command_.statement_, column));
}

std::int64_t SqlDataReader::GetInt64(int column) const {
    return sqlite3_column_int64(command_.statement_, column);
}

} // namespace oxel::vimra::sql
