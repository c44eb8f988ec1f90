#pragma once
// A video clip or layer: its picture is one decoded frame of the stream, uploaded and drawn upright
// into the ping-pong's current source.

#include <materials/AbstractMaterial.h>
#include <prefetch/VideoFrameSource.h>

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
    // the end, unless the layer keeps it for its next render (KeepsFrameTexture).
    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;
    // The frame's draw clears the whole source first (DrawTextureIntoCanvas), or the frame is bound
    // as the source from its own texture, so that canvas A is not read (RenderSettings::bindVideoFrames).
    bool ContentClearsSource() const override { return true; }
    // A frame without alpha bound as the source is opaque in every texel of the picture.
    bool ContentInsideCube() const override { return boundOpaqueFrame; }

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
    // The source frame of the layer's last frame: the source goes on one frame a frame to there.
    std::int32_t lastSourceFrame;
    // What a frame that did not come shows (see RenderContent); result is the reader's.
    std::int32_t ReadFailed(int result, const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                            RenderContext& context);

    // An opaque frame of packed rows uploaded with its rows reversed, into a texture of its exact size
    // stored in the frame's byte order (only read). Where the layer's frame texture is kept, the
    // picture it already holds is not uploaded again.
    CanvasPtr ReversedFrameCanvas(const std::uint8_t* pixels, int w, int h, RenderContext& context);
    // A frame of packed rows uploaded and drawn flipped into destination.
    void DrawPackedFrame(const std::uint8_t* pixels, int w, int h, const CanvasPtr& destination,
                         RenderContext& context);
    // Whether the layer's last frame texture is kept from one render to the next
    // (ResourceCacheManager::KeptFrameTexture).
    bool KeepsFrameTexture(const RenderContext& context) const;

    // The size of the last decoded frame.
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    // The last RenderContent bound a frame without alpha as the source.
    bool boundOpaqueFrame = false;
};

} // namespace oxel::glaro::lib
