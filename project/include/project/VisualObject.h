#pragma once
// A video clip: a run of one asset's frames on a video track, placed in the sequence frame by its
// opacity, anchor point, position, scale and rotation. Every accessor reads or writes the
// property's static value; a property holding another kind than its own (a file edited by hand)
// makes the getter throw boost::bad_get.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <project/BasicSequenceObject.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

class Project;
class VideoTrack;
class VisualObject;
using ProjectPtr = std::shared_ptr<Project>;
using VisualObjectPtr = std::shared_ptr<VisualObject>;

class PROJECT_API VisualObject final : public BasicSequenceObject {
public:
    // A new clip of the asset for the sequence, on no track, covering no frames, with the
    // placement at its defaults. Throws std::invalid_argument for an empty asset.
    static VisualObjectPtr Create(const std::shared_ptr<AbstractAsset>& asset,
                                  const EditorSequencePtr& sequence);
    // A separate duplicate: a new ID, no track, no link, its own properties and effects. With
    // withTransitions, a fade at either end (a transition without a neighbour) is copied too; a
    // transition joining the source to a neighbour never is. Empty for an empty source.
    static VisualObjectPtr Copy(const VisualObjectPtr& source, bool withTransitions);
    // A copy keeping the clip's identifiers (its own, its track's, its link's, its asset's), with
    // parts of its own made by reading the source only and no link to the asset the source found:
    // how a snapshot copies a clip (DataOnly: no effect module is called) and how a reader makes a
    // copy it renders of one it holds (SetUp).
    static VisualObjectPtr Keep(const VisualObject& source, EffectCopy effects);
    // The clip of a fragment made by Serialize(): the same ID, no transitions. Throws the
    // reader's errors.
    static VisualObjectPtr CreateFromXml(const std::wstring& xml,
                                         const std::shared_ptr<AbstractPluginManager>& plugins);

    // The "VisualObject" element as a text of its own, without the transitions.
    std::wstring Serialize() const;

    AbstractAssetInstance::Type AssetInstanceType() const override { return VisualObjectInstance; }
    ObjectType Type() const override { return ObjectType_Visual; }

    // Percent, 0 transparent to 100 opaque; values outside are clamped.
    float Opacity() const;
    void SetOpacity(float opacity);
    // Asset pixels from the asset's centre, after its pixel-aspect stretch.
    kcore::matl::KtPoint2_32f AnchorPoint() const;
    void SetAnchorPoint(const kcore::matl::KtPoint2_32f& point);
    // Sequence pixels from the frame's centre.
    kcore::matl::KtPoint2_32f Position() const;
    void SetPosition(const kcore::matl::KtPoint2_32f& point);
    // A switch for the user interface; the setters below never consult it.
    bool IsScaleLinked() const;
    void SetScaleLinked(bool linked);
    // Percent per axis; each setter keeps the other two components.
    double ScaleX() const;
    void SetScaleX(double scale);
    double ScaleY() const;
    void SetScaleY(double scale);
    // Degrees about the z axis, not reduced to one turn.
    float Rotation() const;
    // From radians.
    void SetRotation(float radians);
    // turns * 360 + degrees.
    void SetRotation(unsigned int turns, float degrees);

    // T(position) . R(-rotation) . S(scale / 100).
    kcore::matl::KtMatrix44_32f Transformation(const ProjectPtr& project) const;
    // T(-anchor) . S(pixel aspect, 1, 1) . T(-width / 2, -height / 2): the asset's pixels about the
    // anchor. An asset whose file is missing, or that is not in the project at all, is placed as
    // the 300 x 300 square-pixel card the renderer shows for it.
    kcore::matl::KtMatrix44_32f OriginTransformation(const ProjectPtr& project) const;
    // Transformation . OriginTransformation: asset pixels to sequence pixels from the frame centre.
    kcore::matl::KtMatrix44_32f WorldTransformation(const ProjectPtr& project) const;

private:
    friend class VideoTrack;
    friend struct SequenceObjectTestAccess;

    VisualObject(const std::shared_ptr<AbstractAsset>& asset, const EditorSequencePtr& sequence);
    VisualObject(const std::wstring& xml, const std::shared_ptr<AbstractPluginManager>& plugins);
    // element is a const QDomElement*; list is the track's clip list, which resolves the
    // transitions that refer to clips read before.
    VisualObject(const void* element, const std::shared_ptr<AbstractPluginManager>& plugins,
                 SequenceObjectList* list);
    VisualObject(const VisualObject& other) = default;
    VisualObject& operator=(VisualObject other);
    // doc is a QDomDocument*, parent a QDomNode*: appends the element with the transitions.
    void Serialize(void* doc, void* parent) const;
};

} // namespace oxel::project
