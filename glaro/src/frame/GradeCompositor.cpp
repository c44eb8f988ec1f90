/*
 * Composites the graded picture, held as the ping-pong source, over an existing picture through a
 * blend program, limited to the layer's shape. Composite works in three steps: it gets a mask map
 * (a shared white texel when the shape covers the whole picture, otherwise the shape drawn and
 * masked in a temporary canvas), redraws the graded picture in place where a post-filter offset is
 * negative, and draws one quad that reads graded picture, mask map and picture from texture units
 * 0, 1 and 2. The steps share the context's ping-pong pair, so each has to leave the graded
 * picture as the source for the next.
 */
#include <caches/ResourceCacheManager.h>
#include <compositing/CompositePicture.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <frame/BatchRender.h>
#include <frame/GradeCompositor.h>
#include <frame/LayerPictures.h>
#include <geometry/Subdivision.h>
#include <geometry/VertexFormat.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <materials/AbstractMaterial.h>
#include <passes/masks/MaterialHelper.h>
#include <records/MaterialProperties.h>

#include <project/ProjectSettings.h>

#include <compositing/BatchScreenBox.h>

#include <algorithm>
#include <array>
#include <iostream>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr std::int32_t kShapeLimit = 200;

// Copies the sixteen floats index for index without transposing; a caller that needs the other
// convention transposes the result itself, as MultiplyTransposed does.
KtMatrix44_32f InStorageOrder(const float m[16]) {
    KtMatrix44_32f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = m[i];
    return matrix;
}

// The one colour goes into every colour source, so a triangle, and whatever subdivision makes of
// it, is uniformly coloured. hasZ has to agree with the draw that follows: false goes with
// DrawColoredTriangles2D, true with DrawColoredTriangles3D.
VertexFormat ShapeFormat(bool hasZ, const float colour[4]) {
    VertexFormat format(kShapeLimit, TriangleList::LayerKind, hasZ, false, nullptr, nullptr, nullptr, false,
                        false);
    format.hasColors = true;
    for (auto& source : format.colorSources)
        std::copy_n(colour, 4, source.begin());
    return format;
}

// The list's colour, opaque white without a texture environment.
std::array<float, 4> ShapeColour(const TriangleList& list) {
    if (!list.textureEnv)
        return {1.0f, 1.0f, 1.0f, 1.0f};
    const float* c = list.textureEnv->color;
    return {c[0], c[1], c[2], c[3]};
}

} // namespace

// Transposing both factors and then their product gives b times a, in the storage order of the
// inputs. The product is complete before out is written, so out may be the same array as a or b;
// RenderMaskMap relies on this when it passes its projection as both a and out.
void MultiplyTransposed(const float a[16], const float b[16], float out[16]) {
    const KtMatrix44_32f product = InStorageOrder(a).Transposed() * InStorageOrder(b).Transposed();
    const KtMatrix44_32f result = product.Transposed();
    std::copy_n(result.Data(), 16, out);
}

// Expects vertices as ShapeTriangles2D emits them. The layout is made for two position components,
// so data emitted with z would be read at the wrong stride.
void DrawColoredTriangles2D(const float* vertices, std::int32_t count, std::uint32_t mode) {
    DrawClientVertices(ColouredShapeLayout(2), vertices, count, mode);
}

void DrawColoredTriangles3D(const float* vertices, std::int32_t count, std::uint32_t mode) {
    DrawClientVertices(ColouredShapeLayout(3), vertices, count, mode);
}

// Fills modes 0 to 19, all from one vertex source that is built once. Mode 0 has to be among them,
// because Find falls back on blends_.at(0), which throws when the entry is absent.
GradeCompositor::GradeCompositor() {
    const std::string vertexSource = GradeVertexSource();
    for (std::int32_t mode = 0; mode < 20; ++mode)
        blends_[mode] = std::make_shared<GradeBlend>(vertexSource, GradeFragmentSource(mode));
    Gl().Flush();
}

const GradeBlendPtr& GradeCompositor::Find(std::int32_t key) const {
    const auto found = blends_.find(key);
    if (found != blends_.end())
        return found->second;
    // The insertion succeeds only the first time a key is met, so an unknown key used in frame
    // after frame prints a single line. With the constructor's entries, key 25 is reported once
    // and then quietly drawn as mode 0.
    if (reported_.insert(key).second)
        std::cout << "Grade blend key " << key << " has no program; composited as mode 0" << std::endl;
    return blends_.at(0);
}

void GradeCompositor::Composite(const CanvasPtr& picture, const MaskDataList& masks, const TriangleList& list,
                                std::int32_t key, const std::shared_ptr<GlaroCamera>& camera,
                                RenderContext& context, int downsample, float scale,
                                const KtRenderBufferPtr& multisample) {
    // Held for the whole pass, whatever the renderer does with its own handle meanwhile.
    const PingPongPtr pingPong = context.pingPong;
    CanvasPtr maskMap;
    if (CoversWholePicture(picture, masks, list, camera, scale))
        maskMap = OpaqueMask(*pingPong);
    else
        CreateMaskMap(picture, masks, list, camera, context, downsample, scale, multisample, maskMap);
    // Must follow the mask map and precede the blend: aligning swaps the ping-pong pair, so Blend
    // looks up source and target afresh. The result tells Blend whether the offset is already
    // worked into the source, which keeps it from being applied twice.
    const bool aligned = AlignPicture(picture, list, context, downsample);
    Blend(maskMap, aligned, picture, list, key, context, downsample, multisample);
}

// Decides whether drawing the mask map can be skipped because it would come out opaque over the
// whole picture. Masks, a translucent colour, a 3D list with a camera, a scale other than 1 or any
// shape but a covering upright rectangle answer false, which costs no more than the drawing of the
// map.
bool GradeCompositor::CoversWholePicture(const CanvasPtr& picture, const MaskDataList& masks,
                                         const TriangleList& list, const std::shared_ptr<GlaroCamera>& camera,
                                         float scale) {
    // An alpha other than 0 or 1 would be the map's rounding of it.
    if (!picture || !masks.IsEmpty() || ShapeColour(list)[3] != 1.0f || (list.mode != 0 && camera) ||
        scale != 1.0f)
        return false;
    const std::vector<KtPoint3_32f>& corners = list.geometry.corners;
    if (corners.size() != 4)
        return false;
    // The strip's two triangles cover an axis-aligned rectangle only when its corners take two values
    // on each axis, each corner a different pair.
    float left = corners[0].x, right = left, bottom = corners[0].y, top = bottom;
    for (const KtPoint3_32f& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    // Each corner sets one of four bits: 1 for right, doubled twice for top. For a 100 by 50
    // picture with corners (-10,-10), (110,-10), (-10,60) and (110,60), the shifts are 0, 1, 2 and
    // 3, so seen becomes 1+2+4+8 = 15, and the edges reach past 0, 100 and 50. A repeated corner,
    // or a rectangle of zero width or height, leaves a bit unset and fails.
    int seen = 0;
    for (const KtPoint3_32f& p : corners) {
        if ((p.x != left && p.x != right) || (p.y != bottom && p.y != top))
            return false;
        seen |= 1 << ((p.x == right ? 1 : 0) + (p.y == top ? 2 : 0));
    }
    return seen == 15 && left <= 0.0f && bottom <= 0.0f && right >= float(picture->RequestedWidth()) &&
           top >= float(picture->RequestedHeight());
}

// Makes the white texel on first use and keeps it for later passes. The binding is repaired only
// in that first call, since returning the stored canvas touches no GL state.
const CanvasPtr& GradeCompositor::OpaqueMask(const PingPong& pingPong) {
    if (!opaqueMask_) {
        const std::uint8_t opaque[4] = {255, 255, 255, 255};
        opaqueMask_ = std::make_shared<Canvas>(std::make_shared<KtTexture>(
            GL_TEXTURE_2D, GL_RGBA, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST, opaque));
        opaqueMask_->SetDimensions(1, 1, 3);
        // Making the texture took the unit the graded picture is bound to.
        const KtTexturePtr& source = pingPong.Source()->Texture();
        Gl().BindTexture(source->Target(), source->Id());
    }
    return opaqueMask_;
}

void GradeCompositor::CreateMaskMap(const CanvasPtr& picture, const MaskDataList& masks,
                                    const TriangleList& list, const std::shared_ptr<GlaroCamera>& camera,
                                    RenderContext& context, int downsample, float scale,
                                    const KtRenderBufferPtr&, CanvasPtr& maskMap) {
    PingPong& pingPong = *context.pingPong;
    const KtTexturePtr source = pingPong.Source()->Texture();
    const GlApi& gl = Gl();
    // The source is unbound while the new texture is made and bound again right after, so the
    // passes that follow find the graded picture on the active unit as before.
    gl.BindTexture(source->Target(), 0);
    // The map copies the texture size and bit depth of the ping-pong target, while its used area
    // is set from the picture's requested size and the downsample below.
    const KtTexturePtr& target = pingPong.Target()->Texture();
    // Unregistered: the map is the pass's own and goes back to the cache when the pass drops it.
    maskMap = std::make_shared<Canvas>(context.resourceCaches->CreateTexture(
        target->Width(), target->Height(), GlInternalFormatForBPC(pingPong.BitsPerChannel()), 0, GL_RGBA,
        GL_UNSIGNED_BYTE, nullptr, 1));
    gl.BindTexture(source->Target(), source->Id());
    maskMap->SetDimensions(picture->RequestedWidth(), picture->RequestedHeight(), downsample);
    RenderMaskMap(maskMap, masks, list, camera, context, downsample, scale);
}

void GradeCompositor::RenderMaskMap(const CanvasPtr& maskMap, const MaskDataList& masks,
                                    const TriangleList& list, const std::shared_ptr<GlaroCamera>& camera,
                                    RenderContext& context, int downsample, float scale) {
    PingPong& pingPong = *context.pingPong;
    ShaderManager& manager = *context.shaderManager;
    const GlApi& gl = Gl();
    // The shape's edges are multisampled only at downsample 3, and for a 16-bit float target only
    // where the context supports float multisampling. Otherwise buffer stays null and the shape is
    // drawn straight into the map.
    bool multisampled = downsample == 3;
    if (multisampled && !context.floatMultisampleSupported &&
        pingPong.BitsPerChannel() == oxel::project::BPC_16BitFloat)
        multisampled = false;

    const std::int32_t width = maskMap->RequestedWidth(), height = maskMap->RequestedHeight();
    pingPong.AttachTarget(maskMap);
    const KtTexturePtr target = pingPong.Target()->Texture();
    KtRenderBufferPtr buffer;
    if (multisampled)
        buffer = context.services.MultisampleRenderBuffer(context.renderSettings->SampleCount(),
                                                          target->InternalFormat(), target->Width(),
                                                          target->Height());
    // With a buffer the resolve at the end writes the whole map unless a resolve region holds it back:
    // the map's own clear would never be read, and the buffer's clear leaves the same state.
    if (!buffer || pingPong.ResolveRegion())
        pingPong.Clear(manager);
    // Both branches call this after setting the target's dimensions and before drawing. The
    // buffer's clear would wipe the shape if it came later.
    const auto attachBuffer = [&] {
        if (!buffer)
            return;
        pingPong.AttachMultisample(buffer, GL_COLOR_ATTACHMENT0_EXT);
        // The buffer is bound in place of the map, over the map's texture size.
        pingPong.Clear(manager);
    };

    const std::array<float, 4> colour = ShapeColour(list);
    std::vector<float> vertices;
    if (list.mode == 0 || !camera) {
        pingPong.Target()->SetDimensions(width, height, downsample);
        attachBuffer();
        float projection[16];
        SetOrthographicViewport(std::uint32_t(width), std::uint32_t(height),
                                std::int32_t(pingPong.Target()->RenderedWidth()),
                                std::int32_t(pingPong.Target()->RenderedHeight()), scale, projection);
        const KtMatrix44_32f identity;
        MultiplyTransposed(projection, identity.Data(), projection);
        const int count = ShapeTriangles2D(list.geometry, projection, pingPong.Target()->RenderedWidth(),
                                           pingPong.Target()->RenderedHeight(), colour[0], colour[1],
                                           colour[2], colour[3], vertices);
        // A shape without triangles still goes through the resolve further down. That matters
        // because the map's own clear may have been skipped in favour of the buffer's, and without
        // the resolve its texture would keep undefined content.
        if (count != 0) {
            manager.UseTableProgram(KtShaderProgramTable::ColorRGBA, projection, GL_TEXTURE0, 0, 0);
            DrawColoredTriangles2D(vertices.data(), count, GL_TRIANGLES);
            manager.ReleaseProgram();
        }
    } else {
        // The 3D triangles depend on the camera and not on the canvas, so they can be built before
        // the target gets its dimensions. The flat branch has to set them first, since its
        // projection and subdivision use the rendered size.
        const int count = ShapeTriangles3D(list.geometry, *camera, colour.data(), vertices);
        pingPong.Target()->SetDimensions(width, height, downsample);
        attachBuffer();
        if (count != 0) {
            gl.Viewport(0, 0, GLsizei(pingPong.Target()->RenderedWidth()),
                        GLsizei(pingPong.Target()->RenderedHeight()));
            const KtMatrix44_32f matrix = (camera->ClipMatrix() * camera->EyeMatrixView()).Transposed();
            manager.UseTableProgram(KtShaderProgramTable::ColorRGBA, matrix.Data(), GL_TEXTURE0, 0, 0);
            DrawColoredTriangles3D(vertices.data(), count, GL_TRIANGLES);
            manager.ReleaseProgram();
        }
    }
    if (buffer)
        pingPong.ResolveMultisample(GL_COLOR_ATTACHMENT0_EXT);
    // The shape is in the map's texture again; the graded picture goes aside while the masks are
    // applied to the shape as the current source.
    pingPong.AttachTarget(maskMap);
    maskMap->SetDimensions(width, height, downsample);
    // The two exchanges form a pair around the masks. The first makes the shape the source that
    // RenderMasks works on; the second puts the masked shape back into maskMap and the graded
    // picture back as source, where AlignPicture and Blend expect it.
    pingPong.ExchangeSource(maskMap);
    MaterialHelper::RenderMasks(masks, context, width, height, downsample);
    pingPong.ExchangeSource(maskMap);
}

// Redraws the graded picture at its place in a canvas of the picture's size when it stops short of
// an edge, which a negative near or far offset signals. Returns true when it did so; without a
// material, or with all four offsets zero or more, it leaves the pair untouched and returns false.
bool GradeCompositor::AlignPicture(const CanvasPtr& picture, const TriangleList& list, RenderContext& context,
                                   int downsample) {
    if (!MaterialOf(list))
        return false;
    const AbstractMaterial& material = *MaterialOf(list);
    const AbstractMaterial::Point2 offset = material.PostFilterOffset();
    const AbstractMaterial::Point2 far = material.PostFilterFarOffset();
    if (offset.x >= 0 && offset.y >= 0 && far.x >= 0 && far.y >= 0)
        return false;

    PingPong& pingPong = *context.pingPong;
    ShaderManager& manager = *context.shaderManager;
    const std::int32_t width = picture->RequestedWidth(), height = picture->RequestedHeight();
    // The strip need not fill the target, so whatever an earlier pass left around it has to be
    // cleared first.
    pingPong.Clear(manager);
    float projection[16];
    SetOrthographicViewport(std::uint32_t(width), std::uint32_t(height),
                            std::int32_t(pingPong.Target()->RenderedWidth()),
                            std::int32_t(pingPong.Target()->RenderedHeight()), 1.0f, projection);
    const float w = float(material.PostFilteredWidth()), h = float(material.PostFilteredHeight());
    const float s = pingPong.Source()->MaxS(), t = pingPong.Source()->MaxT();
    // The near offset alone sets the position; the far one only helps decide whether to align.
    // With an offset of (-20, 0) and a filtered size of 600 by 480, the strip runs from (20, 0) to
    // (620, 480), leaving an empty margin of 20 on the left.
    const float x0 = -offset.x, y0 = -offset.y;
    const TexturedQuad strip{x0, y0, x0 + w, y0 + h, 0, 0, s, t};
    manager.UseTableProgram(KtShaderProgramTable::TextureRGBA, projection, GL_TEXTURE0, 0, 0);
    DrawTexturedQuad(strip);
    manager.ReleaseProgram();
    // Set before the swap, because this canvas is about to become the source whose rendered size
    // and texture extent Blend reads.
    pingPong.Target()->SetDimensions(width, height, downsample);
    pingPong.Swap();
    return true;
}

// Draws the graded picture as one quad into the target, or into the multisample buffer followed by
// a resolve into the target. The program gets the picture below as a texture, so blending does not
// depend on reading the destination.
void GradeCompositor::Blend(const CanvasPtr& maskMap, bool aligned, const CanvasPtr& picture,
                            const TriangleList& list, std::int32_t key, RenderContext& context,
                            int downsample, const KtRenderBufferPtr& multisample) {
    PingPong& pingPong = *context.pingPong;
    ShaderManager& manager = *context.shaderManager;
    const GlApi& gl = Gl();
    const std::int32_t width = picture->RequestedWidth(), height = picture->RequestedHeight();
    Canvas& target = *pingPong.Target();
    target.SetDimensions(width, height, downsample);

    std::int32_t quadWidth = width, quadHeight = height;
    KtMatrix44_32f model;
    double pixelAspect = 1.0;
    if (MaterialPtrOf(list)) {
        quadWidth = MaterialOf(list)->PostFilteredWidth();
        quadHeight = MaterialOf(list)->PostFilteredHeight();
        pixelAspect = MaterialOf(list)->pixelAspect;
        if (!aligned) {
            // An offset of (20, 10) moves the quad to start at (-20, -10), so that the graded
            // pixel at (20, 10) lands on the picture's origin.
            const AbstractMaterial::Point2 offset = MaterialOf(list)->PostFilterOffset();
            model = KtMatrix44_32f::Translation(-offset.x, -offset.y, 0.0f);
        }
    }
    const float w = float(quadWidth), h = float(quadHeight);
    // Corners are in strip order, bottom pair before top pair, so the two triangles share the
    // diagonal and fill the rectangle.
    const std::vector<KtPoint3_32f> corners{KtPoint3_32f(0, 0, 0), KtPoint3_32f(w, 0, 0),
                                            KtPoint3_32f(0, h, 0), KtPoint3_32f(w, h, 0)};
    const TriangleList quad(
        TriangleList::LayerKind, BuildLayerGeometry(0, corners, KtMatrix44_32f(), {model}, 0.0f), 0,
        list.textureEnv, CreateCompositingMaterial(quadWidth, quadHeight, float(pixelAspect)), kcore::KtID(),
        std::make_shared<MaterialProperties>(), false, true, false, 0, 0, false, nullptr, {});

    WorkResources& work = context.workResources;
    if (multisample && work.bufferAwaitsCopy) {
        // Lowered whether or not the copy is made: from here on the buffer either receives the
        // picture or is wholly overwritten by the quad, so no later draw should copy again.
        work.bufferAwaitsCopy = false;
        // The batch left the buffer's copy of the picture to this draw: the program writes every
        // sample of its quad without reading the buffer, so the copy is needed only where the quad
        // leaves some of the copied area, or under a state that keeps fragments from landing.
        std::uint32_t usedWidth = 0, usedHeight = 0;
        Canvas::UsedSize(width, height, multisample->Width(), multisample->Height(), downsample, usedWidth,
                         usedHeight);
        float left = 0, bottom = 0, right = 0, top = 0;
        for (std::size_t i = 0; i < quad.geometry.corners.size(); ++i) {
            const KtPoint3_32f& p = quad.geometry.corners[i];
            left = i == 0 ? p.x : std::min(left, p.x);
            right = i == 0 ? p.x : std::max(right, p.x);
            bottom = i == 0 ? p.y : std::min(bottom, p.y);
            top = i == 0 ? p.y : std::max(top, p.y);
        }
        // For a 640 by 480 picture, a quad from (0, 0) to (640, 480) passes the edge tests, while
        // one starting at x = 5 fails and the copy is made. The positive size test sends an empty
        // quad to the copy as well, so the resolve does not read a buffer that was never filled.
        const bool covers = quadWidth > 0 && quadHeight > 0 && left <= 0.0f && bottom <= 0.0f &&
                            right >= float(width) && top >= float(height) &&
                            target.RenderedWidth() >= usedWidth && target.RenderedHeight() >= usedHeight &&
                            kcore::gl::GlStateRecord::DrawOverwrites();
        if (!covers) {
            const kcore::gl::ScopedTextureUnit unit0(GL_TEXTURE0);
            gl.ActiveTexture(GL_TEXTURE0);
            CopyCanvasIntoBuffer(pingPong, manager, multisample, *picture, width, height, downsample);
        }
    }

    gl.ActiveTexture(GL_TEXTURE1);
    // The switches sit in optionals so that they can be ended right after the draw, before the
    // textures on units 1 and 2 are unbound, and not at the end of the function.
    std::optional<ScopedSwitch> maskTexturing(std::in_place, GL_TEXTURE_2D, true);
    maskMap->BindTexture();
    gl.ActiveTexture(GL_TEXTURE2);
    std::optional<ScopedSwitch> pictureTexturing(std::in_place, GL_TEXTURE_2D, true);
    picture->BindTexture();
    gl.ActiveTexture(GL_TEXTURE0);
    // The mask map's passes bind canvas A on unit 0, which need not be the source.
    pingPong.Source()->BindTexture();

    float projection[16];
    SetOrthographicViewport(std::uint32_t(width), std::uint32_t(height), std::int32_t(target.RenderedWidth()),
                            std::int32_t(target.RenderedHeight()), 1.0f, projection);
    if (multisample)
        pingPong.AttachMultisample(multisample, GL_COLOR_ATTACHMENT0_EXT);

    const Canvas& source = *pingPong.Source();
    // Texture sizes and used sizes are passed separately because a canvas may fill only part of
    // its texture. The content size is given for the graded source alone.
    const float blendMapDim[2] = {float(source.Texture()->Width()), float(source.Texture()->Height())};
    const float blendContentDim[2] = {float(source.RenderedWidth()), float(source.RenderedHeight())};
    const float baseMapDim[2] = {float(picture->Texture()->Width()), float(picture->Texture()->Height())};
    const float maskMapDim[2] = {float(maskMap->Texture()->Width()), float(maskMap->Texture()->Height())};
    std::vector<float> vertices;
    const int count =
        EmitPlanarVertices(quad, projection, target.RenderedWidth(), target.RenderedHeight(), true,
                           source.MaxS(), source.MaxT(), vertices, context.renderSettings->wholeFlatQuads);
    const GradeBlendPtr& blend = Find(key);
    blend->Use(manager, projection, blendContentDim, blendMapDim, GL_TEXTURE0, baseMapDim, GL_TEXTURE2,
               maskMapDim, GL_TEXTURE1, SharedDrawSelectors(FlatLayerLayout(), vertices.data(), count));
    if (count != 0)
        blend->Draw(count, vertices.data());
    blend->End(manager);

    pictureTexturing.reset();
    maskTexturing.reset();
    // Leaves units 1 and 2 empty and unit 0 active. A drawn mask map is released when Composite
    // returns, so it should not stay bound here.
    for (const GLenum unit : {GL_TEXTURE1, GL_TEXTURE2}) {
        gl.ActiveTexture(unit);
        gl.BindTexture(GL_TEXTURE_2D, 0);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    if (multisample)
        pingPong.ResolveMultisample(GL_COLOR_ATTACHMENT0_EXT);
    gl.Flush();
}

// Walks the corners as a triangle strip and appends the vertices to out; the sum returned is the
// vertex count for the draw. Four corners give the triangles (0, 1, 2) and (1, 2, 3).
int GradeCompositor::ShapeTriangles2D(const LayerGeometry& geometry, const float clipMatrix[16],
                                      std::uint32_t width, std::uint32_t height, float red, float green,
                                      float blue, float alpha, std::vector<float>& out) {
    const float colour[4] = {red, green, blue, alpha};
    const VertexFormat format = ShapeFormat(false, colour);
    const KtMatrix44_32f clip = InStorageOrder(clipMatrix);
    const std::array<VertexFormat::Color, 3> colours{format.colorSources};
    const std::array<KtPoint2_32f, 3> noTexCoords{};
    const std::vector<KtPoint3_32f>& corners = geometry.corners;
    int emitted = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for fewer than two corners;
    // with fewer than three, nothing is emitted.
    for (std::size_t i = 0; i + 2 < corners.size(); ++i)
        emitted += EmitSubdividedTriangle(format, 0, clip, width, height, nullptr,
                                          {corners[i], corners[i + 1], corners[i + 2]}, noTexCoords, colours,
                                          1.0f, 1.0f, geometry.coordGenerator.get(), out);
    return emitted;
}

// The 3D counterpart keeps the corners' z and leaves the projection to the matrix RenderMaskMap
// hands to the program. The clip matrix and frustum here only guide the subdivision.
int GradeCompositor::ShapeTriangles3D(const LayerGeometry& geometry, const GlaroCamera& camera,
                                      const float colour[4], std::vector<float>& out) {
    const VertexFormat format = ShapeFormat(true, colour);
    const std::array<VertexFormat::Color, 3> colours{format.colorSources};
    const std::array<KtPoint2_32f, 3> noTexCoords{};
    const std::vector<KtPoint3_32f>& corners = geometry.corners;
    const KtMatrix44_32f clip = camera.ClipEyeMatrix().Transposed();
    const ViewFrustum* frustum = camera.Frustum().get();
    int emitted = 0;
    for (std::size_t i = 0; i + 2 < corners.size(); ++i) {
        const std::array<KtPoint3_32f, 3> triangle{corners[i], corners[i + 1], corners[i + 2]};
        // Without the subdivide flag, each strip triangle is emitted whole and the clip matrix and
        // frustum are not consulted.
        if (geometry.subdivide)
            emitted += EmitSubdividedTriangle(format, 0, clip, camera.ImagePlaneWidth(),
                                              camera.ImagePlaneHeight(), frustum, triangle, noTexCoords,
                                              colours, 1.0f, 1.0f, geometry.coordGenerator.get(), out);
        else
            emitted += format.EmitTriangle(triangle, noTexCoords, colours, 1.0f, 1.0f, out);
    }
    return emitted;
}

} // namespace oxel::glaro::lib
