#pragma once
// The document's view of a media asset's video: the reader's stream with the asset's overrides
// applied, frame numbers of any timeline rate mapped onto the file's frames, frame reads
// serialised with the asset's lock, and reads scaled down to a size limit. Made only by
// MediaAsset::VideoStream; it keeps what it reads alive, so it may outlive its asset.

#include <media/KtAbstractVideoStream.h>
#include <media/KtFramePlanes.h>
#include <project/AudioVideoSettings.h>
#include <project/ProjectApi.h>

#include <boost/shared_array.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {

class MediaAsset;
class SharedMediaFile;
struct MediaAssetShared;

class PROJECT_API MediaVideoStream {
public:
    ~MediaVideoStream();
    MediaVideoStream(const MediaVideoStream&) = delete;
    MediaVideoStream& operator=(const MediaVideoStream&) = delete;

    int Width() const;
    int Height() const;
    // The file's frames (or the count MediaAsset::SetCountedVideoFrames gave, when more).
    int FrameCount() const;
    // How many frames of a timeline at rate the media lasts; 0 for a rate that is not positive.
    int FrameCount(double rate) const;
    // The override when set, else the file's rate; a rate below 1 (a zero override included) is 1.
    double FrameRate() const;
    double OriginalFrameRate() const;
    // The override when set, else the file's ratio as a table code (0 for one the table lacks).
    PAR AspectRatio() const;
    PAR OriginalAspectRatio() const;
    VideoFields FieldsType() const;
    VideoFields OriginalFieldsType() const;
    kstw::media::KtVideoCodec Codec() const;
    kstw::media::KtCodecInfoPtr CodecInfo() const;
    int PixelBitCount() const;
    kstw::media::KtChannelOrder PixelChannelOrder() const;
    int FrameBufferSize(kstw::media::KtImageChannels channels) const;

    // The file's frame with that index. Results are the reader's (0 success, 11 file asleep,
    // 12 buffer too small, ...), or 8 for a frame outside the media. Only the lowest bit of
    // singleFrame is passed on: 1 for a frame read by itself, 0 for frame after frame.
    int GetFrame(int frame, kstw::media::KtImageChannels channels, std::uint8_t* buffer, int bufferSize,
                 int* bytesWritten, int singleFrame) const;
    // The frame at a frame number of a timeline running at rate.
    int GetFrame(double rate, int frame, kstw::media::KtImageChannels channels, std::uint8_t* buffer,
                 int bufferSize, int* bytesWritten, int singleFrame) const;
    // The same frame at four bytes a pixel, scaled down to fit maxWidth x maxHeight when larger.
    // A full-size decode goes through scratch, which grows when too small and stays with the caller
    // for the next call. When destination cannot hold the frame delivered, nothing is written and
    // the result is 12.
    int GetFrame(double rate, int frame, int maxWidth, int maxHeight,
                 boost::shared_array<std::uint8_t>& scratch, unsigned& scratchSize,
                 const boost::shared_array<std::uint8_t> destination, unsigned destinationSize, int* width,
                 int* height, int singleFrame) const;

    // The same frame as the decoder's planes, unconverted (KtMediaGetFramePlanes), where the reader
    // offers them and the frame fits maxWidth x maxHeight; kMediaUnsupported where not, and then the
    // four-byte GetFrame gives the frame.
    int GetFramePlanes(double rate, int frame, int maxWidth, int maxHeight,
                       kstw::media::KtFramePlanes& planes, int singleFrame) const;

    // The same media through a reader of its own (the file opened again), for a caller that reads
    // one run of frames of its own beside other readers of the file, so that neither moves the
    // other's decoder. It keeps the asset's overrides. Null when the file cannot be opened again.
    std::shared_ptr<MediaVideoStream> OwnReader() const;
    // The path of the file the frames come from.
    std::wstring FileName() const;

private:
    friend class MediaAsset;

    MediaVideoStream(std::shared_ptr<MediaAssetShared> asset, std::shared_ptr<SharedMediaFile> file,
                     kstw::media::KtVideoStreamPtr source);

    // The source rate of the frame mapping: the override or the file's, never below 1.
    double SourceRate() const;
    // Checks frame against the media's length at rate and maps it onto the file's frames.
    bool MapFrame(double rate, int frame, int& mapped) const;
    // A frame of the count the document knows that the reader no longer has.
    bool Lost(int frame) const;
    // The file's frame, read under the reader's lock; the caller holds the asset's lock.
    int ReadSource(int frame, kstw::media::KtImageChannels channels, std::uint8_t* buffer, int bufferSize,
                   int* bytesWritten, int singleFrame) const;

    std::shared_ptr<MediaAssetShared> asset_;
    std::shared_ptr<SharedMediaFile> file_;
    kstw::media::KtVideoStreamPtr source_;
};

} // namespace oxel::project
