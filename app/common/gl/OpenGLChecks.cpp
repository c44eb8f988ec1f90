// GLEW first: it must come before any other GL header.
#include <GL/glew.h>

#include <common/gl/OpenGLChecks.h>
#include <common/gl/XDisplay.h>

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>

namespace oxel::ui::common {
namespace {

// Holds no state: each GL query goes to the context current on the calling thread, so one shared
// object can serve every caller.
class CurrentContextGl final : public GlApi {
public:
    const char* GetString(unsigned name) const override {
        return reinterpret_cast<const char*>(glGetString(name));
    }
    bool GetInteger(unsigned name, int* value) const override {
        // Empties the error queue first, so that the glGetError at the end speaks for this query
        // and not for an older call.
        while (glGetError() != GL_NO_ERROR) {
        }
        GLint result = -1;
        glGetIntegerv(name, &result);
        *value = result;
        return glGetError() == GL_NO_ERROR;
    }
    int BitsPerPixel() const override { return DisplayBitsPerPixel(); }
};

// "major<separator>minor..." as a formatted stream reads it: the outputs keep what was read.
// digits gets the text of the minor number, so that "1.30" and "1.3" compare as equal decimals.
void ParseVersion(const char* text, int& major, int& minor, std::string* digits) {
    major = 0;
    minor = 0;
    // "2.1.2 Vendor" gives major 2, separator '.' and minorText "1"; the second dot ends the digit
    // loop. Text without a leading number fails the stream, which skips the loop and leaves 0 and
    // 0.
    std::istringstream in(text);
    char separator = 0;
    in >> major;
    if (!in)
        major = 0;
    in.get(separator);
    std::string minorText;
    while (in && std::isdigit(static_cast<unsigned char>(in.peek())))
        minorText += char(in.get());
    // Nine digits at most, since stoi throws on a value beyond int; 999999999 still fits.
    if (!minorText.empty())
        minor = std::stoi(minorText.substr(0, 9));
    if (digits)
        *digits = minorText;
}

// Whether major.digits, read as a decimal number, is at least wantMajor.wantTenths.
bool AtLeast(int major, const std::string& digits, int wantMajor, int wantTenths) {
    if (major != wantMajor)
        return major > wantMajor;
    // Only the first digit after the separator counts: "30" and "3" both give 3 tenths, whereas
    // the parsed minors 30 and 3 would differ. "20" gives 2 and fails against 3; no digits count
    // as 0.
    const int tenths = digits.empty() ? 0 : digits[0] - '0';
    if (tenths != wantTenths)
        return tenths > wantTenths;
    return true;
}

struct Limit {
    unsigned name;
    int minimum;
    const char* line;
};

} // namespace

const GlApi& CurrentGlApi() {
    static const CurrentContextGl gl;
    return gl;
}

bool InitializeGlew() {
    // Must be set before glewInit: GLEW then loads entry points by asking the driver for them,
    // also where the extension list leaves them out.
    glewExperimental = GL_TRUE;
    return glewInit() == GLEW_OK;
}

bool GetOpenGLVersion(int& major, int& minor, const GlApi& gl) {
    major = 0;
    minor = 0;
    const char* text = gl.GetString(GL_VERSION);
    if (text == nullptr)
        return false;
    ParseVersion(text, major, minor, nullptr);
    return true;
}

bool GetGLSLVersion(int& major, int& minor, const GlApi& gl) {
    major = 0;
    minor = 0;
    int glMajor = 0, glMinor = 0;
    if (!GetOpenGLVersion(glMajor, glMinor, gl) || glMajor < 2)
        return false;
    const char* text = gl.GetString(GL_SHADING_LANGUAGE_VERSION);
    if (text == nullptr)
        return false;
    ParseVersion(text, major, minor, nullptr);
    return true;
}

bool HasGLExtension(const char* name, const GlApi& gl) {
    const char* list = gl.GetString(GL_EXTENSIONS);
    if (list == nullptr || name == nullptr)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; *p != '\0';) {
        const char* end = std::strchr(p, ' ');
        // The length test keeps prefixes from matching: GL_ARB_draw_buffers has 19 characters and
        // does not match the 25 of GL_ARB_draw_buffers_blend. Two blanks in a row make an entry of
        // length 0, which matches no non-empty name.
        const std::size_t tokenLength = end ? std::size_t(end - p) : std::strlen(p);
        if (tokenLength == length && std::strncmp(p, name, length) == 0)
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

bool CheckOpenGLCapabilities(const GlApi& gl, std::ostream& out) {
    int glMajor = 0, glMinor = 0;
    // The result can be dropped: without a version text both numbers stay 0, which the test for
    // OpenGL 2 below turns into false.
    GetOpenGLVersion(glMajor, glMinor, gl);
    int slMajor = 0, slMinor = 0;
    std::string slDigits;
    if (glMajor >= 2) {
        if (const char* text = gl.GetString(GL_SHADING_LANGUAGE_VERSION))
            ParseVersion(text, slMajor, slMinor, &slDigits);
    }
    const int depth = gl.BitsPerPixel();
    out << "OpenGL version: " << glMajor << "." << glMinor << "\n";
    out << "OpenGLSL version: " << slMajor << "." << slMinor << "\n";
    out << "Bits per pixel: " << depth << "\n";
    // The report lines come before this return, so a refusal here still shows the values, but
    // limits and extensions are not looked at. A depth of 0, as without an X connection, fails
    // too.
    if (glMajor < 2 || !AtLeast(slMajor, slDigits, 1, 3) || depth != 32)
        return false;

    // Lowered by each shortfall instead of returning at once, so that one run reports them all.
    bool ok = true;
    static const Limit limits[] = {
        {GL_MAX_TEXTURE_SIZE, 4096, " MaxTextureSize is insufficient: "},
        {GL_MAX_VARYING_FLOATS, 32, "MaxVaryings is insufficient: "},
        {GL_MAX_VERTEX_ATTRIBS, 16, "MaxVertexAttributes is insufficient: "},
        {GL_MAX_TEXTURE_IMAGE_UNITS, 16, "MaxTextureImageUnits is insufficient: "},
        {GL_MAX_RENDERBUFFER_SIZE, 4096, " maxRenderBufferSize is insufficient: "},
        {GL_MAX_DRAW_BUFFERS, 2, " MaxFBOColorAttachments is insufficient: "},
    };
    // A failed query counts as -1, below each minimum in use, so it is reported as a shortfall
    // rather than passed over.
    const auto query = [&gl](unsigned name) {
        int value = -1;
        if (!gl.GetInteger(name, &value))
            value = -1;
        return value;
    };
    for (const Limit& limit : limits) {
        // The uniform limits share one line, between the varyings and the vertex attributes.
        if (limit.name == GL_MAX_VERTEX_ATTRIBS) {
            // This block hangs on the GL_MAX_VERTEX_ATTRIBS row; without that row the uniform
            // limits would go untested.
            const int fragment = query(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS);
            const int vertex = query(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
            if (fragment < 1024 || vertex < 512) {
                out << "MaxUniforms is insufficient: " << vertex << " " << fragment << "\n";
                ok = false;
            }
        }
        const int value = query(limit.name);
        if (value < limit.minimum) {
            out << limit.line << value << "\n";
            ok = false;
        }
    }

    // Each row: the extensions of which all (or, for the pixel buffer row, any) must be present;
    // a row that fails reports every name in it.
    struct Row {
        std::initializer_list<const char*> names;
        bool any;
    };
    static const Row rows[] = {
        {{"GL_EXT_framebuffer_object", "GL_EXT_framebuffer_multisample", "GL_EXT_framebuffer_blit"}, false},
        {{"GL_ARB_texture_float"}, false},
        {{"GL_EXT_blend_func_separate"}, false},
        {{"GL_ARB_fragment_program", "GL_ARB_fragment_shader", "GL_ARB_vertex_program",
          "GL_ARB_vertex_shader"},
         false},
        {{"GL_ARB_multisample"}, false},
        {{"GL_ARB_draw_buffers"}, false},
        {{"GL_ARB_texture_non_power_of_two"}, false},
        {{"GL_EXT_pixel_buffer_object", "GL_ARB_pixel_buffer_object"}, true},
        {{"GL_EXT_packed_depth_stencil"}, false},
    };
    for (const Row& row : rows) {
        bool all = true, any = false;
        for (const char* name : row.names) {
            const bool has = HasGLExtension(name, gl);
            all = all && has;
            any = any || has;
        }
        // With only GL_ARB_pixel_buffer_object listed, the pixel buffer row ends with all false
        // and any true, and passes because its own flag picks any.
        if (row.any ? any : all)
            continue;
        for (const char* name : row.names)
            out << " Required " << name << "\n";
        ok = false;
    }
    return ok;
}

bool CheckOpenGLCapabilities() {
    return CheckOpenGLCapabilities(CurrentGlApi(), std::cout);
}

std::string GetGLDriverText() {
    const auto text = [](GLenum name) {
        // A std::string must not be built from null, so a missing text becomes an empty line and
        // the other two keep their places.
        const char* value = reinterpret_cast<const char*>(glGetString(name));
        return std::string(value ? value : "");
    };
    return text(GL_VENDOR) + "\n" + text(GL_RENDERER) + "\n" + text(GL_VERSION);
}

void ClearGlErrors() {
    // The count is tested before the read and ends the loop on a driver that keeps returning an
    // error.
    for (int i = 0; i < 21 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

unsigned GetGlError() {
    return glGetError();
}

} // namespace oxel::ui::common
