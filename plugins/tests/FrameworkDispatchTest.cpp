// The module shell: the answers of Notify, the information record, checked definitions, and what
// happens to every kind of failure inside a handler.

#include "BrightnessContrast.h"
#include "CrossDissolve.h"
#include "Hsl.h"

#include <framework/EffectData.h>
#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>
#include <plugintest/FakeHost.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace oxel::plugintest;
namespace fw = oxel::framework;

namespace {

// A video effect of three parameters whose handlers do what the test asks.
struct Probe {
    // Static because handlers are plain functions with no object to hold settings; the values
    // therefore outlive a test and ModuleDispatch::SetUp has to reset them.
    static inline int failure = 0; // 1: std::runtime_error, 2: a non-standard exception
    static inline bool badFragment = false;

    // Three parameters, so that refusing the middle one leaves a third that must not be asked for.
    // The handler returns success regardless; the failure a refusal causes has to come from the
    // framework.
    static std::int32_t Define(OxelHost* host, tagOxelAPI* api) {
        fw::ParameterDefinitions define(host, api);
        define.Float(u"First", "first", OxelOptionAnimatable, 0, 1, 0.5f, 2);
        define.Float(u"Second", "second", OxelOptionAnimatable, 0, 1, 0.5f, 2);
        define.Float(u"Third", "third", OxelOptionAnimatable, 0, 1, 0.5f, 2);
        return OxelNotifySuccess;
    }
    // Logs the title before building, which is why the title heads the output even when the shader
    // fails. It needs the module data, so it can only work after the plugin has been loaded. It
    // does not look at the outcome of the build itself, yet a broken fragment still makes the load
    // answer a failure.
    static std::int32_t Setup(OxelHost*, tagOxelAPI* api) {
        fw::LogModuleTitle(api, "Probe Plugin");
        const char* fragment =
            badFragment ? "void main() { this is not GLSL; }\n" : fw::CopyFragmentSource().c_str();
        fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), fragment, api->loggingEnabled != 0, "probe");
        return OxelNotifySuccess;
    }
    // The thrown int does not derive from std::exception, so it needs a catch of its own in the
    // shell. The 7 is an answer the tests can recognise as the handler's own.
    static std::int32_t Change(OxelHost*, tagOxelAPI*) {
        if (failure == 1)
            throw std::runtime_error("a handler failed");
        if (failure == 2)
            throw 42;
        return 7;
    }
    // Stands in for a load handler whose allocation failed: it reports success but leaves no data
    // behind.
    static std::int32_t LoseData(OxelHost*, tagOxelAPI* api) {
        api->pluginData = nullptr;
        return OxelNotifySuccess;
    }
    // Leaves the load and unload handlers at their defaults, which is what puts Probe on the stock
    // data. Each byte of the identifier is different, so a swapped word or byte shows in the
    // information record test.
    static fw::ModuleDefinition Definition() {
        fw::ModuleDefinition d;
        d.identity = {OxelModuleVideoEffect,
                      {0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f10},
                      u"Probe",
                      u"Tests|Probes",
                      {2, 1, 0, 7},
                      OxelFeatureChangeNotices};
        d.handlers.queryProperties = Define;
        d.handlers.renderSetup = Setup;
        d.handlers.propertyChanged = Change;
        return d;
    }
};

class ModuleDispatch : public ::glaro::testing::GlTest {
protected:
    // The base class sets up first; then the switches are cleared, since the tests that set them
    // may leave them set.
    void SetUp() override {
        GlTest::SetUp();
        Probe::failure = 0;
        Probe::badFragment = false;
    }
};

// Codes 12 and 13 are absent because they come with a record to fill and have their own test
// below. The -1 shows that a code outside the known range gets the same 2 as a message the module
// does not handle.
TEST_F(ModuleDispatch, AnswersEveryMessageCodeAsTheShellSays) {
    FakeHost host(oxel::modules::cross_dissolve::Definition());
    ASSERT_EQ(host.Load(), OxelNotifySuccess);
    const std::pair<int, int> answers[] = {{3, 1},  {4, 1},  {5, 2},  {6, 2},  {7, 2}, {9, 2},
                                           {11, 2}, {14, 8}, {15, 2}, {-1, 2}, {2, 1}, {1, 1}};
    for (const auto& [message, answer] : answers)
        EXPECT_EQ(host.Send(message), answer) << "message " << message;
}

// Points the module data at a static int, so there is nothing to free and the unload handler it is
// paired with only has to answer.
std::int32_t OwnData(OxelHost*, tagOxelAPI* api) {
    static int data = 0;
    api->pluginData = &data;
    return OxelNotifySuccess;
}

// Only the stock data may be made once per render: a module keeping data of its own kind, or freeing
// the stock data its own way, is rendered with one data at a time.
TEST_F(ModuleDispatch, OnlyAModuleOnTheStockDataKeepsOnePerRender) {
    const fw::ModuleHandlers stock = Probe::Definition().handlers;
    fw::ModuleHandlers own = stock, ownUnload = stock;
    own.pluginLoaded = OwnData;
    own.pluginUnload = fw::AnswerHandled;
    // Probe's own setup would ask for the stock data, which this variant does not have.
    own.renderSetup = fw::AnswerHandled;
    // Differs from the stock handlers in the unload alone, which is enough to lose the per-render
    // answer.
    ownUnload.pluginUnload = fw::AnswerHandled;
    const struct {
        const char* what;
        fw::ModuleHandlers handlers;
        std::int32_t answer;
    } cases[] = {{"stock data", stock, OxelNotifyStatePerRender},
                 {"ping-pong data", fw::WithPingPongData(stock), OxelNotifyStatePerRender},
                 {"data of its own", own, OxelNotifyNotHandled},
                 {"stock data freed its own way", ownUnload, OxelNotifyNotHandled}};
    for (const auto& c : cases) {
        fw::ModuleDefinition definition = Probe::Definition();
        definition.handlers = c.handlers;
        FakeHost host(definition);
        ASSERT_EQ(host.Load(), OxelNotifySuccess) << c.what;
        EXPECT_EQ(host.Send(OxelQueryRenderState), c.answer) << c.what;
    }
}

// What the host of message 13 keeps: the record first, then what the module set through it.
struct SeenValues {
    // Has to stay the first member: KeepValue gets a pointer to this record and casts it back to
    // the whole SeenValues.
    tagOxelStageValues record{};
    std::vector<std::string> names;
    std::vector<float> firsts;
    // What KeepValue returns to the module; a test changes it to make the host refuse uniforms.
    std::int32_t answer = OxelCallbackOK;
};

// Notes the name before answering, so a refused uniform is listed too. Only the first float of the
// data is kept, whatever the count, so the data must hold at least one float.
std::int32_t KeepValue(tagOxelStageValues* values, const char* name, std::int32_t, const void* data) {
    auto* seen = reinterpret_cast<SeenValues*>(values);
    seen->names.push_back(name);
    seen->firsts.push_back(*static_cast<const float*>(data));
    return seen->answer;
}

// A module built without a stage answers 2 to messages 12 and 13, as one built before them does; one
// with a stage offers its texts and sets its uniforms, and a host refusing a uniform fails the values.
TEST_F(ModuleDispatch, OnlyAModuleWithAStageOffersItAndGivesItsValues) {
    FakeHost plain(Probe::Definition());
    ASSERT_EQ(plain.Load(), OxelNotifySuccess);
    // Starts zeroed, so a variant count still at 0 shows that the module without a stage wrote no
    // offer.
    tagOxelPixelStage offer{};
    SeenValues seen;
    EXPECT_EQ(plain.Send(OxelQueryPixelStage, &offer), OxelNotifyNotHandled);
    EXPECT_EQ(offer.variantCount, 0);
    EXPECT_EQ(plain.Send(OxelStageValues, &seen.record), OxelNotifyNotHandled);

    FakeHost host(oxel::modules::brightness_contrast::Definition());
    ASSERT_EQ(host.Load(), OxelNotifySuccess);
    host.Set("contrast", 50.0f);
    ASSERT_EQ(host.Send(OxelQueryPixelStage, &offer), OxelNotifySuccess);
    EXPECT_EQ(offer.kind, OxelStageColour);
    ASSERT_EQ(offer.variantCount, 1);
    EXPECT_NE(std::string(offer.variants[0]).find("vec4 STAGE_Apply(vec4 c)"), std::string::npos);

    const Texture source(2, 1, {0.5f, 0.5f, 0.5f, 1.0f});
    Target target(2, 1);
    EffectRecord record(source.Record(), target, 2, 1);
    // The module reads its render through this pointer, so the effect record has to outlive both
    // sends below.
    seen.record.render = &record.record;
    seen.record.setUniform = KeepValue;
    EXPECT_EQ(host.Send(OxelStageValues, &seen.record), OxelNotifySuccess);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"STAGE_contrast", "STAGE_value"}));
    // The parameter's 50 reaches the shader as the factor 1.5; at rest the factor is 1.
    EXPECT_FLOAT_EQ(seen.firsts.at(0), 1.5f);
    EXPECT_EQ(seen.record.variant, 0);
    seen.answer = OxelErrorKeyRefused;
    // The same record is sent again and only the host's answer differs, so the failure can only
    // come from the refusal.
    EXPECT_EQ(host.Send(OxelStageValues, &seen.record), OxelNotifyFailed);
}

// A module says its render keeps the cube exactly where its stage gives every colour inside it back:
// Brightness & Contrast at contrast 1 and brightness 0, Hue, Saturation & Lightness where it picks its
// neutral variant. The host's flags stay as it cleared them otherwise.
TEST_F(ModuleDispatch, AModuleSaysItKeepsTheCubeOnlyAtRest) {
    // The moved values are small on purpose where they can be: a contrast of 1 or a brightness of
    // -1 already has to drop the flag. An empty list means the module's defaults.
    const struct {
        const char* what;
        const fw::ModuleDefinition& module;
        std::vector<std::pair<const char*, float>> values;
        std::int32_t flags;
    } cases[] = {
        {"brightness and contrast at rest",
         oxel::modules::brightness_contrast::Definition(),
         {},
         OxelStageKeepsCube},
        {"contrast moved", oxel::modules::brightness_contrast::Definition(), {{"contrast", 1.0f}}, 0},
        {"brightness moved", oxel::modules::brightness_contrast::Definition(), {{"brightness", -1.0f}}, 0},
        {"hues at rest", oxel::modules::hsl::Definition(), {}, OxelStageKeepsCube},
        {"the master lightness moved", oxel::modules::hsl::Definition(), {{"lightness", 5.0f}}, 0},
        {"a hue shifted", oxel::modules::hsl::Definition(), {{"shift", 30.0f}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host(c.module);
        ASSERT_EQ(host.Load(), OxelNotifySuccess);
        for (const auto& [key, value] : c.values)
            host.Set(key, value);
        const Texture source(2, 1, {0.5f, 0.5f, 0.5f, 1.0f});
        Target target(2, 1);
        EffectRecord record(source.Record(), target, 2, 1);
        // Made anew for each case, so the flags start at 0 and a flag seen afterwards was set by
        // this module.
        SeenValues seen;
        seen.record.render = &record.record;
        seen.record.setUniform = KeepValue;
        ASSERT_EQ(host.Send(OxelStageValues, &seen.record), OxelNotifySuccess);
        EXPECT_EQ(seen.record.flags, c.flags);
    }
}

TEST_F(ModuleDispatch, TheFirstRefusedDefinitionEndsMessage2With5) {
    FakeHost host(Probe::Definition());
    // Counts from zero, so "second" is the one refused. The host records a definition before
    // refusing it, which is why two are listed and "third" is missing.
    host.refuseDefinition = 1;
    // Sent one by one instead of through Load, so the failure is pinned to the query for
    // properties.
    EXPECT_EQ(host.Send(OxelPluginLoaded), OxelNotifySuccess);
    EXPECT_EQ(host.Send(OxelQueryProperties), OxelNotifyFailed);
    ASSERT_EQ(host.definitions.size(), 2u) << "no definition may follow the refused one";
    EXPECT_EQ(host.definitions[0].key, "first");
    EXPECT_EQ(host.definitions[1].key, "second");
}

TEST_F(ModuleDispatch, AStageThatDoesNotCompileAnswers5AndSaysWhyWhenLogging) {
    Probe::badFragment = true;
    for (bool logging : {true, false}) {
        FakeHost host(Probe::Definition());
        host.verbose = logging;
        ::testing::internal::CaptureStdout();
        const int answer = host.Load();
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(answer, OxelNotifyFailed);
        if (logging) {
            // Searching backwards from position 0 can only match at the start, so this asks
            // whether the output begins with the title.
            EXPECT_EQ(output.rfind("Probe Plugin\n", 0), 0u) << output;
            EXPECT_NE(output.find("GLSLErrorType_ShaderCompile - The Shader failed to compile.\n"),
                      std::string::npos)
                << output;
        } else {
            // With logging off, neither the title nor the compile error may be printed.
            EXPECT_EQ(output, "");
        }
        // The failed build leaves no program behind, while the module data itself is still there
        // to be asked.
        EXPECT_EQ(fw::DataOf(&host.api).ProgramCount(), 0);
    }
}

TEST_F(ModuleDispatch, NoExceptionLeavesNotify) {
    for (int failure : {1, 2}) {
        Probe::failure = failure;
        FakeHost host(Probe::Definition());
        host.verbose = true;
        // Loading is enough here: the change handler needs no programs, so the setup is never
        // sent.
        ASSERT_EQ(host.Send(OxelPluginLoaded), OxelNotifySuccess);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(host.ChangeParameter("first"), OxelNotifyFailed);
        const std::string output = ::testing::internal::GetCapturedStdout();
        // A standard exception is logged with its own text, and anything else with a fixed one;
        // both end in the same failure answer.
        EXPECT_EQ(output, failure == 1 ? "a handler failed\n" : "Unknown exception\n");
    }
    Probe::failure = 0;
    FakeHost host(Probe::Definition());
    EXPECT_EQ(host.ChangeParameter("first"), 7) << "a handler's own answer passes through";
}

TEST_F(ModuleDispatch, UnloadingAfterAFailedAllocationTouchesNothing) {
    fw::ModuleDefinition definition = Probe::Definition();
    definition.handlers.pluginLoaded = Probe::LoseData;
    FakeHost host(definition);
    EXPECT_EQ(host.Send(OxelPluginLoaded), OxelNotifySuccess);
    // Unloading finds a null data pointer and still has to answer success.
    EXPECT_EQ(host.Send(OxelPluginUnload), OxelNotifySuccess);
    // Messages that need the module data refuse cleanly.
    EXPECT_EQ(host.Send(OxelRenderSetup), OxelNotifyFailed);
}

TEST_F(ModuleDispatch, PluginInfoFillsTheRecordAndNothingElse) {
    FakeHost host(Probe::Definition());
    tagOxelAPI before;
    // Filled with a pattern rather than zeros, so that even a zero written into the interface
    // record would be noticed.
    std::memset(&before, 0x5A, sizeof before);
    host.api = before;
    std::u16string name, category;
    const tagOxelPluginInfo info = host.Info(&name, &category);
    EXPECT_EQ(std::memcmp(&host.api, &before, sizeof before), 0);
    EXPECT_EQ(info.type, OxelModuleVideoEffect);
    EXPECT_EQ(info.id.data1, 0x01020304u);
    // The second word, 0x05060708, is split with its low half first: 0x0708 goes to data2 and
    // 0x0506 to data3. The last two words are laid out lowest byte first, so 0x090a0b0c becomes 0c
    // 0b 0a 09.
    EXPECT_EQ(info.id.data2, 0x0708u);
    EXPECT_EQ(info.id.data3, 0x0506u);
    const std::uint8_t data4[8] = {0x0c, 0x0b, 0x0a, 0x09, 0x10, 0x0f, 0x0e, 0x0d};
    EXPECT_EQ(std::memcmp(info.id.data4, data4, 8), 0);
    EXPECT_EQ(name, u"Probe");
    EXPECT_EQ(category, u"Tests|Probes");
    // Probe's definition gives no author, so this text is filled in by the framework.
    EXPECT_EQ(std::u16string(info.author), u"Kestrow");
    EXPECT_EQ(info.version[0], 2u);
    EXPECT_EQ(info.version[3], 7u);
    EXPECT_EQ(info.requiredFeatures, OxelFeatureChangeNotices);
}

TEST_F(ModuleDispatch, LongTextsAreCutToTheHostsBuffers) {
    // The definition keeps only a pointer to these characters, so the string must live as long as
    // the host uses it.
    std::u16string longName(150, u'x');
    fw::ModuleDefinition definition = Probe::Definition();
    definition.identity.name = longName.c_str();
    FakeHost host(definition);
    std::u16string name;
    host.Info(&name);
    // Of 150 characters 99 arrive, and the text still ends properly after the cut.
    EXPECT_EQ(name, std::u16string(99, u'x'));
}

} // namespace
