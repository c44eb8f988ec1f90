#pragma once
// A module reaches GL through its own copy of the kcore GL table (kcore::gl::Gl()), filled from the
// process's shared GLEW, which the host initialised on its context before loading modules. A
// module never initialises GLEW itself.

namespace oxel::framework {

// Fills the table unless it is filled already (a test program that links the framework directly
// keeps its own, possibly patched, table). Throws PluginException when GLEW has not been
// initialised: the shader entry points are missing.
void EnsureModuleGl();

} // namespace oxel::framework
