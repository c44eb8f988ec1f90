#pragma once
// The host's side of the module interface: the callbacks of the API record and the entries of the
// extension table. Each is a C function that lets no exception escape into the module: a failure
// inside the host answers OxelErrorHostFailure (getters answer 0), and what was thrown goes to
// standard output when the manager's logging flag is set. A call that breaks the contract (no
// instance where one is needed, a null record or text) is refused the same way, never followed.

#include <pluginapi/OxelPluginAPI.h>

namespace oxel::tovik {

// Stores every callback of the API record but writeInstanceData, which only message 5 gets.
void FillCallbacks(tagOxelAPI& api);
OxelWriteInstanceDataFn WriteInstanceDataCallback();
void FillExtensions(tagOxelExtensions& table);

// The single-layer render level of a render record's downsample factors: 0 when both are 0.25, 1
// when both are 0.5, else 2 (full resolution), with a tolerant comparison.
int RenderLevel(float downsampleX, float downsampleY);

} // namespace oxel::tovik
