#include <compositing/CompositePicture.h>
#include <core/PlanePictures.h>
#include <core/RenderContext.h>
#include <core/ShaderManager.h>
#include <core/TextureDraws.h>
#include <glaro/SourceReadFailure.h>
#include <glaro/gl/GlApi.h>
#include <materials/InvalidLayerMaterial.h>
#include <materials/VideoLayerMaterial.h>
#include <media/KtMediaResult.h>
#include <prefetch/PlaybackReadAhead.h>
#include <project/ImageAsset.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// The renderer's picture buffer holds frames up to this size; larger ones are scaled down to fit.
constexpr int kMaxFrameWidth = 1920;
constexpr int kMaxFrameHeight = 1088;

// A frame inside the stream that did not come: anything but the reader's "outside the media".
bool SourceFailed(int result) {
    return result != kstw::media::kMediaOk && result != kstw::media::kMediaOutOfRange;
}

} // namespace

VideoLayerMaterial::VideoLayerMaterial(
    const kcore::KtID& layerId_, const VideoFrameSourcePtr& stream_, float pixelAspect_, double frameRate_,
    std::int32_t sourceFrame_, std::int32_t renderFrame_, std::int32_t globalTime, std::int32_t layerTime,
    std::int32_t frame, std::int32_t layerFrame, std::int32_t layerLength, std::int32_t blend,
    const MaskDataList& masks_, const oxel::project::EffectInstanceList& effects_, std::int32_t cacheResult_)
    : AbstractMaterial(VideoMaterialKind, stream_->Width(), stream_->Height(), pixelAspect_,
                       Point2(0.0f, 0.0f), globalTime, layerTime, frame, layerFrame, layerLength, blend,
                       masks_, effects_, cacheResult_),
      layerId(layerId_), stream(stream_), streamWidth(stream_->Width()), streamHeight(stream_->Height()),
      frameRate(frameRate_), sourceFrame(sourceFrame_), renderFrame(renderFrame_),
      lastSourceFrame(sourceFrame_ + std::max(layerLength - 1 - layerFrame, 0)) {}

VideoLayerMaterial::~VideoLayerMaterial() {
    stream.reset();
}

std::int32_t VideoLayerMaterial::RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                                               const GlaroCameraPtr&, RenderContext& context, int, float,
                                               const LightList&, AlphaShadowMapCache*) {
    boundOpaqueFrame = false;
    if (sourceFrame >= stream->FrameCount(frameRate))
        return 1;
    int w = 0;
    int h = 0;
    const std::uint8_t* pixels = context.stagingBuffer.bytes.get();
    std::shared_ptr<const kstw::media::KtFramePlanes> planes;
    // An export reads each clip through a reader of its own, decoded in step with the render: two
    // clips of one file (the sides of a dissolve) would otherwise move one decoder back and forth.
    const bool exportReads = context.exportMode && !context.playbackMode;
    // A picture with alpha keeps its packed rows: the draw premultiplies them.
    const bool askPlanes = (exportReads ? context.renderSettings->exportPlaneVideoFrames
                                        : context.renderSettings->planeVideoFrames) &&
                           stream->PixelBitCount() != 32;
    // An export's lanes hold each picture in buffers of their own, sized to the limit they are
    // given: they read up to the export's canvas, so that a clip larger than 1920 x 1088 keeps its
    // own pixels instead of being scaled down to fit the viewer's buffer and drawn back up.
    // A viewer's playback reads up to its canvases, which a view drawn at the size a pane shows it
    // makes smaller than the buffer: a picture decoded any larger would only be scaled down by its
    // first draw. A still reads up to the buffer, as before.
    const int laneWidth = exportReads ? context.renderSettings->MaxWidth()
                                      : std::min(kMaxFrameWidth, std::max(1, context.pingPong->Width()));
    const int laneHeight = exportReads ? context.renderSettings->MaxHeight()
                                       : std::min(kMaxFrameHeight, std::max(1, context.pingPong->Height()));
    // Held until the upload below: the engines sharing the reads may move the ring on meanwhile.
    ReadAheadLane::Picture shared;
    if (exportReads && context.sharedReads && !layerId.IsNull()) {
        const std::shared_ptr<ReadAheadLane> lane =
            context.sharedReads->Lane({layerId, 0}, stream, frameRate, laneWidth, laneHeight,
                                      ReadAheadLane::Mode::Shared, context.sharedReadsKept, askPlanes);
        lane->SetLastFrame(lastSourceFrame);
        shared = lane->Take(sourceFrame);
    }
    if (shared.pixels || shared.planes || (shared.result != 0 && !shared.elsewhere)) {
        if (shared.result != 0)
            return ReadFailed(shared.result, sizeCanvas, list, context);
        pixels = shared.pixels;
        planes = shared.planes;
        w = shared.width;
        h = shared.height;
    } else if ((context.playbackMode || exportReads) && context.readAhead && !layerId.IsNull()) {
        // In step a lane decodes whatever frame it is asked for, so an export's lane is the clip's
        // alone: a clip held on its first or last picture through a dissolve keeps its reader.
        const std::int32_t placement = exportReads ? 0 : renderFrame - sourceFrame;
        const std::shared_ptr<ReadAheadLane> lane = context.readAhead->Lane(
            {layerId, placement}, stream, frameRate, laneWidth, laneHeight,
            exportReads ? ReadAheadLane::Mode::InStep : ReadAheadLane::Mode::Ahead, 0, askPlanes);
        const ReadAheadLane::Picture picture = lane->Take(sourceFrame);
        const bool came = picture.pixels || picture.planes;
        if (picture.result != 0 || !came)
            return ReadFailed(came ? picture.result : kstw::media::kMediaFrameUnreadable, sizeCanvas, list,
                              context);
        // The lane keeps the picture until its next Take, after this upload.
        pixels = picture.pixels;
        planes = picture.planes;
        w = picture.width;
        h = picture.height;
    } else {
        if (askPlanes) {
            auto decoded = std::make_shared<kstw::media::KtFramePlanes>();
            const int result =
                stream->GetFramePlanes(frameRate, sourceFrame, kMaxFrameWidth, kMaxFrameHeight, *decoded, 0);
            if (result == 0) {
                w = decoded->width;
                h = decoded->height;
                planes = std::move(decoded);
            } else if (result != kstw::media::kMediaUnsupported) {
                return ReadFailed(result, sizeCanvas, list, context);
            }
        }
        if (!planes) {
            if (const int result =
                    stream->GetFrame(frameRate, sourceFrame, kMaxFrameWidth, kMaxFrameHeight,
                                     context.frameWorkBuffer.bytes, context.frameWorkBuffer.size,
                                     context.stagingBuffer.bytes, context.stagingBuffer.size, &w, &h, 0);
                result != 0)
                return ReadFailed(result, sizeCanvas, list, context);
        }
    }
    if (planes) {
        if (!PlanePictureDraw::Drawable(*planes))
            return ReadFailed(kstw::media::kMediaFrameUnreadable, sizeCanvas, list, context);
        if (!context.planePictures)
            context.planePictures = std::make_shared<PlanePictureDraw>(LogShaders);
        ++context.videoFramesFromPlanes;
    }
    frameWidth = w;
    frameHeight = h;

    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    // An opaque frame at the clip's own size is drawn into the source by a plain texel copy, with
    // only its rows reversed: uploaded in reverse row order it is that picture already, and bound as
    // the source it spares the rasteriser the whole-canvas draw. A frame with alpha is premultiplied
    // by the draw, one the decoder scaled is sized otherwise, masks and effects may read past the
    // picture, where the drawn source is transparent, and a filtered composite samples the frame's
    // own texture at coordinates rounded otherwise than the canvas's: all of these keep the draw.
    // Only a composite at the clip's own pixels (nearest, texel for texel) reads it alike. Effects
    // read it alike where the source's texture has the frame's exact size too: they are handed the
    // same description but for the texture's name, and past the picture both give the texture's
    // transparent border.
    const KtTexture& drawnInto = *pingPong.Source()->Texture();
    const bool effectsReadAlike = effects.Count() == 0 || (drawnInto.Width() == w && drawnInto.Height() == h);
    if (context.renderSettings->bindVideoFrames && masks.IsEmpty() && effectsReadAlike &&
        stream->PixelBitCount() != 32 && w == width && h == height && w > 0 && h > 0 && list && sizeCanvas &&
        !IsTransformed(*list, float(PostFilteredWidth()), float(PostFilteredHeight()),
                       float(sizeCanvas->RenderedWidth()), float(sizeCanvas->RenderedHeight()))) {
        // Of the frame's exact size, with no texel beyond its picture, it can stand in for a
        // transition side or become a sequence frame as it is (VisualObjectTransition).
        CanvasPtr frameCanvas;
        if (planes) {
            // The conversion's draw writes the picture the reversed upload would have been.
            frameCanvas = std::make_shared<Canvas>(
                context.resourceCaches->CreateTexture(w, h, pingPong.Source()->Texture()->InternalFormat(), 1,
                                                      GL_BGRA, GL_UNSIGNED_BYTE, nullptr, 1));
            // The planes are uploaded now, while the reader holds them; the draw may wait for a
            // reader of the picture, which the planes pass reading the planes instead never is.
            const KtTexturePtr picture = frameCanvas->Texture();
            const std::shared_ptr<PlanePictureDraw> draws = context.planePictures;
            ShaderManager* const shaders = context.shaderManager.get();
            UploadedPlanes uploaded = draws->Upload(*planes, *context.resourceCaches);
            auto left =
                std::make_shared<PlanePictureLeft>(uploaded, picture, [draws, uploaded, picture, shaders] {
                    draws->Draw(uploaded, picture, false, *shaders);
                });
            if (effects.Count() == 0 || !LeavePlanePicture(this, left))
                left->Draw();
            // The draw changed framebuffers already; what follows the bound frame (the effects'
            // swaps) draws into the ping-pong's, whichever the caller had bound.
            pingPong.FrameBuffer()->Bind();
        } else {
            frameCanvas = ReversedFrameCanvas(pixels, w, h, context);
        }
        frameCanvas->SetDimensions(w, h, 3);
        ++context.videoFramesBound;
        boundOpaqueFrame = true;
        // A framebuffer change ends the software rasteriser's binned scene and waits for it, so the
        // target stays attached unless it is not.
        if (pingPong.FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT) != pingPong.Target()->Texture())
            pingPong.Reattach();
        pingPong.BindTexture(frameCanvas);
        return 0;
    }
    pingPong.Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    try {
        const CanvasPtr destination = pingPong.Source();
        if (planes) {
            destination->SetDimensions(w, h, 3);
            context.planePictures->Draw(*planes, destination->Texture(), true, *context.resourceCaches,
                                        *context.shaderManager);
        } else {
            DrawPackedFrame(pixels, w, h, destination, context);
        }
    } catch (...) {
        pingPong.Bind();
        throw;
    }
    gl.Flush();
    pingPong.Bind();
    return 0;
}

CanvasPtr VideoLayerMaterial::ReversedFrameCanvas(const std::uint8_t* pixels, int w, int h,
                                                  RenderContext& context) {
    const std::int32_t internalFormat = context.pingPong->Source()->Texture()->InternalFormat();
    const auto upload = [&] {
        const std::size_t row = std::size_t(w) * 4;
        const std::size_t bytes = row * std::size_t(h);
        ByteBuffer& reversed = context.flippedFrameBuffer;
        if (reversed.size < bytes) {
            reversed.bytes.reset(new std::uint8_t[bytes]);
            reversed.size = std::uint32_t(bytes);
        }
        for (std::int32_t y = 0; y < h; ++y)
            std::memcpy(reversed.bytes.get() + std::size_t(h - 1 - y) * row, pixels + std::size_t(y) * row,
                        row);
        // Stored in the frame's own byte order: a frame bound from outside the ping-pong is only
        // ever read (a transition side it stands in for gets its own canvas back before anything
        // draws), and the rasteriser then copies the rows without reordering every pixel.
        return context.resourceCaches->CreateFrameTexture(w, h, internalFormat, GL_BGRA, GL_UNSIGNED_BYTE,
                                                          reversed.bytes.get(), 1, true);
    };
    if (!KeepsFrameTexture(context))
        return std::make_shared<Canvas>(upload());
    return std::make_shared<Canvas>(
        context.resourceCaches->KeptFrameTexture(layerId, w, h, internalFormat, true, pixels, upload));
}

bool VideoLayerMaterial::KeepsFrameTexture(const RenderContext& context) const {
    // A still of the viewer is rendered again whenever anything changes, an effect's value
    // included, over the same decoded picture. Playback and exports show a new frame each time:
    // comparing it with the last would only cost them.
    return !context.exportMode && !context.playbackMode && !layerId.IsNull();
}

void VideoLayerMaterial::DrawPackedFrame(const std::uint8_t* pixels, int w, int h,
                                         const CanvasPtr& destination, RenderContext& context) {
    PingPong& pingPong = *context.pingPong;
    // Of the frame's exact size too: a filtered draw of it samples at coordinates rounded by the
    // texture's size, which would otherwise depend on what the cache had free. It is only read by
    // the draw below, so it is stored in the frame's own byte order.
    const std::int32_t internalFormat = destination->Texture()->InternalFormat();
    const auto upload = [&] {
        return context.resourceCaches->CreateFrameTexture(w, h, internalFormat, GL_BGRA, GL_UNSIGNED_BYTE,
                                                          pixels, 1, true);
    };
    const auto frameCanvas = std::make_shared<Canvas>(
        KeepsFrameTexture(context)
            ? context.resourceCaches->KeptFrameTexture(layerId, w, h, internalFormat, false, pixels, upload)
            : upload());
    frameCanvas->SetDimensions(w, h, 3);
    frameCanvas->SetRequestedSize(width, height);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int program = stream->PixelBitCount() == 32 ? KtShaderProgramTable::TextureRGBAPreMult
                                                      : KtShaderProgramTable::TextureRGBA;
    DrawTextureIntoCanvas(w, h, 3, destination, frameCanvas, pingPong.FrameBuffer(), *context.shaderManager,
                          program, transparent, true);
}

std::int32_t VideoLayerMaterial::ReadFailed(int result, const CanvasPtr& sizeCanvas,
                                            const TriangleListPtr& list, RenderContext& context) {
    if (!SourceFailed(result))
        return 1;
    // An export never writes a picture that lacks the clip: it stops and names the file.
    if (context.exportMode && !context.playbackMode) {
        const std::wstring path = stream->SourcePath();
        std::error_code error;
        const bool missing = !path.empty() && !std::filesystem::exists(std::filesystem::path(path), error);
        throw oxel::glaro::SourceReadFailure(path, missing);
    }
    // Neither black nor the last picture that came: both would pass for the clip.
    InvalidLayerMaterial card(0, oxel::project::ImageAsset::OfflineWidth(),
                              oxel::project::ImageAsset::OfflineHeight());
    frameWidth = card.width;
    frameHeight = card.height;
    return card.RenderContent(sizeCanvas, list, nullptr, context, 0, 1.0f, {}, nullptr);
}

} // namespace oxel::glaro::lib
