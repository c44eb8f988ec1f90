/*
 * Plays the host's part towards a module, so that tests can send it messages and inspect what it
 * asked for. Send rebuilds the callback table in api, dispatches one message through the framework
 * and returns the module's answer; Load, Render and ChangeParameter are built on it. The lent
 * callbacks find this object again through OxelHost::manager and log requests in containers such
 * as definitions, renderedLayers and released. Parameter reads are checked against the definitions
 * recorded earlier, so a module has to declare its parameters before a render reads them.
 * Allocating and deleting textures needs a current GL context.
 */
#include <plugintest/FakeHost.h>

#include <algorithm>
#include <cstring>

// The definition records name only the fields a callback carries; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace oxel::plugintest {

namespace {

// A null text becomes an empty string, so a definition with no unit or label can still be recorded
// and compared.
std::u16string Text(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string();
}

} // namespace

// The record holds raw pointers into this object's strings and matrices and into target, so both
// have to outlive its use and stay where they are in memory.
EffectRecord::EffectRecord(const tagOxelTexture& sourceTexture, Target& target, int width, int height)
    : source(sourceTexture), layerMatrix(IdentityMatrix()),
      clipMatrix(OrthoClip(float(width), float(height))), eyeMatrix(IdentityMatrix()),
      cameraClipMatrix(IdentityMatrix()), cameraEyeMatrix(IdentityMatrix()) {
    // Binding also resets the GL state that a render starts from, and it happens at construction,
    // not in Render. If another target is bound before the render, record.frameBuffer no longer
    // names the framebuffer that is current.
    target.Bind();
    record.layerID = layerID.c_str();
    record.source = &source;
    record.target = &target.Record();
    record.frameBuffer = target.FrameBuffer();
    record.pixelAspect = 1.0f;
    record.downsampleX = record.downsampleY = 1.0f;
    record.layerMatrix = layerMatrix.data();
    record.clipMatrix = clipMatrix.data();
    record.eyeMatrix = eyeMatrix.data();
    record.cameraClipMatrix = cameraClipMatrix.data();
    record.cameraEyeMatrix = cameraEyeMatrix.data();
    record.width = width;
    record.height = height;
    // With a count of 1, getInput answers frame 0 only; frame 1 is refused until a test raises
    // this count and also supplies a second entry in inputs.
    record.layerFrameCount = 1;
    record.instanceID = instanceID.c_str();
}

// The size comes from target, not from arguments as in EffectRecord, so the clip matrix and the
// record's width and height agree. For a target of 200 x 100 the matrix takes the corner (200,
// 100) to (1, 1) in clip space. The pointers set below have the same lifetime rule as those of
// EffectRecord.
TransitionRecord::TransitionRecord(const tagOxelTexture& outgoingClip, const tagOxelTexture& incomingClip,
                                   Target& target)
    : outgoing(outgoingClip), incoming(incomingClip),
      clipMatrix(OrthoClip(float(target.Record().width), float(target.Record().height))),
      eyeMatrix(IdentityMatrix()) {
    target.Bind();
    record.side = 2;
    record.presentClips = 3;
    record.outgoing = &outgoing;
    record.incoming = &incoming;
    record.target = &target.Record();
    record.frameBuffer = target.FrameBuffer();
    record.pixelAspect = 1.0f;
    record.downsampleX = record.downsampleY = 1.0f;
    record.clipMatrix = clipMatrix.data();
    record.eyeMatrix = eyeMatrix.data();
    record.width = target.Record().width;
    record.height = target.Record().height;
    record.endTime = 1000;
}

// The callbacks are plain function pointers and can capture nothing, so this is their only way to
// the object. It relies on manager holding what the constructor stored there.
FakeHost& FakeHost::Of(OxelHost* host) {
    return *static_cast<FakeHost*>(host->manager);
}

// host_ keeps the address of this object, so the object must not change its place while a module
// can still call back.
FakeHost::FakeHost(const framework::ModuleDefinition& definition) : module(definition) {
    host_.manager = this;
}

// The unload message goes out first, so the module can still release textures through the
// callbacks; only what it leaves behind is then deleted. A host that was never loaded sends
// nothing.
FakeHost::~FakeHost() {
    if (loaded_)
        Send(OxelPluginUnload);
    TakeBackLent();
}

// The returned record points into the static buffers, so its texts stay readable after the return
// but are overwritten by the next call on the same thread. The name and category copies, each
// optional, do not have that limit.
tagOxelPluginInfo FakeHost::Info(std::u16string* name, std::u16string* category) {
    static thread_local char16_t buffers[4][OxelCopyrightUnits];
    tagOxelPluginInfo info{};
    info.name = buffers[0];
    info.categoryPath = buffers[1];
    info.author = buffers[2];
    info.copyright = buffers[3];
    // Clearing the buffers keeps texts of an earlier call from showing through when a module
    // leaves a field unwritten.
    std::memset(buffers, 0, sizeof buffers);
    framework::FillPluginInfo(&api, &info, module.identity);
    if (name)
        *name = buffers[0];
    if (category)
        *category = buffers[1];
    return info;
}

// Sends the three start-up messages in order and stops at the first answer other than success,
// which it returns. A module that fails its property query therefore never gets the render setup.
int FakeHost::Load() {
    for (int message : {OxelPluginLoaded, OxelQueryProperties, OxelRenderSetup}) {
        const int answer = Send(message);
        if (message == OxelPluginLoaded)
            loaded_ = true;
        if (answer != OxelNotifySuccess)
            return answer;
    }
    return OxelNotifySuccess;
}

// Logs the definition and gives the answer the module will see. A refused definition is logged
// too, so a test can check what the module did after the refusal.
int FakeHost::Record(Definition definition) {
    // The size before the push is the index of this definition, and group calls count as well.
    // With beginGroup, defineFloat, endGroup and refuseDefinition = 1, it is defineFloat that gets
    // the refusal.
    const bool refuse = static_cast<int>(definitions.size()) == refuseDefinition;
    const bool endGroup = definition.callback == "endGroup";
    definitions.push_back(std::move(definition));
    if (refuse)
        return endGroup ? OxelErrorNoOpenGroup : OxelErrorKeyRefused;
    return OxelCallbackOK;
}

// Finds the definition behind a key and fails the running test if there is none or if its kind is
// not among callbacks. The first definition with the key decides: a later one of the same key but
// another kind is not looked at.
const FakeHost::Definition* FakeHost::Declared(const char* key,
                                               std::initializer_list<const char*> callbacks) {
    for (const Definition& d : definitions)
        if (key && d.key == key) {
            for (const char* callback : callbacks)
                if (d.callback == callback)
                    return &d;
            ADD_FAILURE() << "the module reads \"" << key << "\" as another kind than its " << d.callback;
            return nullptr;
        }
    ADD_FAILURE() << "the module reads \"" << (key ? key : "(null)") << "\", which it never defined";
    return nullptr;
}

// A value given through Set or SetOverTime wins over the default from the definition. An
// undeclared key yields an empty Value even if a test has set one, on top of the failure Declared
// reports.
FakeHost::Value FakeHost::ValueOf(const char* key, int time, std::initializer_list<const char*> callbacks) {
    const Definition* d = Declared(key, callbacks);
    if (!d)
        return Value{};
    const auto it = values_.find(key);
    return it != values_.end() ? it->second(time) : d->initial;
}

// Wraps the constant in a function that ignores the time, so ValueOf has a single way to read
// constant and animated values. The last call for a key replaces what was there.
void FakeHost::Set(const std::string& key, Value value) {
    values_[key] = [value](int) { return value; };
}

// The function runs anew at each read with the time the module passed, so two reads in one render
// can see different values.
void FakeHost::SetOverTime(const std::string& key, std::function<Value(int)> value) {
    values_[key] = std::move(value);
}

// The flag follows the message and not the answer: a module that answers the load message with an
// error still counts as loaded, and the destructor still sends it the unload.
int FakeHost::Send(int message, void* messageData, tagOxelNotifyInfo* notifyInfo) {
    Prepare(messageData, notifyInfo);
    const int answer = framework::Dispatch(&host_, &api, message, module);
    if (message == OxelPluginLoaded)
        loaded_ = true;
    if (message == OxelPluginUnload)
        loaded_ = false;
    return answer;
}

void FakeHost::Prepare(void* messageData, tagOxelNotifyInfo* notifyInfo) {
    // pluginData is the one field carried over from message to message, so what the module stored
    // there at load is still there at render and unload. Everything else is wiped and lent afresh,
    // which also undoes changes a module or test made to the table.
    const void* pluginData = api.pluginData;
    std::memset(&api, 0, sizeof api);
    api.pluginData = const_cast<void*>(pluginData);
    api.messageData = messageData;
    api.notifyInfo = notifyInfo;
    api.loggingEnabled = verbose ? 1 : 0;
    LendDefinitionCallbacks();
    LendValueReads();
    LendLayerAndTimelineCallbacks();
    LendTextureCallbacks();
}

// The callbacks a module declares its parameters and groups through.
void FakeHost::LendDefinitionCallbacks() {
    api.beginGroup = [](OxelHost* host, const char16_t* label) {
        return Of(host).Record({.callback = "beginGroup", .label = Text(label)});
    };
    api.endGroup = [](OxelHost* host) { return Of(host).Record({.callback = "endGroup"}); };
    api.defineFloat = [](OxelHost* host, const char16_t* label, const char16_t* unit, const char* key,
                         int32_t options, float minimum, float maximum, float defaultValue,
                         int32_t decimals) {
        return Of(host).Record({.callback = "defineFloat",
                                .label = Text(label),
                                .unit = Text(unit),
                                .key = key,
                                .options = options,
                                .minimum = minimum,
                                .maximum = maximum,
                                .defaultValue = defaultValue,
                                .decimals = decimals,
                                .initial = defaultValue});
    };
    // Limits and default are also stored as float, which is exact only up to 16777216: a default
    // of 16777217 becomes 16777216 there. The value reads use initial, which keeps the exact
    // integer.
    api.defineInt = [](OxelHost* host, const char16_t* label, const char16_t* unit, const char* key,
                       int32_t options, int32_t minimum, int32_t maximum, int32_t defaultValue) {
        return Of(host).Record({.callback = "defineInt",
                                .label = Text(label),
                                .unit = Text(unit),
                                .key = key,
                                .options = options,
                                .minimum = float(minimum),
                                .maximum = float(maximum),
                                .defaultValue = float(defaultValue),
                                .initial = int(defaultValue)});
    };
    // Only the low byte of the flag counts, so 0x100 reads as false and 0x101 as true. defineAngle
    // treats allowTurns the same way.
    api.defineBool = [](OxelHost* host, const char16_t* label, const char* key, int32_t options,
                        int32_t defaultValue) {
        return Of(host).Record({.callback = "defineBool",
                                .label = Text(label),
                                .key = key,
                                .options = options,
                                .defaultValue = float(defaultValue & 0xFF),
                                .initial = (defaultValue & 0xFF) != 0});
    };
    api.defineChoice = [](OxelHost* host, const char16_t* label, const char* key, int32_t options,
                          const char16_t* items, const int32_t* values, int32_t defaultIndex) {
        Definition d{.callback = "defineChoice",
                     .label = Text(label),
                     .key = key,
                     .options = options,
                     .items = Text(items),
                     .defaultIndex = defaultIndex};
        // The call passes no length for values, so the number of items gives it: "A|B|C" has two
        // bars and makes three. An empty text makes none, and then values is not read. The values
        // array must hold at least this many numbers.
        const std::size_t count =
            std::count(d.items.begin(), d.items.end(), u'|') + (d.items.empty() ? 0 : 1);
        d.values.assign(values, values + count);
        // The default is given as an index but read back as a value: with values 10, 20, 30 and
        // index 1, getChoice returns 20. An index outside the list gives 0.
        d.initial = defaultIndex >= 0 && std::size_t(defaultIndex) < count ? d.values[defaultIndex] : 0;
        return Of(host).Record(std::move(d));
    };
    api.definePoint = [](OxelHost* host, const char16_t* label, const char* key, int32_t options, float x,
                         float y) {
        return Of(host).Record({.callback = "definePoint",
                                .label = Text(label),
                                .key = key,
                                .options = options,
                                .initial = Point{x, y}});
    };
    api.defineAngle = [](OxelHost* host, const char16_t* label, const char* key, int32_t options,
                         int32_t allowTurns, float defaultValue) {
        return Of(host).Record({.callback = "defineAngle",
                                .label = Text(label),
                                .key = key,
                                .options = options,
                                .defaultValue = defaultValue,
                                .allowTurns = (allowTurns & 0xFF) != 0,
                                .initial = defaultValue});
    };
    api.defineColor = [](OxelHost* host, const char16_t* label, const char* key, int32_t options, float r,
                         float g, float b) {
        return Of(host).Record({.callback = "defineColor",
                                .label = Text(label),
                                .key = key,
                                .options = options,
                                .initial = Colour{r, g, b}});
    };
    api.defineLayer = [](OxelHost* host, const char16_t* label, const char* key, int32_t options) {
        return Of(host).Record({.callback = "defineLayer",
                                .label = Text(label),
                                .key = key,
                                .options = options,
                                .initial = std::string("00000000-0000-0000-0000-000000000000")});
    };
}

// The callbacks a module reads its parameters' values and visibility through.
void FakeHost::LendValueReads() {
    // Each call is logged in order, with -1 where the module passed a null flag, which keeps that
    // apart from 0 for hidden. The key is not checked against the definitions.
    api.setParameterVisible = [](OxelHost* host, const char* key, const uint8_t* shown) {
        Of(host).visibility.push_back({key ? key : "", shown ? int(*shown) : -1});
        return int32_t(OxelCallbackOK);
    };
    // The stored value must have exactly the type of the callback, with no conversion: after
    // Set(key, 2) with an int, a float parameter reads 0. The other reads below fall back to a
    // zero, false or default value in the same way.
    api.getFloat = [](OxelHost* host, const char* key, int32_t time) {
        const Value v = Of(host).ValueOf(key, time, {"defineFloat"});
        return std::holds_alternative<float>(v) ? std::get<float>(v) : 0.0f;
    };
    api.getAngle = [](OxelHost* host, const char* key, int32_t time) {
        const Value v = Of(host).ValueOf(key, time, {"defineAngle"});
        return std::holds_alternative<float>(v) ? std::get<float>(v) : 0.0f;
    };
    api.getInt = [](OxelHost* host, const char* key, int32_t time) {
        const Value v = Of(host).ValueOf(key, time, {"defineInt"});
        return std::holds_alternative<int>(v) ? std::get<int>(v) : 0;
    };
    api.getChoice = [](OxelHost* host, const char* key, int32_t time) {
        const Value v = Of(host).ValueOf(key, time, {"defineChoice"});
        return std::holds_alternative<int>(v) ? std::get<int>(v) : 0;
    };
    api.getBool = [](OxelHost* host, const char* key, int32_t time) {
        const Value v = Of(host).ValueOf(key, time, {"defineBool"});
        return uint8_t(std::holds_alternative<bool>(v) && std::get<bool>(v) ? 1 : 0);
    };
    api.getPoint = [](OxelHost* host, const char* key, int32_t time, float* x, float* y) {
        const Value v = Of(host).ValueOf(key, time, {"definePoint"});
        const Point p = std::holds_alternative<Point>(v) ? std::get<Point>(v) : Point{};
        *x = p.x;
        *y = p.y;
    };
    api.getColor = [](OxelHost* host, const char* key, int32_t time, float* r, float* g, float* b) {
        const Value v = Of(host).ValueOf(key, time, {"defineColor"});
        const Colour c = std::holds_alternative<Colour>(v) ? std::get<Colour>(v) : Colour{};
        *r = c.r;
        *g = c.g;
        *b = c.b;
    };
    api.getLayer = [](OxelHost* host, const char* key, int32_t time, char* buffer) {
        const Value v = Of(host).ValueOf(key, time, {"defineLayer"});
        const std::string text =
            std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
        // The clear comes before the copy so that a shorter text is followed by zeros. At most 36
        // characters are copied, the length of the default text in defineLayer.
        std::memset(buffer, 0, OxelLayerTextChars);
        std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), 36));
        return int32_t(OxelCallbackOK);
    };
}

void FakeHost::LendLayerAndTimelineCallbacks() {
    // The id is logged before the lookup, so requests for unknown layers show up as well. For a
    // known layer, info is filled even when infoAnswer is an error, which lets a test pair any
    // answer with any data.
    api.getLayerInfo = [](OxelHost* host, const char* layerID, int32_t, tagOxelLayerInfo* info) {
        FakeHost& self = Of(host);
        const std::string id = layerID ? layerID : "";
        self.layerInfoCalls.push_back(id);
        std::memset(info, 0, sizeof *info);
        const auto it = self.layers.find(id);
        if (it == self.layers.end())
            return int32_t(OxelErrorLayerNotFound);
        *info = it->second.info;
        return int32_t(it->second.infoAnswer);
    };
    // The settings are zeroed first, so without a timeline the module gets an error together with
    // zeros and not with leftovers.
    api.getTimelineSettings = [](OxelHost* host, tagOxelTimelineSettings* settings) {
        FakeHost& self = Of(host);
        std::memset(settings, 0, sizeof *settings);
        if (!self.timeline)
            return int32_t(OxelErrorTimelineNotFound);
        *settings = *self.timeline;
        return int32_t(OxelCallbackOK);
    };
    // Hands out the texture record a test put in layers; nothing is rendered. An unknown layer and
    // one without an image give the same error, and result is then left untouched.
    api.renderLayer = [](OxelHost* host, const tagOxelRenderContext*, const char* layerID,
                         tagOxelTexture* result) {
        FakeHost& self = Of(host);
        const std::string id = layerID ? layerID : "";
        self.renderedLayers.push_back(id);
        const auto it = self.layers.find(id);
        if (it == self.layers.end() || !it->second.image)
            return int32_t(OxelErrorRenderLayer);
        *result = *it->second.image;
        return int32_t(OxelCallbackOK);
    };
    api.getInput = [](OxelHost* host, const tagOxelRenderContext* record, int32_t frame,
                      tagOxelTexture* result) {
        FakeHost& self = Of(host);
        self.requestedInputs.push_back(frame);
        // A frame has to lie within both the count in the record and the list of inputs. With
        // layerFrameCount = 3 and two inputs, frame 2 is refused; the request is logged all the
        // same.
        if (frame < 0 || frame >= record->layerFrameCount || std::size_t(frame) >= self.inputs.size())
            return int32_t(OxelErrorInputOutOfRange);
        *result = self.inputs[frame];
        return int32_t(OxelCallbackOK);
    };
}

// Lent textures are real GL names, so a module can draw into them and a leak shows.
void FakeHost::LendTextureCallbacks() {
    api.allocateTexture = [](OxelHost* host, const void*, int32_t width, int32_t height,
                             int32_t internalFormat, int32_t format, int32_t type, const void* pixels,
                             int32_t* allocatedWidth, int32_t* allocatedHeight, int32_t) -> uint32_t {
        FakeHost& self = Of(host);
        // Failed calls are counted too, so failAllocation = 1 makes the second call fail and the
        // third succeed. A failed call returns the name 0 and a size of 0 x 0.
        const int index = self.allocations++;
        *allocatedWidth = *allocatedHeight = 0;
        if (index == self.failAllocation)
            return 0;
        // The active unit and the binding of unit 0 are saved and put back below, so an allocation
        // in the middle of a render does not disturb the textures the module has bound.
        GLint active = 0, bound = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        *allocatedWidth = width + self.allocationPadding;
        *allocatedHeight = height + self.allocationPadding;
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, *allocatedWidth, *allocatedHeight, 0, format, type,
                     pixels);
        // Only level 0 is uploaded and GL's default minifying filter needs mipmaps, so without
        // this the texture would be incomplete when sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, bound);
        glActiveTexture(active);
        self.lent.push_back(name);
        return name;
    };
    // Accepts only names that are lent at the moment and takes them off the list before deletion.
    // A second release of the same name therefore gets an error and deletes nothing.
    api.releaseTexture = [](OxelHost* host, const void*, uint32_t name) {
        FakeHost& self = Of(host);
        const auto it = std::find(self.lent.begin(), self.lent.end(), name);
        if (it == self.lent.end())
            return int32_t(OxelErrorTextureNotLent);
        self.lent.erase(it);
        self.released.push_back(name);
        glDeleteTextures(1, &name);
        return int32_t(OxelCallbackOK);
    };
}

// Deletes what the module did not give back, without adding it to released, so that list holds
// only the module's own releases. Clearing lent keeps a later call from deleting the same names
// again.
void FakeHost::TakeBackLent() {
    for (std::uint32_t name : lent)
        glDeleteTextures(1, &name);
    lent.clear();
}

// Every texture still lent is taken back after the message, including one lent before this render,
// so a module cannot carry a lent texture over to the next. The overload for transitions does the
// same.
int FakeHost::Render(tagOxelRenderContext& record) {
    const int answer = Send(OxelRender, &record);
    TakeBackLent();
    return answer;
}

int FakeHost::Render(tagOxelTransitionContext& record) {
    const int answer = Send(OxelRender, &record);
    TakeBackLent();
    return answer;
}

// Only the key is filled in; the rest of the notification is zero. The pointer to info is valid
// only during this call, and api.notifyInfo is replaced at the next message.
int FakeHost::ChangeParameter(const char* key) {
    tagOxelNotifyInfo info{};
    info.key = key;
    return Send(OxelPropertyChanged, nullptr, &info);
}

} // namespace oxel::plugintest
