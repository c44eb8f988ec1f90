#pragma once
// What the writer tests share: pictures and sounds to push (with padded rows to catch stride
// mistakes), the files read back through our own readers, and a walk over a written AVI's RIFF
// chunks that reads only their headers, so that it also serves multi-gigabyte files.

#include "TestMedia.h"

#include "shim/MediaPaths.h"

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace writertest {

using Bytes = std::vector<std::uint8_t>;

// A picture of width x height pixels, top row first, bytesPerPixel bytes per pixel in B,G,R(,A)
// order, rows stride bytes apart; the bytes past each row are 0xEE, which must never reach a file.
struct Picture {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
    int stride = 0;
    Bytes bytes;

    std::uint8_t* Data() { return bytes.data(); }
    // The picture's rows packed without their padding, top row first.
    Bytes Packed() const {
        Bytes packed;
        for (int y = 0; y < height; ++y) {
            const auto* row = bytes.data() + static_cast<std::size_t>(y) * stride;
            packed.insert(packed.end(), row, row + width * bytesPerPixel);
        }
        return packed;
    }
};

// With bars set, the pixels are the colour bars of mediatest::BarPixel (flat colours that lossy
// codecs keep within a few levels) instead of the detailed test pattern.
inline Picture MakePicture(int width, int height, int bytesPerPixel, int frame, int padding = 3,
                           bool bars = false) {
    Picture p{width, height, bytesPerPixel, width * bytesPerPixel + padding, {}};
    p.bytes.assign(static_cast<std::size_t>(p.stride) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const mediatest::Rgb c =
                bars ? mediatest::BarPixel(x, y, frame, width, height) : mediatest::PatternPixel(x, y, frame);
            std::uint8_t* px = p.bytes.data() + static_cast<std::size_t>(y) * p.stride + x * bytesPerPixel;
            px[0] = c.b;
            px[1] = c.g;
            px[2] = c.r;
            if (bytesPerPixel == 4)
                px[3] = mediatest::PatternAlpha(x, y);
        }
    return p;
}

// count sample frames of interleaved 16-bit samples from sample frame first on.
inline Bytes MakeSamples(std::int64_t first, int count, int channels) {
    Bytes bytes;
    for (std::int64_t n = first; n < first + count; ++n)
        for (int c = 0; c < channels; ++c) {
            const auto v = static_cast<std::uint16_t>(mediatest::PatternSample(n, c));
            bytes.push_back(static_cast<std::uint8_t>(v));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    return bytes;
}

// A file opened by our own readers (KtMediaFileCreate), with its first video and audio streams.
class OpenedFile {
public:
    explicit OpenedFile(const std::filesystem::path& path) {
        const int created = kstw::media::KtMediaFileCreate(kstw::media::shim::WidePath(path).c_str(), &file_);
        if (created != 0)
            throw std::runtime_error("reader refused " + path.string() + ": " + std::to_string(created));
        file_->Open();
    }
    ~OpenedFile() { kstw::media::KtMediaFileRelease(file_); }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    kstw::media::KtAbstractMediaFile& File() { return *file_; }
    std::shared_ptr<kstw::media::KtAbstractVideoStream> Video() {
        return std::dynamic_pointer_cast<kstw::media::KtAbstractVideoStream>(file_->FindStream(1));
    }
    std::shared_ptr<kstw::media::KtAbstractAudioStream> Audio() {
        return std::dynamic_pointer_cast<kstw::media::KtAbstractAudioStream>(file_->FindStream(0));
    }
    // Frame f as GetFrame gives it, or empty when GetFrame fails.
    Bytes Frame(int f, kstw::media::KtImageChannels channels = kstw::media::ThreeChannels) {
        auto video = Video();
        Bytes frame(static_cast<std::size_t>(video->FrameBufferSize(channels)));
        if (video->GetFrame(f, channels, frame.data(), static_cast<int>(frame.size()), nullptr, 0) != 0)
            frame.clear();
        return frame;
    }

private:
    kstw::media::KtAbstractMediaFile* file_ = nullptr;
};

// One RIFF chunk of a file: its id, the form or list type of RIFF and LIST chunks, the position of
// its 8-byte header and its data size.
struct Chunk {
    std::string id;
    std::string type;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::vector<Chunk> children;

    const Chunk* Find(const std::string& wanted, int n = 0) const {
        for (const Chunk& child : children)
            if ((child.id == wanted || child.type == wanted) && n-- == 0)
                return &child;
        return nullptr;
    }
    int Count(const std::string& wanted) const {
        int count = 0;
        for (const Chunk& child : children)
            count += child.id == wanted || child.type == wanted ? 1 : 0;
        return count;
    }
};

class RiffFile {
public:
    explicit RiffFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        in_.seekg(0, std::ios::end);
        const auto end = static_cast<std::uint64_t>(in_.tellg());
        chunks_ = Walk(0, end);
    }
    const std::vector<Chunk>& Chunks() const { return chunks_; }
    Bytes Data(const Chunk& chunk) {
        Bytes data(chunk.size);
        in_.seekg(static_cast<std::streamoff>(chunk.offset + 8));
        in_.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return data;
    }

private:
    std::string Read4(std::uint64_t at) {
        char text[4] = {};
        in_.seekg(static_cast<std::streamoff>(at));
        in_.read(text, 4);
        return std::string(text, 4);
    }
    std::vector<Chunk> Walk(std::uint64_t begin, std::uint64_t end) {
        std::vector<Chunk> chunks;
        for (std::uint64_t at = begin; at + 8 <= end;) {
            Chunk chunk;
            chunk.offset = at;
            chunk.id = Read4(at);
            std::uint8_t size[4];
            in_.read(reinterpret_cast<char*>(size), 4);
            chunk.size = static_cast<std::uint32_t>(size[0] | size[1] << 8 | size[2] << 16) |
                         static_cast<std::uint32_t>(size[3]) << 24;
            const std::uint64_t dataEnd = at + 8 + chunk.size;
            if (dataEnd > end)
                throw std::runtime_error("chunk " + chunk.id + " runs past its parent");
            if (chunk.id == "RIFF" || chunk.id == "LIST") {
                chunk.type = Read4(at + 8);
                chunk.children = Walk(at + 12, dataEnd);
            }
            at = dataEnd + (chunk.size & 1);
            chunks.push_back(std::move(chunk));
        }
        return chunks;
    }

    std::ifstream in_;
    std::vector<Chunk> chunks_;
};

inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(b.at(at + 2)) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
inline std::uint16_t Le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline std::uint64_t Le64(const Bytes& b, std::size_t at) {
    return Le32(b, at) | static_cast<std::uint64_t>(Le32(b, at + 4)) << 32;
}

} // namespace writertest

#include <csignal>
#include <sys/resource.h>

namespace writertest {

// While it lives, files of this process cannot grow past limit bytes: writes beyond fail as on a
// full disk (EFBIG instead of the signal that would end the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t limit) {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};

// A file where an export is about to be written: bytes no writer makes and permissions of its own,
// remembered so that a test can tell whether the export left it as it was.
class ExistingFile {
public:
    explicit ExistingFile(std::filesystem::path path, std::size_t size = 300000) : path_(std::move(path)) {
        bytes_.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes_[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(size));
        std::filesystem::permissions(path_, kPermissions);
    }
    static constexpr auto kPermissions = std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read;

    // Whether the file still holds its bytes, with its permissions.
    bool Intact() const {
        std::ifstream in(path_, std::ios::binary);
        const Bytes now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return now == bytes_ && std::filesystem::status(path_).permissions() == kPermissions;
    }

private:
    std::filesystem::path path_;
    Bytes bytes_;
};

// The bytes written so far by the export going on in folder: its file holds a temporary name until
// the export is finished, and is the only one there.
inline std::uintmax_t WrittenSoFar(const std::filesystem::path& folder) {
    std::uintmax_t size = 0;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        size = entry.file_size(), ++files;
    if (files != 1)
        throw std::runtime_error("not one file being written in " + folder.string());
    return size;
}

// The names in folder, sorted, with the permissions of each (what an export leaves beside its file).
inline std::map<std::string, std::filesystem::perms> FolderEntries(const std::filesystem::path& folder) {
    std::map<std::string, std::filesystem::perms> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries[entry.path().filename().string()] = entry.status().permissions();
    return entries;
}

} // namespace writertest
