#pragma once
// The one GL context of a GL test program: made through Qt the way the application makes its own
// (a 2.1 compatibility format on an offscreen surface, GLX, shared contexts), current for the whole
// run. This file includes no GL header, so Qt and GLEW stay apart.

#include <string>

namespace glaro::testing {

// Creates the application object (when there is none), the surface and the context, and makes it
// current. Returns an empty text on success, else why no context could be made.
std::string CreateTestContext(int& argc, char** argv);
// Makes the test context current again through Qt (after raw GLX switches, say).
void MakeTestContextCurrent();
// A second context sharing objects with the test context, made current on nothing. Held until
// DestroyTestContext. Returns its native GLX context, or nullptr when it cannot be made.
void* SharedSecondContext();
// Releases the contexts, the surface and the application object made here.
void DestroyTestContext();

} // namespace glaro::testing
