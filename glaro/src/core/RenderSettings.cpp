/*
 * Turns two environment variables into process-wide switches, keeps a process total of effect work
 * beside each caller's own census, and carries a composition's fog into shader uniforms. The
 * switches are fixed at their first reading. The total is reached only with its mutex held,
 * whereas a caller's census is changed without a lock. Fog has to be updated from the settings
 * before its uniforms are set.
 */
#include <core/RenderContext.h>
#include <core/RenderSettings.h>
#include <glaro/gl/GlApi.h>

#include <project/CompositionRenderSettings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

namespace oxel::glaro::lib {

namespace {

// LORVEX_PLANE_FRAMES as read once.
enum class PlaneFrames : std::uint8_t { Packed, WhereMixed, ReadBack, Planes };

// What an export does when LORVEX_PLANE_FRAMES says nothing.
constexpr PlaneFrames kDefaultPlaneFrames = PlaneFrames::WhereMixed;

PlaneFrames PlaneFramesSwitch() {
    // The initialiser of a local static runs once, even with several threads arriving together; a
    // later change of the variable has no effect.
    static const PlaneFrames value = [] {
        const char* text = std::getenv("LORVEX_PLANE_FRAMES");
        const std::string chosen = text ? text : "";
        return chosen == "1"        ? PlaneFrames::Planes
               : chosen == "export" ? PlaneFrames::ReadBack
               : chosen == "packed" ? PlaneFrames::Packed
                                    : kDefaultPlaneFrames;
    }();
    return value;
}

} // namespace

bool PixelStagesFusedWanted() {
    static const bool fused = [] {
        const char* text = std::getenv("LORVEX_FUSE_STAGES");
        // Only the exact text 0 switches fusing off; 00 or false leaves it on.
        return !(text && std::string(text) == "0");
    }();
    return fused;
}

namespace {
std::mutex& ProcessCensusMutex() {
    static std::mutex mutex;
    return mutex;
}
EffectCensus& ProcessCensus() {
    static EffectCensus census;
    return census;
}
} // namespace

// The member pointer picks the same counter in both records. The lock covers the process total
// alone, so two threads must not share one census here.
void CountEffectWork(EffectCensus& census, std::uint64_t EffectCensus::*field, std::uint64_t n) {
    census.*field += n;
    // A few counts an effect: the lock costs nothing beside the pass each one stands for.
    const std::lock_guard lock(ProcessCensusMutex());
    ProcessCensus().*field += n;
}

void CountEffectWork(EffectCensus& census, const EffectCensus& work) {
    // A counter absent from this list is dropped from both sums, so a new one in EffectCensus
    // needs an entry here.
    constexpr std::uint64_t EffectCensus::*fields[] = {
        &EffectCensus::modulePasses, &EffectCensus::fusedPasses,          &EffectCensus::fusedStages,
        &EffectCensus::targetClears, &EffectCensus::runsLeftForPlanes,    &EffectCensus::mixesLeftForPlanes,
        &EffectCensus::runsInBlend,  &EffectCensus::picturesLeftForPlanes};
    for (std::uint64_t EffectCensus::*field : fields)
        census.*field += work.*field;
    const std::lock_guard lock(ProcessCensusMutex());
    EffectCensus& process = ProcessCensus();
    for (std::uint64_t EffectCensus::*field : fields)
        process.*field += work.*field;
}

EffectCensus ProcessEffectCensus() {
    const std::lock_guard lock(ProcessCensusMutex());
    // The copy is made before the lock is released, so a batch of work added by the other overload
    // appears whole or not at all.
    return ProcessCensus();
}

bool PlaneVideoFramesWanted() {
    return PlaneFramesSwitch() == PlaneFrames::Planes;
}

bool PlaneReadBackWanted() {
    return PlaneFramesSwitch() != PlaneFrames::Packed;
}

bool PlaneReadBackOnlyWhereMixed() {
    return PlaneFramesSwitch() == PlaneFrames::WhereMixed;
}

using kcore::gl::Gl;
using oxel::project::CompositionRenderSettings;

void Fog::Update(const CompositionRenderSettings& settings) {
    enabled = settings.FogEnabled();
    if (!enabled)
        return;
    falloff = std::int32_t(settings.FogFalloff());
    const kcore::KtColorRGBA_32f& c = settings.FogColor();
    colour[0] = c.R;
    colour[1] = c.G;
    colour[2] = c.B;
    colour[3] = c.A;
    density = settings.FogDensity();
    nearDistance = settings.FogNearDistance();
    farDistance = settings.FogFarDistance();
}

void Fog::SetUniforms(const std::int32_t locations[2]) const {
    float params[4], colour[4];
    FogUniformValues(*this, params, colour);
    Gl().Uniform4fv(locations[0], 1, params);
    Gl().Uniform4fv(locations[1], 1, colour);
}

void FogUniformValues(const Fog& fog, float params[4], float colour[4]) {
    params[0] = fog.density;
    params[1] = fog.nearDistance;
    params[2] = fog.farDistance;
    // Adding 1 keeps 0 free for fog that is off: linear falloff 0 is sent as 1, exponential
    // squared 2 as 3.
    params[3] = fog.enabled ? float(fog.falloff + 1) : 0.0f;
    std::copy_n(fog.colour, 4, colour);
}

} // namespace oxel::glaro::lib
