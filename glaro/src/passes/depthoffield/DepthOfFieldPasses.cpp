/*
 * Blurs rendered images according to a camera's lens, working in screen space. Both Render
 * overloads first turn the largest blur circle of the lists into a pass count, then rasterise the
 * lists into a blur-term canvas, and then sum full-image quads under additive blending in two
 * stages with a swap between them. One overload blurs using previous colour and depth maps and
 * draws the list's cut-out over the result; the other blurs a frame after widening the blur term.
 * The pass count times samplesPerPass_ is the largest circle the shaders are told about, so one
 * count has to serve every stage of a render.
 */
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/DepthOfFieldRenderer.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/ResourceCacheManager.h>
#include <glaro/lib/ShaderManager.h>
#include <glaro/lib/Subdivision.h>
#include <glaro/lib/VertexStream.h>

#include <algorithm>
#include <cmath>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// The thin-lens values of a camera that PassCount and the blur-term program share.
struct Lens {
    float focalLength = 0.0f;
    float diameter = 0.0f; // focal length over f-number, 0 without an aperture
    double focusPlane = 0.0;
    float blurScale = 0.0f; // blur amount x pixels per millimetre
};

// Divisions by zero are left to floating-point rules: a focus distance equal to the focal length
// makes focusPlane infinite, and PassCount turns the resulting non-finite circle into 0.
Lens LensOf(const Camera& camera) {
    Lens lens;
    lens.focalLength = camera.focalLength;
    const float f = camera.fNumber;
    // Since |f| + 1 is at least 1, the bound works out to 0.00001. An f-number of 0 therefore
    // gives diameter 0 instead of a division by zero, while a focal length of 50 at f-number 2
    // gives 25.
    const bool noAperture = std::fabs(f) <= 0.00001f * std::min(1.0f, std::fabs(f) + 1.0f);
    lens.diameter = noAperture ? 0.0f : camera.focalLength / f;
    const double focal = camera.focalLength;
    const double focus = camera.focusDistance;
    // The thin-lens image distance plus the focus distance. With focal length 50 and focus
    // distance 100, 1 / (0.02 - 0.01) is 100, and adding 100 gives 200. Done in double, because
    // the two reciprocals can be nearly equal and their difference would lose digits in float.
    lens.focusPlane = 1.0 / (1.0 / focal - 1.0 / focus) + focus;
    lens.blurScale = camera.blur * DepthOfFieldRenderer::PixelsPerMillimetre;
    return lens;
}

void Upload(std::int32_t location, const KtMatrix44_32f& rowMajor) {
    // The transpose argument below is GL_FALSE, so OpenGL expects columns and the reordering is
    // done here.
    const KtMatrix44_32f columns = rowMajor.Transposed();
    Gl().UniformMatrix4fv(location, 1, GL_FALSE, columns.Data());
}

void UploadBounds(std::int32_t location, const Canvas& canvas) {
    // Order is minimum s, minimum t, maximum s, maximum t: the part of the texture that the image
    // occupies, which can be less than the whole texture.
    const float bounds[4] = {canvas.TexCoordMin()[0], canvas.TexCoordMin()[1], canvas.MaxS(), canvas.MaxT()};
    Gl().Uniform4fv(location, 1, bounds);
}

// One texel in texture coordinates, the vertical scaled by the camera's pixel aspect.
void UploadStep(std::int32_t location, const Canvas& canvas, float cameraScale) {
    // For example, a canvas 500 wide that fills half of its texture's width has MaxS 0.5, so its
    // horizontal step is 0.5 / 500 = 0.001.
    const float step[2] = {canvas.MaxS() / static_cast<float>(canvas.RequestedWidth()),
                           canvas.MaxT() / static_cast<float>(canvas.RequestedHeight()) * cameraScale};
    Gl().Uniform2fv(location, 1, step);
}

void UploadTopRight(std::int32_t location, const Canvas& canvas) {
    const float topRight[2] = {canvas.MaxS(), canvas.MaxT()};
    Gl().Uniform2fv(location, 1, topRight);
}

float CameraScale(const GlaroCameraPtr& camera) {
    // Without a camera the pixels count as square.
    return camera && camera->RenderCamera() ? camera->RenderCamera()->pixelAspectRatio : 1.0f;
}

// Leaves the given unit active, so callers select GL_TEXTURE0 again afterwards. A null canvas
// unbinds the unit.
void BindOn(const GlApi& gl, std::uint32_t unit, const CanvasPtr& canvas) {
    gl.ActiveTexture(unit);
    gl.BindTexture(GL_TEXTURE_2D, canvas ? canvas->Texture()->Id() : 0);
}

// The lists of the range that exist; an empty or wrapped range has none.
std::vector<TriangleListPtr> ListsIn(const TriangleListVector& lists, const ListRange& range) {
    std::vector<TriangleListPtr> out;
    // Signed 64-bit arithmetic makes the last index of an empty vector -1 instead of a huge
    // unsigned number, so the loop doesn't run. A range of -3 to 9 over four lists becomes 0 to 3.
    const std::int64_t first = std::max<std::int64_t>(range.first, 0);
    const std::int64_t last = std::min<std::int64_t>(range.last, std::int64_t(lists.size()) - 1);
    for (std::int64_t i = first; i <= last; ++i)
        if (lists[std::size_t(i)])
            out.push_back(lists[std::size_t(i)]);
    return out;
}

} // namespace

// Draws the same quad passCount times into the ping-pong's target, which first takes on the
// requested size of the colour canvas. The caller must have the program in use already, since
// uniforms go to the current program. The setUniforms callback runs once, before the first draw,
// and is also where callers switch blending on; that state outlives this method, so they switch it
// off themselves.
template <typename SetUniforms>
void DepthOfFieldRenderer::QuadLoop(PingPong& pingPong, int downsample, const Canvas& colour,
                                    std::int32_t passIndexLocation, std::int32_t passCount,
                                    SetUniforms&& setUniforms) {
    const GlApi& gl = Gl();
    Canvas& target = *pingPong.Target();
    const std::int32_t w = colour.RequestedWidth();
    const std::int32_t h = colour.RequestedHeight();
    target.SetDimensions(w, h, downsample);
    float matrix[16];
    // The sizes are held at 0 or more because a negative one would wrap to a huge unsigned value.
    SetOrthographicViewport(std::uint32_t(std::max(w, 0)), std::uint32_t(std::max(h, 0)),
                            std::int32_t(target.RenderedWidth()), std::int32_t(target.RenderedHeight()), 1.0f,
                            matrix);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    // Four vertices of x, y, s, t in triangle-strip order: positions span the requested size,
    // texture coordinates 0 to 1.
    const float quad[16] = {0, 0, 0, 0, fw, 0, 1, 0, 0, fh, 0, 1, fw, fh, 1, 1};
    setUniforms(matrix);
    for (std::int32_t i = 0; i < passCount; ++i) {
        if (i > 0)
            gl.Flush();
        // The one uniform that changes between draws; it tells the shader which share of the
        // samples this draw takes.
        gl.Uniform1f(passIndexLocation, static_cast<float>(i));
        DrawClientVertices(TexturedQuadLayout(), quad, 4, GL_TRIANGLE_STRIP);
    }
}

// Finds how many draws the widest blur needs, from 1 to 10. Each list is reduced to four corners
// placed in the scene; their eye-space depths go through the thin-lens formula, and the largest
// circle over all lists decides. Without a camera the answer is 1.
std::int32_t DepthOfFieldRenderer::PassCount(const TriangleListVector& lists,
                                             const GlaroCameraPtr& camera) const {
    std::int32_t result = 1;
    if (!camera || !camera->RenderCamera())
        return result;
    const Lens lens = LensOf(*camera->RenderCamera());
    const KtMatrix44_32f& eye = camera->EyeMatrixView();
    for (const TriangleListPtr& list : lists) {
        if (!list || list->geometry.modelMatrices.empty())
            continue;
        std::vector<KtPoint3_32f> corners;
        // A material supplies its own layer quad; otherwise the corners stored with the geometry
        // serve. Fewer than four corners don't make a quad, and the list is passed over.
        if (list->material)
            list->material->BuildLayerQuad(corners);
        else
            corners = list->geometry.originalCorners;
        if (corners.size() < 4)
            continue;
        const LayerGeometry placed =
            BuildLayerGeometry(0, corners, list->geometry.matrix, list->geometry.modelMatrices, 0.0f);
        double largest = 0.0;
        // Depth is examined at the corners alone, not at points between them.
        for (std::size_t i = 0; i < 4 && i < placed.corners.size(); ++i) {
            const KtPoint3_32f p = kcore::matl::TransformPoint3(eye, placed.corners[i]);
            // The sign is dropped, so the formula works on a distance from the camera, converted
            // to millimetres to match the lens values.
            const double z = std::fabs(p.z) * MillimetresPerPixel;
            // The circle is zero where z equals focusPlane - LensDistance, the depth in focus, and
            // grows as z moves away from it. A zero denominator leaves the circle at 0.
            const double den = ((LensDistance - lens.focalLength) + z) * lens.focusPlane;
            double coc = 0.0;
            if (den != 0.0)
                coc = std::fabs(((lens.focusPlane - LensDistance) - z) * (lens.focalLength * lens.diameter) /
                                den);
            // Takes the circle from millimetres to pixels and applies the camera's blur amount, so
            // it can be compared with samplesPerPass_.
            coc *= lens.blurScale;
            // A lens focused at its own focal length, or without one, has no finite blur circle.
            if (!std::isfinite(coc))
                coc = 0.0;
            largest = std::max(largest, coc);
        }
        // Clamped before the conversion: a lens focused just short of a corner gives a finite blur
        // circle far beyond what an int holds.
        const double n = std::clamp(std::ceil(largest / static_cast<double>(samplesPerPass_)), 1.0, 10.0);
        // If samplesPerPass_ were 20, a circle of 45 pixels would give ceil(2.25) = 3 passes, and
        // one of 500 would give 25, clamped to 10. The largest count over the lists wins, so the
        // passes cover the most blurred one.
        result = std::max(result, static_cast<std::int32_t>(n));
    }
    return result;
}

// Rasterises the chosen lists with the blur-term program, so that each covered pixel of blurTerm
// describes the blur there. AttachTarget exchanges canvases: the first call lends blurTerm to the
// ping-pong as its target, and the second one at the end hands the result back and restores the
// ping-pong's own target. Both calls are needed, in that order.
void DepthOfFieldRenderer::GenerateBlurTerm(ShaderManager& shaders, const CanvasPtr& blurTerm,
                                            std::int32_t passes, PingPong& pingPong,
                                            const TriangleListVector& lists, const ListRange& range,
                                            const GlaroCameraPtr& camera, float scale,
                                            const CanvasPtr& textureCanvas) {
    const GlApi& gl = Gl();
    pingPong.AttachTarget(blurTerm);
    const Canvas& target = *pingPong.Target();
    // Cleared with glClear: the whole-frame pass runs this under its alpha test, which would drop a
    // transparent fill and leave a reused texture's old blur term in place.
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);

    shaders.UseProgram(blurTermProgram_);
    const BlurTermUniforms& u = blurTermUniforms_;
    // Without a lens camera no triangles are emitted below, and the result is the cleared canvas.
    const Camera* lensCamera = camera ? camera->RenderCamera().get() : nullptr;
    if (camera) {
        Upload(u.clipMatrix, camera->ClipMatrix());
        Upload(u.eyeMatrix, camera->EyeMatrixView());
    }
    if (lensCamera) {
        const Lens lens = LensOf(*lensCamera);
        gl.Uniform1f(u.focalLength, lensCamera->focalLength);
        gl.Uniform1f(u.lensDiameter, lens.diameter);
        const ViewFrustum* frustum = lensCamera->frustum.get();
        // A camera without a frustum reports a scene range of 0.
        gl.Uniform1f(u.sceneRange, frustum ? frustum->FarDistance() - frustum->NearDistance() : 0.0f);
        gl.Uniform1f(u.focusDistance, lensCamera->focusDistance);
        gl.Uniform1f(u.blurAmount, lensCamera->blur);
    }
    gl.Uniform1f(u.mmToPixelScale, PixelsPerMillimetre);
    // Must come from the same pass count as the later blur draws, which upload the same product;
    // three passes of 20 samples would make 60.
    gl.Uniform1f(u.maxCoC, static_cast<float>(passes) * samplesPerPass_);
    if (textureCanvas) {
        gl.Uniform1i(u.textureMap, 0);
        gl.Uniform1i(u.useTexture, 1);
    } else {
        gl.Uniform1i(u.useTexture, 0);
    }
    gl.Viewport(0, 0, GLsizei(target.RenderedWidth()), GLsizei(target.RenderedHeight()));

    // The program samples unit 0: the texture goes there whatever unit the caller left active.
    const bool bindTexture = textureCanvas && textureCanvas != pingPong.Source();
    // When the texture is the ping-pong's own source, its binding is neither made here nor removed
    // at the end, so the source stays bound for the caller.
    if (bindTexture) {
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(textureCanvas->Texture()->Target(), textureCanvas->Texture()->Id());
    }
    std::vector<float> vertices;
    int count = 0;
    // Triangles of all lists gather in one vector, and the summed vertex count lets a single draw
    // cover them.
    if (lensCamera)
        for (const TriangleListPtr& list : ListsIn(lists, range))
            count += EmitTriangles(list->geometry, *lensCamera, scale, vertices, true,
                                   textureCanvas ? textureCanvas->MaxS() : 0.0f,
                                   textureCanvas ? textureCanvas->MaxT() : 0.0f);
    if (count > 0) {
        // Five floats per vertex: three of position from offset 0 for attribute 0, then two of
        // texture coordinates from offset 3 for attribute 8.
        static const VertexLayout positionAndTexCoord{5, {{0, 3, 0}, {8, 2, 3}}};
        DrawClientVertices(positionAndTexCoord, vertices.data(), count, GL_TRIANGLES);
    }
    if (bindTexture)
        gl.BindTexture(textureCanvas->Texture()->Target(), 0);
    pingPong.AttachTarget(blurTerm);
    shaders.Unbind();
}

// Draws one stage of the layer blur. The caller puts the program in use and binds the maps to the
// given units beforehand; this method sets the uniforms and sums the passes. The colour source
// must exist, as its size drives QuadLoop, while the other maps may be null.
void DepthOfFieldRenderer::DepthBlurPass(std::uint32_t prevDepthUnit, std::uint32_t depthUnit,
                                         std::uint32_t prevColorUnit, std::uint32_t colorUnit,
                                         std::uint32_t blurUnit, std::int32_t pass, PingPong& pingPong,
                                         int downsample, const GlaroCameraPtr& camera,
                                         const CanvasPtr& prevDepthMap, const CanvasPtr& depthMap,
                                         const CanvasPtr& prevColorMap, const CanvasPtr& blurTerm,
                                         std::int32_t passes, const CanvasPtr& colourSource) {
    const GlApi& gl = Gl();
    const DepthBlurUniforms& u = depthBlurUniforms_;
    const float cameraScale = CameraScale(camera);
    const auto setUniforms = [&](const float matrix[16]) {
        gl.UniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, matrix);
        // Samplers take a unit's index, not its enum: GL_TEXTURE3 becomes 3.
        gl.Uniform1i(u.prevDepthMap, GLint(prevDepthUnit - GL_TEXTURE0));
        gl.Uniform1i(u.prevColorMap, GLint(prevColorUnit - GL_TEXTURE0));
        gl.Uniform1i(u.depthMap, GLint(depthUnit - GL_TEXTURE0));
        gl.Uniform1i(u.colorMap, GLint(colorUnit - GL_TEXTURE0));
        gl.Uniform1i(u.blurMap, GLint(blurUnit - GL_TEXTURE0));
        gl.Uniform1f(u.pass, static_cast<float>(pass));
        const struct {
            const CanvasPtr& canvas;
            std::int32_t bounds, step, topRight;
        } maps[] = {{colourSource, u.textureBounds, u.colorMapDim, u.colorTopRight},
                    {blurTerm, u.blurMapBounds, u.blurMapDim, u.blurTopRight},
                    {prevColorMap, u.prevColorMapBounds, u.prevColorMapDim, u.prevColorTopRight},
                    {depthMap, u.depthMapBounds, u.depthMapDim, u.depthMapTopRight},
                    {prevDepthMap, u.prevDepthMapBounds, u.prevDepthMapDim, u.prevDepthMapTopRight}};
        for (const auto& map : maps) {
            // The uniforms of an absent map are left as they were.
            if (!map.canvas)
                continue;
            UploadBounds(map.bounds, *map.canvas);
            UploadStep(map.step, *map.canvas, cameraScale);
            UploadTopRight(map.topRight, *map.canvas);
        }
        gl.Uniform1f(u.maxNumOfSamplesPerPass, samplesPerPass_);
        gl.Uniform1f(u.maxCoC, static_cast<float>(passes) * samplesPerPass_);
        // Each of the passes contributes part of the samples, and adding them gives the full blur.
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_ONE, GL_ONE);
    };
    QuadLoop(pingPong, downsample, *colourSource, u.passIndex, passes, setUniforms);
    gl.Disable(GL_BLEND);
    gl.Flush();
}

// Blurs for one layer and leaves the outcome in the ping-pong. The destination canvas is exchanged
// in as the source, blurred in two stages against the previous colour and the two depth maps, and
// given the sharp cut-out on top. The closing part makes sure that the ping-pong's new target is
// large enough for what follows.
void DepthOfFieldRenderer::Render(Renderer& renderer, const PingPongPtr& pingPong, int downsample,
                                  ResourceCacheManager& caches, const CanvasPtr& prevColorMap,
                                  const CanvasPtr& prevDepthMap, const CanvasPtr& destination,
                                  const CanvasPtr& depthMap, const TriangleListPtr& list,
                                  const std::vector<ClipPlanePtr>& clipPlanes, const GlaroCameraPtr& camera) {
    const GlApi& gl = Gl();
    PingPong& pp = *pingPong;
    ShaderManager& shaders = *renderer.shaderManager;

    CanvasPtr blurTerm;
    CreateScratchCanvas(std::int32_t(destination->RenderedWidth()),
                        std::int32_t(destination->RenderedHeight()),
                        GlInternalFormatForBPC(pp.BitsPerChannel()), pp, caches, blurTerm);
    blurTerm->SetDimensions(destination->RequestedWidth(), destination->RequestedHeight(), downsample);
    const TriangleListVector lists{list};
    const std::int32_t passes = PassCount(lists, camera);
    // The vector holds just this list, so the range from 0 to 0 selects it.
    GenerateBlurTerm(shaders, blurTerm, passes, pp, lists, ListRange{0, 0}, camera, 1000.0f, nullptr);

    BindOn(gl, GL_TEXTURE1, blurTerm);
    BindOn(gl, GL_TEXTURE2, prevColorMap);
    BindOn(gl, GL_TEXTURE3, prevDepthMap);
    BindOn(gl, GL_TEXTURE4, depthMap);
    // BindOn left unit 4 active, and the exchange and swap below concern the source texture, which
    // the shader reads from unit 0.
    gl.ActiveTexture(GL_TEXTURE0);

    pp.ExchangeSource(destination);
    pp.ClearTarget(shaders);
    for (std::int32_t pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            pp.Swap();
            // Additive blending builds on what the target already holds, so each stage needs an
            // empty one.
            pp.ClearTarget(shaders);
        }
        // Selected after ClearTarget, which is handed the shader manager and can change the
        // current program.
        shaders.UseProgram(depthBlurProgram_);
        DepthBlurPass(GL_TEXTURE3, GL_TEXTURE4, GL_TEXTURE2, GL_TEXTURE0, GL_TEXTURE1, pass, pp, downsample,
                      camera, prevDepthMap, depthMap, prevColorMap, blurTerm, passes, pp.CanvasA());
    }

    // These textures may become render targets later, and in OpenGL sampling a texture while
    // drawing into it gives undefined results.
    for (std::uint32_t unit : {GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE3, GL_TEXTURE4})
        BindOn(gl, unit, nullptr);
    gl.ActiveTexture(GL_TEXTURE0);
    shaders.Unbind();

    const Canvas& target = *pp.Target();
    DrawCutOut3D(shaders, std::int32_t(target.RenderedWidth()), std::int32_t(target.RenderedHeight()), list,
                 clipPlanes, camera, 10.0f, 0);

    // The finished image is exchanged into destination before the swap, which then changes the
    // roles of source and target.
    pp.AttachTarget(destination);
    pp.Swap();

    const RenderSettings defaults;
    const RenderSettings& settings = renderer.renderSettings ? *renderer.renderSettings : defaults;
    const std::uint32_t limitW = std::uint32_t(settings.MaxWidth());
    const std::uint32_t limitH = std::uint32_t(settings.MaxHeight());
    // The wanted size is the destination's, capped by the render settings: 3000 wide under a limit
    // of 2048 asks for 2048.
    const std::int32_t newW = std::int32_t(std::min(destination->RenderedWidth(), limitW));
    const std::int32_t newH = std::int32_t(std::min(destination->RenderedHeight(), limitH));
    const KtTexturePtr targetTexture = pp.Target()->Texture();
    // One short side is enough to replace the texture: for 1920 x 1080, a 2048 x 1024 texture is
    // too low. A larger texture is kept and only its dimensions are set.
    if (targetTexture->Width() < newW || targetTexture->Height() < newH) {
        const KtTexturePtr source = pp.Source()->Texture();
        gl.BindTexture(source->Target(), 0);
        const CanvasPtr grown = std::make_shared<Canvas>(
            caches.CreateTexture(newW, newH, GlInternalFormatForBPC(pp.BitsPerChannel()), 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, nullptr, 1));
        grown->SetDimensions(destination->RequestedWidth(), destination->RequestedHeight(), downsample);
        pp.AttachTarget(grown);
        gl.BindTexture(source->Target(), source->Id());
    } else {
        pp.Target()->SetDimensions(destination->RequestedWidth(), destination->RequestedHeight(), downsample);
    }
    gl.Flush();
}

// Blurs a whole frame with the lists of the range as its depth source. The blur term is drawn,
// widened along both axes, and then steers two blur stages, the second reading the first one's
// result. There is no closing swap, so the final image is in the ping-pong's target.
void DepthOfFieldRenderer::Render(Renderer& renderer, const PingPongPtr& target, const int& downsample,
                                  ResourceCacheManager& caches, const CanvasPtr& source,
                                  const TriangleListVector& lists, const ListRange& range,
                                  const GlaroCameraPtr& camera) {
    const GlApi& gl = Gl();
    PingPong& pp = *target;
    ShaderManager& shaders = *renderer.shaderManager;
    const float cameraScale = CameraScale(camera);

    CanvasPtr blur;
    CreateScratchCanvas(std::int32_t(source->RenderedWidth()), std::int32_t(source->RenderedHeight()),
                        GlInternalFormatForBPC(pp.BitsPerChannel()), pp, caches, blur);
    blur->SetDimensions(source->RequestedWidth(), source->RequestedHeight(), downsample);
    const std::int32_t passCount = PassCount(ListsIn(lists, range), camera);
    const float maxCoC = samplesPerPass_ * static_cast<float>(passCount);

    gl.Enable(GL_ALPHA_TEST);
    // Drops fragments with alpha 0, so they can't overwrite a blur term already written at that
    // pixel.
    gl.AlphaFunc(GL_GREATER, 0.0f);
    GenerateBlurTerm(shaders, blur, passCount, pp, lists, range, camera, 1.0f, nullptr);
    gl.Disable(GL_ALPHA_TEST);

    // Widen the blur term along x, then y, under GL_MAX. The blur canvas is read as the bound source
    // and takes each result back by exchanging with the target, so the ping-pong's own source stays
    // untouched (the source canvas may be that very canvas).
    for (std::int32_t pass = 0; pass < 2; ++pass) {
        pp.BindTexture(blur);
        pp.ClearTarget(shaders);
        shaders.UseProgram(spreadProgram_);
        QuadLoop(pp, downsample, *blur, spreadUniforms_.passIndex, passCount, [&](const float matrix[16]) {
            SetBoxPassUniforms(matrix, spreadUniforms_, cameraScale, GL_TEXTURE0, *blur, pass,
                               samplesPerPass_, maxCoC);
            gl.Enable(GL_BLEND);
            gl.BlendFunc(GL_ONE, GL_ONE);
            // GL_MAX keeps the largest value of the passes at each pixel and ignores the blend
            // factors.
            gl.BlendEquation(GL_MAX);
        });
        // The later stages sum their passes and rely on the additive equation being back.
        gl.BlendEquation(GL_FUNC_ADD);
        gl.Disable(GL_BLEND);
        gl.Flush();
        // Hands the widened term back to blur, so the second round, along y, starts from the
        // result along x.
        pp.AttachTarget(blur);
    }
    shaders.Unbind();

    pp.BindTexture(source);
    pp.ClearTarget(shaders);
    shaders.UseProgram(blurProgram_);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, blur->Texture()->Id());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Filtering is set on the texture bound to the active unit, so this switch directs the next
    // two calls to the source image instead of the blur term.
    gl.ActiveTexture(GL_TEXTURE0);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    DrawFirstBlurPass(shaders, passCount, GL_TEXTURE0, GL_TEXTURE1, 0, blur, pp, downsample, camera, *source);

    pp.Swap();
    // Filtering belongs to the texture, not the unit, so it is set again for the one the swap
    // brought in.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    pp.ClearTarget(shaders);
    shaders.UseProgram(blurProgram_);
    // Taken after the swap, so it refers to the first stage's result.
    const Canvas& colour = *pp.Source();
    QuadLoop(pp, downsample, colour, blurUniforms_.passIndex, passCount, [&](const float matrix[16]) {
        SetBlurPassUniforms(matrix, blurUniforms_, cameraScale, GL_TEXTURE0, colour, GL_TEXTURE1, *blur, 1,
                            samplesPerPass_, maxCoC);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_ONE, GL_ONE);
    });
    gl.Disable(GL_BLEND);
    gl.Flush();

    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    // Returns the texture on unit 0 to nearest filtering; the setting would otherwise stay with it
    // in later uses.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    shaders.Unbind();
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.Flush();
}

// Stage of the frame blur that reads the original colour. It doesn't use the shader manager, so
// the blur program must be in use already, with both textures bound to the units given.
void DepthOfFieldRenderer::DrawFirstBlurPass(ShaderManager&, std::int32_t passCount, std::uint32_t colorUnit,
                                             std::uint32_t blurUnit, std::int32_t pass,
                                             const CanvasPtr& blurCanvas, PingPong& target, int downsample,
                                             const GlaroCameraPtr& camera, const Canvas& colorCanvas) {
    const GlApi& gl = Gl();
    const float maxCoC = samplesPerPass_ * static_cast<float>(passCount);
    QuadLoop(target, downsample, colorCanvas, blurUniforms_.passIndex, passCount,
             [&](const float matrix[16]) {
                 SetBlurPassUniforms(matrix, blurUniforms_, CameraScale(camera), colorUnit, colorCanvas,
                                     blurUnit, *blurCanvas, pass, samplesPerPass_, maxCoC);
                 gl.Enable(GL_BLEND);
                 gl.BlendFunc(GL_ONE, GL_ONE);
             });
    gl.Disable(GL_BLEND);
    gl.Flush();
}

// Writes to the program in use, so the record must belong to that program. Each canvas gets its
// own bounds and step, because colour and blur textures can fill different shares of their
// storage.
void DepthOfFieldRenderer::SetBlurPassUniforms(const float matrix[16], const BlurUniforms& record,
                                               float cameraScale, std::uint32_t colorUnit,
                                               const Canvas& colorCanvas, std::uint32_t blurUnit,
                                               const Canvas& blurCanvas, std::int32_t pass,
                                               float samplesPerPass, float maxCoC) const {
    const GlApi& gl = Gl();
    gl.UniformMatrix4fv(record.clipEyeMatrix, 1, GL_FALSE, matrix);
    gl.Uniform1i(record.colorMap, GLint(colorUnit - GL_TEXTURE0));
    gl.Uniform1i(record.blurMap, GLint(blurUnit - GL_TEXTURE0));
    gl.Uniform1f(record.pass, static_cast<float>(pass));
    UploadBounds(record.textureBounds, colorCanvas);
    UploadBounds(record.blurMapBounds, blurCanvas);
    UploadStep(record.colorMapDim, colorCanvas, cameraScale);
    UploadStep(record.blurMapDim, blurCanvas, cameraScale);
    UploadTopRight(record.colorTopRight, colorCanvas);
    UploadTopRight(record.blurTopRight, blurCanvas);
    gl.Uniform1f(record.maxNumOfSamplesPerPass, samplesPerPass);
    gl.Uniform1f(record.maxCoC, maxCoC);
}

// Counterpart for the widening program, which reads one texture: the blur term itself is passed as
// the colour canvas.
void DepthOfFieldRenderer::SetBoxPassUniforms(const float matrix[16], const SpreadUniforms& record,
                                              float cameraScale, std::uint32_t colorUnit,
                                              const Canvas& colorCanvas, std::int32_t pass,
                                              float samplesPerPass, float maxCoC) const {
    const GlApi& gl = Gl();
    gl.UniformMatrix4fv(record.clipEyeMatrix, 1, GL_FALSE, matrix);
    gl.Uniform1i(record.colorMap, GLint(colorUnit - GL_TEXTURE0));
    gl.Uniform1f(record.pass, static_cast<float>(pass));
    UploadBounds(record.textureBounds, colorCanvas);
    UploadStep(record.colorMapDim, colorCanvas, cameraScale);
    UploadTopRight(record.colorTopRight, colorCanvas);
    gl.Uniform1f(record.maxNumOfSamplesPerPass, samplesPerPass);
    gl.Uniform1f(record.maxCoC, maxCoC);
}

// Creates a working canvas while the ping-pong's source is unbound, then binds the source again on
// the unit that is active. A width or height of 0 is raised to 1, so the texture is never empty.
// The caller sets the canvas dimensions afterwards.
void DepthOfFieldRenderer::CreateScratchCanvas(std::int32_t width, std::int32_t height,
                                               std::int32_t internalFormat, PingPong& pingPong,
                                               ResourceCacheManager& caches, CanvasPtr& out) {
    const GlApi& gl = Gl();
    const KtTexturePtr source = pingPong.Source()->Texture();
    gl.BindTexture(source->Target(), 0);
    out = std::make_shared<Canvas>(caches.CreateTexture(
        std::max(width, 1), std::max(height, 1), internalFormat, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    gl.BindTexture(source->Target(), source->Id());
}

} // namespace oxel::glaro::lib
