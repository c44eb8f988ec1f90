#pragma once
// The record of the audio cache: one SQLite table, AudioCache, saying which source file (by path,
// and by a hash of its size and modification time) was conformed to which sample rate into which
// file of the cache folder, and when that entry was last used. Only this class reads or writes it.
// Every operation runs one statement in automatic-commit mode, so a crash leaves the old or the new
// row, and holds no statement between calls, so other connections may write in between.

#include <kcore/KtList.h>
#include <vimra/VimraApi.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace oxel::vimra {

class Vimra;

namespace sql {
// An SQLite failure: its result code and message (the whole message, however long).
class VIMRA_API SqliteException : public std::exception {
public:
    SqliteException(int code, std::string message);
    ~SqliteException() override;
    const char* what() const noexcept override;
    int Code() const { return code_; }

private:
    int code_;
    std::string message_;
};
} // namespace sql

enum MediaCacheDatabaseStatus : std::int32_t {
    DatabaseCreated = 0, // the AudioCache table was made by this connection
    DatabaseOpened = 1,  // it was already there
};

class VIMRA_API MediaDB {
public:
    // The kind of cached file; every kind is kept in AudioCache.
    enum MediaFileType : std::int32_t {
        MediaFileType_Audio = 0,
    };
    // One row, without its LastUsed.
    struct AudioFile {
        std::wstring SourceFilePath;
        std::wstring SourceFileHash;
        std::int32_t ConformedSampleRate = 0;
        std::wstring ConformedFilename;
    };
    using AudioFileList = kcore::KtList<AudioFile, std::vector>;

    ~MediaDB();
    MediaDB(const MediaDB&) = delete;
    MediaDB& operator=(const MediaDB&) = delete;

    MediaCacheDatabaseStatus Status() const;

    // Paths are keys exactly as given (case-sensitive); hashes and names are stored unchanged.
    // LastUsed is the database's clock, in whole seconds since 1970 UTC.
    void AddAudioFile(const std::wstring& path, const std::wstring& hash, std::int32_t rate,
                      const std::wstring& conformedFilename);
    // The stored file name of the first matching row into *filename (when not null); false and the
    // string untouched when no row matches.
    bool GetAudioFilePath(const std::wstring& path, const std::wstring& hash, std::int32_t rate,
                          std::wstring* filename) const;
    // These three are true only when exactly one row changed.
    bool TouchAudioFile(const std::wstring& path, const std::wstring& hash, std::int32_t rate);
    bool SetAudioFileLastUsedTimestamp(const std::wstring& path, const std::wstring& hash, std::int32_t rate,
                                       std::int64_t timestamp);
    // Deletes the rows only, never a file.
    bool RemoveAudioFile(const std::wstring& path, const std::wstring& hash, std::int32_t rate);

    bool HasFile(MediaFileType type, const std::wstring& path, const std::wstring& hash,
                 std::int32_t rate) const;
    // -1 when no row matches.
    std::int64_t LastUsedTimestamp(MediaFileType type, const std::wstring& path, const std::wstring& hash,
                                   std::int32_t rate) const;
    std::int64_t FileCount() const;
    std::int64_t CurrentTimestamp() const;
    // Rows last used before now minus days (strictly), in the database's order; none for days < 0.
    AudioFileList FindUnusedAudioFiles(std::int32_t days) const;
    // The conformed file names of every row, as stored (empty ones included).
    std::vector<std::wstring> ConformedFilenames() const;

private:
    friend class Vimra;
    friend struct MediaDBTestAccess;

    // Opens (creating the file when missing) and checks for the table: creates it when
    // createIfMissing is set, else throws std::runtime_error "Media cache database's schema is
    // incorrect". An open failure throws SqliteException "Cannot open Sqlite database".
    MediaDB(const std::wstring& databasePath, const std::wstring& cacheFolder, bool createIfMissing);
    // The sqlite3* of the connection, for tests that look at its statements.
    void* NativeHandle() const;
    // Reads every page of the file: damage past the schema would otherwise fail each later lookup.
    // Throws SqliteException (SQLITE_CORRUPT and the first problem found) when it is not whole.
    void CheckIntegrity() const;

    struct MediaDB_Impl;
    std::unique_ptr<MediaDB_Impl> impl_;
};

using MediaDBPtr = std::shared_ptr<MediaDB>;

} // namespace oxel::vimra
