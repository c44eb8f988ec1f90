#pragma once
// Fade to Color: the picture fades to a colour and, in a two-clip transition, from that colour into
// the next clip. The host asks for one clip per call.

#include <framework/PluginEntry.h>

namespace oxel::modules::fade {

const framework::ModuleDefinition& Definition();

// The amount of colour at time c of a transition from s to e with its middle m, for the clip the
// selector names (1 incoming, 2 outgoing). With one clip (s = m) the fade ends one frame early.
// frameMs is the length of a frame. No divisor of zero reaches the result: a fade no longer than a
// frame uses the whole transition, and an empty one is complete.
float FadeAmount(int c, int s, int m, int e, int selector, double frameMs);

} // namespace oxel::modules::fade
