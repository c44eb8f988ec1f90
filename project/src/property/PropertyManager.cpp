/*
 * Keeps a table of named properties, each with a default, a static value, keyframes and an
 * optional expression, and works out a property's value at a given time. A hash map turns a name
 * into an index into the slot table; callers may keep that index as a PropertyID for as long as
 * the generation stays the same. Setters follow one path: find the slot, throwing
 * std::out_of_range if it is unknown, change it in place, then raise the manager's revision and
 * stamp the slot with the result. Evaluation begins with the keyframes and static value, and
 * consults an expression only when given an engine.
 */
#include <project/PropertyManager.h>

#include "KeyFrameListImpl.h"
#include "PropertyManagerImpl.h"

#include <project/AbstractExpressionEngine.h>

#include <QString>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace oxel::project {

namespace {

// Property names become XML tag names; one that is not a valid name would make the saved
// document unreadable. Colons are refused too: they would turn the name into a namespace prefix.
bool IsValidName(const char* name) {
    if (!name || !*name)
        return false;
    const QByteArray bytes(name);
    const QString text = QString::fromUtf8(bytes);
    // Malformed bytes decode to replacement characters, so encoding the text again gives different
    // bytes.
    if (text.toUtf8() != bytes)
        return false; // not UTF-8
    // The test runs per UTF-16 unit, so a character outside the Basic Multilingual Plane arrives
    // as two surrogates, neither of them a letter, and is refused. Digits, hyphens, dots and
    // combining marks count from the second position on: "_2d" passes, "2d" fails at i = 0 and
    // "a:b" fails at the colon.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool start = c.isLetter() || c == u'_';
        const bool inner = c.isDigit() || c == u'-' || c == u'.' || c.isMark();
        if (!(start || (i > 0 && inner)))
            return false;
    }
    return true;
}

} // namespace

std::uint64_t NextPropertyGeneration() {
    static std::atomic<std::uint64_t> last{0};
    // fetch_add returns the count before the increment, so the first caller gets 1 and the next 2,
    // and concurrent callers get different numbers. Relaxed order is enough because the number
    // only has to be unique; it publishes no other data.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

PropertyManager::PropertyManager() : impl_(std::make_unique<Impl>()) {}

PropertyManager::PropertyManager(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Impl's copy constructor clones the slots one by one and draws a new generation for the clone.
// The revision node is not taken over from the source.
PropertyManager::PropertyManager(const PropertyManager& other)
    : impl_(std::make_unique<Impl>(*other.impl_)) {}

PropertyManager::~PropertyManager() = default;

PropertyManagerPtr PropertyManager::Create() {
    return std::make_shared<PropertyManager>();
}

// An exception thrown while reading passes through to the caller, who therefore never receives a
// half-filled manager.
PropertyManagerPtr PropertyManager::CreateFromXml(const std::wstring& text) {
    auto manager = Create();
    manager->Deserialize(text);
    return manager;
}

PropertyManagerPtr PropertyManager::Copy(const PropertyManager& source) {
    PropertyManagerPtr copy(new PropertyManager(source));
    // A copied keyframe is a new key: it must not share its identity with the source's.
    for (const auto& property : copy->impl_->properties) {
        KeyFrameList& keys = property->keys;
        keys.ForEach([&keys](KeyFrame& key) {
            const KtID old = key.ID();
            keys.ChangeKeyFrameID(old, KtID::Generate());
        });
    }
    return copy;
}

PropertyManagerPtr PropertyManager::Copy(const PropertyManagerPtr& source) {
    if (!source)
        throw std::invalid_argument("PropertyManager::Copy of a null manager");
    return Copy(*source);
}

// A null name is not found by HasProperty and is then refused by IsValidName, so it ends as
// kInvalidName. The identifier is written only on success; after any other result the caller's
// PropertyID is unchanged.
std::int32_t PropertyManager::NewProperty(const char* name, const PropertyValue& defaultValue, Type type,
                                          bool spatial, PropertyID* id) {
    if (HasProperty(name))
        return kNameExists;
    if (!IsValidName(name))
        return kInvalidName;
    // The default is passed twice because a new property's static value starts out equal to it.
    // The slot goes to the end of the table, so identifiers already handed out stay valid and the
    // generation does not change.
    const std::uint32_t index = impl_->AddProperty(name, type, defaultValue, defaultValue, spatial);
    if (id)
        id->Index = index;
    revision_->Raise();
    return kCreated;
}

std::int32_t PropertyManager::CreateProperty(const char* name, const PropertyValue& defaultValue, Type type,
                                             PropertyID* id) {
    return NewProperty(name, defaultValue, type, false, id);
}

// The request for a motion path is honoured only for 2D and 3D point defaults. With any other kind
// the property is still created, but IsSpatial reports false for it.
std::int32_t PropertyManager::CreateSpatialProperty(const char* name, const PropertyValue& defaultValue,
                                                    Type type, PropertyID* id) {
    return NewProperty(name, defaultValue, type, true, id);
}

bool PropertyManager::HasProperty(const char* name) const {
    return name && impl_->ids.find(std::string_view(name)) != impl_->ids.end();
}

PropertyManager::PropertyID PropertyManager::GetPropertyID(const char* name) const {
    if (!name)
        ThrowUnknownProperty(name);
    const auto it = impl_->ids.find(std::string_view(name));
    if (it == impl_->ids.end())
        ThrowUnknownProperty(name);
    return PropertyID{it->second};
}

// The map and the slot table have the same size, since AddProperty extends both or neither and
// Clear empties both.
std::uint32_t PropertyManager::PropertyCount() const {
    return static_cast<std::uint32_t>(impl_->ids.size());
}

// Clear, Deserialize and TakeCopyOf change this number; adding a property does not. Compare it
// before using a kept PropertyID: after a change, an index that is still in range may name a
// different property, and At only catches indexes past the end.
std::uint64_t PropertyManager::Generation() const {
    return impl_->generation;
}

// Names come in identifier order, so the entry at position i belongs to the PropertyID with Index
// i.
std::vector<std::string> PropertyManager::PropertyNames() const {
    std::vector<std::string> names;
    names.reserve(impl_->properties.size());
    for (const auto& property : impl_->properties)
        names.push_back(property->name);
    return names;
}

// The reference points into the live slot: a later SetStaticValue shows through it, and it dangles
// once the table is cleared or replaced.
const PropertyValue& PropertyManager::StaticValue(const char* name) const {
    return impl_->Find(name).staticValue;
}
const PropertyValue& PropertyManager::StaticValue(const PropertyID& id) const {
    return impl_->At(id).staticValue;
}
const PropertyValue& PropertyManager::DefaultValue(const char* name) const {
    return impl_->Find(name).defaultValue;
}
const KeyFrameList& PropertyManager::KeyFrames(const char* name) const {
    return impl_->Find(name).keys;
}

// A StaticSwitch counts as static even when it holds keyframes; any other type is static only
// while its key list is empty.
bool PropertyManager::IsStatic(const char* name) const {
    const PropertySlot& property = impl_->Find(name);
    return property.type == StaticSwitch || property.keys.IsEmpty();
}

bool PropertyManager::IsStatic(const PropertyID& id) const {
    const PropertySlot& property = impl_->At(id);
    return property.type == StaticSwitch || property.keys.IsEmpty();
}

// This is about the type, not the present state: an Animatable property without keyframes is
// static and can still be animated.
bool PropertyManager::CanAnimate(const char* name) const {
    return impl_->Find(name).type == Animatable;
}
bool PropertyManager::IsSpatial(const char* name) const {
    return impl_->Find(name).spatial;
}
bool PropertyManager::IsSpatial(const PropertyID& id) const {
    return impl_->At(id).spatial;
}

bool PropertyManager::IsDefault(const char* name) const {
    // A property with keyframes is never at its default, whatever its static value.
    const PropertySlot& property = impl_->Find(name);
    return IsStatic(name) && property.staticValue == property.defaultValue;
}

bool PropertyManager::IsDirty() const {
    for (const auto& property : impl_->properties)
        if (!IsDefault(property->name.c_str()))
            return true;
    return false;
}

bool PropertyManager::HasExpression(const char* name) const {
    return !impl_->Find(name).expression.empty();
}
bool PropertyManager::HasExpression(const PropertyID& id) const {
    return !impl_->At(id).expression.empty();
}
const std::string& PropertyManager::Expression(const char* name) const {
    return impl_->Find(name).expression;
}
const std::string& PropertyManager::Expression(const PropertyID& id) const {
    return impl_->At(id).expression;
}
void PropertyManager::RemoveExpression(const char* name) {
    PropertySlot& property = impl_->Find(name);
    property.expression.clear();
    Raised(property);
}

// Runs after the change itself, so an unknown name, which throws in Find, raises nothing. The slot
// stores the number Raise returned, which lets a reader see which property changed and not only
// that something did. Writing an equal value counts as a change too.
void PropertyManager::Raised(PropertySlot& property) {
    property.revision = revision_->Raise();
}

void PropertyManager::SetStaticValue(const char* name, const PropertyValue& value) {
    PropertySlot& property = impl_->Find(name);
    property.staticValue = value;
    Raised(property);
}
void PropertyManager::SetStaticValue(const PropertyID& id, const PropertyValue& value) {
    PropertySlot& property = impl_->At(id);
    property.staticValue = value;
    Raised(property);
}
void PropertyManager::SetExpression(const char* name, const std::string& text) {
    PropertySlot& property = impl_->Find(name);
    property.expression = text;
    Raised(property);
}
void PropertyManager::SetKeyFrame(const char* name, int time, const PropertyValue& value) {
    PropertySlot& property = impl_->Find(name);
    property.keys.Set(time, value);
    Raised(property);
}
void PropertyManager::AddKeyFrame(const char* name, const KeyFrame& key) {
    PropertySlot& property = impl_->Find(name);
    property.keys.Add(key);
    Raised(property);
}
void PropertyManager::MoveKeyFrame(const char* name, const KtID& id, int time) {
    PropertySlot& property = impl_->Find(name);
    property.keys.Move(id, time);
    Raised(property);
}
void PropertyManager::RemoveKeyFrame(const char* name, const KtID& id) {
    PropertySlot& property = impl_->Find(name);
    property.keys.Remove(id);
    Raised(property);
}
void PropertyManager::RemoveKeyFramesAt(const char* name, int time) {
    PropertySlot& property = impl_->Find(name);
    property.keys.Remove(time);
    Raised(property);
}
void PropertyManager::ClearKeyFrames(const char* name) {
    PropertySlot& property = impl_->Find(name);
    property.keys.Clear();
    Raised(property);
}
void PropertyManager::SetKeyFrames(const char* name, const KeyFrameList& keys) {
    PropertySlot& property = impl_->Find(name);
    property.keys = keys;
    Raised(property);
}
void PropertyManager::SetSpatialType(const char* name, KeyFrameList::SpatialDataType type) {
    PropertySlot& property = impl_->Find(name);
    property.keys.SetSpatialType(type);
    Raised(property);
}
// The callback works on the key inside the list and runs before the revision is raised, so a
// revision read from within it is still the old one.
void PropertyManager::EditKeyFrameAt(const char* name, int time, const std::function<void(KeyFrame&)>& edit) {
    PropertySlot& property = impl_->Find(name);
    edit(property.keys.At(time));
    Raised(property);
}
// The callback gets the live list. Edits must happen during the call: a change made later through
// a kept reference would not raise the revision.
void PropertyManager::EditKeyFrameList(const char* name, const std::function<void(KeyFrameList&)>& edit) {
    PropertySlot& property = impl_->Find(name);
    edit(property.keys);
    Raised(property);
}
void PropertyManager::EditKeyFrames(const char* name, const std::function<void(KeyFrame&)>& edit) {
    PropertySlot& property = impl_->Find(name);
    property.keys.ForEach(edit);
    Raised(property);
}
void PropertyManager::EditKeyFrame(const char* name, const KtID& id,
                                   const std::function<void(KeyFrame&)>& edit) {
    PropertySlot& property = impl_->Find(name);
    // Unknown identifiers change nothing, as in the list's own edits.
    property.keys.ForEach([&id, &edit](KeyFrame& key) {
        if (key.ID() == id)
            edit(key);
    });
    // Reached whether or not a key matched, so an unknown identifier still raises the revision.
    Raised(property);
}

std::uint64_t PropertyManager::Revision() const {
    return revision_->Revision();
}
// Holds the manager's revision as of this property's last write, or 0 for a property created by
// NewProperty and not written since.
std::uint64_t PropertyManager::Revision(const char* name) const {
    return impl_->Find(name).revision;
}
std::uint64_t PropertyManager::Revision(const PropertyID& id) const {
    return impl_->At(id).revision;
}
const RevisionNodePtr& PropertyManager::RevisionNodeOf() const {
    return revision_;
}

void PropertyManager::Clear() {
    impl_->properties.clear();
    impl_->ids.clear();
    // Emptying the table invalidates every kept PropertyID, because properties added afterwards
    // are numbered from 0 again.
    impl_->generation = NextPropertyGeneration();
    revision_->Raise();
}

void PropertyManager::Reset() {
    for (const auto& property : impl_->properties) {
        // A static switch that was given keyframes keeps them.
        if (!IsStatic(property->name.c_str()))
            property->keys.Clear();
        property->staticValue = property->defaultValue;
        Raised(*property);
    }
    // The loop raises once per property; this last call makes Reset of an empty manager count as a
    // change as well.
    revision_->Raise();
}

void PropertyManager::TakeCopyOf(const PropertyManager& source) {
    // The copy comes first, so that taking a copy of this manager itself changes nothing.
    PropertyManagerPtr copy = Copy(source);
    Clear();
    // The copy's table brings its own generation, so identifiers kept from either manager no
    // longer match it. The emptied table goes to the copy and is destroyed with it.
    std::swap(impl_, copy->impl_);
    // The copied slots still carry revisions counted by the source's node, which mean nothing
    // here. All of them are stamped with one new number from this manager's node.
    const std::uint64_t revision = revision_->Raise();
    for (const auto& property : impl_->properties)
        property->revision = revision;
}

namespace {

// The keyframed value, replaced by the property's expression when the expression evaluates; a
// failed evaluation keeps the keyframed value. Out of line: most calls have no engine or no
// expression, and their path stays free of the calls and the registers this one needs.
[[gnu::noinline, gnu::cold]] PropertyValue
ExpressionValue(const PropertySlot& property, int time, std::shared_ptr<AbstractExpressionEngine>& engine,
                const std::shared_ptr<CompositionAsset>& composition) {
    // The keyframed value is worked out first because it is both what the engine's context is
    // prepared with and the result to fall back on.
    PropertyValue value =
        KeyFrameListAccess::Evaluation(property.keys).ValueAt(property.staticValue, property.spatial, time);
    engine->PrepareContext(composition, value);
    // The engine writes into a separate variable, so an evaluation that fails halfway cannot spoil
    // the fallback.
    PropertyValue evaluated = value;
    if (engine->Evaluate(property.expression, evaluated, nullptr))
        value = evaluated;
    return value;
}

} // namespace

// Without an engine an expression is ignored and the keyframed value is returned. The identifier
// is checked only against the size of the table, so a caller that kept it compares Generation
// first.
PropertyValue PropertyManager::ValueAtTime(const PropertyID& id, int time,
                                           std::shared_ptr<AbstractExpressionEngine>& engine,
                                           const std::shared_ptr<CompositionAsset>& composition) const {
    const PropertySlot& property = impl_->At(id);
    // Most properties have no expression: that is the one test most calls make.
    if (!property.expression.empty() && engine) [[unlikely]]
        return ExpressionValue(property, time, engine, composition);
    return property.keys.impl_->ValueAt(property.staticValue, property.spatial, time);
}

// Gives the same result as the overload by identifier but hashes the name on each call; code that
// evaluates repeatedly can fetch the PropertyID once.
PropertyValue PropertyManager::ValueAtTime(const char* name, int time,
                                           std::shared_ptr<AbstractExpressionEngine>& engine,
                                           const std::shared_ptr<CompositionAsset>& composition) const {
    const PropertySlot& property = impl_->Find(name);
    if (!property.expression.empty() && engine) [[unlikely]]
        return ExpressionValue(property, time, engine, composition);
    return property.keys.impl_->ValueAt(property.staticValue, property.spatial, time);
}

} // namespace oxel::project
