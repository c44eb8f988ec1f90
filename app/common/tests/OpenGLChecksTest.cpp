// The capability check against the real driver of the test's X server, and against a played
// driver for the failures: version parsing, the decimal GLSL comparison, extension tokens, limits.

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OpenGLChecks.h>
#include <common/gl/OxelRenderContext.h>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

using namespace oxel::ui::common;

namespace {

// Both constants are keys into PlayedGl: this one is made to fail, the next is given a low limit.
constexpr unsigned kMaxDrawBuffers = 0x8824;
constexpr unsigned kMaxVertexUniforms = 0x8B4A;

// Enough for the check to pass. Entries are parted by single spaces, and the last test cuts one
// out together with its leading space, so GL_EXT_pixel_buffer_object must not come first.
const char* kAllExtensions =
    "GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample GL_EXT_framebuffer_blit GL_ARB_texture_float "
    "GL_EXT_blend_func_separate GL_ARB_fragment_program GL_ARB_fragment_shader GL_ARB_vertex_program "
    "GL_ARB_vertex_shader GL_ARB_multisample GL_ARB_draw_buffers GL_ARB_texture_non_power_of_two "
    "GL_EXT_pixel_buffer_object GL_EXT_packed_depth_stencil";

// A driver that answers what the test says, and generously for everything else.
class PlayedGl : public GlApi {
public:
    std::string version = "4.5 (Compatibility Profile) Mesa";
    std::string shading = "4.50";
    std::string extensions = kAllExtensions;
    // Limits set by a test; a name that is not in the map is answered with 65536.
    std::map<unsigned, int> limits;
    // Names whose query fails. This is looked at before the limits, so a name in both fails.
    std::set<unsigned> failing;
    int bitsPerPixel = 32;

    // The pointers lead into the member strings and hold only until a string is changed or the
    // object goes. Other names give null.
    const char* GetString(unsigned name) const override {
        switch (name) {
        case GL_VERSION:
            return version.c_str();
        case 0x8B8C: // GL_SHADING_LANGUAGE_VERSION
            return shading.c_str();
        case GL_EXTENSIONS:
            return extensions.c_str();
        default:
            return nullptr;
        }
    }
    bool GetInteger(unsigned name, int* value) const override {
        // The caller's value is left untouched on failure, so the check has to supply its own
        // answer for that case.
        if (failing.count(name))
            return false;
        const auto it = limits.find(name);
        *value = it != limits.end() ? it->second : 65536;
        return true;
    }
    int BitsPerPixel() const override { return bitsPerPixel; }
};

// Returns the written text and passes the verdict through ok, so one call lets a test compare
// both.
std::string Report(const GlApi& gl, bool* ok) {
    std::ostringstream out;
    *ok = CheckOpenGLCapabilities(gl, out);
    return out.str();
}

} // namespace

TEST(OpenGLChecks, TheTestServersDriverPassesWithOnlyTheThreeVersionLines) {
    // OpenGL can only be queried with a context current on this thread, so this comes before
    // CurrentGlApi is used.
    OxelApplication::Instance()->GetDocument()->GetRenderContext()->MakeCurrent();
    bool ok = false;
    EXPECT_EQ(Report(CurrentGlApi(), &ok),
              "OpenGL version: 4.5\nOpenGLSL version: 4.50\nBits per pixel: 32\n");
    EXPECT_TRUE(ok);
    const std::string driver = GetGLDriverText();
    EXPECT_EQ(std::count(driver.begin(), driver.end(), '\n'), 2);
    // Ties the test to Mesa's software renderer; on a machine with another driver this line fails.
    EXPECT_NE(driver.find("llvmpipe"), std::string::npos);
}

TEST(OpenGLChecks, TooOldOrTooShallowStopsAfterTheVersionLines) {
    // GLSL versions compare as decimals: "1.3" passes just like "1.30", while "1.20" and "1.1"
    // fail. Comparing the minor numbers as integers would put 3 below 20 and refuse "1.3". With
    // OpenGL 1.5 the shading version is given as 0.0, whatever the driver says.
    struct Case {
        const char* version;
        const char* shading;
        int bitsPerPixel;
        bool passes;
        const char* lines;
    } cases[] = {
        {"4.5 Mesa", "4.50", 16, false, "OpenGL version: 4.5\nOpenGLSL version: 4.50\nBits per pixel: 16\n"},
        {"1.5 Mesa 22.3.6", "4.50", 32, false,
         "OpenGL version: 1.5\nOpenGLSL version: 0.0\nBits per pixel: 32\n"},
        {"2.1.2 NVIDIA 300.1", "1.20", 32, false,
         "OpenGL version: 2.1\nOpenGLSL version: 1.20\nBits per pixel: 32\n"},
        {"2.1", "1.10", 32, false, "OpenGL version: 2.1\nOpenGLSL version: 1.10\nBits per pixel: 32\n"},
        {"2.1", "1.1", 32, false, "OpenGL version: 2.1\nOpenGLSL version: 1.1\nBits per pixel: 32\n"},
        {"2.1", "1.30", 32, true, "OpenGL version: 2.1\nOpenGLSL version: 1.30\nBits per pixel: 32\n"},
        {"2.1", "1.3", 32, true, "OpenGL version: 2.1\nOpenGLSL version: 1.3\nBits per pixel: 32\n"},
        {"3.0", "1.5", 32, true, "OpenGL version: 3.0\nOpenGLSL version: 1.5\nBits per pixel: 32\n"},
        {"4.5", "4.50 NVIDIA", 32, true, "OpenGL version: 4.5\nOpenGLSL version: 4.50\nBits per pixel: 32\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " / " + c.shading);
        PlayedGl gl;
        gl.version = c.version;
        gl.shading = c.shading;
        gl.bitsPerPixel = c.bitsPerPixel;
        // Starts as the opposite of the expected verdict, so a value left over from here cannot
        // pass.
        bool ok = !c.passes;
        EXPECT_EQ(Report(gl, &ok), c.lines);
        EXPECT_EQ(ok, c.passes);
    }
}

TEST(OpenGLChecks, VersionsAreReadAsTheDriverWritesThem) {
    PlayedGl gl;
    gl.version = "2.1.2 NVIDIA 300.1";
    gl.shading = "1.20";
    int major = -1, minor = -1;
    // Only the first two numbers count: "2.1.2 NVIDIA 300.1" gives 2 and 1, and the rest is
    // ignored.
    EXPECT_TRUE(GetOpenGLVersion(major, minor, gl));
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 1);
    EXPECT_TRUE(GetGLSLVersion(major, minor, gl));
    EXPECT_EQ(major, 1);
    // The minor part is read as a whole number, so "1.20" gives 20 and not 2.
    EXPECT_EQ(minor, 20);
    gl.version = "1.5";
    // On failure both numbers are set to 0; the 1 and 20 from the call above do not stay behind.
    EXPECT_FALSE(GetGLSLVersion(major, minor, gl));
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
}

TEST(OpenGLChecks, ExtensionsMatchWholeEntriesOnly) {
    PlayedGl gl;
    // Covers both directions of a partial match: the first entry is longer than the name asked
    // for, the last one shorter. The last entry also has no space after it.
    gl.extensions = "GL_ARB_multisample_extra GL_ARB_pixel_buffer_object GL_EXT_blend";
    EXPECT_FALSE(HasGLExtension("GL_ARB_multisample", gl));
    EXPECT_TRUE(HasGLExtension("GL_ARB_pixel_buffer_object", gl));
    EXPECT_FALSE(HasGLExtension("GL_EXT_blend_func_separate", gl));
    EXPECT_TRUE(HasGLExtension("GL_EXT_blend", gl));
    // A plain substring search would find an empty name in any list.
    EXPECT_FALSE(HasGLExtension("", gl));
}

TEST(OpenGLChecks, EveryShortfallIsReportedAfterTheFirst) {
    PlayedGl gl;
    // Three of the four shader extensions, only the ARB pixel buffer, no multisample.
    gl.extensions =
        "GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample GL_EXT_framebuffer_blit "
        "GL_ARB_texture_float GL_EXT_blend_func_separate GL_ARB_fragment_program "
        "GL_ARB_fragment_shader GL_ARB_vertex_program GL_ARB_multisample_extra GL_ARB_draw_buffers "
        "GL_ARB_texture_non_power_of_two GL_ARB_pixel_buffer_object GL_EXT_packed_depth_stencil";
    gl.limits[GL_MAX_TEXTURE_SIZE] = 2048;
    gl.limits[kMaxVertexUniforms] = 256;
    // A failed query shows up in the report as -1 and counts as a shortfall.
    gl.failing.insert(kMaxDrawBuffers);
    bool ok = true;
    // One missing shader extension lists all four, even the three that are present.
    // GL_ARB_multisample_extra does not stand in for GL_ARB_multisample, and the ARB pixel buffer
    // alone is enough, so no pixel buffer line appears.
    EXPECT_EQ(Report(gl, &ok), "OpenGL version: 4.5\nOpenGLSL version: 4.50\nBits per pixel: 32\n"
                               " MaxTextureSize is insufficient: 2048\n"
                               "MaxUniforms is insufficient: 256 65536\n"
                               " MaxFBOColorAttachments is insufficient: -1\n"
                               " Required GL_ARB_fragment_program\n"
                               " Required GL_ARB_fragment_shader\n"
                               " Required GL_ARB_vertex_program\n"
                               " Required GL_ARB_vertex_shader\n"
                               " Required GL_ARB_multisample\n");
    EXPECT_FALSE(ok);

    PlayedGl neither;
    neither.extensions = std::string(kAllExtensions)
                             .replace(std::string(kAllExtensions).find(" GL_EXT_pixel"),
                                      std::string(" GL_EXT_pixel_buffer_object").size(), "");
    // Skips the three version lines, which take 20 + 23 + 19 = 62 characters with their line ends.
    // With neither pixel buffer extension present both names are listed, though either one would
    // do.
    EXPECT_EQ(Report(neither, &ok).substr(62),
              " Required GL_EXT_pixel_buffer_object\n Required GL_ARB_pixel_buffer_object\n");
    EXPECT_FALSE(ok);
}
