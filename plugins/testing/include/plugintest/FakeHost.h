#pragma once
// A small stand-in for the host that drives a module's definition in this process, for the cases
// the real host cannot set up cheaply: other layers' placements and images, indexed input frames,
// textures lent larger than asked (or not at all), refusing the n-th definition, and the order of
// the calls. Getters check the key and the kind against the module's own definitions, so that a
// misspelt key fails the test.

#include <plugintest/GlFixtures.h>

#include <framework/PluginEntry.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace oxel::plugintest {

// A video effect's render record as the host fills it, over a source and a target (the target is
// bound when the record is made). Everything the record points to lives in the object.
struct EffectRecord {
    EffectRecord(const tagOxelTexture& source, Target& target, int width, int height);
    EffectRecord(const EffectRecord&) = delete;
    EffectRecord& operator=(const EffectRecord&) = delete;

    tagOxelRenderContext record{};
    tagOxelTexture source;
    std::array<float, 16> layerMatrix, clipMatrix, eyeMatrix, cameraClipMatrix, cameraEyeMatrix;
    std::string layerID = "0b5c4a1e-7f1d-4c62-9a57-3f0d2e9b8c41";
    std::string instanceID = "5d2f7a90-1b3c-4e8d-a6f2-9c0e1d7b3a54";
};

// A video transition's render record over two clips and a target (bound when it is made).
struct TransitionRecord {
    TransitionRecord(const tagOxelTexture& outgoing, const tagOxelTexture& incoming, Target& target);
    TransitionRecord(const TransitionRecord&) = delete;
    TransitionRecord& operator=(const TransitionRecord&) = delete;

    tagOxelTransitionContext record{};
    tagOxelTexture outgoing, incoming;
    std::array<float, 16> clipMatrix, eyeMatrix;
};

class FakeHost {
public:
    struct Point {
        float x = 0, y = 0;
    };
    struct Colour {
        float r = 0, g = 0, b = 0;
    };
    // A value by kind: float and angle (float), int and choice (int), bool, point, colour, layer
    // (the 36-character identifier text).
    using Value = std::variant<float, int, bool, Point, Colour, std::string>;

    // One definition call of message 2, as the module made it.
    struct Definition {
        std::string callback; // "beginGroup", "defineFloat", ...
        std::u16string label;
        std::u16string unit;
        std::string key;
        int options = 0;
        float minimum = 0, maximum = 0, defaultValue = 0;
        int decimals = 0;
        std::u16string items;
        std::vector<int> values;
        int defaultIndex = 0;
        bool allowTurns = false;
        Value initial;
    };

    struct Layer {
        int infoAnswer = 0;
        tagOxelLayerInfo info{};
        std::optional<tagOxelTexture> image; // rendered by renderLayer; none: -3
    };

    explicit FakeHost(const framework::ModuleDefinition& module);
    // Unloads the module (message 1) when it was loaded and deletes every texture still lent.
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // PluginInfo's record, filled by the module.
    tagOxelPluginInfo Info(std::u16string* name = nullptr, std::u16string* category = nullptr);
    // Messages 0, 2 and 8; the first answer other than 1, else 1.
    int Load();
    // One message with the API record filled afresh (messageData and notifyInfo as given).
    int Send(int message, void* messageData = nullptr, tagOxelNotifyInfo* notifyInfo = nullptr);
    // Message 10 with the record; afterwards every texture lent during it is taken back.
    int Render(tagOxelRenderContext& record);
    int Render(tagOxelTransitionContext& record);
    // Message 7 for a key.
    int ChangeParameter(const char* key);
    // The API record filled as for a message, without sending one, and the host record: for calling
    // framework routines directly.
    void Prepare(void* messageData = nullptr, tagOxelNotifyInfo* notifyInfo = nullptr);
    OxelHost* Host() { return &host_; }

    // The value a getter answers for the key from now on (also a function of the time).
    void Set(const std::string& key, Value value);
    void SetOverTime(const std::string& key, std::function<Value(int time)> value);

    const framework::ModuleDefinition module; // a copy: definitions are small
    tagOxelAPI api{};
    bool verbose = false;
    std::vector<Definition> definitions;
    int refuseDefinition = -1; // index of the definition call that answers -1 (endGroup: -2)
    struct Visibility {
        std::string key;
        int shown = 0;
    };
    std::vector<Visibility> visibility;
    std::map<std::string, Layer> layers; // by identifier text
    std::vector<std::string> layerInfoCalls;
    std::vector<std::string> renderedLayers;
    std::optional<tagOxelTimelineSettings> timeline;
    std::vector<tagOxelTexture> inputs; // frame i of the layer
    std::vector<int> requestedInputs;
    // Lent textures are this much larger than asked in each direction.
    int allocationPadding = 3;
    int failAllocation = -1; // index of the allocation that answers name 0
    int allocations = 0;
    std::vector<std::uint32_t> lent;
    std::vector<std::uint32_t> released;

private:
    static FakeHost& Of(OxelHost* host);
    const Definition* Declared(const char* key, std::initializer_list<const char*> callbacks);
    Value ValueOf(const char* key, int time, std::initializer_list<const char*> callbacks);
    int Record(Definition definition);
    void TakeBackLent();
    // The steps of Prepare: each fills one family of the API record's callbacks.
    void LendDefinitionCallbacks();
    void LendValueReads();
    void LendLayerAndTimelineCallbacks();
    void LendTextureCallbacks();

    OxelHost host_{};
    bool loaded_ = false;
    std::map<std::string, std::function<Value(int)>> values_;
};

} // namespace oxel::plugintest
