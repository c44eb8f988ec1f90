#pragma once
// Marks what the Glaro library exports; everything else stays inside it (hidden visibility).

#define GLARO_API __attribute__((visibility("default")))
// Keeps a member of an exported class inside the library: the engine's own accessors and
// constructors, which name engine types that the published headers only declare.
#define GLARO_HIDDEN __attribute__((visibility("hidden")))
