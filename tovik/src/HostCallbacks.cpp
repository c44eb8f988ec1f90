/*
 * Answers the calls a plug-in module makes to its host: parameter definitions while it loads,
 * value and visibility requests for an instance, and texture and layer requests during a render.
 * Nearly all bodies run inside Guard, which turns an exception into that callback's failure value,
 * because none may pass through the C interface into the module. Definitions add properties and UI
 * nodes to the PluginFile until it is ready. Render requests find the engine through the records
 * that RenderRecordScope keeps per thread, so they work only inside such a scope on the same
 * thread. FillCallbacks and FillExtensions put the functions into the tables a module calls
 * through.
 */
#include "HostCallbacks.h"

#include "PluginFile.h"
#include "PluginManagerAccess.h"
#include "TextConversion.h"

#include <glaro/PluginRenderServices.h>
#include <glaro/gl/GlTurn.h>
#include <project/AbstractExpressionEngine.h>
#include <project/AbstractPluginInstance.h>
#include <project/PluginUITree.h>
#include <project/PropertyManager.h>
#include <project/PropertyValue.h>
#include <tovik/PluginManager.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace oxel::tovik {

using project::AbstractPluginInstance;
using project::PluginUITreeNodePtr;
using project::PropertyManager;
using project::PropertyValue;

namespace {

// Longest identifier text read from a module: 36 characters and a little room, so that a text
// without a NUL does not make the host read on through module memory.
constexpr std::size_t kIdentifierTextLimit = OxelLayerTextChars;

// A call that breaks the contract (no instance, a null record or pointer). Answered like a host
// failure: the host refuses the call instead of following a null pointer.
class ContractBreach : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws instead of returning null, so callers can use the result at once. The cast is not checked
// at run time: the record's pluginFile must really point to a PluginFile.
PluginFile* FileOf(OxelHost* host) {
    PluginFile* file = host ? static_cast<PluginFile*>(host->pluginFile) : nullptr;
    if (!file)
        throw ContractBreach("no plug-in file in the host record");
    return file;
}

// Callbacks reach the host services, the current project and the render routines through this
// manager. Report does not use it, because it throws when the record names no manager.
PluginManager& ManagerOf(OxelHost* host) {
    PluginManager* manager = host ? static_cast<PluginManager*>(host->manager) : nullptr;
    if (!manager)
        throw ContractBreach("no plug-in manager in the host record");
    return *manager;
}

// Callbacks that read or change an instance call this early, so a host record without an instance,
// such as one used only for definitions, is refused before anything else is touched.
AbstractPluginInstance* InstanceOf(OxelHost* host) {
    AbstractPluginInstance* instance = host ? static_cast<AbstractPluginInstance*>(host->instance) : nullptr;
    if (!instance)
        throw ContractBreach("the call needs an instance");
    return instance;
}

// Returns its argument, so a check can stand inside an expression. It also takes function
// pointers: a host service left null in Callbacks becomes a ContractBreach here and the module
// gets the callback's failure value.
template <typename Pointer> Pointer* Required(Pointer* pointer, const char* what) {
    if (!pointer)
        throw ContractBreach(std::string(what) + " is null");
    return pointer;
}

// Runs inside Guard's catch blocks, so it must not throw. It reads the manager straight from the
// record, and a missing host or manager means that nothing is written.
void Report(OxelHost* host, const char* callback, const char* what) noexcept {
    // Building the message allocates and writing it may fail. Either exception would end the
    // program at the noexcept boundary, so both are swallowed and only the diagnostic line is
    // lost.
    try {
        const PluginManager* manager = host ? static_cast<PluginManager*>(host->manager) : nullptr;
        if (manager && manager->IsPluginLoggingEnabled())
            WriteDiagnosticLine(std::string("Plugin callback ") + callback + " failed: " + what);
    } catch (...) {
    }
}

// Runs a callback's body; anything it throws is reported and answered with failure.
template <typename Result, typename Body>
Result Guard(OxelHost* host, const char* callback, Result failure, Body&& body) noexcept {
    // The return inside the try covers the normal case; both catch blocks fall through to the
    // failure value below. As Guard is noexcept, an exception that escaped the handlers would
    // terminate the program, which is why Report swallows its own.
    try {
        return body();
    } catch (const std::exception& e) {
        Report(host, callback, e.what());
    } catch (...) {
        Report(host, callback, "an unknown exception");
    }
    return failure;
}

// The identifier text a module passed, parsed; throws std::runtime_error for anything else.
kcore::KtID ParseIdentifier(const char* text) {
    // The null check must come first, since strnlen would read through the pointer. A null text is
    // thus refused with an exception, like a malformed one.
    if (!text)
        throw std::runtime_error("Cannot construct KtID from string");
    // The length is bounded before the string is built: a text with no NUL within
    // kIdentifierTextLimit characters is cut there, and the KtID constructor then judges what is
    // left.
    return kcore::KtID(std::string(text, ::strnlen(text, kIdentifierTextLimit)));
}

// The records of the render calls running on this thread, innermost last.
thread_local std::vector<std::pair<const void*, glaro::PluginRenderServices*>> runningRecords;

// --- definitions ---------------------------------------------------------------------------------

// The plug-in file a definition may still change, or null once loading is over: the plug-in-wide
// parameters must not change after instances were made from them.
PluginFile* DefiningFile(OxelHost* host) {
    // A missing file throws and ends as a host failure, while a file that is already ready gives
    // null, which the definition callbacks answer with OxelErrorKeyRefused.
    PluginFile* file = FileOf(host);
    return file->IsReady() ? nullptr : file;
}

// The node was built with the current node as its parent, and this adds it to that same node's
// children. The current node must therefore not change between building and appending, or the two
// directions of the tree would disagree.
void AppendToCurrent(PluginFile& file, const PluginUITreeNodePtr& node) {
    file.CurrentUINode()->ChildNodes().Append(node);
}

// Creates the property, then appends the node made by makeNode under the current node. The node is
// made first, so that a refusal leaves neither.
template <typename MakeNode>
std::int32_t DefineValue(OxelHost* host, const char16_t* label, const char* key, const PropertyValue& initial,
                         PropertyManager::Type type, MakeNode&& makeNode) {
    // Null pointers and a definition made after loading share one answer, OxelErrorKeyRefused. The
    // test comes before the label is converted and before the file is used.
    PluginFile* file = DefiningFile(host);
    if (!file || !label || !key)
        return OxelErrorKeyRefused;
    // If makeNode throws, no property has been created yet; Guard then answers with the callback's
    // failure value and the file is unchanged.
    const PluginUITreeNodePtr node = makeNode(file->CurrentUINode(), WideFromUtf16(label));
    // Any result but kCreated refuses the definition. The node made above is then released with
    // its shared pointer and never enters the tree.
    if (file->Properties().CreateProperty(key, initial, type, nullptr) != PropertyManager::kCreated)
        return OxelErrorKeyRefused;
    AppendToCurrent(*file, node);
    return OxelCallbackOK;
}

// Looks at the animatable bit alone. The other option bits do not affect the property's type; they
// travel to the UI node in the unchanged options value.
PropertyManager::Type TypeOf(std::int32_t options) {
    return (options & OxelOptionAnimatable) ? PropertyManager::Animatable : PropertyManager::StaticSwitch;
}

// Only the lowest eight bits count: 1 and -1 give true, while 256 (0x100) gives false, because its
// low byte is zero.
bool LowByte(std::int32_t value) {
    return (value & 0xFF) != 0;
}

// The items of a choice's text: pieces between "|", none for the empty text.
std::int32_t ItemCount(const std::wstring& items) {
    // The result is one more than the number of bars: "Low|Mid|High" has two bars and gives 3, and
    // "Low|" gives 2 because the empty piece after the bar counts. Without the test for empty
    // text, an empty string would count as one item.
    return items.empty() ? 0 : 1 + static_cast<std::int32_t>(std::count(items.begin(), items.end(), L'|'));
}

// --- values --------------------------------------------------------------------------------------

// The instance's value of key at time, or null when the key holds another kind.
template <typename T> std::optional<T> ValueOf(OxelHost* host, const char* key, std::int32_t time) {
    // The checks run before the property lookup, so a missing instance or key ends as an exception
    // that Guard reports. An empty optional, by contrast, means the lookup worked but the value is
    // of another kind.
    AbstractPluginInstance* instance = InstanceOf(host);
    Required(key, "the key");
    std::shared_ptr<project::AbstractExpressionEngine> engine;
    const PropertyValue value = instance->Properties().ValueAtTime(key, time, engine, nullptr);
    // The pointer form of boost::get gives null on a type mismatch, where the reference form would
    // throw. Nothing is converted: a parameter defined as an int and read as a float yields no
    // value, not the converted number.
    const T* held = boost::get<T>(&value);
    return held ? std::optional<T>(*held) : std::nullopt;
}

// A thrown failure and a value of another kind both come back as T(), that is 0, 0.0 or false, so
// the module cannot tell them from a real zero. Only the thrown failure reaches the diagnostic
// output.
template <typename T> T GetScalar(OxelHost* host, const char* callback, const char* key, std::int32_t time) {
    return Guard(host, callback, T(), [&] { return ValueOf<T>(host, key, time).value_or(T()); });
}

} // namespace

// Makes the record usable by render callbacks on the constructing thread for the lifetime of this
// object. The services are stored as a plain pointer and must outlive the scope.
RenderRecordScope::RenderRecordScope(const void* record, glaro::PluginRenderServices* services) {
    runningRecords.emplace_back(record, services);
}

// Removes the last entry without looking at which one it is. Scopes must therefore end in the
// reverse order of their construction and on the thread that made them, or another call's record
// would be dropped.
RenderRecordScope::~RenderRecordScope() {
    runningRecords.pop_back();
}

// Compares addresses only and never reads through the record. A module may thus pass a pointer
// that is null, no longer in use or from another thread's render, and simply gets null back.
glaro::PluginRenderServices* RenderRecordScope::ServicesOf(const void* record) {
    if (!record)
        return nullptr;
    // Searches from the innermost call outwards. If nested render calls were entered under the
    // same record address, the services of the latest one are found.
    for (auto entry = runningRecords.rbegin(); entry != runningRecords.rend(); ++entry)
        if (entry->first == record)
            return entry->second;
    return nullptr;
}

} // namespace oxel::tovik

using namespace oxel::tovik;
using namespace oxel::project;

extern "C" {

static const char16_t* TovikGetHostName(OxelHost* host) noexcept {
    // The fallback has static storage, because its address is returned to the module and must stay
    // valid after this call.
    static const char16_t none[] = u"";
    // The result type is given explicitly so that the array none becomes a pointer and both
    // outcomes have the same type. A module that asks without a valid host record gets the empty
    // text, not null.
    return Guard<const char16_t*>(host, "getHostName", none,
                                  [&] { return PluginManagerAccess::HostNameUtf16(ManagerOf(host)); });
}

// Fills a slot of the table with a function that can be called at any time: it ignores the host
// record, so even a null one gets OxelCallbackOK.
static int32_t TovikReserved(OxelHost*) noexcept {
    return OxelCallbackOK;
}

static int32_t TovikBeginGroup(OxelHost* host, const char16_t* label) noexcept {
    return Guard<int32_t>(host, "beginGroup", OxelErrorHostFailure, [&]() -> int32_t {
        PluginFile* file = DefiningFile(host);
        if (!file || !label)
            return OxelErrorKeyRefused;
        // The group is attached to the node that was current and only then becomes current itself.
        // Definitions that follow land inside it until endGroup, and a second beginGroup before
        // that makes a nested group.
        const PluginUITreeNodePtr group =
            PluginUINode::CreatePropertyGroup(file->CurrentUINode(), WideFromUtf16(label));
        AppendToCurrent(*file, group);
        file->SetCurrentUINode(group);
        return OxelCallbackOK;
    });
}

static int32_t TovikEndGroup(OxelHost* host) noexcept {
    return Guard<int32_t>(host, "endGroup", OxelErrorHostFailure, [&]() -> int32_t {
        PluginFile* file = DefiningFile(host);
        if (!file)
            return OxelErrorKeyRefused;
        const PluginUITreeNodePtr current = file->CurrentUINode();
        // The root of the UI tree is not a group a module opened. Without this test a surplus
        // endGroup would move the current node to the root's parent, and later definitions would
        // no longer go into the file's tree.
        if (current == file->UI())
            return OxelErrorNoOpenGroup;
        // Closing a group only moves the current node one level up. The group already joined the
        // tree in beginGroup, so a group the module never closes still shows there.
        file->SetCurrentUINode(current->ParentNode());
        return OxelCallbackOK;
    });
}

static int32_t TovikDefineFloat(OxelHost* host, const char16_t* label, const char16_t* suffix,
                                const char* key, int32_t options, float minimum, float maximum,
                                float defaultValue, int32_t decimals) noexcept {
    return Guard<int32_t>(host, "defineFloat", OxelErrorHostFailure, [&] {
        // Values outside the range are adjusted, not refused: 7 decimals become 3 and -1 becomes
        // 0.
        const int places = std::clamp(decimals, 0, 3);
        return DefineValue(host, label, key, PropertyValue(defaultValue), TypeOf(options),
                           [&](const PluginUITreeNodePtr& parent, const std::wstring& name) {
                               return std::make_shared<PluginUISliderFloat>(
                                   parent, name, WideFromUtf16(suffix), key, options, minimum, maximum,
                                   places);
                           });
    });
}

static int32_t TovikDefineInt(OxelHost* host, const char16_t* label, const char16_t* suffix, const char* key,
                              int32_t options, int32_t minimum, int32_t maximum,
                              int32_t defaultValue) noexcept {
    return Guard<int32_t>(host, "defineInt", OxelErrorHostFailure, [&] {
        // The default is stored as an int, the kind getInt asks for. The limits go only to the
        // slider node; the property itself is created without them.
        return DefineValue(host, label, key, PropertyValue(defaultValue), TypeOf(options),
                           [&](const PluginUITreeNodePtr& parent, const std::wstring& name) {
                               return std::make_shared<PluginUISliderInt>(parent, name, WideFromUtf16(suffix),
                                                                          key, options, minimum, maximum);
                           });
    });
}

static int32_t TovikDefineBool(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                               int32_t defaultValue) noexcept {
    return Guard<int32_t>(host, "defineBool", OxelErrorHostFailure, [&] {
        // The conversion also fixes the kind of the stored value. Passing the int32_t on directly
        // would create an int property, and getBool, which asks for a bool, would then answer 0
        // whatever it held.
        return DefineValue(host, label, key, PropertyValue(LowByte(defaultValue)), TypeOf(options),
                           [&](const PluginUITreeNodePtr& parent, const std::wstring& name) {
                               return std::make_shared<PluginUICheckBox>(parent, name, key, options);
                           });
    });
}

static int32_t TovikDefineChoice(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                                 const char16_t* items, const int32_t* values,
                                 int32_t defaultIndex) noexcept {
    return Guard<int32_t>(host, "defineChoice", OxelErrorHostFailure, [&]() -> int32_t {
        // Tested here because the text is converted and counted before DefineValue makes its own
        // checks of label and key.
        if (!items)
            return OxelErrorKeyRefused;
        const std::wstring itemText = WideFromUtf16(items);
        // The default is read from the values at its index: an index outside the items would read
        // past the module's array.
        if (defaultIndex < 0 || defaultIndex >= ItemCount(itemText))
            return OxelErrorKeyRefused;
        // With the items "Low|Mid|High", the values {10, 20, 30} and index 1, the property starts
        // as 20; without a values array it starts as 1. Index 3 was refused above, and an empty
        // item text refuses every index because its count is 0.
        const int32_t initial = values ? values[defaultIndex] : defaultIndex;
        return DefineValue(host, label, key, PropertyValue(initial), TypeOf(options),
                           [&](const PluginUITreeNodePtr& parent, const std::wstring& name) {
                               return std::make_shared<PluginUIComboBox>(parent, name, key, options, itemText,
                                                                         values);
                           });
    });
}

static int32_t TovikDefinePoint(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                                float x, float y) noexcept {
    return Guard<int32_t>(host, "definePoint", OxelErrorHostFailure, [&] {
        // Both coordinates form one property under one key, so getPoint reads them together at the
        // same time.
        return DefineValue(host, label, key, PropertyValue(KtPoint2_32f(x, y)), TypeOf(options),
                           [&](const PluginUITreeNodePtr& parent, const std::wstring& name) {
                               return std::make_shared<PluginUIPoint>(parent, name, key, options);
                           });
    });
}

static int32_t TovikDefineAngle(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                                int32_t allowTurns, float defaultValue) noexcept {
    return Guard<int32_t>(host, "defineAngle", OxelErrorHostFailure, [&] {
        // An angle is stored as a plain float, so getAngle and getFloat read it alike. Whether
        // turns are allowed is told to the UI node only and does not limit the stored value.
        return DefineValue(host, label, key, PropertyValue(defaultValue), TypeOf(options),
                           [&](const PluginUITreeNodePtr& parent, const std::wstring& name) {
                               return std::make_shared<PluginUIAngle>(parent, name, key, options,
                                                                      LowByte(allowTurns));
                           });
    });
}

static int32_t TovikDefineColor(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                                float red, float green, float blue) noexcept {
    return Guard<int32_t>(host, "defineColor", OxelErrorHostFailure, [&] {
        // The module gives three components, and alpha is fixed at 1. getColor hands back the same
        // three and leaves alpha out.
        return DefineValue(host, label, key, PropertyValue(KtColorRGBA_32f{red, green, blue, 1.0f}),
                           TypeOf(options), [&](const PluginUITreeNodePtr& parent, const std::wstring& name) {
                               return std::make_shared<PluginUIColorPicker>(parent, name, key, options);
                           });
    });
}

static int32_t TovikDefineLayer(OxelHost* host, const char16_t* label, const char* key,
                                int32_t options) noexcept {
    // The initial value is a default-made KtID, the same one getLayer writes as its text for "no
    // layer".
    return Guard<int32_t>(host, "defineLayer", OxelErrorHostFailure, [&] {
        // A layer is never animated, whatever the options say; the node keeps them as given.
        return DefineValue(host, label, key, PropertyValue(KtID()), PropertyManager::StaticSwitch,
                           [&](const PluginUITreeNodePtr& parent, const std::wstring& name) {
                               return std::make_shared<PluginUILayerPicker>(parent, name, key, options);
                           });
    });
}

static int32_t TovikQueryHost(OxelHost* host, const char* key, uint8_t* shown) noexcept {
    return Guard<int32_t>(host, "queryHost", OxelErrorHostFailure, [&]() -> int32_t {
        AbstractPluginInstance* instance = InstanceOf(host);
        Required(shown, "the answer");
        Required(key, "the key");
        *shown = 0;
        const auto service = Required(ManagerOf(host).HostCallbacks().GetParameterVisible, "host service 0");
        // The service writes to a local bool, since the module's answer is a byte and not a bool.
        // If the service is missing or throws, the module's byte keeps the 0 written above.
        bool visible = false;
        const int32_t result = service(instance, key, &visible);
        *shown = visible ? 1 : 0;
        // The service's own status goes back unchanged, and the answer is written whatever that
        // status is.
        return result;
    });
}

static int32_t TovikSetParameterVisible(OxelHost* host, const char* key, const uint8_t* shown) noexcept {
    return Guard<int32_t>(host, "setParameterVisible", OxelErrorHostFailure, [&]() -> int32_t {
        AbstractPluginInstance* instance = InstanceOf(host);
        Required(shown, "the state");
        Required(key, "the key");
        AbstractPluginInstance::UIState state;
        state.visible = *shown != 0;
        // The state is kept on the instance before the service is looked up. A host without the
        // service, or one that fails, still leaves the new visibility recorded, even though the
        // module gets an error.
        instance->SetPropertyUIState(key, state);
        const auto service = Required(ManagerOf(host).HostCallbacks().SetParameterVisible, "host service 1");
        return service(instance, key, state.visible ? 1 : 0);
    });
}

static int32_t TovikGetInt(OxelHost* host, const char* key, int32_t time) noexcept {
    return GetScalar<int>(host, "getInt", key, time);
}

static float TovikGetFloat(OxelHost* host, const char* key, int32_t time) noexcept {
    return GetScalar<float>(host, "getFloat", key, time);
}

static uint8_t TovikGetBool(OxelHost* host, const char* key, int32_t time) noexcept {
    return GetScalar<bool>(host, "getBool", key, time) ? 1 : 0;
}

// Reads the same stored int as getInt. For a choice defined with a values array the default is the
// array's entry and not its position, for example 20 and not 1 for the second item of {10, 20,
// 30}.
static int32_t TovikGetChoice(OxelHost* host, const char* key, int32_t time) noexcept {
    return GetScalar<int>(host, "getChoice", key, time);
}

static float TovikGetAngle(OxelHost* host, const char* key, int32_t time) noexcept {
    return GetScalar<float>(host, "getAngle", key, time);
}

static void TovikGetPoint(OxelHost* host, const char* key, int32_t time, float* x, float* y) noexcept {
    Guard<int>(host, "getPoint", 0, [&] {
        // Both pointers are checked before either is written, so a call with one null pointer
        // leaves the other target as it was. After that the outputs are zeroed, and a failed
        // lookup or a value of another kind reads as (0, 0).
        Required(x, "x");
        Required(y, "y");
        *x = *y = 0.0f;
        if (const auto point = ValueOf<KtPoint2_32f>(host, key, time)) {
            *x = point->x;
            *y = point->y;
        }
        return 0;
    });
}

static void TovikGetColor(OxelHost* host, const char* key, int32_t time, float* red, float* green,
                          float* blue) noexcept {
    Guard<int>(host, "getColor", 0, [&] {
        // As in getPoint, all checks come before the first write. A failed read therefore gives
        // black, never a mix of old and new components.
        Required(red, "red");
        Required(green, "green");
        Required(blue, "blue");
        *red = *green = *blue = 0.0f;
        if (const auto colour = ValueOf<KtColorRGBA_32f>(host, key, time)) {
            *red = colour->R;
            *green = colour->G;
            *blue = colour->B;
        }
        return 0;
    });
}

static int32_t TovikGetLayer(OxelHost* host, const char* key, int32_t time, char* buffer) noexcept {
    return Guard<int32_t>(host, "getLayer", 0, [&] {
        Required(buffer, "the buffer");
        // "No layer" until the value is known, so that a failed read never leaves a stale text.
        const std::string none = KtID().ToStdString();
        // One more byte than the text is copied to include the NUL. The interface passes no
        // length, so the module's buffer must have room for a whole identifier text and its NUL.
        std::memcpy(buffer, none.c_str(), none.size() + 1);
        if (const auto layer = ValueOf<KtID>(host, key, time)) {
            const std::string text = layer->ToStdString();
            std::memcpy(buffer, text.c_str(), text.size() + 1);
        }
        return int32_t(OxelCallbackOK);
    });
}

static int32_t TovikGetLayerInfo(OxelHost* host, const char* layerID, int32_t time,
                                 tagOxelLayerInfo* info) noexcept {
    // Clearing happens outside Guard so that it also applies when the checks inside refuse the
    // call, for example for want of an instance.
    if (info)
        std::memset(info, 0, sizeof *info);
    const int32_t result = Guard<int32_t>(host, "getLayerInfo", OxelErrorHostFailure, [&]() -> int32_t {
        Required(info, "the layer record");
        AbstractPluginInstance* instance = InstanceOf(host);
        PluginManager& manager = ManagerOf(host);
        // On a thread with a project of its own this is that project, so a module rendering a copy
        // of the document asks about the copy. The local keeps the pointer whose address the
        // service receives.
        const ProjectPtr project = manager.CurrentProject();
        if (!project)
            return OxelErrorLayerNotFound;
        KtID layer;
        // An unreadable or null identifier is answered as a layer that does not exist. The inner
        // catch keeps it from reaching Guard, which would report it and answer
        // OxelErrorHostFailure instead.
        try {
            layer = ParseIdentifier(layerID);
        } catch (const std::exception&) {
            return OxelErrorLayerNotFound;
        }
        const auto service = Required(manager.HostCallbacks().GetLayerInfo, "host service 2");
        return service(&project, instance, &layer, time, info);
    });
    // A service may have filled part of the record before it failed. Clearing it again means that
    // a module which ignores the status sees zeros and not half a layer.
    if (result != OxelCallbackOK && info)
        std::memset(info, 0, sizeof *info);
    return result;
}

static int32_t TovikGetTimelineSettings(OxelHost* host, tagOxelTimelineSettings* settings) noexcept {
    // Works like getLayerInfo: the record is zeroed before the call and again after a failure, so
    // it holds data only together with OxelCallbackOK.
    if (settings)
        std::memset(settings, 0, sizeof *settings);
    const int32_t result =
        Guard<int32_t>(host, "getTimelineSettings", OxelErrorHostFailure, [&]() -> int32_t {
            Required(settings, "the timeline record");
            AbstractPluginInstance* instance = InstanceOf(host);
            PluginManager& manager = ManagerOf(host);
            const ProjectPtr project = manager.CurrentProject();
            if (!project)
                return OxelErrorTimelineNotFound;
            const auto service = Required(manager.HostCallbacks().GetTimelineSettings, "host service 3");
            return service(&project, instance, settings);
        });
    if (result != OxelCallbackOK && settings)
        std::memset(settings, 0, sizeof *settings);
    return result;
}

static uint32_t TovikAllocateTexture(OxelHost* host, const void* record, int32_t width, int32_t height,
                                     int32_t internalFormat, int32_t format, int32_t type, const void* pixels,
                                     int32_t* allocatedWidth, int32_t* allocatedHeight,
                                     int32_t option) noexcept {
    // Zeroed before Guard so that a refused request never leaves old sizes behind. Both size
    // pointers are optional, which is why they are tested and not passed through Required.
    if (allocatedWidth)
        *allocatedWidth = 0;
    if (allocatedHeight)
        *allocatedHeight = 0;
    return Guard<uint32_t>(host, "allocateTexture", 0u, [&]() -> uint32_t {
        // A record that is not of a render call running on this thread gives no engine. The
        // request is then reported and answered with texture name 0.
        oxel::glaro::PluginRenderServices* engine =
            Required(RenderRecordScope::ServicesOf(record), "the engine");
        const auto texture =
            engine->LendTexture(width, height, internalFormat, option, static_cast<uint32_t>(format),
                                static_cast<uint32_t>(type), pixels);
        // Reports the size of the texture the engine lent, not the size asked for. The module
        // should work with these numbers.
        if (allocatedWidth)
            *allocatedWidth = texture.width;
        if (allocatedHeight)
            *allocatedHeight = texture.height;
        return texture.name;
    });
}

static int32_t TovikReleaseTexture(OxelHost* host, const void* record, uint32_t name) noexcept {
    return Guard<int32_t>(host, "releaseTexture", OxelErrorTextureNotLent, [&]() -> int32_t {
        oxel::glaro::PluginRenderServices* engine = RenderRecordScope::ServicesOf(record);
        // Here a missing engine is an ordinary answer and not an exception: an unknown record and
        // a name the engine does not take back both give OxelErrorTextureNotLent, without a
        // diagnostic line.
        return engine && engine->ReturnTexture(name) ? OxelCallbackOK : OxelErrorTextureNotLent;
    });
}

static int32_t TovikRenderLayer(OxelHost* host, const tagOxelRenderContext* record, const char* layerID,
                                tagOxelTexture* result) noexcept {
    return Guard<int32_t>(host, "renderLayer", OxelErrorRenderLayer, [&]() -> int32_t {
        // This lookup must stay ahead of the reads of the record's downsample fields below. It
        // proves that the pointer belongs to a running render call before anything is read through
        // it.
        oxel::glaro::PluginRenderServices* engine =
            Required(RenderRecordScope::ServicesOf(record), "the engine");
        Required(result, "the texture record");
        const KtID layer = ParseIdentifier(layerID);
        const auto& render = PluginManagerAccess::Routines(ManagerOf(host)).renderLayer;
        const int32_t status =
            render(*engine, layer, true, RenderLevel(record->downsampleX, record->downsampleY), 1, *result);
        // The module learns only success or failure: whatever nonzero status the render routine
        // gives becomes OxelErrorRenderLayer.
        return status == 0 ? OxelCallbackOK : OxelErrorRenderLayer;
    });
}

static int32_t TovikGetInput(OxelHost* host, const tagOxelRenderContext* record, int32_t frame,
                             tagOxelTexture* result) noexcept {
    return Guard<int32_t>(host, "getInput", OxelErrorRenderInput, [&]() -> int32_t {
        // Only a record of a running render call is read.
        oxel::glaro::PluginRenderServices* engine =
            Required(RenderRecordScope::ServicesOf(record), "the engine");
        // Frames count from 0, so a layerFrameCount of 100 allows 0 to 99. The range is tested
        // before the result pointer, so a frame outside it gets its own error even when that
        // pointer is null.
        if (frame < 0 || frame >= record->layerFrameCount)
            return OxelErrorInputOutOfRange;
        Required(result, "the texture record");
        const KtID layer = ParseIdentifier(record->layerID);
        const KtID stopAt = ParseIdentifier(record->instanceID);
        const auto& render = PluginManagerAccess::Routines(ManagerOf(host)).renderLayerAtFrame;
        // The chain stops at the calling effect: the module sees its own input at that frame and is
        // not called again from inside its own render.
        const int32_t status =
            render(*engine, layer, true, frame, RenderLevel(record->downsampleX, record->downsampleY), 7,
                   stopAt, *result);
        // The render routine can also find the frame out of range, and that status is passed on as
        // it is. Other nonzero values are reduced to OxelErrorRenderInput.
        return status == 0 || status == OxelErrorInputOutOfRange ? status : int32_t(OxelErrorRenderInput);
    });
}

static int32_t TovikWriteInstanceData(OxelHost* host, const uint8_t* bytes, int32_t count) noexcept {
    return Guard<int32_t>(host, "writeInstanceData", OxelErrorHostFailure, [&] {
        // InstanceOf also rejects a null host, so it must run before the host record's document
        // and element are read in the next statement.
        AbstractPluginInstance* instance = InstanceOf(host);
        instance->SerializeInstanceDataBytes(const_cast<unsigned char*>(bytes), count, host->document,
                                             host->element);
        return int32_t(OxelCallbackOK);
    });
}

static int32_t TovikDefineColorWheels(OxelHost* host, const char16_t* label, int32_t options, const char* k1,
                                      const char* k2, const char* k3, const char* k4, const char* k5,
                                      const char* k6, const char* k7, const char* k8,
                                      const char* k9) noexcept {
    return Guard<int32_t>(host, "defineColorWheels", OxelErrorHostFailure, [&]() -> int32_t {
        PluginFile* file = DefiningFile(host);
        const char* const keys[] = {k1, k2, k3, k4, k5, k6, k7, k8, k9};
        // One null key refuses the whole control. This function does not call CreateProperty: the
        // nine keys are only names handed to the node, unlike the key of a float or a colour.
        if (!file || !label || std::find(std::begin(keys), std::end(keys), nullptr) != std::end(keys))
            return OxelErrorKeyRefused;
        const PluginUIColorWheels::PropertyNames names{k1, k2, k3, k4, k5, k6, k7, k8, k9};
        AppendToCurrent(*file, std::make_shared<PluginUIColorWheels>(file->CurrentUINode(),
                                                                     WideFromUtf16(label), options, names));
        return OxelCallbackOK;
    });
}

static int32_t TovikDefineHistogram(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                                    const char* k1, const char* k2, const char* k3, const char* k4,
                                    const char* k5, const char* k6, const char* k7, const char* k8,
                                    const char* k9, const char* k10, const char* k11, const char* k12,
                                    const char* k13, const char* k14, const char* k15, const char* k16,
                                    const char* k17, const char* k18, const char* k19, const char* k20,
                                    const char* k21, const char* k22, const char* k23, const char* k24,
                                    const char* k25) noexcept {
    return Guard<int32_t>(host, "defineHistogram", OxelErrorHostFailure, [&]() -> int32_t {
        PluginFile* file = DefiningFile(host);
        // Gathering the parameters into an array lets one search find a null among them and lets
        // the loop below address them by number. Their order must match the parameter list.
        const char* const keys[] = {k1,  k2,  k3,  k4,  k5,  k6,  k7,  k8,  k9,  k10, k11, k12, k13,
                                    k14, k15, k16, k17, k18, k19, k20, k21, k22, k23, k24, k25};
        if (!file || !label || !key || std::find(std::begin(keys), std::end(keys), nullptr) != std::end(keys))
            return OxelErrorKeyRefused;
        PluginUIHistogram::PropertyNames channels[5];
        // Splits the 25 keys into five channels of five in a row: channel 0 takes k1 to k5,
        // channel 1 takes keys[5] to keys[9], which are k6 to k10, and channel 4 ends with k25.
        for (int c = 0; c < 5; ++c)
            channels[c] = {keys[5 * c], keys[5 * c + 1], keys[5 * c + 2], keys[5 * c + 3], keys[5 * c + 4]};
        AppendToCurrent(*file, std::make_shared<PluginUIHistogram>(
                                   file->CurrentUINode(), WideFromUtf16(label), key, options, channels[0],
                                   channels[1], channels[2], channels[3], channels[4]));
        return OxelCallbackOK;
    });
}

static int32_t TovikUpdateHistogram(OxelHost* host, const char* key, float* all, float* red, float* green,
                                    float* blue, float* alpha, int32_t count) noexcept {
    return Guard<int32_t>(host, "updateHistogram", OxelErrorHostFailure, [&] {
        AbstractPluginInstance* instance = InstanceOf(host);
        // The service is looked up on each call. An application that left it null gives the module
        // OxelErrorHostFailure; otherwise the service's own result is returned.
        const auto service = Required(ManagerOf(host).HostCallbacks().UpdateHistogram, "host service 4");
        return int32_t(service(instance, key, all, red, green, blue, alpha, count));
    });
}

static int32_t TovikHostNotify(OxelHost* host, const char* key, int32_t value) noexcept {
    return Guard<int32_t>(host, "hostNotify", OxelErrorHostFailure, [&] {
        // The service is told which instance the value is for, so a host record without an
        // instance is refused before the service is looked up.
        AbstractPluginInstance* instance = InstanceOf(host);
        const auto service = Required(ManagerOf(host).HostCallbacks().HostNotify, "host service 5");
        return int32_t(service(instance, key, value));
    });
}

// Asked around each of a module's GL calls, on any thread: it must not throw nor call back.
static void TovikDriverTurn(int32_t take) noexcept {
    // There is no host record here and so no Guard: nothing could be reported and no failure value
    // exists. Nonzero takes the turn and zero lets it go.
    if (take)
        kcore::gl::GlTurn::Take();
    else
        kcore::gl::GlTurn::LetGo();
}

// Asked between a module's passes: no callback of the engine's may run here, only its answer.
static int32_t TovikGivenUp(OxelHost* host, const void* record) noexcept {
    return Guard<int32_t>(host, "givenUp", 0, [&]() -> int32_t {
        oxel::glaro::PluginRenderServices* engine = RenderRecordScope::ServicesOf(record);
        // Without a known record the answer is 0, as it is when the engine throws, so a module
        // goes on with its passes unless the engine clearly says to stop.
        return engine && engine->GivenUp() ? 1 : 0;
    });
}

} // extern "C"

namespace oxel::tovik {

// Sets the entries of the main table. Functions are matched to entries by name, so a new callback
// needs a line here before a module can reach it.
void FillCallbacks(tagOxelAPI& api) {
    api.getHostName = TovikGetHostName;
    api.reservedCallback = TovikReserved;
    api.beginGroup = TovikBeginGroup;
    api.endGroup = TovikEndGroup;
    api.defineFloat = TovikDefineFloat;
    api.defineInt = TovikDefineInt;
    api.defineBool = TovikDefineBool;
    api.defineChoice = TovikDefineChoice;
    api.definePoint = TovikDefinePoint;
    api.defineAngle = TovikDefineAngle;
    api.defineColor = TovikDefineColor;
    api.defineLayer = TovikDefineLayer;
    api.queryHost = TovikQueryHost;
    api.setParameterVisible = TovikSetParameterVisible;
    api.getInt = TovikGetInt;
    api.getFloat = TovikGetFloat;
    api.getBool = TovikGetBool;
    api.getChoice = TovikGetChoice;
    api.getPoint = TovikGetPoint;
    api.getAngle = TovikGetAngle;
    api.getColor = TovikGetColor;
    api.getLayer = TovikGetLayer;
    api.getLayerInfo = TovikGetLayerInfo;
    api.allocateTexture = TovikAllocateTexture;
    api.renderLayer = TovikRenderLayer;
    api.getTimelineSettings = TovikGetTimelineSettings;
    // Left null on purpose of this table: the function is handed out by WriteInstanceDataCallback
    // instead, and its body needs the document and element of the host record as well as an
    // instance.
    api.writeInstanceData = nullptr;
    api.getInput = TovikGetInput;
    api.releaseTexture = TovikReleaseTexture;
}

OxelWriteInstanceDataFn WriteInstanceDataCallback() {
    return TovikWriteInstanceData;
}

// Fills the second table, which holds the callbacks that have no entry in tagOxelAPI. Only the six
// entries named here are written.
void FillExtensions(tagOxelExtensions& table) {
    table.defineColorWheels = TovikDefineColorWheels;
    table.defineHistogram = TovikDefineHistogram;
    table.updateHistogram = TovikUpdateHistogram;
    table.hostNotify = TovikHostNotify;
    table.givenUp = TovikGivenUp;
    table.driverTurn = TovikDriverTurn;
}

// Both factors must match the same level: (0.25, 0.25) gives 0 and (0.5, 0.5) gives 1. Everything
// else gives 2, including full size, a mixed pair such as (0.25, 0.5) and a NaN, which fails each
// comparison.
int RenderLevel(float downsampleX, float downsampleY) {
    const auto equals = [](float factor, double level) {
        const double f = factor;
        // The tolerance grows with the size of the numbers. For level 0.5 it is about 0.000015, so
        // 0.50001 still counts as a half while 0.50002 does not.
        return std::fabs(f - level) <= 0.00001 * std::min(1.0 + std::fabs(f), 1.0 + level);
    };
    if (equals(downsampleX, 0.25) && equals(downsampleY, 0.25))
        return 0;
    if (equals(downsampleX, 0.5) && equals(downsampleY, 0.5))
        return 1;
    return 2;
}

} // namespace oxel::tovik
