#include <compositing/BatchScreenBox.h>
#include <core/RenderHelpers.h>
#include <core/TextureDraws.h>
#include <core/VertexStream.h>
#include <facade/GlaroImpl.h>
#include <facade/GlaroReadBack.h>
#include <facade/GlaroRender.h>
#include <frame/LayerRender.h>
#include <geometry/TriangleList.h>
#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <records/MaterialProperties.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/WorldGridScene.h>

#include <project/AbstractLayer.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectSettings.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <stdexcept>

#include <malloc.h>

namespace oxel::glaro {

using kcore::gl::Gl;
using kcore::gl::GlApi;
using kcore::gl::KtShaderProgramTable;

const lib::CanvasPtr& FinishedFrameCanvas(const lib::PingPong& pingPong) {
    return pingPong.Source();
}

std::array<float, 4> ClearColourForProgram(int program, const float bg[4]) {
    switch (program) {
    case KtShaderProgramTable::TextureRGBStraightA:
        return {bg[0], bg[1], bg[2], 1.0f};
    case KtShaderProgramTable::TextureRGBA:
        return {bg[0], bg[1], bg[2], 0.0f};
    case KtShaderProgramTable::TextureRRRA:
        return {bg[0], bg[0], bg[0], 0.0f};
    case KtShaderProgramTable::TextureGGGA:
        return {bg[1], bg[1], bg[1], 0.0f};
    case KtShaderProgramTable::TextureBlueA:
        return {bg[2], bg[2], bg[2], 0.0f};
    default:
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

OutputPlacement ComputeOutputPlacement(ScaleMode scaleMode, AspectMode aspectMode, std::int32_t sourceWidth,
                                       std::int32_t sourceHeight, double pixelAspect, std::int32_t width,
                                       std::int32_t height) {
    OutputPlacement p;
    const float f = aspectMode == AspectWiden ? static_cast<float>(pixelAspect) : 1.0f;
    p.u = std::trunc(static_cast<float>(sourceWidth) * f);
    p.v = static_cast<float>(sourceHeight);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (scaleMode == ScaleStretch) {
        p.u = w;
        p.v = h;
    }
    if (p.u <= 0.0f || p.v <= 0.0f)
        return p;
    const float sourceRatio = p.u / p.v;
    const float outputRatio = w / h;
    // Fit and fill differ only in which of the two ratio tests selects the full-width case.
    const auto place = [&](bool fullWidth, bool fullHeight) {
        if (fullWidth) {
            p.s = w / p.u;
            p.tx = 0.0f;
            p.ty = (h - p.v * w / p.u) / 2.0f;
        } else if (fullHeight) {
            const float sw = (h / p.v) * p.u;
            const float tx = (w - sw) / 2.0f;
            p.s = (std::trunc(sw + tx) - std::trunc(tx)) / p.u;
            p.tx = tx;
            p.ty = 0.0f;
        } else {
            p.s = w / p.u;
        }
    };
    switch (scaleMode) {
    case ScaleNone:
        p.tx = (w - p.u) / 2.0f;
        p.ty = (h - p.v) / 2.0f;
        break;
    case ScaleFit:
        place(sourceRatio > outputRatio, outputRatio > sourceRatio);
        break;
    case ScaleFill:
        place(outputRatio > sourceRatio, sourceRatio > outputRatio);
        break;
    default:
        break;
    }
    return p;
}

std::int32_t DrawScene(const lib::AbstractMaterialPtr& root, lib::Renderer& renderer, int downsample) {
    lib::AbstractMaterial& material = *root;
    // The frame primitive: the root's layer quad as one flat list under identity matrices.
    std::vector<kcore::matl::KtPoint3_32f> corners;
    material.BuildLayerQuad(corners);
    const kcore::matl::KtMatrix44_32f identity;
    const lib::LayerGeometry geometry = lib::BuildLayerGeometry(0, corners, identity, {identity}, 0.0f);
    const auto frame = std::make_shared<lib::TriangleList>(
        0, geometry, 0, std::make_shared<lib::TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f), root,
        kcore::KtID(), std::make_shared<lib::MaterialProperties>(), false, false, false, 0, 0, false, nullptr,
        std::vector<lib::ClipPlanePtr>{});

    lib::UpdateWorldGrid(renderer.rootMaterial, renderer.context);
    lib::PingPong& pingPong = *renderer.pingPong;
    pingPong.Bind();
    struct End {
        lib::PingPong& pingPong;
        ~End() { pingPong.Unbind(); }
    } end{pingPong};
    const lib::CompositionLayerMaterial* composition = material.AsComposition();
    const GlaroCameraPtr camera = composition ? composition->camera : nullptr;
    return material.RenderContent(pingPong.Target(), frame, camera, renderer.context, downsample, 1.0f, {},
                                  nullptr);
}

// Clears the canvas's whole texture to transparent black through the ping-pong, from the resting
// state: a failed frame may have left a colour mask or a scissor behind that a clear would obey.
void ClearViewCanvas(lib::Renderer& renderer, const lib::CanvasPtr& canvas) {
    renderer.ReturnToRestingState(lib::Renderer::RestingFramebuffer::PingPong);
    renderer.pingPong->Clear(*renderer.shaderManager, lib::ClearArea::Whole(), canvas);
    renderer.pingPong->Unbind();
}

bool IsEmptyScene(const lib::AbstractMaterial& material) {
    return material.width <= 0 || material.height <= 0;
}

// The picture size of a single-layer render: an asset layer's asset size; text and grade layers
// come out of the stage render at their composition's size; any other layer has no picture.
void LayerPictureSize(const project::AbstractLayer& layer, const project::Project& project,
                      const lib::AbstractMaterialPtr& root, std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    switch (layer.Type()) {
    case project::LayerType::AssetLayer: {
        const project::AssetPtr asset =
            static_cast<const project::AssetLayer&>(layer).Asset(project.Assets());
        if (asset) {
            width = asset->Width();
            height = asset->Height();
        }
        break;
    }
    case project::LayerType::TextLayer:
    case project::LayerType::GradeLayer: {
        const auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(
            project.Assets().GetByID(layer.ParentCompositionID()));
        if (composition) {
            width = composition->Width();
            height = composition->Height();
        } else if (root) {
            width = root->width;
            height = root->height;
        }
        break;
    }
    default:
        break;
    }
}

// The twin of the viewer's frame copy for a single-layer result, which it takes by texture name:
// only the picture area is cleared and drawn. A result without a texture leaves the area filled
// with the background.
void DrawLayerIntoViewCanvas(std::int32_t width, std::int32_t height, const lib::CanvasPtr& viewCanvas,
                             int downsample, const tagOxelTexture* result, lib::Renderer& renderer,
                             int program, const float background[4]) {
    const GlApi& gl = Gl();
    const kcore::gl::KtFrameBufferPtr& frameBuffer = renderer.pingPong->FrameBuffer();
    lib::ShaderManager& shaders = *renderer.shaderManager;
    viewCanvas->SetDimensions(width, height, downsample);
    frameBuffer->Bind();
    frameBuffer->AttachTexture(viewCanvas->Texture(), GL_COLOR_ATTACHMENT0_EXT);
    gl.ActiveTexture(GL_TEXTURE0);
    if (width > 0 && height > 0) {
        const std::array<float, 4> clear = ClearColourForProgram(program, background);
        // The picture area is the canvas's rendered region (the picture at the view's downsample).
        lib::FillRectangle(static_cast<std::int32_t>(viewCanvas->RenderedWidth()),
                           static_cast<std::int32_t>(viewCanvas->RenderedHeight()), shaders, 0.0f, 0.0f,
                           clear[0], clear[1], clear[2], clear[3]);
        if (result && result->name != 0) {
            gl.BindTexture(GL_TEXTURE_2D, result->name);
            const float w = static_cast<float>(width);
            const float h = static_cast<float>(height);
            const lib::TexturedQuad strip{0, 0, w, h, 0, 0, result->sMax, result->tMax};
            const bool blend = background[0] != 0.0f || background[1] != 0.0f || background[2] != 0.0f ||
                               background[3] != 0.0f;
            std::optional<kcore::gl::ScopedBlend> over;
            if (blend)
                over.emplace(kcore::gl::GlBlend::Of(GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
            float projection[16];
            lib::SetOrthographicViewport(
                static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                static_cast<std::int32_t>(viewCanvas->RenderedWidth()),
                static_cast<std::int32_t>(viewCanvas->RenderedHeight()), 1.0f, projection);
            shaders.ReleaseProgram();
            shaders.UseTableProgram(program, projection, GL_TEXTURE0, 0.0f, 0.0f);
            lib::DrawTexturedQuad(strip);
            shaders.ReleaseProgram();
            over.reset();
            gl.BindTexture(GL_TEXTURE_2D, 0);
        }
    }
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

namespace {

// Column-major product a x b of two 4 x 4 matrices.
void Multiply(const float a[16], const float b[16], float out[16]) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

} // namespace

// Draws the finished frame of the current material into a new output canvas of width x height and
// reads it back, top row first.
void RenderToOutputFrame(lib::Renderer& renderer, int downsample, std::int32_t bpc,
                         kstw::media::KtChannelOrder order, ScaleMode scaleMode, AspectMode aspectMode,
                         int width, int height, std::uint32_t size, void* buffer) {
    const GlApi& gl = Gl();
    const lib::AbstractMaterialPtr root = renderer.rootMaterial;
    const lib::AbstractMaterial& material = *root;
    const std::int32_t internalFormat = lib::GlInternalFormatForBPC(bpc);
    FrameReadBack::Impl* const ring = StartedReadBack::Ring();
    const YuvPlanes* planes = ring ? StartedReadBack::Planes() : nullptr;
    // A frame read back as planes in place may be left undrawn when it is one pair: every other way
    // this frame is read draws it first.
    lib::FrameForPlanes pair(planes ? root.get() : nullptr);
    DrawScene(root, renderer, downsample);
    gl.Flush();
    lib::PingPong& pingPong = *renderer.pingPong;
    const lib::CanvasPtr frame = FinishedFrameCanvas(pingPong);
    const float sMax = frame->MaxS();
    const float tMax = frame->MaxT();
    const OutputPlacement p = ComputeOutputPlacement(scaleMode, aspectMode, material.width, material.height,
                                                     material.pixelAspect, width, height);

    // A finished 8-bit frame that is the output as it stands (unscaled, unplaced, its picture the
    // whole output) gives the bytes of its upside-down copy when its own rows are read in reverse
    // order, and so do its planes when the planes pass reads its rows bottom up: the copy's
    // full-frame pass and its texture are not needed. A BGRA output is un-premultiplied by the copy,
    // and keeps it.
    const kcore::gl::KtTexture& frameTexture = *frame->Texture();
    const std::uint64_t framePixels = std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0));
    const bool readInPlace =
        renderer.renderSettings->readFramesInPlace && bpc == project::BPC_8BitInteger &&
        order != kstw::media::BGRA && frameTexture.InternalFormat() == internalFormat &&
        frameTexture.Type() == GL_UNSIGNED_BYTE && p.s == 1.0f && p.tx == 0.0f && p.ty == 0.0f &&
        p.u == float(width) && p.v == float(height) && frame->RenderedWidth() == std::uint32_t(width) &&
        frame->RenderedHeight() == std::uint32_t(height) &&
        sMax == float(width) / float(frameTexture.Width()) &&
        tMax == float(height) / float(frameTexture.Height()) && kcore::gl::GlStateRecord::DrawOverwrites() &&
        (ring != nullptr || size >= framePixels * std::uint64_t(ChannelCount(order)));
    // A frame asked for as planes only where it is mixed into them comes back packed otherwise: the
    // 8-bit BGR frame its planes would have been made from.
    if (planes && planes->onlyWhereMixed && !(readInPlace && framePixels > 0 && pair.MixInto(*frame)))
        planes = nullptr;
    if (!(readInPlace && framePixels > 0 && planes))
        pair.Draw();
    if (readInPlace && framePixels > 0) {
        ++renderer.framesReadInPlace;
        if (ring) {
            if (planes)
                renderer.framesMixedIntoPlanes += ring->StartPlanes(*frame, *planes, true, &pair) ? 1 : 0;
            else
                ring->Start(*frame, bpc, order, true);
            StartedReadBack::MarkStarted();
            return;
        }
        gl.Finish();
        ReadCanvasPixels(*frame, bpc, order, size, BufferUnit::ChannelValues, buffer);
        ReverseRows(buffer, std::size_t(width) * std::size_t(ChannelCount(order)), std::uint32_t(height));
        return;
    }

    const kcore::gl::KtFrameBufferPtr& frameBuffer = pingPong.FrameBuffer();
    frameBuffer->Bind();
    const auto output = std::make_shared<lib::Canvas>(renderer.resourceCaches->CreateTexture(
        width, height, internalFormat, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    output->SetDimensions(width, height, downsample);
    frameBuffer->AttachTexture(output->Texture(), GL_COLOR_ATTACHMENT0_EXT);
    struct Detach {
        const kcore::gl::KtFrameBufferPtr& frameBuffer;
        ~Detach() {
            frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
            Gl().BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        }
    } detach{frameBuffer};
    // A placed picture that spans the whole output writes every pixel of it through a draw that
    // overwrites: a clear under it would be written over everywhere.
    const bool coversOutput = renderer.renderSettings->copyCoversOutput && p.tx <= 0.0f && p.ty <= 0.0f &&
                              p.tx + p.u * p.s >= float(width) && p.ty + p.v * p.s >= float(height) &&
                              kcore::gl::GlStateRecord::DrawOverwrites();
    if (!coversOutput)
        lib::FillTransparent(width, height, *renderer.shaderManager, std::nullopt);

    gl.ActiveTexture(GL_TEXTURE0);
    frame->BindTexture();
    // A frame copied texel for texel (unscaled, on whole pixels) is read texel for texel. Filtered, the
    // read took a sliver of the neighbours of each texel, and at the frame's first row and column that
    // is the transparent border its textures clamp to: a float frame's alpha fell just short of 1
    // there, by as much as the rounding of the target it was in gave. A scaled copy filters as before;
    // the pooled texture gets its own filter back after the copy.
    struct TexelReads {
        const GlApi& gl;
        const kcore::gl::KtTexture& texture;
        TexelReads(const GlApi& api, const kcore::gl::KtTexture& t) : gl(api), texture(t) { Set(GL_NEAREST); }
        ~TexelReads() { Set(texture.Filter()); }
        void Set(GLint filter) const {
            gl.TexParameteri(texture.Target(), GL_TEXTURE_MIN_FILTER, filter);
            gl.TexParameteri(texture.Target(), GL_TEXTURE_MAG_FILTER, filter);
        }
    };
    std::optional<TexelReads> texelReads;
    if (p.s == 1.0f && p.tx == std::trunc(p.tx) && p.ty == std::trunc(p.ty))
        texelReads.emplace(gl, *frame->Texture());
    float projection[16];
    lib::SetOrthographicViewport(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                 static_cast<std::int32_t>(output->RenderedWidth()),
                                 static_cast<std::int32_t>(output->RenderedHeight()), 1.0f, projection);
    const float model[16] = {p.s, 0, 0, 0, 0, p.s, 0, 0, 0, 0, p.s, 0, p.tx, p.ty, 0, 1};
    float matrix[16];
    Multiply(projection, model, matrix);
    const int program = order == kstw::media::BGRA ? KtShaderProgramTable::TextureRGBStraightA
                                                   : KtShaderProgramTable::TextureRGBA;
    renderer.shaderManager->UseTableProgram(program, matrix, GL_TEXTURE0, 0.0f, 0.0f);
    const lib::TexturedQuad quad{0, 0, p.u, p.v, 0, tMax, sMax, 0};
    lib::DrawTexturedQuad(quad);
    renderer.shaderManager->ReleaseProgram();
    texelReads.reset();
    frame->UnbindTexture();
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    gl.Flush();
    if (ring) {
        if (planes)
            ring->StartPlanes(*output, *planes);
        else
            ring->Start(*output, bpc, order);
        StartedReadBack::MarkStarted();
        return;
    }
    gl.Finish();
    ReadCanvasPixels(*output, bpc, order, size, BufferUnit::ChannelValues, buffer);
}

namespace {

thread_local FrameReadBack::Impl* t_ring = nullptr;
thread_local const YuvPlanes* t_planes = nullptr;
thread_local bool t_started = false;

} // namespace

StartedReadBack::StartedReadBack(FrameReadBack::Impl& ring, const YuvPlanes* planes) {
    t_ring = &ring;
    t_planes = planes;
    t_started = false;
}

StartedReadBack::~StartedReadBack() {
    t_ring = nullptr;
    t_planes = nullptr;
}

FrameReadBack::Impl* StartedReadBack::Ring() {
    return t_ring;
}

const YuvPlanes* StartedReadBack::Planes() {
    return t_planes;
}

void StartedReadBack::MarkStarted() {
    t_started = true;
}

bool StartedReadBack::Started() const {
    return t_started;
}

// RenderFrame's scene build and placement are the frame render's one form; the ring only changes
// where its read-back goes.
void Glaro::StartRenderFrame(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                             std::int32_t bpc, kstw::media::KtChannelOrder order, ScaleMode scaleMode,
                             AspectMode aspectMode, int width, int height, FrameReadBack& ring) {
    if (ring.Pending() >= ring.Depth())
        throw std::logic_error("The read-back ring is full.");
    const StartedReadBack started(*ring.impl_);
    RenderFrame(composition, frame, bpc, order, scaleMode, aspectMode, width, height, 0, nullptr);
    if (!started.Started())
        ring.impl_->StartEmpty();
}

void Glaro::StartRenderFrame(const std::shared_ptr<project::EditorSequence>& sequence, int frame,
                             std::int32_t bpc, kstw::media::KtChannelOrder order, ScaleMode scaleMode,
                             AspectMode aspectMode, int width, int height, FrameReadBack& ring) {
    if (ring.Pending() >= ring.Depth())
        throw std::logic_error("The read-back ring is full.");
    const StartedReadBack started(*ring.impl_);
    RenderFrame(sequence, frame, bpc, order, scaleMode, aspectMode, width, height, 0, nullptr);
    if (!started.Started())
        ring.impl_->StartEmpty();
}

// The planes are made from the frame's BGR render: the pictures the writer converted before.
void Glaro::StartRenderFrame(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                             ScaleMode scaleMode, AspectMode aspectMode, int width, int height,
                             const YuvPlanes& planes, FrameReadBack& ring) {
    if (ring.Pending() >= ring.Depth())
        throw std::logic_error("The read-back ring is full.");
    const StartedReadBack started(*ring.impl_, &planes);
    RenderFrame(composition, frame, project::BPC_8BitInteger, kstw::media::BGR, scaleMode, aspectMode, width,
                height, 0, nullptr);
    if (!started.Started())
        ring.impl_->StartEmpty();
}

void Glaro::StartRenderFrame(const std::shared_ptr<project::EditorSequence>& sequence, int frame,
                             ScaleMode scaleMode, AspectMode aspectMode, int width, int height,
                             const YuvPlanes& planes, FrameReadBack& ring) {
    if (ring.Pending() >= ring.Depth())
        throw std::logic_error("The read-back ring is full.");
    const StartedReadBack started(*ring.impl_, &planes);
    RenderFrame(sequence, frame, project::BPC_8BitInteger, kstw::media::BGR, scaleMode, aspectMode, width,
                height, 0, nullptr);
    if (!started.Started())
        ring.impl_->StartEmpty();
}

bool Glaro::FinishRenderFrame(FrameReadBack& ring, std::uint32_t size, void* buffer) {
    const ContextBracket bracket(*impl_);
    const bool planes = ring.impl_->Finish(size, BufferUnit::ChannelValues, buffer);
    lib::Renderer& renderer = *impl_->renderer;
    if (renderer.trimAfterFirstExportFrame) {
        renderer.trimAfterFirstExportFrame = false;
        malloc_trim(0);
    }
    return planes;
}

void Glaro::ReleaseReadBack(FrameReadBack& ring) {
    const ContextBracket bracket(*impl_);
    ring.impl_->Release();
}

} // namespace oxel::glaro
