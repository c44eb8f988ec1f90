#pragma once
// The render options of one composition that are not animated: distance fog and motion blur.
// Every value is stored as given; how the render engine uses them is its own business.

#include <kcore/KtColor.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <cstdint>
#include <memory>

namespace oxel::project {

class CompositionAsset;

class PROJECT_API CompositionRenderSettings {
public:
    // Stored in files as the number; values outside the list are kept as read.
    enum FalloffType : std::int32_t {
        Linear = 0,
        Exponential = 1,
        ExponentialSquared = 2,
    };

    // Fog off, near 900, far 2000, density 1, opaque black, linear; motion blur on, 180 degrees
    // shutter at a phase of -90.
    CompositionRenderSettings();
    CompositionRenderSettings(const CompositionRenderSettings& other);
    CompositionRenderSettings& operator=(CompositionRenderSettings other);
    ~CompositionRenderSettings();

    bool FogEnabled() const;
    void SetFogEnabled(bool enabled);
    float FogNearDistance() const;
    void SetFogNearDistance(float distance);
    float FogFarDistance() const;
    void SetFogFarDistance(float distance);
    float FogDensity() const;
    void SetFogDensity(float density);
    const kcore::KtColorRGBA_32f& FogColor() const;
    void SetFogColor(const kcore::KtColorRGBA_32f& color);
    FalloffType FogFalloff() const;
    void SetFogFalloff(FalloffType falloff);
    bool MotionBlurEnabled() const;
    void SetMotionBlurEnabled(bool enabled);
    // Degrees of one frame's duration (360 is a whole frame).
    float ShutterAngle() const;
    void SetShutterAngle(float angle);
    float ShutterPhase() const;
    void SetShutterPhase(float phase);

private:
    friend class CompositionAsset;

    // element is a QDomElement* of a "RenderSettings" element; throws the document errors.
    explicit CompositionRenderSettings(void* element);
    // doc is a QDomDocument*, parent a QDomNode*: appends the "RenderSettings" element.
    void Serialize(void* doc, void* parent) const;

    // The node of the composition whose settings these are, which every setter raises; a copy
    // belongs to no one. The composition outlives its settings.
    void SetRevisionOwner(RevisionNode* owner);
    void Raised() const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    RevisionNode* owner_ = nullptr;
};

} // namespace oxel::project
