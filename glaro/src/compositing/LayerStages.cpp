// One layer's material rendered by itself, stopped after a chosen stage.
//
// The caller's ping-pong textures are parked in canvases of our own while the stages run on fresh
// ones: D takes the caller's source (canvas A), T the caller's target (canvas B). Whatever happens
// afterwards (a content stage with nothing to show, an exception), exchanging them back gives the
// caller its textures, sizes and viewport again.

#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/DepthMap.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>

#include <algorithm>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// Renders one material through the stages chosen by a bit mask and hands back the picture as a
// texture description, leaving the caller's ping-pong state as it was. RenderLayerStages sizes and
// allocates three canvases, exchanges them into the shared PingPong, and then runs backdrop,
// content, masks, effects and the grade composite in that fixed order. The stages communicate
// through the ping-pong source and target, so the exchange has to come before the first stage and
// the restore after the last. The restore runs on success, on a content status other than 0 and on
// an exception from a stage.
constexpr std::uint32_t kContentStage = 1;
// The stage values are bits that combine: stages = 5 runs content and effects and leaves the masks
// out.
constexpr std::uint32_t kMaskStage = 2;
constexpr std::uint32_t kEffectStage = 4;

// The texture takes the ping-pong's own bit depth, so a canvas made here can stand in for one of
// its canvases without changing precision.
CanvasPtr NewCanvas(Renderer& renderer, std::int32_t width, std::int32_t height) {
    return std::make_shared<Canvas>(renderer.resourceCaches->CreateTexture(
        width, height, GlInternalFormatForBPC(renderer.pingPong->BitsPerChannel()), 0, GL_RGBA,
        GL_UNSIGNED_BYTE, nullptr, 1));
}

// A canvas of at least truncate(width) x truncate(height) texels made while the source texture is
// unbound, sized for the request.
CanvasPtr GrownCanvas(Renderer& renderer, float width, float height, std::int32_t requestedWidth,
                      std::int32_t requestedHeight, int downsample) {
    PingPong& pingPong = *renderer.pingPong;
    pingPong.Source()->UnbindTexture();
    CanvasPtr canvas;
    try {
        canvas = NewCanvas(renderer, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    } catch (...) {
        pingPong.Source()->BindTexture();
        throw;
    }
    // The source is bound again on both paths, here and in the catch, so a failed allocation
    // leaves the binding as it was found.
    pingPong.Source()->BindTexture();
    canvas->SetDimensions(requestedWidth, requestedHeight, downsample);
    return canvas;
}

// True when either side is too small: a 1920x1080 texture is narrower than a 1280x1200 request
// because of its height alone.
bool Narrower(const Canvas& canvas, float width, float height) {
    const KtTexturePtr texture = canvas.Texture();
    return texture->Width() < static_cast<std::int32_t>(width) ||
           texture->Height() < static_cast<std::int32_t>(height);
}

} // namespace

// Returns 0 with `result` filled, or the content stage's nonzero status with `result` untouched.
// `list` and its material must not be null; `parentList` may be.
std::int32_t Renderer::RenderLayerStages(const kcore::KtID& layer, std::uint8_t groupFlag,
                                         const TriangleListPtr& list, const TriangleListPtr& parentList,
                                         const GlaroCameraPtr& camera, int downsample, std::uint32_t stages,
                                         const kcore::KtID& stopID, tagOxelTexture& result) {
    const GlApi& gl = Gl();
    const AbstractMaterialPtr material = list->material;
    std::int32_t width = material->width;
    std::int32_t height = material->height;
    // Grade and text materials are rendered at the size of the parent's material, else the root
    // material's, and keep their own size when there is neither.
    if (material->kind == GradeMaterialKind || material->kind == TextMaterialKind) {
        const AbstractMaterialPtr& parentMaterial = parentList ? parentList->material : nullptr;
        if (parentMaterial) {
            width = parentMaterial->width;
            height = parentMaterial->height;
        } else if (rootMaterial) {
            width = rootMaterial->width;
            height = rootMaterial->height;
        }
    }

    PingPong& pp = *pingPong;
    // Holding the pointer keeps the caller's bound source alive between its release below and the
    // rebind in restore.
    const CanvasPtr callerBound = pp.HasBoundSource() ? pp.Source() : nullptr;
    const CanvasPtr& callerSource = pp.Source();
    const KtTexturePtr sourceTexture = callerSource->Texture();
    const std::int32_t sourceWidth = callerSource->RequestedWidth();
    const std::int32_t sourceHeight = callerSource->RequestedHeight();
    pp.Unbind();

    const float maxWidth = static_cast<float>(renderSettings->MaxWidth());
    const float maxHeight = static_cast<float>(renderSettings->MaxHeight());
    // Only the allocation is clamped. With a width of 5000 and a MaxWidth of 4096 the texture is
    // 4096 wide, while SetDimensions below still receives 5000.
    const float cw = std::min(static_cast<float>(width), maxWidth);
    const float ch = std::min(static_cast<float>(height), maxHeight);
    CanvasPtr parked; // D
    CanvasPtr target; // T
    CanvasPtr grade;  // G
    try {
        parked = NewCanvas(*this, sourceTexture->Width(), sourceTexture->Height());
        target = NewCanvas(*this, static_cast<std::int32_t>(cw), static_cast<std::int32_t>(ch));
        grade = NewCanvas(*this, static_cast<std::int32_t>(cw), static_cast<std::int32_t>(ch));
    } catch (...) {
        // Nothing has been exchanged yet, so binding again is all the undoing a failed allocation
        // needs.
        pp.Bind();
        throw;
    }
    parked->SetDimensions(sourceWidth, sourceHeight, downsample);
    target->SetDimensions(width, height, downsample);
    grade->SetDimensions(width, height, downsample);

    pp.Bind();
    for (const CanvasPtr& canvas : {parked, target, grade})
        pp.ClearCanvas(canvas, *shaderManager);
    pp.AttachTarget(target);
    if (callerBound) {
        pp.ReleaseBoundSource();
        pp.Reattach();
    }
    pp.ExchangeSource(parked);
    pp.ClearTarget(*shaderManager);

    // Gives the caller's canvas A, target, bound source and viewport back; `picture` is where the
    // finished picture is then found (the parked canvas when it was canvas A's).
    const auto restore = [&](CanvasPtr* picture) {
        shaderManager->ReleaseProgram();
        pp.Bind();
        gl.ActiveTexture(GL_TEXTURE0);
        // Both values must be read before the release and the exchange below, which change what
        // Source() gives.
        const bool resultBound = pp.HasBoundSource();
        const CanvasPtr finished = pp.Source();
        pp.ReleaseBoundSource();
        pp.ExchangeSource(parked);
        if (picture)
            *picture = resultBound ? finished : parked;
        if (callerBound)
            pp.RebindSource(callerBound);
        pp.AttachTarget(target);
        float projection[16];
        const Canvas& restored = *pp.Target();
        // A negative size becomes 0 before the cast; -1 would otherwise turn into 4294967295. The
        // projection written here is not used, as the call is made for the viewport.
        SetOrthographicViewport(static_cast<std::uint32_t>(std::max(restored.RequestedWidth(), 0)),
                                static_cast<std::uint32_t>(std::max(restored.RequestedHeight(), 0)),
                                static_cast<std::int32_t>(restored.RenderedWidth()),
                                static_cast<std::int32_t>(restored.RenderedHeight()), 1.0f, projection);
    };

    try {
        // The backdrop goes into the grade canvas before content is rendered with that same
        // canvas, and is drawn whichever stages were asked for.
        if (material->kind == GradeMaterialKind)
            RenderGradeBackdrop(layer, groupFlag, parentList, downsample, grade);
        // Left empty, so content and composite run without lights.
        const LightList lights;
        if (stages & kContentStage) {
            const std::int32_t status =
                material->RenderContent(grade, list, camera, *this, downsample, 1.0f, lights, nullptr);
            if (status != 0) {
                restore(nullptr);
                return status;
            }
        }
        if (stages & kMaskStage)
            material->RenderMasks(*this, downsample);
        if (stages & kEffectStage)
            material->RenderEffects(kcore::matl::KtMatrix44_32f(), camera, *this, downsample, stopID);

        // A grade is composited onto its backdrop only when masks were requested; after content or
        // effects alone the picture stays uncomposited.
        if ((stages & kMaskStage) && material->kind == GradeMaterialKind) {
            CanvasPtr destination = grade;
            if (parentList && parentList->material) {
                const AbstractMaterial& parent = *parentList->material;
                const float pw = std::min(static_cast<float>(parent.width), maxWidth);
                const float ph = std::min(static_cast<float>(parent.height), maxHeight);
                // The grade canvas was allocated at the parent's clamped size, so it is replaced
                // only if a stage has left a smaller texture in it.
                if (Narrower(*grade, pw, ph))
                    destination = GrownCanvas(*this, pw, ph, parent.width, parent.height, downsample);
                destination->SetDimensions(parent.width, parent.height, downsample);
                if (Narrower(*pp.Target(), pw, ph))
                    pp.AttachTarget(GrownCanvas(*this, pw, ph, parent.width, parent.height, downsample));
            }
            std::shared_ptr<DepthMap> noDepth;
            material->Composite(destination, noDepth, {list}, ListRange{0, 0}, camera, *this, downsample,
                                static_cast<float>(material->pixelAspect), lights, nullptr, nullptr, 0);
            // Composite's output has to become the source, because restore picks the finished
            // picture up from there.
            pp.Swap();
        }
    } catch (...) {
        restore(nullptr);
        throw;
    }

    CanvasPtr picture;
    restore(&picture);
    result = TextureDescription(*picture);
    resourceCaches->RegisterTexture(picture->Texture());
    return 0;
}

} // namespace oxel::glaro::lib
