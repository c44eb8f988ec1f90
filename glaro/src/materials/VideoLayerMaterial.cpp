#include <glaro/gl/GlApi.h>
#include <glaro/lib/PlaybackReadAhead.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/TextureDraws.h>
#include <glaro/lib/VideoLayerMaterial.h>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// The renderer's picture buffer holds frames up to this size; larger ones are scaled down to fit.
constexpr int kMaxFrameWidth = 1920;
constexpr int kMaxFrameHeight = 1088;

class StreamSource : public VideoFrameSource {
public:
    explicit StreamSource(oxel::project::MediaVideoStreamPtr stream) : stream_(std::move(stream)) {}
    std::int32_t Width() const override { return stream_->Width(); }
    std::int32_t Height() const override { return stream_->Height(); }
    std::int32_t FrameCount(double rate) const override { return stream_->FrameCount(rate); }
    std::int32_t PixelBitCount() const override { return stream_->PixelBitCount(); }
    int GetFrame(double rate, int frame, int maxWidth, int maxHeight,
                 boost::shared_array<std::uint8_t>& scratch, unsigned& scratchSize,
                 const boost::shared_array<std::uint8_t>& destination, unsigned destinationSize, int* width,
                 int* height, int singleFrame) const override {
        return stream_->GetFrame(rate, frame, maxWidth, maxHeight, scratch, scratchSize, destination,
                                 destinationSize, width, height, singleFrame);
    }

private:
    oxel::project::MediaVideoStreamPtr stream_;
};

} // namespace

VideoFrameSourcePtr StreamFrameSource(const oxel::project::MediaVideoStreamPtr& stream) {
    return stream ? std::make_shared<StreamSource>(stream) : nullptr;
}

VideoLayerMaterial::VideoLayerMaterial(
    const kcore::KtID& layerId_, const VideoFrameSourcePtr& stream_, float pixelAspect_, double frameRate_,
    std::int32_t sourceFrame_, std::int32_t renderFrame_, std::int32_t globalTime, std::int32_t layerTime,
    std::int32_t frame, std::int32_t layerFrame, std::int32_t layerLength, std::int32_t blend,
    const MaskDataList& masks_, const oxel::project::EffectInstanceList& effects_, std::int32_t cacheResult_)
    : AbstractMaterial(VideoMaterialKind, stream_->Width(), stream_->Height(), pixelAspect_,
                       Point2(0.0f, 0.0f), globalTime, layerTime, frame, layerFrame, layerLength, blend,
                       masks_, effects_, cacheResult_),
      layerId(layerId_), stream(stream_), streamWidth(stream_->Width()), streamHeight(stream_->Height()),
      frameRate(frameRate_), sourceFrame(sourceFrame_), renderFrame(renderFrame_) {}

VideoLayerMaterial::~VideoLayerMaterial() {
    stream.reset();
}

std::int32_t VideoLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                               const GlaroCameraPtr&, Renderer& renderer, int, float,
                                               const LightList&, AlphaShadowMapCache*) {
    if (sourceFrame >= stream->FrameCount(frameRate))
        return 1;
    int w = 0;
    int h = 0;
    const std::uint8_t* pixels = renderer.stagingBuffer.bytes.get();
    if (renderer.playbackMode && renderer.readAhead && !layerId.IsNull()) {
        const std::shared_ptr<ReadAheadLane> lane = renderer.readAhead->Lane(
            {layerId, renderFrame - sourceFrame}, stream, frameRate, kMaxFrameWidth, kMaxFrameHeight);
        const ReadAheadLane::Picture picture = lane->Take(sourceFrame);
        if (picture.result != 0 || !picture.pixels)
            return 1;
        // The lane keeps the picture until its next Take, after this upload.
        pixels = picture.pixels;
        w = picture.width;
        h = picture.height;
    } else if (stream->GetFrame(frameRate, sourceFrame, kMaxFrameWidth, kMaxFrameHeight,
                                renderer.frameWorkBuffer.bytes, renderer.frameWorkBuffer.size,
                                renderer.stagingBuffer.bytes, renderer.stagingBuffer.size, &w, &h, 0) != 0) {
        return 1;
    }
    frameWidth = w;
    frameHeight = h;

    const GlApi& gl = Gl();
    PingPong& pingPong = *renderer.pingPong;
    pingPong.Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    try {
        const CanvasPtr destination = pingPong.Source();
        const auto frameCanvas = std::make_shared<Canvas>(renderer.resourceCaches->CreateFrameTexture(
            w, h, destination->Texture()->InternalFormat(), GL_BGRA, GL_UNSIGNED_BYTE, pixels));
        frameCanvas->SetDimensions(w, h, 3);
        frameCanvas->SetRequestedSize(width, height);
        const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const int program = stream->PixelBitCount() == 32 ? KtShaderProgramTable::TextureRGBAPreMult
                                                          : KtShaderProgramTable::TextureRGBA;
        DrawTextureIntoCanvas(w, h, 3, destination, frameCanvas, pingPong.FrameBuffer(),
                              *renderer.shaderManager, program, transparent, true);
    } catch (...) {
        pingPong.Bind();
        throw;
    }
    gl.Flush();
    pingPong.Bind();
    return 0;
}

} // namespace oxel::glaro::lib
