/*
 * Fills the OpenGL function table on first need and throws if UseProgram or CreateShader is still
 * null afterwards.
 */
#include <framework/ModuleGl.h>
#include <framework/PluginEntry.h>

#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlTurn.h>

namespace oxel::framework {

void EnsureModuleGl(const tagOxelAPI& api_) {
    kcore::gl::GlApi& api = kcore::gl::Gl();
    if (api.UseProgram && api.CreateShader)
        return;
#define OXEL_FRAMEWORK_LOAD(member, symbol) api.member = symbol;
    KCORE_GL_FUNCTIONS(OXEL_FRAMEWORK_LOAD)
#undef OXEL_FRAMEWORK_LOAD
    if (!api.UseProgram || !api.CreateShader)
        throw PluginException();
    // Reached only by the call that loads the table, since later calls return above.
    if (api_.extensions && api_.extensions->driverTurn)
        kcore::gl::TakeHostTurns(api, api_.extensions->driverTurn);
}

} // namespace oxel::framework
