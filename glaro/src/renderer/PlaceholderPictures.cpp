// The two placeholder pictures of layers and clips without a usable material: the offline card (white
// "Offline Material." on an opaque red square) and a fully transparent square. Each is rendered once
// from a throw-away composition through the ordinary composition path and copied into a texture the
// renderer keeps. The texture is built locally and handed to the renderer only once the copy is
// done, so a failed build leaves the renderer's pointer empty and the next draw tries again.

#include <core/RenderContext.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtTexture.h>
#include <materials/AbstractMaterial.h>
#include <renderer/PlaceholderPictures.h>
#include <scene/CompositionLayerMaterial.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

#include <algorithm>
#include <array>
#include <string>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using namespace oxel::project;

namespace {

// Puts the render settings' background back however the build ends: the placeholder scenes are
// drawn on a cleared background, the viewer's own choice stays.
class BackgroundReset {
public:
    explicit BackgroundReset(RenderSettings& settings) : settings_(settings) {
        std::copy(std::begin(settings.background), std::end(settings.background), saved_.begin());
        std::fill(std::begin(settings.background), std::end(settings.background), 0.0f);
    }
    ~BackgroundReset() { std::copy(saved_.begin(), saved_.end(), std::begin(settings_.background)); }
    BackgroundReset(const BackgroundReset&) = delete;
    BackgroundReset& operator=(const BackgroundReset&) = delete;

private:
    RenderSettings& settings_;
    std::array<float, 4> saved_{};
};

// "Comp 1" at the placeholder size: "Solid 1" with the card's text layer above it when asked. Layers
// are drawn in list order, so the solid comes first. A solid draws opaque, so its colour's alpha
// becomes the layer's opacity: the empty square's solid shows nothing.
CompositionAssetPtr PlaceholderScene(const ProjectPtr& project, bool withText,
                                     const kcore::KtColorRGBA_32f& colour, std::int32_t width,
                                     std::int32_t height) {
    const CompositionAssetPtr composition =
        CompositionAsset::Create(L"Comp 1", AudioVideoSettings::Preset_None, 30);
    composition->Settings().SetWidth(width);
    composition->Settings().SetHeight(height);
    const std::int32_t frames = composition->Settings().FrameCount();

    const SolidAssetPtr solid = SolidAsset::Create(L"Solid 1", colour, width, height, PAR(0));
    project->Assets().AddAsset(solid);
    const AssetLayerPtr layer = AssetLayer::Create(solid);
    composition->AddLayer(layer);
    layer->SetParentComposition(composition);
    layer->SetEndFrame(frames);
    layer->Animation().SetStaticValue(project::keys::kOpacity, colour.A * 100.0f);

    if (withText) {
        const TextLayerPtr text = TextLayer::Create(L"Text 1", width, height / 2);
        text->SetParentComposition(composition);
        const TextLayer::FormatPtr format =
            text->TextFormat(L"Arial", L"Arial Bold", 20, {1, 1, 1, 1}, {0, 0, 0, 0}, 0.0f, 0.0f, 0.0f);
        text->EditText([](TextLayer::TextWriter& tokens) { tokens.Clear(); });
        text->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Center, kcore::KtID()));
        for (const char16_t unit : std::u16string(u"Offline Material."))
            text->AppendToken(
                TextLayer::CreateCharToken(static_cast<unsigned short>(unit), format, kcore::KtID()));
        // Over the solid: index 0 is the top of the stack.
        composition->InsertLayer(0, text);
        text->SetEndFrame(frames);
    }
    return composition;
}

} // namespace

KtTexturePtr BuildPlaceholderPicture(RenderContext& context, bool card) {
    const GlApi& gl = Gl();
    const std::int32_t width = ImageAsset::OfflineWidth();
    const std::int32_t height = ImageAsset::OfflineHeight();
    const auto texture = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA,
                                                     GL_UNSIGNED_BYTE, GL_LINEAR);

    const ProjectPtr project = std::make_shared<Project>();
    const kcore::KtColorRGBA_32f colour =
        card ? kcore::KtColorRGBA_32f{1, 0, 0, 1} : kcore::KtColorRGBA_32f{0, 0, 0, 0};
    const CompositionAssetPtr composition = PlaceholderScene(project, card, colour, width, height);

    PingPong& pingPong = *context.pingPong;
    CanvasPtr picture;
    try {
        const BackgroundReset background(*context.renderSettings);
        const CompositionLayerMaterialPtr scene = CompositionLayerMaterial::Create(
            composition, project, composition->Settings().FrameRate(), 0, 0, context.renderSettings, 0);
        const std::vector<kcore::matl::KtPoint3_32f> corners{
            {0, 0, 0}, {float(width), 0, 0}, {0, float(height), 0}, {float(width), float(height), 0}};
        const auto list = std::make_shared<TriangleList>(
            TriangleList::LayerKind,
            BuildLayerGeometry(0, corners, kcore::matl::KtMatrix44_32f(), {kcore::matl::KtMatrix44_32f()},
                               0.0f),
            0, std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f), scene, kcore::KtID(),
            std::make_shared<MaterialProperties>(), false, true, false, 0, 0, false, nullptr,
            std::vector<ClipPlanePtr>{});
        const auto sizeCanvas = std::make_shared<Canvas>(texture);
        sizeCanvas->SetDimensions(width, height, 3);
        pingPong.Bind();
        scene->Render(sizeCanvas, {list}, 0, nullptr, context, 3, 1.0f, LightList(), nullptr);

        picture = pingPong.Source();
        pingPong.Detach();
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    } catch (...) {
        pingPong.Detach();
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        throw;
    }
    BlitPictureInto(pingPong, *picture, texture, width, height);
    return texture;
}

} // namespace oxel::glaro::lib
