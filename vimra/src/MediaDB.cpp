/*
 * Keeps the audio cache's index in an SQLite table that maps a source path, source hash and sample
 * rate to a conformed file name and a last-used time. The constructor opens the connection and
 * finds or creates the table; the query methods then assemble a statement, bind its values and run
 * it on that connection. The table itself does not prevent two rows with one key, so a caller has
 * to look a key up, and remove a stale row, before adding it.
 */
#include <vimra/MediaDB.h>

#include "Sql.h"

#include <QString>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace oxel::vimra {

using sql::SqlCommand;
using sql::SqlConnection;
using sql::SqlDataReader;

namespace {

// No unique index is declared, so adding a key twice stores two rows.
constexpr const char16_t* kCreateTable =
    u"CREATE TABLE AudioCache(          SourceFilePath       TEXT,     SourceFileHash       TEXT,     "
    u"ConformedSampleRate  INTEGER,  ConformedFilename    TEXT,     LastUsed             INTEGER);";
constexpr const char16_t* kTableTest =
    u"SELECT name FROM sqlite_master WHERE name = 'AudioCache' AND type = 'table';";
// Appended to a SELECT, UPDATE or DELETE: the leading space separates it from the table name or
// value before it, and the semicolon means it must come last. The placeholders stand in the order
// BindKey fills them.
constexpr const char16_t* kKey =
    u" WHERE SourceFilePath = ? AND SourceFileHash = ? AND ConformedSampleRate = ?;";
// Unix seconds. strftime returns text, hence the cast to an integer.
constexpr const char16_t* kNow = u"CAST(strftime('%s', CURRENT_TIMESTAMP) AS INT)";

std::u16string Text(std::initializer_list<const char16_t*> parts) {
    std::u16string text;
    for (const char16_t* part : parts)
        text += part;
    return text;
}

// Fills three consecutive placeholders from first, counted from 1 as SQLite does.
void BindKey(SqlCommand& command, int first, const std::wstring& path, const std::wstring& hash,
             std::int32_t rate) {
    command.BindText(first, path);
    command.BindText(first + 1, hash);
    command.BindInt64(first + 2, rate);
}

} // namespace

struct MediaDB::MediaDB_Impl {
    std::wstring databasePath;
    std::wstring cacheFolder;
    std::shared_ptr<SqlConnection> connection;
    MediaCacheDatabaseStatus status = DatabaseOpened;
};

MediaDB::MediaDB(const std::wstring& databasePath, const std::wstring& cacheFolder, bool createIfMissing)
    : impl_(std::make_unique<MediaDB_Impl>()) {
    impl_->databasePath = databasePath;
    impl_->cacheFolder = cacheFolder;
    impl_->connection = std::make_shared<SqlConnection>(databasePath);

    bool found = false;
    std::wstring name;
    {
        // The inner block destroys this command before a CREATE TABLE runs on the same connection.
        SqlCommand test(*impl_->connection, kTableTest);
        name = test.ExecuteScalarText(&found);
    }
    // The table's presence decides; its columns are not compared.
    if (found && name == L"AudioCache") {
        impl_->status = DatabaseOpened;
        return;
    }
    if (!createIfMissing)
        throw std::runtime_error("Media cache database's schema is incorrect");
    for (const char16_t* statement : {kCreateTable}) {
        SqlCommand create(*impl_->connection, statement);
        create.ExecuteNonQuery();
    }
    impl_->status = DatabaseCreated;
}

MediaDB::~MediaDB() = default;

MediaCacheDatabaseStatus MediaDB::Status() const {
    return impl_->status;
}

void* MediaDB::NativeHandle() const {
    return impl_->connection->Handle();
}

void MediaDB::AddAudioFile(const std::wstring& path, const std::wstring& hash, std::int32_t rate,
                           const std::wstring& conformedFilename) {
    // kNow is spliced in as SQL because a bound value would be stored as plain text and not
    // evaluated.
    const std::u16string text =
        Text({u"INSERT INTO AudioCache (SourceFilePath, SourceFileHash, "
              u"ConformedSampleRate, ConformedFilename, LastUsed) VALUES (?, ?, ?, ?, ",
              kNow, u");"});
    SqlCommand command(*impl_->connection, text.c_str());
    BindKey(command, 1, path, hash, rate);
    command.BindText(4, conformedFilename);
    command.ExecuteNonQuery();
}

// True means that a row exists, even one whose name is empty after a failed conversion, so the
// caller must test the name as well. Without a row, filename is left untouched; it may be null
// when presence is all that matters.
bool MediaDB::GetAudioFilePath(const std::wstring& path, const std::wstring& hash, std::int32_t rate,
                               std::wstring* filename) const {
    const std::u16string text = Text({u"SELECT ConformedFilename FROM AudioCache", kKey});
    SqlCommand command(*impl_->connection, text.c_str());
    BindKey(command, 1, path, hash, rate);
    bool found = false;
    std::wstring name = command.ExecuteScalarText(&found);
    if (found && filename)
        *filename = std::move(name);
    return found;
}

bool MediaDB::TouchAudioFile(const std::wstring& path, const std::wstring& hash, std::int32_t rate) {
    const std::u16string text = Text({u"UPDATE AudioCache SET LastUsed = ", kNow, kKey});
    SqlCommand command(*impl_->connection, text.c_str());
    BindKey(command, 1, path, hash, rate);
    // Success means exactly one row changed: an unknown key gives false, and so does a key stored
    // twice, although both of its rows are updated.
    return command.ExecuteNonQuery() == 1;
}

bool MediaDB::SetAudioFileLastUsedTimestamp(const std::wstring& path, const std::wstring& hash,
                                            std::int32_t rate, std::int64_t timestamp) {
    const std::u16string text = Text({u"UPDATE AudioCache SET LastUsed = ?", kKey});
    SqlCommand command(*impl_->connection, text.c_str());
    command.BindInt64(1, timestamp);
    // The timestamp's placeholder comes first in the text, which moves the key to places 2 to 4.
    BindKey(command, 2, path, hash, rate);
    return command.ExecuteNonQuery() == 1;
}

// Deletes the database row alone; the conformed file stays in the cache folder.
bool MediaDB::RemoveAudioFile(const std::wstring& path, const std::wstring& hash, std::int32_t rate) {
    const std::u16string text = Text({u"DELETE FROM AudioCache", kKey});
    SqlCommand command(*impl_->connection, text.c_str());
    BindKey(command, 1, path, hash, rate);
    return command.ExecuteNonQuery() == 1;
}

// The media type is ignored, as there is one table. The answer comes from found, so the column
// selected does not matter.
bool MediaDB::HasFile(MediaFileType, const std::wstring& path, const std::wstring& hash,
                      std::int32_t rate) const {
    const std::u16string text = Text({u"SELECT SourceFilePath FROM AudioCache", kKey});
    SqlCommand command(*impl_->connection, text.c_str());
    BindKey(command, 1, path, hash, rate);
    bool found = false;
    command.ExecuteScalarText(&found);
    return found;
}

std::int64_t MediaDB::LastUsedTimestamp(MediaFileType, const std::wstring& path, const std::wstring& hash,
                                        std::int32_t rate) const {
    const std::u16string text = Text({u"SELECT LastUsed FROM AudioCache", kKey});
    SqlCommand command(*impl_->connection, text.c_str());
    BindKey(command, 1, path, hash, rate);
    bool found = false;
    const std::int64_t value = command.ExecuteScalarInt64(&found);
    // A stored time of 0 is still returned as 0; -1 stands for a missing row.
    return found ? value : -1;
}

std::int64_t MediaDB::FileCount() const {
    // Counts rows, including those with an empty name, so the result can exceed the number of
    // files on disk.
    SqlCommand command(*impl_->connection, u"SELECT Count(rowid) FROM AudioCache;");
    return command.ExecuteScalarInt64(nullptr);
}

std::int64_t MediaDB::CurrentTimestamp() const {
    SqlCommand command(*impl_->connection, u"SELECT strftime('%s', 'now');");
    const std::wstring text = command.ExecuteScalarText(nullptr);
    // stoll throws on empty or non-numeric text and on overflow; each case gives 0.
    try {
        return std::stoll(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// Lists rows last used strictly before now minus days. With 30 the cut-off is 2,592,000 seconds
// ago, and a row used exactly then is not listed; with 0, rows used before the current second are.
MediaDB::AudioFileList MediaDB::FindUnusedAudioFiles(std::int32_t days) const {
    // The day count is the one value written into the text: an integer in decimal.
    const std::string digits = std::to_string(days);
    // The number sits inside a quoted SQL string, where a ? would not be a placeholder. Decimal
    // digits are ASCII, so each char widens directly to UTF-16.
    const std::u16string count(digits.begin(), digits.end());
    const std::u16string text =
        Text({u"SELECT  SourceFilePath, SourceFileHash, ConformedSampleRate, ConformedFilename  FROM    "
              u"AudioCache   WHERE   LastUsed < CAST(strftime('%s', 'now', '-",
              count.c_str(), u" days') AS INT);"});
    SqlCommand command(*impl_->connection, text.c_str());
    SqlDataReader reader(command);
    AudioFileList files;
    while (reader.Read()) {
        AudioFile file;
        // Column numbers follow the SELECT list above, so the two must change together.
        file.SourceFilePath = reader.GetText(0);
        file.SourceFileHash = reader.GetText(1);
        file.ConformedSampleRate = static_cast<std::int32_t>(reader.GetInt64(2));
        file.ConformedFilename = reader.GetText(3);
        files.Append(std::move(file));
    }
    return files;
}

// Can contain empty names, left by failed conversions, and repeats; callers comparing the list
// with the folder must allow for both.
std::vector<std::wstring> MediaDB::ConformedFilenames() const {
    SqlCommand command(*impl_->connection, u"SELECT ConformedFilename FROM AudioCache;");
    SqlDataReader reader(command);
    std::vector<std::wstring> names;
    while (reader.Read())
        names.push_back(reader.GetText(0));
    return names;
}

void MediaDB::CheckIntegrity() const {
    // The argument 1 stops the check at the first problem. A sound database answers with the
    // single text "ok"; other text becomes the exception's message.
    SqlCommand command(*impl_->connection, u"PRAGMA quick_check(1);");
    const std::wstring verdict = command.ExecuteScalarText(nullptr);
    if (verdict != L"ok")
        throw sql::SqliteException(SQLITE_CORRUPT, QString::fromStdWString(verdict).toStdString());
}

} // namespace oxel::vimra
