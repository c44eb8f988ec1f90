#include <glaro/GlaroCamera.h>
#include <glaro/PluginRenderServices.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>
#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/Camera.h>
#include <glaro/lib/MaterialHelper.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>

#include <glaro/lib/ClearBounds.h>
#include <glaro/lib/LitRun.h>

#include <project/AbstractPlugin.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

bool IsTextOrGrade(std::int32_t kind) {
    return kind == GradeMaterialKind || kind == TextMaterialKind;
}

// The video effect of an enabled instance, or none.
oxel::project::AbstractPlugin2D* VideoEffectOf(const oxel::project::EffectInstance& effect,
                                               std::shared_ptr<oxel::project::AbstractPlugin>& keep) {
    if (!effect.Enabled())
        return nullptr;
    // An instance whose module went away has no plug-in: it is skipped like a disabled one.
    keep = effect.Plugin();
    if (!keep || keep->Type() != oxel::project::AbstractPlugin::TypeVideoEffect)
        return nullptr;
    return dynamic_cast<oxel::project::AbstractPlugin2D*>(keep.get());
}

// The camera's clip and eye-view matrices; identities without a camera.
void CameraMatrices(const GlaroCameraPtr& camera, KtMatrix44_32f& clip, KtMatrix44_32f& eye) {
    clip = camera ? camera->ClipMatrix() : KtMatrix44_32f();
    eye = camera ? camera->EyeMatrixView() : KtMatrix44_32f();
}

void ColumnMajor(const KtMatrix44_32f& m, float out[16]) {
    std::memcpy(out, m.Transposed().Data(), 16 * sizeof(float));
}

} // namespace

tagOxelTexture TextureDescription(const Canvas& canvas) {
    const KtTexturePtr texture = canvas.Texture();
    tagOxelTexture description{};
    description.name = texture->Id();
    description.type = static_cast<std::int32_t>(texture->Type());
    description.internalFormat = texture->InternalFormat();
    description.allocatedWidth = texture->Width();
    description.allocatedHeight = texture->Height();
    description.width = static_cast<std::int32_t>(canvas.RenderedWidth());
    description.height = static_cast<std::int32_t>(canvas.RenderedHeight());
    description.sMin = canvas.TexCoordMin()[0];
    description.tMin = canvas.TexCoordMin()[1];
    description.sMax = canvas.MaxS();
    description.tMax = canvas.MaxT();
    return description;
}

AbstractMaterial::AbstractMaterial(std::int32_t kind_, std::int32_t width_, std::int32_t height_,
                                   float pixelAspect_, const Point2& origin_, std::int32_t globalTime,
                                   std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                                   std::int32_t layerLength, std::int32_t blend, const MaskDataList& masks_,
                                   const oxel::project::EffectInstanceList& effects_,
                                   std::int32_t cacheResult_)
    : kind(kind_), width(width_), height(height_),
      origin(origin_), pluginInts{globalTime, layerTime, frame, layerFrame, layerLength}, geometryWord(blend),
      effects(effects_), masks(masks_), cacheResult(cacheResult_), pixelAspect(pixelAspect_) {
    InitPostFilterDimensions();
}

AbstractMaterial::~AbstractMaterial() = default;

void AbstractMaterial::InitPostFilterDimensions() {
    postFilteredDimensions.clear();
    if (effects.IsEmpty()) {
        postFilteredDimensions.push_back(
            std::make_shared<PostFilteredDimension>(PostFilteredDimension{width, height, 0, 0, 0, 0}));
        return;
    }
    PostFilteredDimension running{width, height, 0, 0, 0, 0};
    tagOxelTexture description{0,   GL_UNSIGNED_BYTE, GL_RGBA, width, height, width, height, 0.0f, 0.0f, 1.0f,
                               1.0f};
    const bool flag = IsTextOrGrade(kind);
    for (const oxel::project::EffectInstancePtr& effect : effects) {
        std::shared_ptr<oxel::project::AbstractPlugin> keep;
        if (oxel::project::AbstractPlugin2D* plugin = VideoEffectOf(*effect, keep)) {
            int left = 0, right = 0, top = 0, bottom = 0;
            plugin->GetRenderGrowth(effect.get(), description, running.width, running.height, 1.0f,
                                    static_cast<float>(pixelAspect), flag, pluginInts[1], &left, &right, &top,
                                    &bottom);
            running.width += left + right;
            running.height += bottom + top;
            running.left += left;
            running.right += right;
            running.bottom += bottom;
            running.top += top;
            description.allocatedWidth = description.width = running.width;
            description.allocatedHeight = description.height = running.height;
        }
        postFilteredDimensions.push_back(std::make_shared<PostFilteredDimension>(running));
    }
}

std::int32_t AbstractMaterial::PostFilteredWidth() const {
    return postFilteredDimensions.empty() ? width : postFilteredDimensions.back()->width;
}

std::int32_t AbstractMaterial::PostFilteredHeight() const {
    return postFilteredDimensions.empty() ? height : postFilteredDimensions.back()->height;
}

AbstractMaterial::Point2 AbstractMaterial::PostFilterOffset() const {
    if (postFilteredDimensions.empty())
        return Point2(0.0f, 0.0f);
    const PostFilteredDimension& last = *postFilteredDimensions.back();
    return Point2(static_cast<float>(last.left), static_cast<float>(last.bottom));
}

AbstractMaterial::Point2 AbstractMaterial::PostFilterFarOffset() const {
    if (postFilteredDimensions.empty())
        return Point2(0.0f, 0.0f);
    const PostFilteredDimension& last = *postFilteredDimensions.back();
    return Point2(static_cast<float>(last.right), static_cast<float>(last.top));
}

std::array<AbstractMaterial::Point3, 4> AbstractMaterial::BuildLayerQuad(std::vector<Point3>& out) const {
    float w = static_cast<float>(PostFilteredWidth());
    float h = static_cast<float>(PostFilteredHeight());
    const Point2 offset = PostFilterOffset();
    float dx = -offset.x;
    float dy = -offset.y;
    if (kind == GradeMaterialKind) {
        w = static_cast<float>(width);
        h = static_cast<float>(height);
        dx = dy = 0.0f;
    }
    const float ox = origin.x;
    const float oy = origin.y;
    const std::array<Point3, 4> quad{Point3(dx + ox, dy + oy, 0.0f), Point3(w + dx + ox, dy + oy, 0.0f),
                                     Point3(dx + ox, h + dy + oy, 0.0f),
                                     Point3(w + dx + ox, h + dy + oy, 0.0f)};
    out.assign(quad.begin(), quad.end());
    return quad;
}

std::int32_t AbstractMaterial::Render(const CanvasPtr& sizeCanvas, const TriangleListVector& lists,
                                      std::size_t index, const GlaroCameraPtr& camera, Renderer& renderer,
                                      int downsample, float scale, const LightList& lights,
                                      AlphaShadowMapCache* shadowMaps) {
    PingPong& pingPong = *renderer.pingPong;
    if (cachedPicture) {
        if (pingPong.HasBoundSource()) {
            if (pingPong.Source()->Texture() != cachedPicture->Texture())
                pingPong.RebindSource(cachedPicture);
        } else {
            pingPong.BindTexture(cachedPicture);
        }
        return 0;
    }

    // Readers take a picture's used area and the texels next to it: without masks or effects,
    // which may read further out, the clears can stop there.
    // A content stage that clears the target itself would only clear it again.
    std::int32_t areaWidth = 0, areaHeight = 0;
    const TriangleList* content = index < lists.size() ? lists[index].get() : nullptr;
    const bool clearTarget = !BoundedClears() || !FillIsPlainClear() || !content ||
                             !ContentClearsTarget(sizeCanvas, *content, camera, renderer, downsample);
    if (masks.IsEmpty() && effects.Count() == 0 && ContentArea(areaWidth, areaHeight)) {
        if (clearTarget)
            pingPong.ClearTargetUsed(*renderer.shaderManager, areaWidth, areaHeight, downsample);
        pingPong.ClearSourceUsed(*renderer.shaderManager, areaWidth, areaHeight, downsample);
    } else {
        if (clearTarget)
            pingPong.ClearTarget(*renderer.shaderManager);
        pingPong.ClearSource(*renderer.shaderManager);
    }
    renderer.shaderManager->ReleaseProgram();

    if (index >= lists.size())
        throw std::out_of_range("AbstractMaterial::Render: no triangle list at the index");
    const TriangleListPtr& list = lists[index];
    const std::int32_t status =
        RenderContent(sizeCanvas, list, camera, renderer, downsample, scale, lights, shadowMaps);
    if (status != 0)
        return status;
    RenderMasks(renderer, downsample);
    RenderEffects(list->geometry.matrix, camera, renderer, downsample, kcore::KtID());
    if (cacheResult == MaterialCacheResult)
        CaptureResult(renderer.pingPong);
    return 0;
}

bool AbstractMaterial::ContentArea(std::int32_t&, std::int32_t&) const {
    return false;
}

bool AbstractMaterial::ContentClearsTarget(const CanvasPtr&, const TriangleList&, const GlaroCameraPtr&,
                                           const Renderer&, int) const {
    return false;
}

bool AbstractMaterial::RenderMasks(Renderer& renderer, int downsample) {
    return MaterialHelper::RenderMasks(masks, renderer, width, height, downsample);
}

void AbstractMaterial::RenderEffects(const Matrix& layerMatrix, const GlaroCameraPtr& camera,
                                     Renderer& renderer, int downsample, const kcore::KtID& stopID) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *renderer.pingPong;
    ShaderManager& shaders = *renderer.shaderManager;
    const bool flag = IsTextOrGrade(kind);
    shaders.ReleaseProgram();

    float matrices[5][16];
    ColumnMajor(layerMatrix, matrices[0]);
    ColumnMajor(KtMatrix44_32f(), matrices[2]);
    KtMatrix44_32f cameraClip;
    KtMatrix44_32f cameraEye;
    CameraMatrices(camera, cameraClip, cameraEye);
    ColumnMajor(cameraClip, matrices[3]);
    ColumnMajor(cameraEye, matrices[4]);

    for (std::size_t i = 0; i < effects.Count(); ++i) {
        const oxel::project::EffectInstancePtr& effect = effects[i];
        std::shared_ptr<oxel::project::AbstractPlugin> keep;
        oxel::project::AbstractPlugin2D* plugin = VideoEffectOf(*effect, keep);
        if (!plugin)
            continue;
        if (effect->ID() == stopID)
            break;

        const float factor = DownsampleFactor(downsample);
        const PostFilteredDimension& size = *postFilteredDimensions.at(i);
        const float needWidth = std::min(1920.0f, static_cast<float>(size.width) * factor);
        const float needHeight = std::min(1088.0f, static_cast<float>(size.height) * factor);
        const CanvasPtr& target = pingPong.Target();
        if (needWidth > static_cast<float>(target->Texture()->Width()) ||
            static_cast<float>(target->Texture()->Height()) < needHeight) {
            pingPong.Detach();
            KtTexturePtr texture;
            try {
                texture = renderer.resourceCaches->CreateTexture(
                    static_cast<std::int32_t>(needWidth), static_cast<std::int32_t>(needHeight),
                    GlInternalFormatForBPC(pingPong.BitsPerChannel()), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr,
                    1);
            } catch (...) {
                pingPong.Reattach();
                throw;
            }
            const CanvasPtr grown = std::make_shared<Canvas>(texture);
            pingPong.Reattach();
            pingPong.ClearCanvas(grown, shaders);
            grown->SetDimensions(size.width, size.height, downsample);
            pingPong.AttachTarget(grown);
        } else {
            target->SetDimensions(size.width, size.height, downsample);
            pingPong.ClearTarget(shaders);
        }

        const Canvas& destination = *pingPong.Target();
        const tagOxelTexture destinationRecord = TextureDescription(destination);
        const tagOxelTexture sourceRecord = TextureDescription(*pingPong.Source());
        SetOrthographicViewport(static_cast<std::uint32_t>(destination.RequestedWidth()),
                                static_cast<std::uint32_t>(destination.RequestedHeight()),
                                static_cast<std::int32_t>(destination.RenderedWidth()),
                                static_cast<std::int32_t>(destination.RenderedHeight()), 1.0f, matrices[1]);
        PluginRenderServices services(renderer);
        try {
            plugin->Render(effect.get(), &services, pingPong.FrameBuffer()->Id(), sourceRecord,
                           destinationRecord, destination.RequestedWidth(), destination.RequestedHeight(),
                           factor, static_cast<float>(pixelAspect), flag, matrices[0], matrices[1],
                           matrices[2], matrices[3], matrices[4], pluginInts[0], pluginInts[1], pluginInts[2],
                           pluginInts[3], pluginInts[4]);
        } catch (...) {
            // The plug-in may have left its own framebuffer or program in use.
            shaders.ReleaseProgram();
            pingPong.Bind();
            throw;
        }
        pingPong.Swap();
        gl.Flush();
    }
}

void BlitPictureInto(PingPong& pingPong, const Canvas& picture, const KtTexturePtr& texture,
                     std::int32_t width, std::int32_t height) {
    const GlApi& gl = Gl();
    const KtFrameBufferPtr& read = pingPong.MultisampleFrameBuffer();
    const KtFrameBufferPtr& draw = pingPong.FrameBuffer();
    const auto detach = [&] {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, 0);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, 0);
        draw->Bind();
        draw->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        read->Bind();
        read->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    };
    try {
        read->Bind();
        read->AttachTexture(picture.Texture(), GL_COLOR_ATTACHMENT0_EXT);
        draw->Bind();
        draw->AttachTexture(texture, GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, read->Id());
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, draw->Id());
        gl.BlitFramebuffer(0, 0, GLint(picture.RenderedWidth()), GLint(picture.RenderedHeight()), 0, 0, width,
                           height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    } catch (...) {
        detach();
        throw;
    }
    detach();
}

void AbstractMaterial::CaptureResult(const PingPongPtr& target) {
    const GlApi& gl = Gl();
    const CanvasPtr source = target->Source();
    target->Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    cachedPicture.reset();
    cachedPicture =
        Canvas::Create(static_cast<std::int32_t>(source->RenderedWidth()),
                       static_cast<std::int32_t>(source->RenderedHeight()), target->BitsPerChannel());
    if (!cachedPicture)
        throw KtGLexception("Could not create a Canvas", 1285);
    cachedPicture->SetDimensions(source->RequestedWidth(), source->RequestedHeight(), 3);

    BlitPictureInto(*target, *source, cachedPicture->Texture(), std::int32_t(cachedPicture->RenderedWidth()),
                    std::int32_t(cachedPicture->RenderedHeight()));
    target->Bind();
}

std::int32_t AbstractMaterial::Draw3D(const CanvasPtr& picture, const TriangleListVector& lists,
                                      const ListRange& range, const GlaroCameraPtr& camera, std::int32_t key,
                                      Renderer& renderer, int downsample,
                                      const kcore::gl::KtRenderBufferPtr& multisample,
                                      const LightList& lights, AlphaShadowMapCache* shadowMaps) {
    // The planes are placed by the camera: without one there is nothing to draw.
    const Camera* view = camera ? camera->RenderCamera().get() : nullptr;
    if (!view)
        return 0;
    const RenderSettings& settings = *renderer.renderSettings;
    DrawLitRun(picture, lists, range, camera, key, renderer, downsample, lights, shadowMaps, multisample,
               false, 144,
               [&](TriangleList& list, bool useLights, float maxS, float maxT, std::vector<float>& out) {
                   const MaterialPropertiesPtr none;
                   const MaterialPropertiesPtr& properties = !useLights ? none
                                                             : list.properties
                                                                 ? list.properties
                                                                 : std::make_shared<MaterialProperties>();
                   return EmitLitTriangles(list, *view, 1.0f, maxS, maxT, out, list.textureEnv, properties,
                                           settings.lights, settings.shadows);
               });
    return 0;
}

} // namespace oxel::glaro::lib
