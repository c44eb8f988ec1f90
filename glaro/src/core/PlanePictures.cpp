#include <caches/ResourceCacheManager.h>
#include <core/PlanePictures.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

const char* const kVertexSource = "in vec4 in_Position;\n"
                                  "void main()\n"
                                  "{\n"
                                  "\tgl_Position = in_Position;\n"
                                  "}";

// Each plane is uploaded four samples to an RGBA8 texel, a row's last texel padded: on the software
// rasteriser a texel fetch costs about the same whatever its width, so a pass that converts a row's
// four pixels at once fetches one texel of each plane for them. A fragment fetches its own luma sample
// and the chroma samples its coordinates shift to (the chroma replication of the packed conversion),
// so neither filtering nor texture size moves a sample, and computes in the packed conversion's own
// fixed point: its code values, which a float target holds as an 8-bit upload would have given them.
const char* const kPlaneColourSource =
    "ivec4 PlaneQuad(sampler2D plane, ivec2 texel)\n"
    "{\n"
    "\treturn ivec4(texelFetch(plane, texel, 0) * 255.0 + 0.5);\n"
    "}\n"
    "int PlaneSample(sampler2D plane, ivec2 at)\n"
    "{\n"
    "\treturn PlaneQuad(plane, ivec2(at.x >> 2, at.y))[at.x & 3];\n"
    "}\n"
    "ivec3 PlaneCodesColour(int luma, int cb, int cr, ivec2 lumaWeights, ivec4 chromaWeights)\n"
    "{\n"
    "\tint y = (((luma << 3) - lumaWeights.y) * lumaWeights.x) >> 16;\n"
    "\tint u = (cb << 3) - 1024;\n"
    "\tint v = (cr << 3) - 1024;\n"
    "\tivec3 rgb = ivec3(y + ((v * chromaWeights.x) >> 16),\n"
    "\t                  y + ((u * chromaWeights.z) >> 16) + ((v * chromaWeights.w) >> 16),\n"
    "\t                  y + ((u * chromaWeights.y) >> 16));\n"
    "\treturn clamp(rgb, 0, 255);\n"
    "}\n"
    "ivec3 PlaneColour(sampler2D luma, sampler2D cb, sampler2D cr, ivec2 at, ivec2 lumaWeights,\n"
    "                  ivec4 chromaWeights, ivec2 chromaShift)\n"
    "{\n"
    "\tivec2 chroma = ivec2(at.x >> chromaShift.x, at.y >> chromaShift.y);\n"
    "\treturn PlaneCodesColour(PlaneSample(luma, at), PlaneSample(cb, chroma), PlaneSample(cr, chroma),\n"
    "\t                        lumaWeights, chromaWeights);\n"
    "}\n";

std::string FragmentSource() {
    return std::string("uniform sampler2D lumaPlane;\n"
                       "uniform sampler2D cbPlane;\n"
                       "uniform sampler2D crPlane;\n"
                       "uniform ivec2 lumaWeights;\n"
                       "uniform ivec4 chromaWeights;\n"
                       "uniform ivec2 chromaShift;\n"
                       "uniform int lastRow;\n") +
           kPlaneColourSource +
           "void main()\n"
           "{\n"
           "\tivec2 luma = ivec2(gl_FragCoord.xy);\n"
           "\tluma.y = lastRow - luma.y;\n"
           "\tivec3 rgb = PlaneColour(lumaPlane, cbPlane, crPlane, luma, lumaWeights, chromaWeights, "
           "chromaShift);\n"
           "\tgl_FragColor = vec4(vec3(rgb) / 255.0, 1.0);\n"
           "}";
}

// The caller's framebuffer, viewport, active unit and the textures of units 0 to 2, given back when
// it goes. They are asked of GL, not of the state record: an effect module binds through a GL table
// of its own, which the record does not see.
class CallersBindings {
public:
    CallersBindings() {
        const GlApi& gl = Gl();
        gl.GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer_);
        gl.GetIntegerv(GL_VIEWPORT, viewport_);
        gl.GetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
        for (int i = 0; i < 3; ++i) {
            gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
            gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[i]);
        }
    }
    ~CallersBindings() {
        const GlApi& gl = Gl();
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, GLuint(framebuffer_));
        gl.Viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        for (int i = 2; i >= 0; --i) {
            gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
            gl.BindTexture(GL_TEXTURE_2D, GLuint(textures_[i]));
        }
        gl.ActiveTexture(GLenum(activeUnit_));
    }
    CallersBindings(const CallersBindings&) = delete;
    CallersBindings& operator=(const CallersBindings&) = delete;

private:
    GLint framebuffer_ = 0;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLint activeUnit_ = GL_TEXTURE0;
    GLint textures_[3] = {0, 0, 0};
};

int ChromaSize(int size, int shift) {
    return (size + (1 << shift) - 1) >> shift;
}

int PlaneTexels(int samples) {
    return (samples + 3) / 4;
}

} // namespace

PlanePictureDraw::PlanePictureDraw(bool log)
    : program_(std::make_shared<KtShaderProgram>(kVertexSource, FragmentSource(), log)),
      frameBuffer_(std::make_shared<KtFrameBuffer>()) {
    const GlApi& gl = Gl();
    program_->BindAttribLocation(0, "in_Position");
    program_->Link(log);
    GLint previous = 0;
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &previous);
    program_->Use();
    gl.Uniform1i(program_->GetUniformLocation("lumaPlane"), 0);
    gl.Uniform1i(program_->GetUniformLocation("cbPlane"), 1);
    gl.Uniform1i(program_->GetUniformLocation("crPlane"), 2);
    lumaWeights_ = program_->GetUniformLocation("lumaWeights");
    chromaWeights_ = program_->GetUniformLocation("chromaWeights");
    chromaShift_ = program_->GetUniformLocation("chromaShift");
    lastRow_ = program_->GetUniformLocation("lastRow");
    gl.UseProgram(GLuint(previous));
}

bool PlanePictureDraw::Drawable(const kstw::media::KtFramePlanes& planes) {
    if (planes.width <= 0 || planes.height <= 0 || planes.chromaShiftX < 0 || planes.chromaShiftX > 1 ||
        planes.chromaShiftY < 0 || planes.chromaShiftY > 1)
        return false;
    const int widths[3] = {planes.width, ChromaSize(planes.width, planes.chromaShiftX),
                           ChromaSize(planes.width, planes.chromaShiftX)};
    for (int i = 0; i < 3; ++i)
        if (planes.data[i] == nullptr || planes.stride[i] < widths[i])
            return false;
    return true;
}

UploadedPlanes PlanePictureDraw::Upload(const kstw::media::KtFramePlanes& planes,
                                        ResourceCacheManager& caches) {
    const GlApi& gl = Gl();
    const int w = planes.width;
    const int h = planes.height;
    const int sizes[3][2] = {{w, h},
                             {ChromaSize(w, planes.chromaShiftX), ChromaSize(h, planes.chromaShiftY)},
                             {ChromaSize(w, planes.chromaShiftX), ChromaSize(h, planes.chromaShiftY)}};
    GLint activeUnit = GL_TEXTURE0;
    GLint bound[3] = {0, 0, 0};
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    for (int i = 0; i < 3; ++i) {
        gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
        gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound[i]);
    }
    UploadedPlanes uploaded;
    uploaded.weights = planes.weights;
    uploaded.chromaShiftX = planes.chromaShiftX;
    uploaded.chromaShiftY = planes.chromaShiftY;
    uploaded.width = w;
    uploaded.height = h;
    // All three are made before any is bound: making a texture binds and unbinds it on the active
    // unit.
    for (int i = 0; i < 3; ++i)
        uploaded.textures[std::size_t(i)] = caches.CreateTexture(
            PlaneTexels(sizes[i][0]), sizes[i][1], GL_RGBA8, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 3; ++i) {
        gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
        gl.BindTexture(GL_TEXTURE_2D, uploaded.textures[std::size_t(i)]->Id());
        UploadPlane(planes.data[i], planes.stride[i], sizes[i][0], sizes[i][1]);
    }
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int i = 2; i >= 0; --i) {
        gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
        gl.BindTexture(GL_TEXTURE_2D, GLuint(bound[i]));
    }
    gl.ActiveTexture(GLenum(activeUnit));
    return uploaded;
}

void PlanePictureDraw::UploadPlane(const std::uint8_t* data, int stride, int width, int height) {
    const GlApi& gl = Gl();
    const int whole = width / 4;
    const int texels = PlaneTexels(width);
    const auto rowAt = [&](int row) { return data + std::size_t(row) * std::size_t(stride); };
    if (stride % 4 == 0) {
        // The decoder's rows, padded to whole texels, are read in place, stride apart, with no copy;
        // only whole texels of them, so that no read runs past a row's samples (the last row may end
        // the decoder's buffer).
        if (whole > 0) {
            gl.PixelStorei(GL_UNPACK_ROW_LENGTH, stride / 4);
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, whole, height, GL_RGBA, GL_UNSIGNED_BYTE, data);
            gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        if (whole == texels)
            return;
        // The samples short of a whole texel at each row's end: a column of texels of their own.
        const std::size_t tail = std::size_t(width - whole * 4);
        rows_.assign(std::size_t(height) * 4, 0);
        for (int r = 0; r < height; ++r)
            std::memcpy(rows_.data() + std::size_t(r) * 4, rowAt(r) + std::size_t(whole) * 4, tail);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, whole, 0, 1, height, GL_RGBA, GL_UNSIGNED_BYTE, rows_.data());
        return;
    }
    // Rows that are no whole number of texels apart cannot be read in place: copied, a row of whole
    // texels each.
    const std::size_t rowBytes = std::size_t(texels) * 4;
    rows_.assign(rowBytes * std::size_t(height), 0);
    for (int r = 0; r < height; ++r)
        std::memcpy(rows_.data() + std::size_t(r) * rowBytes, rowAt(r), std::size_t(width));
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texels, height, GL_RGBA, GL_UNSIGNED_BYTE, rows_.data());
}

void PlanePictureDraw::Draw(const kstw::media::KtFramePlanes& planes, const KtTexturePtr& target,
                            bool clearRest, ResourceCacheManager& caches, ShaderManager& shaders) {
    Draw(Upload(planes, caches), target, clearRest, shaders);
}

void PlanePictureDraw::Draw(const UploadedPlanes& planes, const KtTexturePtr& target, bool clearRest,
                            ShaderManager& shaders) {
    const GlApi& gl = Gl();
    const CallersBindings callers;
    for (int i = 0; i < 3; ++i) {
        gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
        gl.BindTexture(GL_TEXTURE_2D, planes.textures[std::size_t(i)]->Id());
    }
    frameBuffer_->Bind();
    frameBuffer_->AttachTexture(target, GL_COLOR_ATTACHMENT0_EXT);
    if (clearRest) {
        const ScopedClearColour transparent(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    gl.Viewport(0, 0, planes.width, planes.height);
    shaders.UseProgram(program_);
    const std::array<int, 6>& weights = planes.weights;
    gl.Uniform2i(lumaWeights_, weights[0], weights[1]);
    gl.Uniform4i(chromaWeights_, weights[2], weights[3], weights[4], weights[5]);
    gl.Uniform2i(chromaShift_, planes.chromaShiftX, planes.chromaShiftY);
    gl.Uniform1i(lastRow_, planes.height - 1);
    {
        const ScopedBlend opaque(std::nullopt);
        DrawTexturedQuad(TexturedQuad{-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f});
    }
    shaders.ReleaseProgram();
    frameBuffer_->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
}

const std::string& PlaneColourSource() {
    static const std::string source = kPlaneColourSource;
    return source;
}

void PlanePictureLeft::Draw() {
    if (draw_)
        std::exchange(draw_, nullptr)();
}

namespace {

thread_local const void* t_pictureOwner = nullptr;
thread_local PlanePictureLeftPtr t_pictureLeft;

} // namespace

PlanePictureMayStayUndrawn::PlanePictureMayStayUndrawn(const void* owner) : outer_(t_pictureOwner) {
    // A picture an outer scope left is one this scope's draws may read.
    DrawLeftPlanePicture();
    t_pictureOwner = owner;
}

PlanePictureMayStayUndrawn::~PlanePictureMayStayUndrawn() {
    try {
        DrawLeftPlanePicture();
    } catch (...) {
        // Unwinding already, or the draw failed: the frame is failing either way, the scope still ends.
        t_pictureLeft.reset();
    }
    t_pictureOwner = outer_;
}

bool LeavePlanePicture(const void* owner, PlanePictureLeftPtr left) {
    if (!owner || owner != t_pictureOwner || t_pictureLeft || !left)
        return false;
    t_pictureLeft = std::move(left);
    return true;
}

const PlanePictureLeftPtr& PlanePictureLeftInto(const KtTexture& picture) {
    static const PlanePictureLeftPtr none;
    return t_pictureLeft && &t_pictureLeft->Picture() == &picture ? t_pictureLeft : none;
}

PlanePictureLeftPtr TakePlanePictureLeft(const KtTexture& picture) {
    if (!PlanePictureLeftInto(picture))
        return nullptr;
    return std::exchange(t_pictureLeft, nullptr);
}

void DrawLeftPlanePicture() {
    if (PlanePictureLeftPtr left = std::exchange(t_pictureLeft, nullptr))
        left->Draw();
}

} // namespace oxel::glaro::lib
