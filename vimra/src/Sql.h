#pragma once
// A thin layer over SQLite's UTF-16 entry points: a connection, a prepared statement that lives
// for one operation, and a reader that steps it. Every failure throws SqliteException.

#include <vimra/MediaDB.h>

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace oxel::vimra::sql {

class SqlConnection {
public:
    // Opens or creates the file. A busy connection waits up to 2 s for another one's lock, so that a
    // second copy of the program writing at the same moment does not fail the call.
    explicit SqlConnection(const std::wstring& path);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};
using SqlConnectionPtr = std::shared_ptr<SqlConnection>;

class SqlCommand {
public:
    SqlCommand(const SqlConnection& connection, const char16_t* sql);
    ~SqlCommand();
    SqlCommand(const SqlCommand&) = delete;
    SqlCommand& operator=(const SqlCommand&) = delete;

    // Parameters count from 1.
    void BindText(int index, const std::wstring& value);
    void BindInt64(int index, std::int64_t value);

    // Rows inserted, changed or deleted.
    std::int64_t ExecuteNonQuery();
    std::wstring ExecuteScalarText(bool* found);
    std::int64_t ExecuteScalarInt64(bool* found);

private:
    friend class SqlDataReader;
    // True for a row, false for "done"; throws otherwise.
    bool Step();
    [[noreturn]] void Throw(int code) const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

class SqlDataReader {
public:
    explicit SqlDataReader(SqlCommand& command) : command_(command) {}
    bool Read() { return command_.Step(); }
    std::wstring GetText(int column) const;
    std::int64_t GetInt64(int column) const;

private:
    SqlCommand& command_;
};

// A UTF-16 column or parameter as a wide string, and back.
std::wstring FromUtf16(const char16_t* text, int bytes);

} // namespace oxel::vimra::sql
