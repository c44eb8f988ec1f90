/*
 * Keeps a per-thread copy of the current GL context's state, so that questions about it need not
 * go to the driver each time. Track puts functions into the GL table that forward to a saved copy
 * of it and then note what was set. A getter whose value is marked known answers from the record;
 * otherwise it reads GL once and marks it. The Scoped classes save through those getters and
 * change and restore through the table, so the record follows them. State changed past the table
 * stays unseen until Forget clears the marks. Apart from this, a process-wide callback can be set
 * and told of a begin or an end.
 */
#include <glaro/gl/GlStateRecord.h>

// After GLEW (through GlApi.h), whose gl.h guard keeps GLX's gl.h out.
#include <GL/glx.h>

#include <atomic>
#include <cstddef>

namespace kcore::gl {

namespace {

// The switches the record keeps, by bit: the ones the overwrite and plain-fill questions ask
// about, then the first clip planes.
constexpr GLenum kSwitches[] = {GL_BLEND,
                                GL_DEPTH_TEST,
                                GL_STENCIL_TEST,
                                GL_ALPHA_TEST,
                                GL_CULL_FACE,
                                GL_COLOR_LOGIC_OP,
                                GL_RASTERIZER_DISCARD,
                                GL_POLYGON_STIPPLE,
                                GL_SCISSOR_TEST,
                                GL_SAMPLE_ALPHA_TO_COVERAGE,
                                GL_SAMPLE_COVERAGE,
                                GL_SAMPLE_MASK};
// Twelve switches take bits 0 to 11 and the eight clip planes bits 12 to 19. The sum must stay
// within the 32 bits of switchesKnown and switchesOn.
constexpr int kSwitchCount = int(std::size(kSwitches));
constexpr int kKeptClipPlanes = 8;
// One bit per unit in a std::uint32_t, so this cannot grow past 32 without wider masks. Higher
// units are asked of GL.
constexpr int kKeptUnits = 32;

// Texturing is switched per texture unit: the record keeps it for these targets on the first units.
constexpr GLenum kTextureTargets[] = {GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE_ARB};

// The result also indexes texturingKnown and texturingOn. With -1 the callers treat the capability
// as a switch of the whole context.
int TextureTargetIndex(GLenum capability) {
    for (int i = 0; i < int(std::size(kTextureTargets)); ++i)
        if (kTextureTargets[i] == capability)
            return i;
    return -1;
}

int SwitchBit(GLenum capability) {
    for (int i = 0; i < kSwitchCount; ++i)
        if (kSwitches[i] == capability)
            return i;
    // GL_CLIP_PLANE0 + 3 gives 12 + 3, bit 15. GL_CLIP_PLANE0 + 8 is past the kept planes and
    // falls through to -1.
    if (capability >= GL_CLIP_PLANE0 && capability < GLenum(GL_CLIP_PLANE0 + kKeptClipPlanes))
        return kSwitchCount + int(capability - GL_CLIP_PLANE0);
    return -1;
}

// A value counts only while its known flag or bit is set; what stands beside a cleared flag must
// not be served. A new field needs its own flag, a Track function that sets both, and a getter
// that fills both from GL.
struct Record {
    // Null is also what GLX returns when no context is current, so a default record matches that
    // case.
    void* context = nullptr;
    // Properties of the context, not of its state: kept across Forget.
    GLint clipPlanes = -1;
    // Negative means not yet asked of GL, here as in clipPlanes.
    GLint maxViewport[2] = {-1, -1};

    // Both masks are laid out by SwitchBit. A bit in switchesOn means something only when the same
    // bit is set in switchesKnown.
    std::uint32_t switchesKnown = 0, switchesOn = 0;
    bool polygonModeKnown = false;
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    bool colourMaskKnown = false;
    std::array<GLboolean, 4> colourMask{};
    // Factors and equations are set by separate GL calls, so one half of blend can be known while
    // the other still has to be read.
    bool blendFactorsKnown = false, blendEquationsKnown = false;
    GlBlend blend;
    bool clearColourKnown = false;
    std::array<GLfloat, 4> clearColour{};
    bool clearDepthKnown = false;
    GLdouble clearDepth = 1.0;
    bool clearStencilKnown = false;
    GLint clearStencil = 0;
    bool stencilFunctionKnown = false, stencilOperationsKnown = false;
    GlStencil stencil;
    bool alphaFunctionKnown = false;
    GLenum alphaFunction = GL_ALWAYS;
    GLfloat alphaReference = 0.0f;
    bool depthFunctionKnown = false;
    GLenum depthFunction = GL_LESS;
    bool depthWritesKnown = false;
    GLboolean depthWrites = GL_TRUE;
    bool pointSizeKnown = false;
    GLfloat pointSize = 1.0f;
    bool packAlignmentKnown = false;
    GLint packAlignment = 4;
    bool scissorKnown = false;
    GlRect scissor;
    bool viewportKnown = false;
    GlRect viewport;
    bool drawFramebufferKnown = false, readFramebufferKnown = false;
    GLuint drawFramebuffer = 0, readFramebuffer = 0;
    bool activeUnitKnown = false;
    GLenum activeUnit = GL_TEXTURE0;
    std::uint32_t texturesKnown = 0;
    std::array<GLuint, kKeptUnits> textures{};
    // By unit, for each of kTextureTargets.
    std::array<std::uint32_t, std::size(kTextureTargets)> texturingKnown{}, texturingOn{};
    bool programKnown = false;
    GLuint program = 0;
    bool arrayBufferKnown = false;
    GLuint arrayBuffer = 0;
};

// A GL context is current per thread, so the record is too, and needs no lock. A context that
// comes back after use on another thread still matches its old record here; Forget is then needed
// to drop what may have changed meanwhile.
thread_local Record record;
// A count and not a flag, so that pins can nest: the record is asked for again only once the
// outermost one is gone.
thread_local int pins = 0;

// The record of the context GLX says is current: a record kept for another context starts over.
Record& AskedRecord() {
    void* context = glXGetCurrentContext();
    if (context != record.context) {
        // The limits go as well, since they belong to the context that was left.
        record = Record{};
        record.context = context;
    }
    return record;
}

// The record of the context current now. Asking GLX costs a system call in the GL dispatch library
// (its check for a fork) and a frame makes thousands of tracked calls: while a context is held, the
// record is taken for it without asking.
Record& Current() {
    // A pin taken while no context was current does not stop the asking, so a context made current
    // later is still found.
    if (pins > 0 && record.context != nullptr)
        return record;
    return AskedRecord();
}

// The GL functions behind the record's entries.
GlApi& Real() {
    // One table for all threads and contexts. Track writes it without a lock, so Track has to
    // finish before other threads make tracked calls.
    static GlApi real;
    return real;
}

GLint ReadInteger(GLenum name) {
    // GL leaves the value alone when it refuses a name, so such a query yields 0.
    GLint value = 0;
    Gl().GetIntegerv(name, &value);
    return value;
}

GlRect ReadRect(GLenum name) {
    GLint v[4] = {0, 0, 0, 0};
    Gl().GetIntegerv(name, v);
    return GlRect{v[0], v[1], v[2], v[3]};
}

void SetSwitch(GLenum capability, bool on) {
    const int bit = SwitchBit(capability);
    // Capabilities outside the kept set have still gone to GL; IsEnabled asks GL for them as well.
    if (bit < 0)
        return;
    Record& r = Current();
    // GL_SCISSOR_TEST is bit 8, so the mask is 256. Marking it known here spares the first
    // question a read-back.
    r.switchesKnown |= 1u << bit;
    if (on)
        r.switchesOn |= 1u << bit;
    else
        r.switchesOn &= ~(1u << bit);
}

// The active unit decides which slot a texture bind or a texturing switch belongs to, so those go
// through here and may cost one read-back after Forget.
GLenum KnownActiveUnit(Record& r) {
    if (!r.activeUnitKnown) {
        r.activeUnit = GLenum(ReadInteger(GL_ACTIVE_TEXTURE));
        r.activeUnitKnown = true;
    }
    return r.activeUnit;
}

// A kept switch (SwitchBit not negative) from the record, read back from GL when unknown. The
// questions that ask many switches take the record once: finding it asks GLX for the current
// context, which costs more than the rest of the question.
bool SwitchOn(Record& r, GLenum capability) {
    // Callers must pass a kept capability: SwitchBit's -1 would make this shift undefined.
    const std::uint32_t mask = 1u << SwitchBit(capability);
    if ((r.switchesKnown & mask) == 0) {
        if (Gl().IsEnabled(capability) == GL_TRUE)
            r.switchesOn |= mask;
        else
            r.switchesOn &= ~mask;
        r.switchesKnown |= mask;
    }
    return (r.switchesOn & mask) != 0;
}

// Texturing of a target in kTextureTargets on the active unit, from the record, read back from GL
// when unknown; nullopt beyond the units the record keeps.
std::optional<bool> TexturingOn(Record& r, int target) {
    // The subtraction is unsigned, so a unit below GL_TEXTURE0 wraps to a huge index and fails the
    // range test just as one too high does. GL_TEXTURE3 gives index 3 and mask 8.
    const std::uint32_t index = KnownActiveUnit(r) - GL_TEXTURE0;
    if (index >= std::uint32_t(kKeptUnits))
        return std::nullopt;
    const std::uint32_t mask = 1u << index;
    const auto t = std::size_t(target);
    if ((r.texturingKnown[t] & mask) == 0) {
        if (Gl().IsEnabled(kTextureTargets[t]) == GL_TRUE)
            r.texturingOn[t] |= mask;
        else
            r.texturingOn[t] &= ~mask;
        r.texturingKnown[t] |= mask;
    }
    return (r.texturingOn[t] & mask) != 0;
}

void SetTexturing(int target, bool on) {
    Record& r = Current();
    const std::uint32_t index = KnownActiveUnit(r) - GL_TEXTURE0;
    // Nothing is noted for such a unit, which agrees with TexturingOn giving nullopt for it.
    if (index >= std::uint32_t(kKeptUnits))
        return;
    const std::uint32_t mask = 1u << index;
    const auto t = std::size_t(target);
    r.texturingKnown[t] |= mask;
    if (on)
        r.texturingOn[t] |= mask;
    else
        r.texturingOn[t] &= ~mask;
}

// Texture targets are sorted out first because their switch belongs to the active unit. Put into
// switchesOn, enabling GL_TEXTURE_2D on unit 1 would read as enabled on unit 0 too.
void GLAPIENTRY TrackEnable(GLenum capability) {
    Real().Enable(capability);
    if (const int target = TextureTargetIndex(capability); target >= 0)
        SetTexturing(target, true);
    else
        SetSwitch(capability, true);
}

void GLAPIENTRY TrackDisable(GLenum capability) {
    Real().Disable(capability);
    if (const int target = TextureTargetIndex(capability); target >= 0)
        SetTexturing(target, false);
    else
        SetSwitch(capability, false);
}

void GLAPIENTRY TrackColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
    Real().ColorMask(red, green, blue, alpha);
    Record& r = Current();
    // The bytes are kept as given; DrawOverwrites tests them for non-zero and not for GL_TRUE.
    r.colourMask = {red, green, blue, alpha};
    r.colourMaskKnown = true;
}

void GLAPIENTRY TrackBlendFunc(GLenum source, GLenum destination) {
    Real().BlendFunc(source, destination);
    Record& r = Current();
    // The plain call sets colour and alpha alike, so it fills the same four fields as the separate
    // one, and Blending need not know which was used.
    r.blend.sourceColour = r.blend.sourceAlpha = source;
    r.blend.destinationColour = r.blend.destinationAlpha = destination;
    r.blendFactorsKnown = true;
}

void GLAPIENTRY TrackBlendFuncSeparate(GLenum sourceColour, GLenum destinationColour, GLenum sourceAlpha,
                                       GLenum destinationAlpha) {
    Real().BlendFuncSeparate(sourceColour, destinationColour, sourceAlpha, destinationAlpha);
    Record& r = Current();
    r.blend.sourceColour = sourceColour;
    r.blend.destinationColour = destinationColour;
    r.blend.sourceAlpha = sourceAlpha;
    r.blend.destinationAlpha = destinationAlpha;
    r.blendFactorsKnown = true;
}

void GLAPIENTRY TrackBlendEquation(GLenum equation) {
    Real().BlendEquation(equation);
    Record& r = Current();
    r.blend.colourEquation = r.blend.alphaEquation = equation;
    r.blendEquationsKnown = true;
}

void GLAPIENTRY TrackBlendEquationSeparate(GLenum colour, GLenum alpha) {
    Real().BlendEquationSeparate(colour, alpha);
    Record& r = Current();
    r.blend.colourEquation = colour;
    r.blend.alphaEquation = alpha;
    r.blendEquationsKnown = true;
}

void GLAPIENTRY TrackClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    Real().ClearColor(red, green, blue, alpha);
    Record& r = Current();
    r.clearColour = {red, green, blue, alpha};
    r.clearColourKnown = true;
}

void GLAPIENTRY TrackClearDepth(GLdouble depth) {
    Real().ClearDepth(depth);
    Record& r = Current();
    r.clearDepth = depth;
    r.clearDepthKnown = true;
}

void GLAPIENTRY TrackClearStencil(GLint value) {
    Real().ClearStencil(value);
    Record& r = Current();
    r.clearStencil = value;
    r.clearStencilKnown = true;
}

void GLAPIENTRY TrackStencilFunc(GLenum function, GLint reference, GLuint mask) {
    Real().StencilFunc(function, reference, mask);
    Record& r = Current();
    r.stencil.function = function;
    r.stencil.reference = reference;
    r.stencil.mask = mask;
    r.stencilFunctionKnown = true;
}

void GLAPIENTRY TrackStencilOp(GLenum fail, GLenum depthFail, GLenum pass) {
    Real().StencilOp(fail, depthFail, pass);
    Record& r = Current();
    r.stencil.fail = fail;
    r.stencil.depthFail = depthFail;
    r.stencil.pass = pass;
    r.stencilOperationsKnown = true;
}

void GLAPIENTRY TrackAlphaFunc(GLenum function, GLfloat reference) {
    Real().AlphaFunc(function, reference);
    Record& r = Current();
    r.alphaFunction = function;
    r.alphaReference = reference;
    r.alphaFunctionKnown = true;
}

void GLAPIENTRY TrackDepthFunc(GLenum function) {
    Real().DepthFunc(function);
    Record& r = Current();
    r.depthFunction = function;
    r.depthFunctionKnown = true;
}

void GLAPIENTRY TrackDepthMask(GLboolean writes) {
    Real().DepthMask(writes);
    Record& r = Current();
    // Any non-zero value becomes GL_TRUE, so a caller may compare the answer of DepthWrites with
    // GL_TRUE.
    r.depthWrites = writes != GL_FALSE ? GL_TRUE : GL_FALSE;
    r.depthWritesKnown = true;
}

// The test below is written as a negated comparison so that a NaN size also leaves the record
// alone.
void GLAPIENTRY TrackPointSize(GLfloat size) {
    Real().PointSize(size);
    // A size that is not positive is refused and changes nothing.
    if (!(size > 0.0f))
        return;
    Record& r = Current();
    r.pointSize = size;
    r.pointSizeKnown = true;
}

void GLAPIENTRY TrackPixelStorei(GLenum name, GLint value) {
    Real().PixelStorei(name, value);
    // Other names, such as the unpack settings, go to GL but are not kept.
    if (name != GL_PACK_ALIGNMENT)
        return;
    Record& r = Current();
    // Only 1, 2, 4 and 8 are taken; anything else is refused.
    if (value != 1 && value != 2 && value != 4 && value != 8)
        return;
    r.packAlignment = value;
    r.packAlignmentKnown = true;
}

void GLAPIENTRY TrackScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    Real().Scissor(x, y, width, height);
    // A negative size is refused and changes nothing.
    if (width < 0 || height < 0)
        return;
    Record& r = Current();
    r.scissor = GlRect{x, y, width, height};
    r.scissorKnown = true;
}

void GLAPIENTRY TrackViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    Real().Viewport(x, y, width, height);
    if (width < 0 || height < 0)
        return;
    Record& r = Current();
    // The limits are read once per context, at its first viewport, and survive Forget.
    if (r.maxViewport[0] < 0)
        Gl().GetIntegerv(GL_MAX_VIEWPORT_DIMS, r.maxViewport);
    // GL keeps the size within its limits: read back what it made of a size beyond them.
    if (width > r.maxViewport[0] || height > r.maxViewport[1]) {
        // With a limit of 16384, a width of 20000 is cut down by GL. Noting 20000 would be false,
        // so the flag is cleared and the next Viewport() reads the real size.
        r.viewportKnown = false;
        return;
    }
    r.viewport = GlRect{x, y, width, height};
    r.viewportKnown = true;
}

void GLAPIENTRY TrackBindFramebuffer(GLenum target, GLuint framebuffer) {
    Real().BindFramebuffer(target, framebuffer);
    Record& r = Current();
    // GL_FRAMEBUFFER_EXT sets both bindings and so passes this test and the next; the draw and
    // read targets each pass one.
    if (target == GL_FRAMEBUFFER_EXT || target == GL_DRAW_FRAMEBUFFER_EXT) {
        r.drawFramebuffer = framebuffer;
        r.drawFramebufferKnown = true;
    }
    if (target == GL_FRAMEBUFFER_EXT || target == GL_READ_FRAMEBUFFER_EXT) {
        r.readFramebuffer = framebuffer;
        r.readFramebufferKnown = true;
    }
}

void GLAPIENTRY TrackDeleteFramebuffers(GLsizei count, const GLuint* names) {
    Real().DeleteFramebuffers(count, names);
    Record& r = Current();
    // Deleting a bound framebuffer binds framebuffer 0 in its place.
    for (GLsizei i = 0; i < count; ++i) {
        if (names[i] == 0)
            continue;
        // An unknown binding needs no care: its first read comes after the deletion and already
        // sees 0.
        if (r.drawFramebufferKnown && r.drawFramebuffer == names[i])
            r.drawFramebuffer = 0;
        if (r.readFramebufferKnown && r.readFramebuffer == names[i])
            r.readFramebuffer = 0;
    }
}

void GLAPIENTRY TrackActiveTexture(GLenum unit) {
    Real().ActiveTexture(unit);
    Record& r = Current();
    r.activeUnit = unit;
    r.activeUnitKnown = true;
}

void GLAPIENTRY TrackBindTexture(GLenum target, GLuint texture) {
    Real().BindTexture(target, texture);
    // The record keeps GL_TEXTURE_2D bindings only; a rectangle texture bound on the same unit
    // must not overwrite the slot.
    if (target != GL_TEXTURE_2D)
        return;
    Record& r = Current();
    const GLenum unit = KnownActiveUnit(r);
    // The bind lands on the active unit, which may first have to be read from GL. With GL_TEXTURE2
    // active, slot 2 is written and bit 4 set.
    const std::uint32_t index = unit - GL_TEXTURE0;
    if (index >= std::uint32_t(kKeptUnits))
        return;
    r.textures[index] = texture;
    r.texturesKnown |= 1u << index;
}

// One texture may be bound on several units, so the whole row of units is searched for each name.
// The name 0 is skipped, and units not yet known are left for a later read-back.
void GLAPIENTRY TrackDeleteTextures(GLsizei count, const GLuint* names) {
    Real().DeleteTextures(count, names);
    Record& r = Current();
    // Deleting a bound texture leaves its units with texture 0.
    for (GLsizei i = 0; i < count; ++i)
        for (int unit = 0; unit < kKeptUnits && names[i] != 0; ++unit)
            if ((r.texturesKnown & (1u << unit)) != 0 && r.textures[std::size_t(unit)] == names[i])
                r.textures[std::size_t(unit)] = 0;
}

void GLAPIENTRY TrackUseProgram(GLuint program) {
    Real().UseProgram(program);
    Record& r = Current();
    r.program = program;
    r.programKnown = true;
}

void GLAPIENTRY TrackBindBuffer(GLenum target, GLuint buffer) {
    Real().BindBuffer(target, buffer);
    // Other targets, the element array among them, are not kept.
    if (target != GL_ARRAY_BUFFER)
        return;
    Record& r = Current();
    r.arrayBuffer = buffer;
    r.arrayBufferKnown = true;
}

void GLAPIENTRY TrackDeleteBuffers(GLsizei count, const GLuint* names) {
    Real().DeleteBuffers(count, names);
    Record& r = Current();
    // As with textures, deleting the bound buffer leaves 0 bound. Without this the record would
    // name a buffer that no longer exists, and a restore would bind it again.
    for (GLsizei i = 0; i < count; ++i)
        if (r.arrayBufferKnown && names[i] != 0 && r.arrayBuffer == names[i])
            r.arrayBuffer = 0;
}

} // namespace

void GlStateRecord::Track(GlApi& table) {
    // The copy has to come before the entries are replaced, as the Track functions call through
    // it. For the same reason a table must not be passed twice: the copy would then hold
    // TrackEnable, which would call itself without end.
    Real() = table;
    table.Enable = TrackEnable;
    table.Disable = TrackDisable;
    table.ColorMask = TrackColorMask;
    table.ClearColor = TrackClearColor;
    table.ClearDepth = TrackClearDepth;
    table.ClearStencil = TrackClearStencil;
    table.StencilFunc = TrackStencilFunc;
    table.StencilOp = TrackStencilOp;
    table.AlphaFunc = TrackAlphaFunc;
    table.DepthFunc = TrackDepthFunc;
    table.DepthMask = TrackDepthMask;
    table.PointSize = TrackPointSize;
    table.PixelStorei = TrackPixelStorei;
    table.BlendFunc = TrackBlendFunc;
    table.BlendFuncSeparate = TrackBlendFuncSeparate;
    table.BlendEquation = TrackBlendEquation;
    table.BlendEquationSeparate = TrackBlendEquationSeparate;
    table.Scissor = TrackScissor;
    table.Viewport = TrackViewport;
    table.BindFramebuffer = TrackBindFramebuffer;
    table.DeleteFramebuffers = TrackDeleteFramebuffers;
    table.ActiveTexture = TrackActiveTexture;
    table.BindTexture = TrackBindTexture;
    table.DeleteTextures = TrackDeleteTextures;
    table.UseProgram = TrackUseProgram;
    table.BindBuffer = TrackBindBuffer;
    table.DeleteBuffers = TrackDeleteBuffers;
    // State set before this point went past the record, so nothing is assumed about it.
    Forget();
}

// The record is matched to the current context first, and only then do tracked calls stop asking.
// While the pin lives, the thread must not make another context current unless Forget follows, or
// calls would be noted against the wrong one.
ContextPin::ContextPin() {
    AskedRecord();
    ++pins;
}

// The count belongs to the thread, so a pin has to end on the thread that began it.
ContextPin::~ContextPin() {
    --pins;
}

bool ContextPin::Held() {
    return pins > 0;
}

// Drops the known state of the current context, even under a pin. Call it after code that may have
// changed GL without going through the table.
void GlStateRecord::Forget() {
    // Whoever calls Forget may have let code run that made another context current.
    Record& r = AskedRecord();
    Record fresh;
    // A fresh Record has a null context, which would make the next lookup start over and lose the
    // limits copied below.
    fresh.context = r.context;
    fresh.clipPlanes = r.clipPlanes;
    fresh.maxViewport[0] = r.maxViewport[0];
    fresh.maxViewport[1] = r.maxViewport[1];
    r = fresh;
}

// For a texture target the answer is that of the active unit. When the unit is beyond the kept
// ones, TexturingOn gives nullopt, SwitchBit gives -1 for the target, and the question ends at GL.
bool GlStateRecord::IsEnabled(GLenum capability) {
    if (const int target = TextureTargetIndex(capability); target >= 0)
        if (const std::optional<bool> on = TexturingOn(Current(), target))
            return *on;
    if (SwitchBit(capability) < 0)
        return Gl().IsEnabled(capability) == GL_TRUE;
    return SwitchOn(Current(), capability);
}

std::array<GLboolean, 4> GlStateRecord::ColourMask() {
    Record& r = Current();
    if (!r.colourMaskKnown) {
        Gl().GetBooleanv(GL_COLOR_WRITEMASK, r.colourMask.data());
        r.colourMaskKnown = true;
    }
    return r.colourMask;
}

// The switch, the factors and the equations are known separately, so a call after only BlendFunc
// was tracked still reads the switch and the two equations.
GlBlending GlStateRecord::Blending() {
    GlBlending blending;
    Record& r = Current();
    blending.on = SwitchOn(r, GL_BLEND);
    if (!r.blendFactorsKnown) {
        r.blend.sourceColour = GLenum(ReadInteger(GL_BLEND_SRC_RGB));
        r.blend.destinationColour = GLenum(ReadInteger(GL_BLEND_DST_RGB));
        r.blend.sourceAlpha = GLenum(ReadInteger(GL_BLEND_SRC_ALPHA));
        r.blend.destinationAlpha = GLenum(ReadInteger(GL_BLEND_DST_ALPHA));
        r.blendFactorsKnown = true;
    }
    if (!r.blendEquationsKnown) {
        r.blend.colourEquation = GLenum(ReadInteger(GL_BLEND_EQUATION_RGB));
        r.blend.alphaEquation = GLenum(ReadInteger(GL_BLEND_EQUATION_ALPHA));
        r.blendEquationsKnown = true;
    }
    blending.blend = r.blend;
    return blending;
}

// Goes through the table and not the saved copy, so the Track functions note the new state without
// further work here.
void GlStateRecord::SetBlending(const GlBlending& blending) {
    const GlApi& gl = Gl();
    const GlBlend& b = blending.blend;
    // Equal pairs take the plain call, others the separate one; GL ends in the same state either
    // way. Colour and alpha both at GL_ONE, GL_ZERO, for example, go through BlendFunc.
    if (b.sourceColour == b.sourceAlpha && b.destinationColour == b.destinationAlpha)
        gl.BlendFunc(b.sourceColour, b.destinationColour);
    else
        gl.BlendFuncSeparate(b.sourceColour, b.destinationColour, b.sourceAlpha, b.destinationAlpha);
    if (b.colourEquation == b.alphaEquation)
        gl.BlendEquation(b.colourEquation);
    else
        gl.BlendEquationSeparate(b.colourEquation, b.alphaEquation);
    if (blending.on)
        gl.Enable(GL_BLEND);
    else
        gl.Disable(GL_BLEND);
}

std::array<GLfloat, 4> GlStateRecord::ClearColour() {
    Record& r = Current();
    if (!r.clearColourKnown) {
        Gl().GetFloatv(GL_COLOR_CLEAR_VALUE, r.clearColour.data());
        r.clearColourKnown = true;
    }
    return r.clearColour;
}

GLdouble GlStateRecord::ClearDepth() {
    Record& r = Current();
    if (!r.clearDepthKnown) {
        // A depth set through the table comes back as the double that was given, but one read here
        // has float precision: 0.1 returns as about 0.1000000015.
        GLfloat depth = 1.0f;
        Gl().GetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
        r.clearDepth = depth;
        r.clearDepthKnown = true;
    }
    return r.clearDepth;
}

GLint GlStateRecord::ClearStencil() {
    Record& r = Current();
    if (!r.clearStencilKnown) {
        r.clearStencil = ReadInteger(GL_STENCIL_CLEAR_VALUE);
        r.clearStencilKnown = true;
    }
    return r.clearStencil;
}

// Filled in two halves, as StencilFunc and StencilOp are tracked apart. If only StencilFunc was
// seen, just the three operations are read.
GlStencil GlStateRecord::Stencil() {
    Record& r = Current();
    if (!r.stencilFunctionKnown) {
        r.stencil.function = GLenum(ReadInteger(GL_STENCIL_FUNC));
        r.stencil.reference = ReadInteger(GL_STENCIL_REF);
        r.stencil.mask = GLuint(ReadInteger(GL_STENCIL_VALUE_MASK));
        r.stencilFunctionKnown = true;
    }
    if (!r.stencilOperationsKnown) {
        r.stencil.fail = GLenum(ReadInteger(GL_STENCIL_FAIL));
        r.stencil.depthFail = GLenum(ReadInteger(GL_STENCIL_PASS_DEPTH_FAIL));
        r.stencil.pass = GLenum(ReadInteger(GL_STENCIL_PASS_DEPTH_PASS));
        r.stencilOperationsKnown = true;
    }
    return r.stencil;
}

namespace {

// One flag covers the function and its reference value, since AlphaFunc sets them together. Both
// are read here before it is set.
Record& KnownAlphaFunction() {
    Record& r = Current();
    if (!r.alphaFunctionKnown) {
        r.alphaFunction = GLenum(ReadInteger(GL_ALPHA_TEST_FUNC));
        Gl().GetFloatv(GL_ALPHA_TEST_REF, &r.alphaReference);
        r.alphaFunctionKnown = true;
    }
    return r;
}

} // namespace

GLenum GlStateRecord::AlphaFunction() {
    return KnownAlphaFunction().alphaFunction;
}

GLfloat GlStateRecord::AlphaReference() {
    return KnownAlphaFunction().alphaReference;
}

GLenum GlStateRecord::DepthFunction() {
    Record& r = Current();
    if (!r.depthFunctionKnown) {
        r.depthFunction = GLenum(ReadInteger(GL_DEPTH_FUNC));
        r.depthFunctionKnown = true;
    }
    return r.depthFunction;
}

GLboolean GlStateRecord::DepthWrites() {
    Record& r = Current();
    if (!r.depthWritesKnown) {
        GLboolean writes = GL_TRUE;
        Gl().GetBooleanv(GL_DEPTH_WRITEMASK, &writes);
        r.depthWrites = writes != GL_FALSE ? GL_TRUE : GL_FALSE;
        r.depthWritesKnown = true;
    }
    return r.depthWrites;
}

GLfloat GlStateRecord::PointSize() {
    Record& r = Current();
    if (!r.pointSizeKnown) {
        Gl().GetFloatv(GL_POINT_SIZE, &r.pointSize);
        r.pointSizeKnown = true;
    }
    return r.pointSize;
}

GLint GlStateRecord::PackAlignment() {
    Record& r = Current();
    if (!r.packAlignmentKnown) {
        r.packAlignment = ReadInteger(GL_PACK_ALIGNMENT);
        r.packAlignmentKnown = true;
    }
    return r.packAlignment;
}

GlRect GlStateRecord::ScissorBox() {
    Record& r = Current();
    if (!r.scissorKnown) {
        r.scissor = ReadRect(GL_SCISSOR_BOX);
        r.scissorKnown = true;
    }
    return r.scissor;
}

// After a viewport beyond the limits this is where the size GL settled on enters the record.
GlRect GlStateRecord::Viewport() {
    Record& r = Current();
    if (!r.viewportKnown) {
        r.viewport = ReadRect(GL_VIEWPORT);
        r.viewportKnown = true;
    }
    return r.viewport;
}

GLuint GlStateRecord::DrawFramebuffer() {
    Record& r = Current();
    if (!r.drawFramebufferKnown) {
        r.drawFramebuffer = GLuint(ReadInteger(GL_DRAW_FRAMEBUFFER_BINDING_EXT));
        r.drawFramebufferKnown = true;
    }
    return r.drawFramebuffer;
}

GLenum GlStateRecord::ActiveTexture() {
    return KnownActiveUnit(Current());
}

// GL tells the 2D binding of the active unit only, so an unknown binding on another unit needs a
// switch there and back. Asked for GL_TEXTURE5 with GL_TEXTURE0 active, it activates unit 5,
// reads, returns to unit 0, and stores slot 5 with bit 32.
GLuint GlStateRecord::Texture2D(GLenum unit) {
    Record& r = Current();
    const std::uint32_t index = unit - GL_TEXTURE0;
    const bool kept = index < std::uint32_t(kKeptUnits);
    if (kept && (r.texturesKnown & (1u << index)) != 0)
        return r.textures[index];
    // Must be read before the switch below, as it is the unit to go back to. The switches use the
    // saved table, so the record keeps naming this unit throughout.
    const GLenum active = KnownActiveUnit(r);
    if (active != unit)
        Real().ActiveTexture(unit);
    const auto texture = GLuint(ReadInteger(GL_TEXTURE_BINDING_2D));
    if (active != unit)
        Real().ActiveTexture(active);
    // Units beyond the kept ones are not stored and repeat the read at each call.
    if (kept) {
        r.textures[index] = texture;
        r.texturesKnown |= 1u << index;
    }
    return texture;
}

GLuint GlStateRecord::Program() {
    Record& r = Current();
    if (!r.programKnown) {
        r.program = GLuint(ReadInteger(GL_CURRENT_PROGRAM));
        r.programKnown = true;
    }
    return r.program;
}

GLuint GlStateRecord::ArrayBuffer() {
    Record& r = Current();
    if (!r.arrayBufferKnown) {
        r.arrayBuffer = GLuint(ReadInteger(GL_ARRAY_BUFFER_BINDING));
        r.arrayBufferKnown = true;
    }
    return r.arrayBuffer;
}

// True when none of the listed tests or modes could drop a fragment or alter what it writes. It
// stops at the first one that is on, so later switches may stay unknown. With scissorAllowed the
// scissor test is not looked at, for callers to whom a clipped area is acceptable.
bool GlStateRecord::FragmentsWritePlainly(bool scissorAllowed) {
    // Each entry must also be in kSwitches, because SwitchOn has no answer for a capability
    // without a bit.
    static constexpr GLenum kBlocking[] = {
        GL_BLEND,     GL_DEPTH_TEST,     GL_STENCIL_TEST,       GL_ALPHA_TEST,
        GL_CULL_FACE, GL_COLOR_LOGIC_OP, GL_RASTERIZER_DISCARD, GL_POLYGON_STIPPLE};
    Record& r = Current();
    for (const GLenum s : kBlocking)
        if (SwitchOn(r, s))
            return false;
    if (!scissorAllowed && SwitchOn(r, GL_SCISSOR_TEST))
        return false;
    if (r.clipPlanes < 0)
        r.clipPlanes = ReadInteger(GL_MAX_CLIP_PLANES);
    // Planes 0 to 7 come from the record and higher ones from GL at each call. With a limit of 10,
    // planes 8 and 9 cost a query each time; with 8 or fewer, none does once they are known.
    for (GLint i = 0; i < r.clipPlanes; ++i) {
        const auto plane = GLenum(GL_CLIP_PLANE0 + i);
        if (i < kKeptClipPlanes ? SwitchOn(r, plane) : Gl().IsEnabled(plane) == GL_TRUE)
            return false;
    }
    // No Track function covers the polygon mode, so what is read here is served until Forget or a
    // change of context.
    if (!r.polygonModeKnown) {
        Gl().GetIntegerv(GL_POLYGON_MODE, r.polygonMode);
        r.polygonModeKnown = true;
    }
    // GL reports the front and the back mode; lines or points on either side would leave gaps in a
    // fill.
    return r.polygonMode[0] == GL_FILL && r.polygonMode[1] == GL_FILL;
}

// True when a draw replaces what lies under it in all four channels, within the scissor box if
// there is one. The sample switches come first, as they can leave part of a pixel's samples
// unwritten.
bool GlStateRecord::DrawOverwrites() {
    Record& r = Current();
    for (const GLenum s : {GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE, GL_SAMPLE_MASK})
        if (SwitchOn(r, s))
            return false;
    if (!FragmentsWritePlainly(true))
        return false;
    const std::array<GLboolean, 4> mask = ColourMask();
    // One channel masked off is enough for the old content to show through.
    return mask[0] && mask[1] && mask[2] && mask[3];
}

// With no box the object does nothing, at either end, and the scissor state stays as the caller
// had it.
ScopedScissor::ScopedScissor(const std::optional<GlRect>& box) : active_(box.has_value()) {
    if (!active_)
        return;
    // Both are read before the calls below, since the record follows those at once and would give
    // the new values.
    wasOn_ = GlStateRecord::IsEnabled(GL_SCISSOR_TEST);
    saved_ = GlStateRecord::ScissorBox();
    const GlApi& gl = Gl();
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(box->x, box->y, box->width, box->height);
}

ScopedScissor::~ScopedScissor() {
    if (!active_)
        return;
    const GlApi& gl = Gl();
    gl.Scissor(saved_.x, saved_.y, saved_.width, saved_.height);
    if (!wasOn_)
        gl.Disable(GL_SCISSOR_TEST);
}

// The old blending is saved in full before the body runs. Without a value only the switch is
// turned off; factors and equations stay as they are.
ScopedBlend::ScopedBlend(const std::optional<GlBlend>& blend) : saved_(GlStateRecord::Blending()) {
    if (blend)
        GlStateRecord::SetBlending(GlBlending{true, *blend});
    else
        Gl().Disable(GL_BLEND);
}

// Changes nothing itself: for a scope whose own code sets the blending and wants it put back.
ScopedBlend::ScopedBlend() : saved_(GlStateRecord::Blending()) {}

ScopedBlend::~ScopedBlend() {
    GlStateRecord::SetBlending(saved_);
}

ScopedSwitch::ScopedSwitch(GLenum capability, bool on)
    : capability_(capability), wasOn_(GlStateRecord::IsEnabled(capability)) {
    // Texturing is switched on the active unit, so the unit is kept as well: code in the scope may
    // activate another before the destructor runs.
    if (TextureTargetIndex(capability) >= 0)
        unit_ = GlStateRecord::ActiveTexture();
    if (on)
        Gl().Enable(capability);
    else
        Gl().Disable(capability);
}

ScopedSwitch::~ScopedSwitch() {
    const GlApi& gl = Gl();
    // A zero unit_ marks a switch that is not tied to a unit. Both sides are then 0, and the two
    // unit changes below are skipped.
    const GLenum active = unit_ != 0 ? GlStateRecord::ActiveTexture() : 0;
    if (active != unit_)
        gl.ActiveTexture(unit_);
    if (wasOn_)
        gl.Enable(capability_);
    else
        gl.Disable(capability_);
    // Goes back to the unit the scope left active, not to the one active at the start.
    if (active != unit_)
        gl.ActiveTexture(active);
}

// The initialiser reads the old mask before the body sets the new one. The classes below rely on
// the same order, and nested scopes come undone correctly because C++ destroys them in reverse.
ScopedColourMask::ScopedColourMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
    : saved_(GlStateRecord::ColourMask()) {
    Gl().ColorMask(red, green, blue, alpha);
}

ScopedColourMask::~ScopedColourMask() {
    Gl().ColorMask(saved_[0], saved_[1], saved_[2], saved_[3]);
}

ScopedClearColour::ScopedClearColour(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
    : saved_(GlStateRecord::ClearColour()) {
    Gl().ClearColor(red, green, blue, alpha);
}

ScopedClearColour::~ScopedClearColour() {
    Gl().ClearColor(saved_[0], saved_[1], saved_[2], saved_[3]);
}

ScopedClearDepth::ScopedClearDepth(GLdouble depth) : saved_(GlStateRecord::ClearDepth()) {
    Gl().ClearDepth(depth);
}

ScopedClearDepth::~ScopedClearDepth() {
    Gl().ClearDepth(saved_);
}

ScopedClearStencil::ScopedClearStencil(GLint value) : saved_(GlStateRecord::ClearStencil()) {
    Gl().ClearStencil(value);
}

ScopedClearStencil::~ScopedClearStencil() {
    Gl().ClearStencil(saved_);
}

namespace {

// Both calls set the front and back faces alike, and through the table, so the record takes the
// new values.
void SetStencil(const GlStencil& s) {
    const GlApi& gl = Gl();
    gl.StencilFunc(s.function, s.reference, s.mask);
    gl.StencilOp(s.fail, s.depthFail, s.pass);
}

} // namespace

// Switch, function and operations are three separate pieces of state, so all are saved before the
// first is changed.
ScopedStencilTest::ScopedStencilTest(const GlStencil& stencil)
    : wasOn_(GlStateRecord::IsEnabled(GL_STENCIL_TEST)), saved_(GlStateRecord::Stencil()) {
    SetStencil(stencil);
    Gl().Enable(GL_STENCIL_TEST);
}

ScopedStencilTest::~ScopedStencilTest() {
    if (!wasOn_)
        Gl().Disable(GL_STENCIL_TEST);
    SetStencil(saved_);
}

ScopedAlphaTest::ScopedAlphaTest(GLenum function, GLfloat reference)
    : wasOn_(GlStateRecord::IsEnabled(GL_ALPHA_TEST)), function_(GlStateRecord::AlphaFunction()),
      reference_(GlStateRecord::AlphaReference()) {
    const GlApi& gl = Gl();
    gl.AlphaFunc(function, reference);
    gl.Enable(GL_ALPHA_TEST);
}

ScopedAlphaTest::~ScopedAlphaTest() {
    const GlApi& gl = Gl();
    if (!wasOn_)
        gl.Disable(GL_ALPHA_TEST);
    gl.AlphaFunc(function_, reference_);
}

// GL writes no depth while the depth test is off, whatever the depth mask says. To write depth
// without rejecting anything, pass GL_ALWAYS with GL_TRUE.
ScopedDepthTest::ScopedDepthTest(GLenum function, GLboolean writes)
    : wasOn_(GlStateRecord::IsEnabled(GL_DEPTH_TEST)), function_(GlStateRecord::DepthFunction()),
      writes_(GlStateRecord::DepthWrites()) {
    const GlApi& gl = Gl();
    gl.DepthMask(writes);
    gl.DepthFunc(function);
    gl.Enable(GL_DEPTH_TEST);
}

ScopedDepthTest::~ScopedDepthTest() {
    const GlApi& gl = Gl();
    if (!wasOn_)
        gl.Disable(GL_DEPTH_TEST);
    gl.DepthFunc(function_);
    gl.DepthMask(writes_);
}

ScopedPointSize::ScopedPointSize(GLfloat size) : saved_(GlStateRecord::PointSize()) {
    Gl().PointSize(size);
}

ScopedPointSize::~ScopedPointSize() {
    Gl().PointSize(saved_);
}

// Sets how rows are padded in read-backs. A row of three RGB byte pixels is 9 bytes: it takes 12
// at GL's default alignment of 4, and 9 at alignment 1.
ScopedPackAlignment::ScopedPackAlignment(GLint alignment) : saved_(GlStateRecord::PackAlignment()) {
    Gl().PixelStorei(GL_PACK_ALIGNMENT, alignment);
}

ScopedPackAlignment::~ScopedPackAlignment() {
    Gl().PixelStorei(GL_PACK_ALIGNMENT, saved_);
}

// Only saves: the code in the scope binds its own framebuffer and sets its own viewport.
ScopedFramebufferAndViewport::ScopedFramebufferAndViewport()
    : framebuffer_(GlStateRecord::DrawFramebuffer()), viewport_(GlStateRecord::Viewport()) {}

ScopedFramebufferAndViewport::~ScopedFramebufferAndViewport() {
    const GlApi& gl = Gl();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer_);
    gl.Viewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
}

// Saves the active unit and the 2D texture on the given unit, and leaves both as they are.
// Texture2D returns to the active unit by itself if it has to look elsewhere.
ScopedTextureUnit::ScopedTextureUnit(GLenum unit)
    : active_(GlStateRecord::ActiveTexture()), unit_(unit), texture_(GlStateRecord::Texture2D(unit)) {}

ScopedTextureUnit::~ScopedTextureUnit() {
    const GlApi& gl = Gl();
    // The order matters: the bind acts on the active unit, so unit_ comes first, and the unit that
    // was active at the start is put back last.
    gl.ActiveTexture(unit_);
    gl.BindTexture(GL_TEXTURE_2D, texture_);
    gl.ActiveTexture(active_);
}

namespace {
// Null means that nobody is told.
std::atomic<ForeignGlCalls::Watcher> g_foreignWatcher{nullptr};
} // namespace

void ForeignGlCalls::Watch(Watcher watcher) {
    // Pairs with the acquire in Tell: what the caller wrote before Watch is visible to the watcher
    // when it runs on another thread. A Tell already under way may still call the former watcher
    // after this returns.
    g_foreignWatcher.store(watcher, std::memory_order_release);
}

void ForeignGlCalls::Tell(bool begins) {
    // Loaded once, so the pointer tested is the pointer called even if Watch changes it in
    // between.
    if (const Watcher watcher = g_foreignWatcher.load(std::memory_order_acquire))
        watcher(begins);
}

} // namespace kcore::gl
