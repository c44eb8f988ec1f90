#pragma once
// The suite's way to the private constructor of MediaDB.

#include <vimra/MediaDB.h>

#include <sqlite3.h>

#include <filesystem>
#include <memory>

namespace oxel::vimra {

struct MediaDBTestAccess {
    static MediaDBPtr Open(const std::filesystem::path& file, bool create = true) {
        return MediaDBPtr(new MediaDB(file.wstring(), L"", create));
    }
    static sqlite3* Handle(const MediaDB& db) { return static_cast<sqlite3*>(db.NativeHandle()); }
};

} // namespace oxel::vimra
