#pragma once
// A scripted stand-in for the media library: readers whose open result, streams and frames a test
// sets, and a function table for the media manager that counts creations and releases.

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractMediaFile.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtMediaResult.h>

#include "assets/MediaFileFunctions.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace fakemedia {

using namespace kstw::media;

struct VideoSpec {
    int width = 64;
    int height = 48;
    int frames = 100;
    double rate = 25.0;
    double pixelAspect = 1.0;
    KtVideoFields fields = FieldsProgressive;
    KtVideoCodec codec = VideoUncompressed;
    // Paints a four-channel frame (B, G, R, A rows, top first) over the flat one.
    std::function<void(int frame, std::uint8_t* pixels)> paint{};
};

struct AudioSpec {
    std::uint32_t sampleRate = 48000;
    std::uint64_t samples = 48000;
    std::uint8_t channels = 2;
};

// What a reader was asked, shared with the test so it can be read after the reader is gone.
struct Log {
    std::atomic<int> opens{0};
    std::atomic<int> sleeps{0};
    std::atomic<int> lastFrame{-1};
    std::atomic<int> lastFlag{-1};
    std::atomic<int> inside{0};      // calls running in the reader right now
    std::atomic<int> overlapping{0}; // calls that found another one running
};

class FakeFile;

// Marks a call as running inside the reader, to catch two threads in one reader at once.
class Inside {
public:
    explicit Inside(Log& log) : log_(log) {
        if (log_.inside.fetch_add(1) != 0)
            ++log_.overlapping;
    }
    ~Inside() { --log_.inside; }

private:
    Log& log_;
};

class FakeVideo : public KtAbstractVideoStream {
public:
    FakeVideo(const VideoSpec& spec, std::shared_ptr<const bool> open, std::shared_ptr<Log> log)
        : spec_(spec), open_(std::move(open)), log_(std::move(log)) {}
    int Type() const override { return StreamVideo; }
    int Width() const override { return spec_.width; }
    int Height() const override { return spec_.height; }
    KtDisplayAspectRatio DisplayAspectRatio() const override { return {}; }
    double PixelAspectRatio() const override { return spec_.pixelAspect; }
    int FrameCount() const override { return spec_.frames; }
    double FrameRate() const override { return spec_.rate; }
    KtVideoFields Fields() const override { return spec_.fields; }
    KtVideoCodec Codec() const override { return spec_.codec; }
    KtCodecInfoPtr CodecInfo() const override { return nullptr; }
    int PixelBitCount() const override { return 24; }
    KtChannelOrder PixelChannelOrder() const override { return BGR; }
    int FrameBufferSize(KtImageChannels channels) const override {
        return (channels == FourChannels ? 4 : 3) * spec_.width * spec_.height;
    }
    // Every byte of frame n is n % 251 (alpha 255 in four-channel frames, which a test's paint hook
    // may then draw over).
    int GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                 int* bytesWritten, int alpha) override {
        Inside inside(*log_);
        if (!*open_)
            return kMediaNotOpen;
        if (frame < 0 || frame >= spec_.frames)
            return kMediaOutOfRange;
        if (!buffer)
            return kMediaInvalidArgument;
        const int size = FrameBufferSize(channels);
        if (bufferBytes < size)
            return kMediaBufferTooSmall;
        log_->lastFrame = frame;
        log_->lastFlag = alpha;
        std::memset(buffer, frame % 251, size);
        if (channels == FourChannels)
            for (int i = 3; i < size; i += 4)
                buffer[i] = 255;
        if (channels == FourChannels && spec_.paint)
            spec_.paint(frame, buffer);
        if (bytesWritten)
            *bytesWritten = size;
        return kMediaOk;
    }

private:
    VideoSpec spec_;
    std::shared_ptr<const bool> open_;
    std::shared_ptr<Log> log_;
};

class FakeAudio : public KtAbstractAudioStream {
public:
    FakeAudio(const AudioSpec& spec, std::shared_ptr<const bool> open, std::shared_ptr<Log> log)
        : spec_(spec), open_(std::move(open)), log_(std::move(log)) {}
    int Type() const override { return StreamAudio; }
    std::uint32_t SampleRate() const override { return spec_.sampleRate; }
    std::uint8_t BitsPerSample() const override { return 16; }
    std::uint8_t ChannelCount() const override { return spec_.channels; }
    std::uint64_t SampleCount() const override { return spec_.samples; }
    std::string DurationTimeCode() const override { return "00:00:01.000"; }
    KtAudioCodec Codec() const override { return AudioPCM; }
    KtCodecInfoPtr CodecInfo() const override { return nullptr; }
    int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                   int* samplesRead) override {
        Inside inside(*log_);
        if (!*open_)
            return kMediaNotOpen;
        if (!buffer || start < 0 || count < 1)
            return kMediaInvalidArgument;
        if (std::uint64_t(start + count) > spec_.samples)
            return kMediaOutOfRange;
        if (bufferBytes < count * 2 * spec_.channels)
            return kMediaBufferTooSmall;
        std::memset(buffer, 7, count * 2 * spec_.channels);
        if (samplesRead)
            *samplesRead = count;
        return kMediaOk;
    }

private:
    AudioSpec spec_;
    std::shared_ptr<const bool> open_;
    std::shared_ptr<Log> log_;
};

struct FileSpec {
    int openResult = kMediaOk; // the Status an Open gives
    bool video = true;
    bool audio = true;
    VideoSpec videoSpec;
    AudioSpec audioSpec;
};

// Sleep closes the reader and clears its streams, as most readers do.
class FakeFile : public KtAbstractMediaFile {
public:
    FakeFile(std::wstring path, FileSpec spec, std::shared_ptr<Log> log)
        : path_(std::move(path)), spec_(spec), log_(std::move(log)) {}

    const std::wstring& FileName() const override { return path_; }
    int Type() const override { return FileTypeAVI; }
    KtMediaStreamList& Streams() override { return streams_; }
    const KtMediaStreamList& Streams() const override { return streams_; }
    KtMediaStreamPtr FindStream(int type) const override {
        Inside inside(*log_);
        for (const KtMediaStreamPtr& stream : streams_)
            if (stream->Type() == type)
                return stream;
        return nullptr;
    }
    void Open() override {
        Inside inside(*log_);
        ++log_->opens;
        Close();
        status_ = spec_.openResult;
        sleeping_ = false;
        if (status_ != kMediaOk)
            return;
        // Each open makes new streams; the old ones stay closed.
        open_ = std::make_shared<bool>(true);
        if (spec_.video)
            streams_.push_back(std::make_shared<FakeVideo>(spec_.videoSpec, open_, log_));
        if (spec_.audio)
            streams_.push_back(std::make_shared<FakeAudio>(spec_.audioSpec, open_, log_));
    }
    int Status() const override { return status_; }
    void Close() override {
        if (open_)
            *open_ = false;
        streams_.clear();
        status_ = kMediaClosed;
    }
    int Wake() override {
        if (!sleeping_)
            return kMediaNotSleeping;
        Open();
        return status_;
    }
    void Sleep() override {
        Inside inside(*log_);
        if (sleeping_)
            return;
        ++log_->sleeps;
        Close();
        sleeping_ = true;
    }

    // A later open gives this result (a file that went away or came back).
    void SetOpenResult(int result) { spec_.openResult = result; }

private:
    std::wstring path_;
    FileSpec spec_;
    std::shared_ptr<Log> log_;
    KtMediaStreamList streams_;
    std::shared_ptr<bool> open_;
    int status_ = kMediaClosed;
    bool sleeping_ = false;
};

// The media library as the manager sees it: paths a test has scripted give readers or results.
class Library {
public:
    struct Script {
        int createResult = kMediaOk; // what creating the reader returns
        FileSpec file;
    };

    // Paths without a script are missing files (9), folders without one are not folders (20).
    void Set(const std::wstring& path, Script script) { scripts_[path] = script; }
    void SetFile(const std::wstring& path, FileSpec spec = {}) { Set(path, {kMediaOk, spec}); }

    oxel::project::MediaFileFunctions Functions() {
        oxel::project::MediaFileFunctions functions;
        functions.createFile = [this](const std::wstring& path, KtAbstractMediaFile** file) {
            return Create(path, file, kMediaFileNotFound);
        };
        functions.createSequence = [this](const std::wstring& folder, double rate,
                                          KtAbstractMediaFile** file) {
            lastSequenceRate = rate;
            return Create(folder, file, kMediaNotAFolder);
        };
        functions.release = [this](KtAbstractMediaFile* file) {
            ++releases[static_cast<FakeFile*>(file)];
            ++released;
            delete file;
            return 0;
        };
        return functions;
    }

    int Creations(const std::wstring& path) const {
        const auto it = creations.find(path);
        return it == creations.end() ? 0 : it->second;
    }

    std::map<std::wstring, int> creations;
    std::map<FakeFile*, int> releases;
    int created = 0;
    int released = 0;
    double lastSequenceRate = 0.0;
    std::shared_ptr<Log> log = std::make_shared<Log>();

private:
    int Create(const std::wstring& path, KtAbstractMediaFile** file, int missing) {
        ++creations[path];
        const auto it = scripts_.find(path);
        if (it == scripts_.end())
            return missing;
        if (it->second.createResult != kMediaOk)
            return it->second.createResult;
        *file = new FakeFile(path, it->second.file, log);
        ++created;
        return kMediaOk;
    }

    std::map<std::wstring, Script> scripts_;
};

} // namespace fakemedia
