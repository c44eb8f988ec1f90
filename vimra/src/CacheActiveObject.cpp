/*
 * Gives each asset's audio stream a conformed file, reusing a cached one where it can. AddAsset
 * runs ConformAsset on the caller's thread or queues it on the executor; ConformAsset turns away
 * assets that need no file, and Conform looks the rest up in the database by source path, a hash
 * of size and write time, and sample rate. A hit has its row touched and its file opened. A miss
 * is converted to a .part file, flushed, renamed and then recorded, in that order.
 */
#include "CacheActiveObject.h"

#include <kcore/KtID.h>
#include <kcore/thread/KtCriticalSection.h>
#include <media/KtAudioConverter.h>
#include <project/MediaAudioStream.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace oxel::vimra {

using project::MediaAssetPtr;
using project::MediaAudioStreamPtr;

namespace {

std::string Utf8(const std::wstring& path) {
    return QString::fromStdWString(path).toStdString();
}

// Opens a conformed file for reading (close-on-exec) with its length; null when it cannot be opened.
std::FILE* OpenForReading(const std::wstring& path, std::int64_t* length) {
    std::FILE* file = std::fopen(Utf8(path).c_str(), "rbe");
    if (!file)
        return nullptr;
    // The length is read from the open descriptor, so it belongs to the file that was opened even
    // if its name has since gone. When fstat fails the file is still returned, with length 0.
    struct stat info {};
    *length = fstat(fileno(file), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
    return file;
}

// fsync acts on the file and not on the descriptor that wrote it, so a read-only descriptor opened
// after the converter has finished is enough. Conform turns a false result into an exception.
bool FlushToDisk(const std::wstring& path) {
    const int fd = ::open(Utf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Reports ConformFinished however the conform step ends.
class FinishedReport {
public:
    explicit FinishedReport(const Vimra::ProgressCallback& progress) : progress_(progress) {
        if (progress_)
            progress_(Vimra::ConformStarted, 0);
    }
    ~FinishedReport() {
        if (progress_)
            progress_(Vimra::ConformFinished, 0);
    }

private:
    Vimra::ProgressCallback progress_;
};

} // namespace

std::wstring HashText(const std::wstring& text) {
    const QString utf16 = QString::fromStdWString(text);
    QByteArray bytes;
    bytes.reserve(utf16.size() * 2);
    for (const QChar c : utf16) {
        // Low byte first, whatever the machine's own byte order: "A" (0x41) gives 41 00. A
        // character beyond U+FFFF arrives as two surrogates and gives four bytes.
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring result;
    for (const char c : digest) {
        // Without the cast a signed char such as 0xF3 would be negative, and the shift below would
        // index before the start of digits.
        const auto byte = static_cast<unsigned char>(c);
        // The result has 16 to 32 characters, since a byte below 0x10 adds one. Padding it would
        // change the keys, and rows already in the database would no longer match.
        if (byte >= 0x10)
            result.push_back(digits[byte >> 4]);
        result.push_back(digits[byte & 0xF]);
    }
    return result;
}

bool IsConformedFileName(const std::wstring& name) {
    static const std::wstring suffix = L".lvtx";
    // The exact length, 36 + 5 = 41, is tested first, which keeps compare and the loop's indexing
    // inside the string.
    if (name.size() != 36 + suffix.size() || name.compare(36, suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const wchar_t c = name[i];
        // Hyphens at these places give the groups 8-4-4-4-12. Upper-case digits are refused, and
        // no slash or dot can occur before the suffix.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != L'-' : !((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')))
            return false;
    }
    return true;
}

// An empty converter is replaced by the media library's. The executor is built last because its
// thread starts inside its constructor.
CacheActiveObject::CacheActiveObject(const std::wstring& cacheFolder, std::int32_t sampleRate,
                                     MediaDBPtr database, Vimra::ProgressCallback progress,
                                     Converter converter)
    : cacheFolder_(cacheFolder), sampleRate_(sampleRate), database_(std::move(database)),
      progress_(std::move(progress)),
      converter_(converter ? std::move(converter) : Converter(&kstw::media::KtAudioConverter::Convert)),
      executor_(std::make_unique<Executor>()) {}

CacheActiveObject::~CacheActiveObject() {
    // Queued jobs hold a bare this, so the thread must end while the database and converter still
    // exist. The executor posts its stop behind the waiting jobs, which therefore run first unless
    // its stop event was set.
    executor_.reset();
}

void CacheActiveObject::AddAsset(const MediaAssetPtr& asset, bool conformNow) {
    // A conform that fails (a full cache disk, ...) fails the asset alone, here as on the thread.
    if (conformNow) {
        Executor::RunGuarded([this, &asset] { ConformAsset(asset); });
        return;
    }
    // The queued job keeps its own copy of the pointer, because the caller's reference may be gone
    // by the time it runs; the immediate call above can borrow it.
    executor_->Post([this, asset] { ConformAsset(asset); });
}

std::wstring CacheActiveObject::CachePath(const std::wstring& name) const {
    if (!cacheFolder_.empty() && cacheFolder_.back() == L'/')
        return cacheFolder_ + name;
    return cacheFolder_ + L"/" + name;
}

// The path is not part of the hash but a separate column of the key. Changing a file's size or
// write time changes its hash, so its old row no longer matches.
std::wstring CacheActiveObject::SourceFileHash(const std::wstring& path) {
    struct stat info {};
    if (::stat(Utf8(path).c_str(), &info) != 0)
        return {};
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Windows file time: 100-ns units since 1601, which keeps the key's definition.
    const std::uint64_t fileTime =
        (static_cast<std::uint64_t>(info.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
        static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100;
    // Each 64-bit value is split into two decimal halves, joined without separators. A file of
    // 5,000,000,000 bytes written at the Unix epoch gives "1", "705032704", "27111902" and
    // "3577643008".
    const std::wstring text = std::to_wstring(size >> 32) + std::to_wstring(size & 0xFFFFFFFFu) +
                              std::to_wstring(fileTime >> 32) + std::to_wstring(fileTime & 0xFFFFFFFFu);
    return HashText(text);
}

bool CacheActiveObject::FindConformedFile(const std::wstring& path, const std::wstring& key,
                                          std::wstring* fullPath) {
    std::wstring name;
    if (!database_->GetAudioFilePath(path, key, sampleRate_, &name))
        return false;
    // A name of any other form (a row written by something else) is never joined to the folder.
    if (IsConformedFileName(name)) {
        const std::wstring full = CachePath(name);
        // With an error_code, a path that cannot be examined counts as missing and does not throw.
        std::error_code error;
        if (std::filesystem::is_regular_file(std::filesystem::path(full), error)) {
            if (fullPath)
                *fullPath = full;
            return true;
        }
    }
    // Reached for an empty name, a foreign name or a missing file. The row goes now so that the
    // one Conform adds next does not stand beside it under the same key.
    database_->RemoveAudioFile(path, key, sampleRate_);
    return false;
}

void CacheActiveObject::ConformAsset(const MediaAssetPtr& asset) {
    if (!asset || asset->MediaFileStatus() != project::MediaAsset::Ok)
        return;
    {
        // The lock covers the reader check alone and is released before Conform, which may run a
        // whole conversion.
        kcore::thread::KtScopedLock lock(asset->Mutex());
        kstw::media::KtAbstractMediaFile* reader = asset->MediaFile();
        if (!reader || reader->Status() != 0)
            return;
    }
    const MediaAudioStreamPtr stream = asset->AudioStream();
    if (!stream || !stream->SourceAudioStream())
        return;
    const kstw::media::KtAudioStreamPtr& source = stream->SourceAudioStream();
    // At a project rate of 48000, 16-bit stereo at 48000 stops here, with no database access and
    // no progress report; the same sound at 44100 goes on to Conform.
    if (source->BitsPerSample() == 16 && source->ChannelCount() == 2 &&
        source->SampleRate() == static_cast<std::uint32_t>(sampleRate_)) {
        stream->SetReadyToPreview(true);
        return;
    }
    const Vimra::ProgressCallback progress = progress_;
    // Declared after the early returns, so a start is reported only for assets that reach Conform,
    // and its destructor reports the end even when Conform throws.
    FinishedReport report(progress);
    Conform(asset, stream);
}

void CacheActiveObject::Conform(const MediaAssetPtr& asset, const MediaAudioStreamPtr& stream) {
    const std::wstring path = asset->Filename();
    const std::wstring key = SourceFileHash(path);

    std::wstring found;
    if (FindConformedFile(path, key, &found)) {
        // Renews LastUsed, by which FindUnusedAudioFiles picks old rows.
        database_->TouchAudioFile(path, key, sampleRate_);
        std::int64_t length = 0;
        // The open file passes to the stream, which closes it.
        if (std::FILE* file = OpenForReading(found, &length))
            stream->SetConformedFile(file, length, key);
        stream->SetReadyToPreview(true);
        return;
    }

    // The ID's text must keep the form IsConformedFileName accepts, or the next lookup drops the
    // row. The row stores this bare name, and lookups join it to the current cache folder.
    const std::wstring name = kcore::KtID::Generate().ToStdWString() + L".lvtx";
    const std::wstring full = CachePath(name);
    // Written under a temporary name and renamed only when complete and on disk, so that no row
    // ever names a file a crash could have left short.
    const std::wstring part = full + L".part";
    // Runs on each way out of Conform. After a successful rename the .part name no longer exists
    // and the removal does nothing; the error_code keeps the destructor from throwing during
    // unwinding.
    struct PartRemover {
        std::wstring path;
        ~PartRemover() {
            std::error_code error;
            std::filesystem::remove(std::filesystem::path(path), error);
        }
    } remover{part};

    const int result = converter_(stream->SourceAudioStream(), part, static_cast<std::uint32_t>(sampleRate_));
    if (result == 0) {
        std::error_code error;
        if (!FlushToDisk(part))
            throw std::runtime_error("Cannot write the conformed audio file");
        // Both names lie in the same folder, so the rename replaces the name in one step without
        // copying data.
        std::filesystem::rename(std::filesystem::path(part), std::filesystem::path(full), error);
        if (error)
            throw std::runtime_error("Cannot write the conformed audio file");
        try {
            database_->AddAudioFile(path, key, sampleRate_, name);
        } catch (...) {
            // Without its row the renamed file could never be found again, so it is deleted.
            // Passing error keeps a failed removal from hiding the database's exception.
            std::filesystem::remove(std::filesystem::path(full), error);
            throw;
        }
        std::int64_t length = 0;
        if (std::FILE* file = OpenForReading(full, &length))
            stream->SetConformedFile(file, length, key);
        stream->SetReadyToPreview(true);
        return;
    }

    // A failed conversion: an empty name marks the row for a retry at the next lookup. Whatever the
    // converter wrote is still heard, from a file that is gone from the folder once opened.
    database_->AddAudioFile(path, key, sampleRate_, std::wstring());
    std::int64_t length = 0;
    if (std::FILE* file = OpenForReading(part, &length))
        stream->SetConformedFile(file, length, key);
    stream->SetReadyToPreview(true);
}

} // namespace oxel::vimra
