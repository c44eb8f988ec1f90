/*
 * Logs the module's title, then builds its one program from the standard vertex stage and the
 * caller's fragment source, returning the build's own result to the caller.
 */
#include <framework/GlslSources.h>
#include <framework/PluginEntry.h>
#include <framework/SinglePass.h>

namespace oxel::framework {

std::int32_t BuildSinglePassProgram(tagOxelAPI* api, const char* title, const std::string& fragmentSource,
                                    const std::string& programName) {
    LogModuleTitle(api, title);
    return DataOf(api).BuildProgram(StandardVertexSource(), fragmentSource, api->loggingEnabled != 0,
                                    programName);
}

} // namespace oxel::framework
