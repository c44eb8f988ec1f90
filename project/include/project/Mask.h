#pragma once
// A mask limits the visible area of a layer to the inside (or, inverted, the outside) of an
// animated Bezier outline. Asset, grade and text layers keep an ordered list of masks, which the
// render engine combines in order, each with the result of those before it by its blend mode.
// A layer stores each mask as a "Mask" element inside its own element; the clipboard carries one
// as a standalone fragment.
//
// Properties: "opacity" (percent), "expansion", "feather" and "roundness" (pixels), all floats and
// animatable; "featherMode" (MaskFeather) and "blendMode" (MaskBlend), static ints; "inverted", a
// static bool; "motionPath", an animatable bool whose keyframes mark where the outline is keyed.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/Deserializer.h>
#include <project/MotionPath.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class Mask;
class PropertyManager;
using MaskPtr = std::shared_ptr<Mask>;
using MaskList = kcore::KtList<MaskPtr, std::vector>;

// How a mask's value m combines with the result p of the masks before it.
enum MaskBlend : std::int32_t {
    MaskBlendNone = 0,      // m
    MaskBlendReplace = 1,   // m
    MaskBlendAdd = 2,       // min(1, p + m)
    MaskBlendSubtract = 3,  // max(0, p - m)
    MaskBlendIntersect = 4, // p * m
    MaskBlendLighten = 5,   // max(p, m)
    MaskBlendDarken = 6,    // min(p, m)
};

// The side of the outline that the soft edge spreads to.
enum MaskFeather : std::int32_t {
    MaskFeatherIn = 0,
    MaskFeatherOut = 1,
    MaskFeatherBoth = 2,
};

class PROJECT_API Mask : public Revisioned {
public:
    // A visible mask with a fresh identity, its own properties at their defaults, an empty open
    // path owned by the mask, and no layer.
    static MaskPtr Create(const std::wstring& name);
    // Reads a standalone "Mask" fragment; throws the reader's errors.
    static MaskPtr CreateFromXml(const std::wstring& text);
    // An independent copy with fresh identities for the mask, its path and its points; the copy
    // keeps the source's ParentLayerID, the caller sets the new owner.
    static MaskPtr Copy(const MaskPtr& mask);

    explicit Mask(const std::wstring& name);
    ~Mask();
    Mask& operator=(const Mask&) = delete;

    const kcore::KtID& ID() const;
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    // Deserialize replaces the manager object: references taken before it are no longer valid.
    PropertyManager& Animation();
    const PropertyManager& Animation() const;
    // The static values of "blendMode", "featherMode" and "inverted"; the getters throw
    // boost::bad_get when the value holds another kind.
    MaskBlend BlendMode() const;
    void SetBlendMode(MaskBlend mode);
    MaskFeather FeatherMode() const;
    void SetFeatherMode(MaskFeather mode);
    bool IsInverted() const;
    void SetInverted(bool inverted);
    bool IsVisible() const;
    void SetVisible(bool visible);
    const MotionPath& Path() const;
    // The outline's points for a writer of their values (position, handles, linearity), each of
    // which raises the mask since EditPath put the points below it; the list itself changes only
    // through EditPath.
    const PathPointList& PathPoints();
    // Changes the outline in place (closing it, adding, moving or removing points) as one write:
    // the mask's revision rises after, and the points' values are put below the mask, so that a
    // later write of one raises the mask too.
    void EditPath(const std::function<void(MotionPath&)>& edit);
    // The layer whose list holds the mask; nil until set.
    const kcore::KtID& ParentLayerID() const;
    void SetParentLayerID(const kcore::KtID& layer);
    void ClearParentLayerID();

    // The "Mask" element as the root of a document of its own, indented one space per level.
    std::wstring Serialize() const;
    // Replaces every field by those of the text's document element; a "Mask" without "MotionPath"
    // keeps the current path. On any error the mask is left as it was.
    void Deserialize(const std::wstring& text);

private:
    friend class LayerHelper;
    // Gives an object whose identifier another holds, or none, one of its own.
    friend class DocumentCheck;
    void SetIdentity(const kcore::KtID& id);
    struct Mask_Impl;

    // An unread record: nil identities, no name, no manager, a fresh unowned path.
    Mask();
    // element is a const QDomElement* holding a "Mask" element.
    Mask(const void* element, Deserializer);
    Mask(const std::wstring& text, Deserializer);
    // Every field, the manager shared and the path copied with fresh identities; only Copy uses it.
    Mask(const Mask& other);
    // doc is a QDomDocument*, parent a QDomNode*: appends the "Mask" element.
    void Serialize(void* doc, void* parent) const;
    // Reads element into this mask, committing only when everything was read.
    void Read(const void* element);
    // Puts the values and the path's points below the mask.
    void LinkParts() const;

    std::unique_ptr<Mask_Impl> impl_;
};

} // namespace oxel::project
