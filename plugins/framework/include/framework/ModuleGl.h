#pragma once
// A module reaches GL through its own copy of the kcore GL table (kcore::gl::Gl()), filled from the
// process's shared GLEW, which the host initialised on its context before loading modules. A
// module never initialises GLEW itself.

#include <pluginapi/OxelPluginAPI.h>

namespace oxel::framework {

// Fills the table unless it is filled already (a test program that links the framework directly
// keeps its own, possibly patched, table), each entry taking the host's turn at the driver when the
// host offers one (api's driverTurn extension). Throws PluginException when GLEW has not been
// initialised: the shader entry points are missing.
void EnsureModuleGl(const tagOxelAPI& api);

} // namespace oxel::framework
