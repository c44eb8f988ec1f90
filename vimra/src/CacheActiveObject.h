#pragma once
// The audio cache's worker for one project and one sample rate: conforms the sound of each media
// asset into a headerless 16-bit stereo file of the cache folder (once; later sessions find it
// again through the cache database), hands the open file to the asset's audio stream and marks the
// stream ready to preview. Sound that already is 16-bit stereo at the rate is used as it is.

#include "Executor.h"

#include <media/KtAbstractAudioStream.h>
#include <project/MediaAsset.h>
#include <vimra/MediaDB.h>
#include <vimra/Vimra.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace oxel::vimra {

// The MD5 digest of the text's UTF-16LE bytes, each byte in lower-case hexadecimal without a
// leading zero ("a" for 0x0a, "0" for 0x00).
std::wstring HashText(const std::wstring& text);
// Whether name is a conformed file's name of our own form: a lower-case UUID text and ".lvtx".
// Only such names are ever joined to the cache folder.
bool IsConformedFileName(const std::wstring& name);

class CacheActiveObject {
public:
    // The media library's converter, or a stand-in in tests.
    using Converter =
        std::function<int(const kstw::media::KtAudioStreamPtr&, const std::wstring&, std::uint32_t)>;

    // Starts the worker thread at once.
    CacheActiveObject(const std::wstring& cacheFolder, std::int32_t sampleRate, MediaDBPtr database,
                      Vimra::ProgressCallback progress, Converter converter = {});
    ~CacheActiveObject();
    CacheActiveObject(const CacheActiveObject&) = delete;
    CacheActiveObject& operator=(const CacheActiveObject&) = delete;

    // Queues a conform job, or with conformNow runs it on the calling thread.
    void AddAsset(const project::MediaAssetPtr& asset, bool conformNow);
    void ConformAsset(const project::MediaAssetPtr& asset);
    // True with the full path when a row for the key names a file of ours that exists; a row with
    // an empty name, a missing file or a name not of our form is removed.
    bool FindConformedFile(const std::wstring& path, const std::wstring& key, std::wstring* fullPath);
    // HashText of the size and last-write time (as Windows file time) of the file; empty when the
    // file cannot be examined.
    static std::wstring SourceFileHash(const std::wstring& path);
    std::wstring CachePath(const std::wstring& name) const;

    std::int32_t SampleRate() const { return sampleRate_; }
    Executor& Worker() { return *executor_; }

private:
    void Conform(const project::MediaAssetPtr& asset, const project::MediaAudioStreamPtr& stream);

    std::wstring cacheFolder_;
    std::int32_t sampleRate_;
    MediaDBPtr database_;
    Vimra::ProgressCallback progress_;
    Converter converter_;
    std::unique_ptr<Executor> executor_; // last: stopped before the rest goes
};

using CacheActiveObjectPtr = std::shared_ptr<CacheActiveObject>;

} // namespace oxel::vimra
