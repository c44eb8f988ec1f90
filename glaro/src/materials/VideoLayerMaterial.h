#pragma once
// A video clip or layer: its picture is one decoded frame of the stream, uploaded and drawn upright
// into the ping-pong's current source.

#include <materials/AbstractMaterial.h>

#include <kcore/KtID.h>
#include <media/KtFramePlanes.h>
#include <media/KtMediaResult.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>

#include <string>

#include <boost/shared_array.hpp>

#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

// What the video content reads of a stream; StreamFrameSource adapts the document's stream.
class VideoFrameSource {
public:
    virtual ~VideoFrameSource() = default;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // How many frames the stream lasts on a timeline of that rate.
    virtual std::int32_t FrameCount(double rate) const = 0;
    // 32 when the frames carry alpha.
    virtual std::int32_t PixelBitCount() const = 0;
    // The frame at that number of a timeline of that rate as 8-bit B, G, R, A rows, top row first,
    // scaled down to fit maxWidth x maxHeight: 0 on success, any other value when no frame came.
    virtual int GetFrame(double rate, int frame, int maxWidth, int maxHeight,
                         boost::shared_array<std::uint8_t>& scratch, unsigned& scratchSize,
                         const boost::shared_array<std::uint8_t>& destination, unsigned destinationSize,
                         int* width, int* height, int singleFrame) const = 0;
    // The same frame as the decoder's own planes, unconverted, where the stream offers them at that
    // size: 0 on success, kMediaUnsupported where it does not (GetFrame gives the frame then), any
    // other value when no frame came.
    virtual int GetFramePlanes(double, int, int, int, kstw::media::KtFramePlanes&, int) const {
        return kstw::media::kMediaUnsupported;
    }
    // The same frames through a decoder of its own, so that reading one run of them moves no other
    // reader's position; null where the source has none to give (then this one serves).
    virtual std::shared_ptr<VideoFrameSource> OwnReader() const { return nullptr; }
    // The file the frames come from, for the message of a frame that cannot be read; empty when
    // there is none.
    virtual std::wstring SourcePath() const { return {}; }
};

using VideoFrameSourcePtr = std::shared_ptr<VideoFrameSource>;

VideoFrameSourcePtr StreamFrameSource(const oxel::project::MediaVideoStreamPtr& stream);

class VideoLayerMaterial : public AbstractMaterial {
public:
    bool DrawsWithTheSharedPaths() const override { return true; }
    // Kind 9 at the stream's size.
    VideoLayerMaterial(const kcore::KtID& layerId, const VideoFrameSourcePtr& stream, float pixelAspect,
                       double frameRate, std::int32_t sourceFrame, std::int32_t renderFrame,
                       std::int32_t globalTime, std::int32_t layerTime, std::int32_t frame,
                       std::int32_t layerFrame, std::int32_t layerLength, std::int32_t blend,
                       const MaskDataList& masks, const oxel::project::EffectInstanceList& effects,
                       std::int32_t cacheResult);
    ~VideoLayerMaterial() override;

    // Decodes frame sourceFrame into the renderer's picture buffer (at most 1920 x 1088), uploads it
    // through the texture cache and draws it into the ping-pong's current source, premultiplied when
    // the stream carries alpha; 1 when the frame lies past the stream. A frame inside the stream that
    // the file does not give (the file is gone, its data ends early) throws SourceReadFailure in an
    // export and binds the offline card otherwise. The frame's texture goes back to the cache at
    // the end.
    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;
    // The frame's draw clears the whole source first (DrawTextureIntoCanvas), or the frame is bound
    // as the source from its own texture, so that canvas A is not read (RenderSettings::bindVideoFrames).
    bool ContentClearsSource() const override { return true; }

    // The layer or clip that shows the video; null for a particle texture.
    kcore::KtID layerId;
    VideoFrameSourcePtr stream;
    std::int32_t streamWidth;
    std::int32_t streamHeight;
    // The rate of the parent timeline, at which the stream is addressed.
    double frameRate;
    // The frame inside the media, and the rendered frame of the parent timeline.
    std::int32_t sourceFrame;
    std::int32_t renderFrame;
    // What a frame that did not come shows (see RenderContent); result is the reader's.
    std::int32_t ReadFailed(int result, const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                            RenderContext& context);

    // An opaque frame of packed rows uploaded with its rows reversed, into a texture of its exact size.
    CanvasPtr ReversedFrameCanvas(const std::uint8_t* pixels, int w, int h, RenderContext& context);
    // A frame of packed rows uploaded and drawn flipped into destination.
    void DrawPackedFrame(const std::uint8_t* pixels, int w, int h, const CanvasPtr& destination,
                         RenderContext& context);

    // The size of the last decoded frame.
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
};

} // namespace oxel::glaro::lib
