#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <stdexcept>
#include <string>

namespace kcore::gl {

GlApi& Gl() {
    static GlApi api;
    return api;
}

void InitialiseGl() {
    static bool initialised = false;
    if (!initialised) {
        glewExperimental = GL_TRUE;
        const GLenum result = glewInit();
        if (result != GLEW_OK)
            throw std::runtime_error(std::string("Cannot initialise OpenGL: ") +
                                     reinterpret_cast<const char*>(glewGetErrorString(result)));
        // GLEW's probing can leave an error flag behind; it belongs to nobody's call.
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
        }
        initialised = true;
    }
    GlApi& api = Gl();
#define KCORE_GL_LOAD(member, symbol) api.member = symbol;
    KCORE_GL_FUNCTIONS(KCORE_GL_LOAD)
#undef KCORE_GL_LOAD
    GlStateRecord::Track(api);
}

} // namespace kcore::gl
