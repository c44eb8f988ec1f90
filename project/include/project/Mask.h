#pragma once
// A mask that limits the visible area of a layer. Layers keep an ordered list of them and store
// each as a "Mask" element inside their own element.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/Deserializer.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class Mask;
class PropertyManager;
using MaskPtr = std::shared_ptr<Mask>;
using MaskList = kcore::KtList<MaskPtr, std::vector>;

class PROJECT_API Mask {
public:
    static MaskPtr Create(const std::wstring& name);
    // A deep copy with a fresh identity and its own properties.
    static MaskPtr Copy(const MaskPtr& source);

    ~Mask();
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;

    const kcore::KtID& ID() const;
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    PropertyManager& Animation();
    const PropertyManager& Animation() const;
    // The layer whose list holds the mask; nil until set.
    const kcore::KtID& ParentLayerID() const;
    void SetParentLayerID(const kcore::KtID& layer);

private:
    friend class LayerHelper;

    Mask();
    // element is a const QDomElement* holding a "Mask" element.
    Mask(const void* element, Deserializer);
    // doc is a QDomDocument*, parent a QDomElement*: appends the "Mask" element.
    void Serialize(void* doc, void* parent) const;

    struct Mask_Impl;
    std::unique_ptr<Mask_Impl> impl_;
};

} // namespace oxel::project
