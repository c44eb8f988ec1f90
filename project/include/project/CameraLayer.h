#pragma once
// The layer through which a 3D composition is seen: a place, a point to look at, an orientation, a
// lens (zoom) and depth-of-field and clipping settings. It has no picture, no sound, no anchor and
// no scale. Its element is "CameraLayer".

#include <project/AbstractLayer.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

class CameraLayer;
using CameraLayerPtr = std::shared_ptr<CameraLayer>;

class PROJECT_API CameraLayer : public AbstractLayer {
public:
    // Lens presets of 24, 28, 35, 50 and 80 mm on a 36 mm wide frame.
    enum Lens : std::int32_t { Lens24mm = 0, Lens28mm = 1, Lens35mm = 2, Lens50mm = 3, Lens80mm = 4 };

    // "position" starts at (0, 0, zoom), looking at the origin.
    static CameraLayerPtr Create(const std::wstring& name, float aperture, float zoom, float focusDistance,
                                 float blurDoF);
    // Reads the text of a "CameraLayer" element; throws the reader's errors.
    static CameraLayerPtr CreateFromXml(const std::wstring& text);
    // The horizontal angle of view of a lens in degrees; 0 for a value outside the table.
    static double HorizontalFieldOfView(Lens lens);
    // The distance at which an image plane width * pixelAspect square pixels wide fills the angle
    // fieldOfView (degrees). An angle outside (0, 180) has no such distance and throws
    // std::invalid_argument.
    static float CalculateLensZoom(double fieldOfView, int width, double pixelAspect);

    ~CameraLayer() override;

    LayerPtr Clone(const kcore::KtID& composition) const override;
    LayerPtr Keep(EffectCopy effects) const override;
    LayerType Type() const override { return LayerType::CameraLayer; }
    bool HasAudio() const override { return false; }
    bool HasVideo() const override { return false; }
    LayerDimensions Dimensions() const override;
    // A camera keeps the dimensions it was built or read with.
    void SetDimensions(LayerDimensions) override {}
    // T(position) . AutoOrientAtTime . rotation.
    KtMatrix TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const override;
    KtMatrix OriginAtTime(int, const ProjectPtr&) const override { return KtMatrix(); }
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    KtMatrix AlignToMotion(const KtMatrix& world, int time, const ProjectPtr& project,
                           bool invertible) const override;

    AutoOrient AutoOrientation() const;
    // Ignores 2 and 3 (towards the active camera); stores any other value.
    void SetAutoOrientation(AutoOrient orientation);
    // With 4, the turn from "position" towards "target"; the identity otherwise.
    KtMatrix AutoOrientAtTime(int time) const;
    bool HasDepthOfField() const;
    void SetDepthOfField(bool enabled);
    float NearClip() const;
    void SetNearClip(float distance);
    float FarClip() const;
    void SetFarClip(float distance);

private:
    friend class LayerReaders;

    CameraLayer(const std::wstring& name, float aperture, float zoom, float focusDistance, float blurDoF);
    explicit CameraLayer(const std::wstring& text);
    explicit CameraLayer(const QDomElement& element);
    CameraLayer(const CameraLayer& other);
    void Read(const QDomElement& element);
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    struct CameraLayer_Impl;
    std::unique_ptr<CameraLayer_Impl> impl_;
};

} // namespace oxel::project
