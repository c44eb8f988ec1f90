#pragma once
// One placed use of a transition plug-in on the editor sequence: a cross-over between two adjacent
// clips of a track, or a fade at one edge of a single clip. It carries the plug-in's parameters,
// their UI state and the module's per-instance data, names its clips by ID only (the clips hold
// the transition, never the other way round), and has a length and a start relative to the edit
// point, both in frames.
//
// From-object and to-object set: between two clips; only the to-object: a fade in at its start;
// only the from-object: a fade out at its end. With relative start R and length L the transition
// spans edit point + R to edit point + R + L, both ends included, when R < 0; with R = 0 it lies
// inside the clip at that edge; with R > 0 it is never active.
//
// The plug-in sees SetupInstance once per transition object (new, copied or read) and
// ShutdownInstance when the object goes, each only while the plug-in is loaded. The transition
// holds its plug-in weakly and calls nothing once it is gone.

#include <kcore/KtID.h>
#include <project/BasicPluginInstance.h>
#include <project/ProjectApi.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QByteArray;

namespace oxel::project {

class AbstractPlugin;
class Transition;
enum class EffectCopy : std::int32_t;
using TransitionPtr = std::shared_ptr<Transition>;

class PROJECT_API Transition final : public BasicPluginInstance {
public:
    // A new transition of the plug-in, attached to no clip, length 0, relative start 0, with the
    // plug-in's parameters at their defaults. Throws std::invalid_argument for an empty plug-in.
    static TransitionPtr Create(const std::shared_ptr<AbstractPlugin>& plugin);
    // The transition of a fragment made by Serialize(), read for that plug-in. Throws the reader's
    // errors (XmlParseException, InvalidProjectVersionException, std::runtime_error for a bad
    // identifier or another plug-in's fragment, InvalidPluginVersionException).
    static TransitionPtr CreateFromXml(const std::shared_ptr<AbstractPlugin>& plugin,
                                       const std::wstring& xml);
    // A duplicate with a new ID, attached to no clip, with the source's length, relative start,
    // its own copy of the parameters and the source's module state; empty when the source is
    // empty or its plug-in is no longer loaded.
    static TransitionPtr Copy(const TransitionPtr& source);
    // A copy keeping the source's identity and the clips it joins, as EffectInstance::Keep: SetUp
    // sets it up with the module and gives it the source's module data (empty when the plug-in is
    // gone); DataOnly never sets it up and holds that data as bytes, which it writes without the
    // module. The data of a set-up source is asked of its module (without its lock); that of a
    // DataOnly one is the bytes it holds, with no module call.
    static TransitionPtr Keep(const Transition& source, EffectCopy how);

    ~Transition() override;
    Transition& operator=(const Transition&) = delete;

    // --- AbstractPluginInstance (the rest in BasicPluginInstance) -----------------------------------
    InstanceType Type() const override { return InstanceTransition; }
    // The "Transition" element as a fragment, as CreateFromXml reads it.
    std::wstring Serialize() const override;
    // Called from inside a module's save; it never throws, and ignores a negative length or
    // missing bytes.
    void SerializeInstanceDataBytes(unsigned char* bytes, int length, void* document, void* parent) override;

    // --- the transition's own fields -------------------------------------------------------------
    // The same manager as Properties().
    PropertyManager& Animation();
    const PropertyManager& Animation() const;
    const kcore::KtID& FromObject() const;
    void SetFromObject(const kcore::KtID& id);
    void ClearFromObject();
    const kcore::KtID& ToObject() const;
    void SetToObject(const kcore::KtID& id);
    void ClearToObject();
    // Frames; neither is checked against anything.
    int Length() const;
    void SetLength(int length);
    int RelativeStartFrame() const;
    void SetRelativeStartFrame(int frame);

private:
    friend class EffectsHelper;
    // Gives an object whose identifier another holds, or none, one of its own.
    friend class DocumentCheck;

    explicit Transition(const std::shared_ptr<AbstractPlugin>& plugin);
    // element is a const QDomElement* holding a "Transition" element saved for that plug-in.
    Transition(const std::shared_ptr<AbstractPlugin>& plugin, const void* element);
    // Takes over every field but the two data pointers, with its own copy of the parameters.
    Transition(const Transition& source);
    // The module's data for a copy (see Keep).
    std::optional<QByteArray> BytesForCopy(AbstractPlugin& plugin) const;
    void Read(const void* element);
    // document is a QDomDocument*, parent a QDomNode*: appends the "Transition" element.
    void Serialize(void* document, void* parent) const;

    Common& CommonFields() override;
    const Common& CommonFields() const override;
    struct Transition_Impl;
    std::unique_ptr<Transition_Impl> impl_;
};

} // namespace oxel::project
