#include <framework/ModuleGl.h>
#include <framework/PluginEntry.h>

#include <glaro/gl/GlApi.h>

namespace oxel::framework {

void EnsureModuleGl() {
    kcore::gl::GlApi& api = kcore::gl::Gl();
    if (api.UseProgram && api.CreateShader)
        return;
#define OXEL_FRAMEWORK_LOAD(member, symbol) api.member = symbol;
    KCORE_GL_FUNCTIONS(OXEL_FRAMEWORK_LOAD)
#undef OXEL_FRAMEWORK_LOAD
    if (!api.UseProgram || !api.CreateShader)
        throw PluginException();
}

} // namespace oxel::framework
