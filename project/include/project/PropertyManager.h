#pragma once
// The animatable values of one document object, by name: for each property a default value, a
// static value (used while it has no keyframes), a keyframe list, a spatial flag and an
// expression text. Values are read at a time with ValueAtTime.
//
// Names are narrow UTF-8 texts that double as XML tag names. Every operation by name needs a
// name the manager holds and throws std::out_of_range for any other; lookups never add a name.
// Operations by PropertyID index the tables directly and are the fast path of rendering.
//
// Threads: the manager takes no lock. Several threads may read (and evaluate) at once while none
// modifies the manager; each keyframe list guards its own curve tables.

#include <project/KeyFrameList.h>
#include <project/ProjectApi.h>
#include <project/PropertyValue.h>
#include <project/Revision.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class AbstractExpressionEngine;
class CompositionAsset;
class PropertyManager;

using PropertyManagerPtr = std::shared_ptr<PropertyManager>;

class PROJECT_API PropertyManager {
public:
    // A property's position in its manager: handed out 0, 1, 2, ... in creation order and valid
    // until the manager is emptied (Clear, reading XML, TakeCopyOf).
    struct PropertyID {
        std::uint32_t Index = 0;
    };

    // The property's role, stored as read from a file.
    enum Type : std::int32_t {
        Animatable = 0,   // may carry keyframes
        StaticSwitch = 1, // a setting that is never animated
    };

    // Results of CreateProperty and CreateSpatialProperty; callers treat any nonzero as failure.
    static constexpr std::int32_t kCreated = 0;
    static constexpr std::int32_t kNameExists = 1000;
    // The name cannot be written as an XML tag: a project holding it could not be read back.
    static constexpr std::int32_t kInvalidName = 1001;

    PropertyManager();
    ~PropertyManager();
    PropertyManager& operator=(const PropertyManager&) = delete;

    static PropertyManagerPtr Create();
    // Reads the standalone text of a "PropertyManager" element; throws the reader's errors.
    static PropertyManagerPtr CreateFromXml(const std::wstring& text);
    // Independent copies: same names, identifiers, values, flags and expressions; every keyframe
    // gets a fresh identifier.
    static PropertyManagerPtr Copy(const PropertyManager& source);
    static PropertyManagerPtr Copy(const PropertyManagerPtr& source);

    // --- creation and the tables -----------------------------------------------------------------
    // Adds a property whose static value starts as the default. Returns kNameExists (and changes
    // nothing) when the name is taken, kInvalidName when it is not a valid XML name.
    std::int32_t CreateProperty(const char* name, const PropertyValue& defaultValue, Type type,
                                PropertyID* id = nullptr);
    // As CreateProperty; a 2D or 3D point default makes the property spatial (its keys move along
    // a motion path). Any other default gives a plain property.
    std::int32_t CreateSpatialProperty(const char* name, const PropertyValue& defaultValue, Type type,
                                       PropertyID* id = nullptr);
    bool HasProperty(const char* name) const;
    PropertyID GetPropertyID(const char* name) const;
    std::uint32_t PropertyCount() const;
    // Changes whenever the identifiers handed out stop being valid (the manager is emptied), and
    // is never the same for two managers: a kept (generation, identifier) pair is valid while
    // the generation is unchanged. Creating more properties keeps the generation.
    std::uint64_t Generation() const;
    // In identifier order, which is creation order (or document order after reading XML).
    std::vector<std::string> PropertyNames() const;

    // --- per property ----------------------------------------------------------------------------
    // Reading only: the setters below are the one way to write a property.
    const PropertyValue& StaticValue(const char* name) const;
    const PropertyValue& StaticValue(const PropertyID& id) const;
    const PropertyValue& DefaultValue(const char* name) const;
    const KeyFrameList& KeyFrames(const char* name) const;
    // True for a static switch, and for any property without keyframes.
    bool IsStatic(const char* name) const;
    bool IsStatic(const PropertyID& id) const;
    bool CanAnimate(const char* name) const;
    bool IsSpatial(const char* name) const;
    bool IsSpatial(const PropertyID& id) const;
    // True when the property has no keyframes and its static value equals the default.
    bool IsDefault(const char* name) const;
    // True when some property is not at its default.
    bool IsDirty() const;

    bool HasExpression(const char* name) const;
    bool HasExpression(const PropertyID& id) const;
    const std::string& Expression(const char* name) const;
    const std::string& Expression(const PropertyID& id) const;
    void RemoveExpression(const char* name);

    // --- writing: each raises the property's revision, the manager's and those of its holders ----
    void SetStaticValue(const char* name, const PropertyValue& value);
    void SetStaticValue(const PropertyID& id, const PropertyValue& value);
    // An empty text removes the expression.
    void SetExpression(const char* name, const std::string& text);
    // As the keyframe list's Set, Add, Move, Remove and Clear.
    void SetKeyFrame(const char* name, int time, const PropertyValue& value);
    void AddKeyFrame(const char* name, const KeyFrame& key);
    void MoveKeyFrame(const char* name, const KtID& id, int time);
    void RemoveKeyFrame(const char* name, const KtID& id);
    void RemoveKeyFramesAt(const char* name, int time);
    void ClearKeyFrames(const char* name);
    // Replaces the whole list (a paste, an undo of a keyframe edit).
    void SetKeyFrames(const char* name, const KeyFrameList& keys);
    void SetSpatialType(const char* name, KeyFrameList::SpatialDataType type);
    // Changes one key in place; the visitor may change what KeyFrameList::ForEach allows.
    void EditKeyFrame(const char* name, const KtID& id, const std::function<void(KeyFrame&)>& edit);
    // Changes the key KeyFrameList::At(time) finds; throws as At does when there is none.
    void EditKeyFrameAt(const char* name, int time, const std::function<void(KeyFrame&)>& edit);
    // Several edits of the list in place, as one write (the list's curve caches follow each).
    void EditKeyFrameList(const char* name, const std::function<void(KeyFrameList&)>& edit);
    // Changes every key in place, in time order, as KeyFrameList::ForEach does.
    void EditKeyFrames(const char* name, const std::function<void(KeyFrame&)>& edit);

    // --- revisions -------------------------------------------------------------------------------
    // The manager's revision rises on every write of any of its properties (and on creating one,
    // Clear, Reset, TakeCopyOf and reading XML); a property's on every write of its static value,
    // keyframes or expression. A copy starts at a fresh revision.
    std::uint64_t Revision() const;
    std::uint64_t Revision(const char* name) const;
    std::uint64_t Revision(const PropertyID& id) const;
    // The manager's node, which its holder links below its own.
    const RevisionNodePtr& RevisionNodeOf() const;

    // --- whole manager ---------------------------------------------------------------------------
    // Removes every property; the next one created gets identifier 0.
    void Clear();
    // Keyframes of animatable properties removed and every static value back to its default.
    // Expressions and spatial flags stay.
    void Reset();
    // Becomes a deep copy of source (fresh keyframe identifiers); source may be this manager.
    void TakeCopyOf(const PropertyManager& source);

    // --- evaluation ------------------------------------------------------------------------------
    // The property's value at time (ms from the start of the owning object): the static value
    // without keyframes, else the keyframed value, held before the first and after the last key.
    // When the engine is given and the property has an expression, the engine is prepared with the
    // composition and that value and evaluates the expression; its result replaces the value unless
    // the evaluation fails. Without an engine expressions do not apply. Throws std::runtime_error "Cannot
    // interpolate between different types" inside a piece whose two keys hold different kinds, or, on a
    // motion path, where a key that shapes the piece holds another kind than the property's point;
    // std::out_of_range for an identifier the manager did not hand out.
    PropertyValue ValueAtTime(const PropertyID& id, int time,
                              std::shared_ptr<AbstractExpressionEngine>& engine,
                              const std::shared_ptr<CompositionAsset>& composition) const;
    PropertyValue ValueAtTime(const char* name, int time, std::shared_ptr<AbstractExpressionEngine>& engine,
                              const std::shared_ptr<CompositionAsset>& composition) const;

    // --- the "PropertyManager" element -----------------------------------------------------------
    // The element as the root of a document of its own, indented one space per level.
    std::wstring Serialize() const;
    // Appends the element to parent. doc is a QDomDocument*, parent a QDomElement*.
    void Serialize(void* doc, void* parent) const;
    // Replaces the whole content with the properties of the element (the document element of
    // text). On any error the manager is left as it was.
    void Deserialize(const std::wstring& text);
    // element is a const QDomElement*.
    void Deserialize(const void* element);
    // Text literals would otherwise be taken for an element.
    void Deserialize(const wchar_t*) = delete;
    void Deserialize(const char*) = delete;

private:
    struct Impl;
    explicit PropertyManager(std::unique_ptr<Impl> impl);
    PropertyManager(const PropertyManager& other);

    std::int32_t NewProperty(const char* name, const PropertyValue& defaultValue, Type type, bool spatial,
                             PropertyID* id);

    // Raises the property's revision and the manager's (and so its holders').
    void Raised(struct PropertySlot& property);

    std::unique_ptr<Impl> impl_;
    // Kept apart from impl_, which Deserialize and TakeCopyOf swap whole, so that the link to the
    // holder stays.
    RevisionNodePtr revision_ = RevisionNode::Create();
};

} // namespace oxel::project
