#pragma once
// The host's side of the module interface: the callbacks of the API record and the entries of the
// extension table. Each is a C function that lets no exception escape into the module: a failure
// inside the host answers OxelErrorHostFailure (getters answer 0), and what was thrown goes to
// standard output when the manager's logging flag is set. A call that breaks the contract (no
// instance where one is needed, a null record or text) is refused the same way, never followed.

#include <pluginapi/OxelPluginAPI.h>

namespace oxel::glaro {
class PluginRenderServices;
}

namespace oxel::tovik {

// While alive, the render callbacks that get `record` back from a module (the record of the module's
// render call) reach the engine through `services`. The callbacks refuse any record the host did
// not hand out to a render call that is still running, so a module's pointer is never followed.
// Scopes nest (a layer render inside a module's render calls modules again) and belong to the
// thread that runs the render; they end in the reverse order of their making.
class RenderRecordScope {
public:
    RenderRecordScope(const void* record, glaro::PluginRenderServices* services);
    ~RenderRecordScope();
    RenderRecordScope(const RenderRecordScope&) = delete;
    RenderRecordScope& operator=(const RenderRecordScope&) = delete;

    // The services of the record's running render call, or null.
    static glaro::PluginRenderServices* ServicesOf(const void* record);
};

// Stores every callback of the API record but writeInstanceData, which only message 5 gets.
void FillCallbacks(tagOxelAPI& api);
OxelWriteInstanceDataFn WriteInstanceDataCallback();
void FillExtensions(tagOxelExtensions& table);

// The single-layer render level of a render record's downsample factors: 0 when both are 0.25, 1
// when both are 0.5, else 2 (full resolution), with a tolerant comparison.
int RenderLevel(float downsampleX, float downsampleY);

} // namespace oxel::tovik
