#pragma once
// What the program asks of the graphics driver before it builds its engines: the version texts,
// the extension list, the limits and the colour depth of the display, checked against the
// minimum the renderers need. Runs against the GL context that is current on the calling thread.
// Free of Qt's GL headers, which cannot share a file with GLEW's.

#include <settings/LorvexAppApi.h>

#include <iosfwd>
#include <string>

namespace oxel::ui::common {

// The GL queries the checks make; tests replace it to play a weaker driver.
class GlApi {
public:
    virtual ~GlApi() = default;
    // glGetString; null when the driver gives nothing.
    virtual const char* GetString(unsigned name) const = 0;
    // glGetIntegerv of one value; false when the query failed.
    virtual bool GetInteger(unsigned name, int* value) const = 0;
    // The bits per pixel of the display the program draws on.
    virtual int BitsPerPixel() const = 0;
};

// The driver of the current context.
LORVEX_APP_API const GlApi& CurrentGlApi();

// GLEW's entry points for the current context. False when GLEW cannot initialise on it.
bool InitializeGlew();

// The major and minor numbers at the start of GL_VERSION ("2.1.2 Vendor" gives 2 and 1). False
// when the driver has no version text.
LORVEX_APP_API bool GetOpenGLVersion(int& major, int& minor, const GlApi& gl = CurrentGlApi());
// The same for GL_SHADING_LANGUAGE_VERSION, asked only of a driver of OpenGL 2 or later.
LORVEX_APP_API bool GetGLSLVersion(int& major, int& minor, const GlApi& gl = CurrentGlApi());
// Whether name is one of the blank-separated entries of GL_EXTENSIONS (whole entries only).
LORVEX_APP_API bool HasGLExtension(const char* name, const GlApi& gl = CurrentGlApi());

// Writes "OpenGL version: ", "OpenGLSL version: " and "Bits per pixel: " lines, and a line for
// each limit and extension that falls short; true when OpenGL 2.0, GLSL 1.3, a 32-bit display and
// every limit and extension are there.
LORVEX_APP_API bool CheckOpenGLCapabilities(const GlApi& gl, std::ostream& out);
// The same for the current context, written to standard output.
LORVEX_APP_API bool CheckOpenGLCapabilities();

// Vendor, renderer and version of the current context, one per line.
LORVEX_APP_API std::string GetGLDriverText();

// Reads and drops pending GL errors, at most 21 reads in all.
LORVEX_APP_API void ClearGlErrors();
// glGetError of the current context.
LORVEX_APP_API unsigned GetGlError();

} // namespace oxel::ui::common
