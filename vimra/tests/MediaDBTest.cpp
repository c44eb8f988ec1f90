/*
 * Exercises the media cache database by opening it through the test accessor and checking return
 * values, exceptions and rows. The tests open the file themselves, because some expect the open to
 * fail. Rows are written through the database class and read back through its lookups, while a
 * second plain SQLite connection on the same file checks what was stored or gets in the way with a
 * lock.
 */
#include "MediaDBTestAccess.h"

#include "TestMedia.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace oxel::vimra {

namespace {

using Access = MediaDBTestAccess;

// A second, raw connection: to age rows, to read the schema and to hold locks.
class RawConnection {
public:
    explicit RawConnection(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    }
    // Closing also rolls back a transaction left open, so a test that stops early does not keep
    // its lock.
    ~RawConnection() { sqlite3_close(db_); }
    // Returns the SQLite result code instead of failing the test. No busy time-out is set here, so
    // a locked database is reported at once.
    int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // Gives the first column of the first row. No row, a NULL value and SQL that does not compile
    // all give an empty string.
    std::string Text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        std::string text;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // The column text belongs to the statement, so it is copied into the string before this
        // call frees it.
        sqlite3_finalize(statement);
        return text;
    }

private:
    sqlite3* db_ = nullptr;
};

class MediaDBTest : public testing::Test {
protected:
    mediatest::ScratchDir dir;
    // Must stay below the directory member: members are initialised in declaration order and this
    // one uses it.
    std::filesystem::path file = dir / "cache.db";
};

TEST_F(MediaDBTest, CreatesTheTableOnceWithItsExactDefinitionInUtf16) {
    EXPECT_EQ(Access::Open(file, true)->Status(), DatabaseCreated);
    EXPECT_EQ(Access::Open(file, true)->Status(), DatabaseOpened);
    EXPECT_EQ(Access::Open(file, false)->Status(), DatabaseOpened);
    RawConnection raw(file);
    // SQLite keeps the text of the CREATE TABLE statement, so even a change of spacing inside the
    // definition fails here.
    EXPECT_EQ(
        raw.Text("SELECT sql FROM sqlite_master WHERE name = 'AudioCache';"),
        "CREATE TABLE AudioCache(          SourceFilePath       TEXT,     SourceFileHash       TEXT,     "
        "ConformedSampleRate  INTEGER,  ConformedFilename    TEXT,     LastUsed             INTEGER)");
    // The encoding is fixed once the database has content, so it has to be chosen before the table
    // is created.
    EXPECT_EQ(raw.Text("PRAGMA encoding;"), "UTF-16le");
    // WAL mode is stored in the file and would show up on this connection too; the other journal
    // modes belong to one connection.
    EXPECT_EQ(raw.Text("PRAGMA journal_mode;"), "delete");
}

TEST_F(MediaDBTest, OpenFailures) {
    // SQLite creates a missing file but not a missing directory, and it cannot open a directory as
    // a database.
    for (const std::filesystem::path& bad : {dir / "missing" / "cache.db", dir.Path()}) {
        try {
            Access::Open(bad, true);
            ADD_FAILURE() << bad;
        } catch (const sql::SqliteException& e) {
            EXPECT_EQ(e.Code(), SQLITE_CANTOPEN) << bad;
            EXPECT_STREQ(e.what(), "Cannot open Sqlite database");
        }
    }
    try {
        // The file does not exist yet: SQLite opens it as an empty database, and the missing table
        // is what makes the call throw.
        Access::Open(file, false);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Media cache database's schema is incorrect");
    }
    EXPECT_TRUE(std::filesystem::exists(file)) << "the empty database file stays";
}

TEST_F(MediaDBTest, EmptyTableAnswers) {
    auto db = Access::Open(file, true);
    EXPECT_EQ(db->FileCount(), 0);
    EXPECT_TRUE(db->FindUnusedAudioFiles(0).IsEmpty());
    EXPECT_FALSE(db->HasFile(MediaDB::MediaFileType_Audio, L"/a", L"h", 48000));
    EXPECT_EQ(db->LastUsedTimestamp(MediaDB::MediaFileType_Audio, L"/a", L"h", 48000), -1);
    // Filled beforehand to show that a failed lookup leaves the caller's string alone.
    std::wstring name = L"keep";
    EXPECT_FALSE(db->GetAudioFilePath(L"/a", L"h", 48000, &name));
    EXPECT_EQ(name, L"keep");
    EXPECT_FALSE(db->TouchAudioFile(L"/a", L"h", 48000));
    EXPECT_FALSE(db->SetAudioFileLastUsedTimestamp(L"/a", L"h", 48000, 5));
    EXPECT_FALSE(db->RemoveAudioFile(L"/a", L"h", 48000));
}

// The key is (exact path, exact hash, rate); quotes are plain characters of the values.
TEST_F(MediaDBTest, KeysAreExact) {
    auto db = Access::Open(file, true);
    const std::wstring path = (dir / "Clip.WAV").wstring();
    db->AddAudioFile(path, L"ab12", 48000, L"n1.lvtx");
    db->AddAudioFile((dir / "it's.wav").wstring(), L"h'", 44100, L"a'b.lvtx");

    struct Case {
        std::wstring path, hash;
        int rate;
        const wchar_t* expected; // null: no row
    };
    // Each miss differs from the first stored row in one part of the key only: the case of the
    // path, the case of the hash, or the rate.
    const Case cases[] = {
        {path, L"ab12", 48000, L"n1.lvtx"},
        {(dir / "clip.wav").wstring(), L"ab12", 48000, nullptr},
        {path, L"AB12", 48000, nullptr},
        {path, L"ab12", 44100, nullptr},
        {(dir / "it's.wav").wstring(), L"h'", 44100, L"a'b.lvtx"},
    };
    for (const Case& c : cases) {
        std::wstring name;
        EXPECT_EQ(db->GetAudioFilePath(c.path, c.hash, c.rate, &name), c.expected != nullptr);
        EXPECT_EQ(db->HasFile(MediaDB::MediaFileType_Audio, c.path, c.hash, c.rate), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(name, c.expected);
        }
    }
    EXPECT_EQ(db->FileCount(), 2);
    // The output pointer may be null when only the existence of the row matters.
    EXPECT_TRUE(db->GetAudioFilePath(path, L"ab12", 48000, nullptr));
}

TEST_F(MediaDBTest, DuplicateKeysAndTheRowOperations) {
    auto db = Access::Open(file, true);
    db->AddAudioFile(L"/p", L"h", 48000, L"first.lvtx");
    EXPECT_TRUE(db->TouchAudioFile(L"/p", L"h", 48000));
    EXPECT_TRUE(db->SetAudioFileLastUsedTimestamp(L"/p", L"h", 48000, 1234));
    EXPECT_EQ(db->LastUsedTimestamp(MediaDB::MediaFileType_Audio, L"/p", L"h", 48000), 1234);

    // Adding does not look for an existing key, so the same key now has two rows.
    db->AddAudioFile(L"/p", L"h", 48000, L"second.lvtx");
    EXPECT_EQ(db->FileCount(), 2);
    // True means exactly one row changed. With two matches the update still takes effect, as the
    // 99 read back shows, yet the answer is false.
    EXPECT_FALSE(db->SetAudioFileLastUsedTimestamp(L"/p", L"h", 48000, 99)) << "two rows changed";
    EXPECT_EQ(db->LastUsedTimestamp(MediaDB::MediaFileType_Audio, L"/p", L"h", 48000), 99);
    EXPECT_FALSE(db->RemoveAudioFile(L"/p", L"h", 48000)) << "two rows deleted";
    EXPECT_EQ(db->FileCount(), 0);
}

// Clock: whole seconds of the database; the cut-off is strict; a negative day count finds nothing.
TEST_F(MediaDBTest, ClockAndUnusedRows) {
    auto db = Access::Open(file, true);
    const std::int64_t now = db->CurrentTimestamp();
    const std::int64_t wall =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Two seconds of slack cover a second boundary passing between the two clock readings.
    EXPECT_LE(std::abs(now - wall), 2);
    db->AddAudioFile(L"/new", L"h", 48000, L"new.lvtx");
    EXPECT_LE(std::abs(db->LastUsedTimestamp(MediaDB::MediaFileType_Audio, L"/new", L"h", 48000) - now), 2);

    db->AddAudioFile(L"/old", L"h", 48000, L"old.lvtx");
    db->AddAudioFile(L"/edge", L"h", 48000, L"edge.lvtx");
    const std::int64_t day = 86400;
    db->SetAudioFileLastUsedTimestamp(L"/old", L"h", 48000, now - 40 * day);
    // Just inside the 30-day window: the cut-off is later than this row only if the clock moves on.
    db->SetAudioFileLastUsedTimestamp(L"/edge", L"h", 48000, now - 30 * day + 60);

    const auto unused = db->FindUnusedAudioFiles(30);
    // The cut-off is 30 * 86400 = 2592000 seconds back. "/old" lies 3456000 back and is found;
    // "/edge" lies 2591940 back and is not. An assertion that ends the test, since element 0 is
    // read next.
    ASSERT_EQ(unused.Count(), 1u);
    EXPECT_EQ(unused[0].SourceFilePath, L"/old");
    EXPECT_EQ(unused[0].SourceFileHash, L"h");
    EXPECT_EQ(unused[0].ConformedSampleRate, 48000);
    EXPECT_EQ(unused[0].ConformedFilename, L"old.lvtx");
    EXPECT_EQ(db->FindUnusedAudioFiles(-1).Count(), 0u);
    // With 0 days every row used before the current second comes back; "/new" was just added.
    db->SetAudioFileLastUsedTimestamp(L"/new", L"h", 48000, now + 3600);
    // "/new" now lies an hour ahead, so a slow run cannot bring it in; "/old" and "/edge" are the
    // two.
    EXPECT_EQ(db->FindUnusedAudioFiles(0).Count(), 2u);
}

// Every operation finalizes its statement, so another connection may write in between; a locked
// database fails the call after the busy time-out with code 5 and adds nothing.
TEST_F(MediaDBTest, StatementsDoNotOutliveTheirOperationAndLocksFailCleanly) {
    auto db = Access::Open(file, true);
    RawConnection other(file);
    db->AddAudioFile(L"/a", L"h", 48000, L"a.lvtx");
    // Given null, this returns the connection's first open statement, so a null answer means none
    // is left.
    EXPECT_EQ(sqlite3_next_stmt(Access::Handle(*db), nullptr), nullptr);
    EXPECT_EQ(other.Exec("INSERT INTO AudioCache VALUES ('/b', 'h', 48000, 'b.lvtx', 0);"), SQLITE_OK);
    std::wstring name;
    EXPECT_TRUE(db->GetAudioFilePath(L"/b", L"h", 48000, &name));
    // The result is ignored; the query runs only so that the next line can look for a statement
    // left open.
    db->FindUnusedAudioFiles(0);
    EXPECT_EQ(sqlite3_next_stmt(Access::Handle(*db), nullptr), nullptr);
    EXPECT_EQ(other.Exec("DELETE FROM AudioCache WHERE SourceFilePath = '/b';"), SQLITE_OK);

    // Takes the lock at once and, without WAL, shuts out readers as well as writers.
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
    const auto started = std::chrono::steady_clock::now();
    try {
        db->AddAudioFile(L"/c", L"h", 48000, L"c.lvtx");
        ADD_FAILURE();
    } catch (const sql::SqliteException& e) {
        EXPECT_EQ(e.Code(), SQLITE_BUSY);
        EXPECT_STREQ(e.what(), "database is locked");
    }
    // Only a lower bound: it proves that the call waited for the lock instead of failing
    // immediately.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900));
    ASSERT_EQ(other.Exec("COMMIT;"), SQLITE_OK);
    // Counting needs the lock released first. Only "/a" remains: "/b" was deleted and "/c" never
    // got in.
    EXPECT_EQ(db->FileCount(), 1);
}

} // namespace
} // namespace oxel::vimra
