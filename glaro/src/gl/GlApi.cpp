#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include "GlClientMemory.h"
#if !defined(KCORE_GL_MODULE_TABLE)
#include "GlTurns.h"
#endif

#include <mutex>
#include <stdexcept>
#include <string>

namespace kcore::gl {

GlApi& Gl() {
    static GlApi api;
    return api;
}

void InitialiseGl() {
    // The table is filled once: the entry points are the same for every context of the process,
    // and filling it again would race with threads drawing through it and throw away entries a
    // caller has put over it since (a benchmark's census of calls).
    static std::mutex loading;
    static bool loaded = false;
    {
        const std::lock_guard<std::mutex> lock(loading);
        if (!loaded) {
            glewExperimental = GL_TRUE;
            const GLenum result = glewInit();
            if (result != GLEW_OK)
                throw std::runtime_error(std::string("Cannot initialise OpenGL: ") +
                                         reinterpret_cast<const char*>(glewGetErrorString(result)));
            // GLEW's probing can leave an error flag behind; it belongs to nobody's call.
            for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
            }
            GlApi& api = Gl();
#define KCORE_GL_LOAD(member, symbol) api.member = symbol;
            KCORE_GL_FUNCTIONS(KCORE_GL_LOAD)
#undef KCORE_GL_LOAD
            GlStateRecord::Track(api);
            StateClientMemory(api);
#if !defined(KCORE_GL_MODULE_TABLE)
            TakeTurns(api);
#endif
            loaded = true;
            return;
        }
    }
    // The caller's thread may have another context current than when it last drew.
    GlStateRecord::Forget();
}

} // namespace kcore::gl
