// The render services a module uses during message 10: textures lent from the renderer's resource
// cache, the render level of the record's scale, and the engine's single-layer renders (doubles of
// the engine here), including the input of a temporal effect at another frame.

#include "TovikTestSupport.h"

#include "GlTest.h"
#include "HostCallbacks.h"
#include "PluginManagerAccess.h"
#include "PluginWrappers.h"

#include <caches/ResourceCacheManager.h>
#include <core/Renderer.h>
#include <glaro/PluginRenderServices.h>
#include <project/EffectInstance.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

using namespace tovik::testing;
using namespace oxel::project;
using oxel::glaro::PluginRenderServices;
using oxel::glaro::lib::Renderer;
using oxel::tovik::PluginManager;
using Lines = std::vector<std::string>;

namespace {

// One call of the engine's single-layer render, as the double saw it.
struct RenderCall {
    KtID layer;
    bool flag = false;
    std::int32_t frame = -1; // -1: the render without a frame
    std::int32_t level = -1;
    std::int32_t steps = 0;
    KtID stopAt;
};

class RenderServices : public glaro::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        folder.Add(FixtureId::good);
        folder.Add(FixtureId::temporal);
        manager.emplace(folder.Path(), PluginManager::LogErrors);
        ASSERT_EQ((*manager)->Plugins().Count(), 2u);
        oxel::tovik::PluginManagerAccess::SetRoutines(
            **manager, {[this](PluginRenderServices&, const KtID& layer, bool flag, std::int32_t level,
                               std::int32_t steps, tagOxelTexture& result) -> std::int32_t {
                            calls.push_back({layer, flag, -1, level, steps, KtID()});
                            result.name = 77;
                            if (engineThrows)
                                throw std::runtime_error("engine failure");
                            return engineAnswer;
                        },
                        [this](PluginRenderServices& r, const KtID& layer, bool flag, std::int32_t frame,
                               std::int32_t level, std::int32_t steps, const KtID& stopAt,
                               tagOxelTexture& result) -> std::int32_t {
                            calls.push_back({layer, flag, frame, level, steps, stopAt});
                            if (engineThrows)
                                throw std::runtime_error("engine failure");
                            RenderChain(r, stopAt);
                            result.name = 78;
                            return engineAnswer;
                        }});

        good = PluginOf(FixtureId::good);
        temporal = PluginOf(FixtureId::temporal);
        for (const auto& plugin : {good, temporal}) {
            chain.push_back(EffectInstance::Create(plugin));
            chain.back()->SetParent(layer, KtID::Generate());
        }
        std::dynamic_pointer_cast<oxel::tovik::Plugin2DEffect>(good)->File()->CreateAPI(host, api,
                                                                                        chain[0].get());

        layerText = layer.ToStdString();
        instanceText = chain[0]->ID().ToStdString();
        std::memset(&record, 0, sizeof record);
        record.renderer = static_cast<PluginRenderHandle*>(&engine);
        record.layerID = layerText.c_str();
        record.instanceID = instanceText.c_str();
        record.downsampleX = record.downsampleY = 0.5f;
        record.layerFrameCount = 10;
        // The record stands for one the host handed to a running render call.
        running.emplace(&record, &engine);
    }

    std::shared_ptr<AbstractPlugin> PluginOf(FixtureId id) { return (*manager)->PluginByID(FixtureID(id)); }

    // The layer's effects in order, stopped before stopAt, as the engine runs them for an input.
    void RenderChain(PluginRenderServices& r, const KtID& stopAt) {
        tagOxelTexture source{}, target{};
        for (const auto& effect : chain) {
            if (effect->ID() == stopAt)
                break;
            std::static_pointer_cast<AbstractPlugin2D>(effect->Plugin())
                ->Render(effect.get(), &r, 0, source, target, 32, 32, 1.0f, 1.0f, false, nullptr, nullptr,
                         nullptr, nullptr, nullptr, 0, 0, 0, 0, 10);
        }
    }

    RecordingServices services;
    Trace trace;
    ScratchFolder folder;
    std::optional<LoadedManager> manager;
    std::unique_ptr<Renderer> renderer = MakeRenderer();
    PluginRenderServices engine{*renderer};
    std::shared_ptr<AbstractPlugin> good, temporal;
    std::vector<std::shared_ptr<EffectInstance>> chain;
    KtID layer = KtID::Generate();
    std::string layerText, instanceText;
    tagOxelRenderContext record;
    std::optional<oxel::tovik::RenderRecordScope> running;
    OxelHost host;
    tagOxelAPI api;
    std::vector<RenderCall> calls;
    std::int32_t engineAnswer = 0;
    bool engineThrows = false;
};

TEST_F(RenderServices, LentTexturesComeFromTheCacheWithTheModulesOptionUntilGivenBack) {
    auto& caches = *renderer->resourceCaches;
    // A larger free texture in the cache: option 0 asks for at least the size, option 1 for the
    // exact size, and both get the exact size, so that a module reading past its picture's edge
    // never finds the margin of whatever larger texture the cache held.
    {
        const auto larger = caches.CreateTexture(64, 64, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0);
        caches.ReleaseTexture(larger->Id());
    }
    std::int32_t w = -1, h = -1;
    const std::uint32_t loose =
        api.allocateTexture(&host, &record, 30, 20, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, &w, &h, 0);
    EXPECT_NE(loose, 0u);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(30, 20));
    const std::uint32_t exact =
        api.allocateTexture(&host, &record, 30, 20, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, &w, &h, 1);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(30, 20));
    ASSERT_NE(caches.RegisteredTexture(loose), nullptr);
    ASSERT_NE(caches.RegisteredTexture(exact), nullptr);

    EXPECT_EQ(api.releaseTexture(&host, &record, exact), 0);
    EXPECT_EQ(api.releaseTexture(&host, &record, exact), OxelErrorTextureNotLent);
    EXPECT_EQ(api.releaseTexture(&host, &record, 0xFFFFFF), OxelErrorTextureNotLent);
    EXPECT_EQ(caches.RegisteredTexture(exact), nullptr);
    EXPECT_NE(caches.RegisteredTexture(loose), nullptr);

    // Without a record of a running render call (none, one without an engine, a copy of the running
    // one that the host never handed out), and when GL refuses the texture, nothing is lent and the
    // sizes are 0.
    tagOxelRenderContext growthRecord{};
    const tagOxelRenderContext copy = record;
    for (const void* r : {static_cast<const void*>(nullptr), static_cast<const void*>(&growthRecord),
                          static_cast<const void*>(&copy)}) {
        w = h = 5;
        EXPECT_EQ(api.allocateTexture(&host, r, 8, 8, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, &w, &h, 0),
                  0u);
        EXPECT_EQ(w + h, 0);
        EXPECT_EQ(api.releaseTexture(&host, r, loose), OxelErrorTextureNotLent);
    }
    w = h = 5;
    EXPECT_EQ(
        api.allocateTexture(&host, &record, -4, 8, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, &w, &h, 0),
        0u);
    EXPECT_EQ(w + h, 0);
}

// The question a module asks between its passes is the engine's give-up test of the render under
// way: never asked for a record the host did not hand to a running call, answered no without a test
// (an export), and once answered yes, yes again without asking.
TEST_F(RenderServices, GivenUpAnswersTheEnginesTestForTheRunningRecordOnly) {
    ASSERT_NE(api.extensions->givenUp, nullptr);
    EXPECT_EQ(api.extensions->givenUp(&host, &record), 0);
    EXPECT_FALSE(engine.AnsweredGivenUp());

    int asks = 0;
    bool answer = true;
    const std::function<bool()> test = [&] { return ++asks, answer; };
    renderer->givenUp = &test;
    tagOxelRenderContext growthRecord{};
    const tagOxelRenderContext copy = record;
    for (const void* r : {static_cast<const void*>(nullptr), static_cast<const void*>(&growthRecord),
                          static_cast<const void*>(&copy)})
        EXPECT_EQ(api.extensions->givenUp(&host, r), 0);
    EXPECT_EQ(asks, 0);

    answer = false;
    EXPECT_EQ(api.extensions->givenUp(&host, &record), 0);
    EXPECT_FALSE(engine.AnsweredGivenUp());
    answer = true;
    EXPECT_EQ(api.extensions->givenUp(&host, &record), 1);
    answer = false;
    EXPECT_EQ(api.extensions->givenUp(&host, &record), 1);
    EXPECT_EQ(asks, 2);
    EXPECT_TRUE(engine.AnsweredGivenUp());
    renderer->givenUp = nullptr;
}

TEST_F(RenderServices, TheRenderLevelFollowsBothFactorsWithATolerance) {
    const struct {
        float x, y;
        int level;
    } cases[] = {
        {0.25f, 0.25f, 0}, {0.5f, 0.5f, 1},      {1.0f, 1.0f, 2},      {0.25f, 0.5f, 2},
        {0.5f, 0.25f, 2},  {0.25001f, 0.25f, 0}, {0.25003f, 0.25f, 2}, {0.500012f, 0.499988f, 1},
        {0.0f, 0.0f, 2},   {0.125f, 0.125f, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oxel::tovik::RenderLevel(c.x, c.y), c.level) << c.x << " " << c.y;

    record.downsampleX = record.downsampleY = 0.25f;
    tagOxelTexture result{};
    ASSERT_EQ(api.renderLayer(&host, &record, layerText.c_str(), &result), 0);
    EXPECT_EQ(calls.back().level, 0);
}

TEST_F(RenderServices, RenderLayerRunsTheEnginesLayerRenderWithModeBitsOne) {
    const KtID other = KtID::Generate();
    const std::string otherText = other.ToStdString();
    tagOxelTexture result{};
    EXPECT_EQ(api.renderLayer(&host, &record, otherText.c_str(), &result), 0);
    EXPECT_EQ(result.name, 77u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].layer, other);
    EXPECT_TRUE(calls[0].flag);
    EXPECT_EQ(calls[0].frame, -1);
    EXPECT_EQ(calls[0].level, 1);
    EXPECT_EQ(calls[0].steps, 1);

    // Every failure is -3: the engine's, an engine that throws, a text that is no identifier, a
    // record without a renderer.
    for (std::int32_t answer : {-3, 5}) {
        engineAnswer = answer;
        EXPECT_EQ(api.renderLayer(&host, &record, otherText.c_str(), &result), OxelErrorRenderLayer);
    }
    engineAnswer = 0;
    engineThrows = true;
    EXPECT_EQ(api.renderLayer(&host, &record, otherText.c_str(), &result), OxelErrorRenderLayer);
    engineThrows = false;
    calls.clear();
    EXPECT_EQ(api.renderLayer(&host, &record, "layer", &result), OxelErrorRenderLayer);
    EXPECT_EQ(api.renderLayer(&host, &record, nullptr, &result), OxelErrorRenderLayer);
    tagOxelRenderContext growthRecord = record;
    growthRecord.renderer = nullptr;
    EXPECT_EQ(api.renderLayer(&host, &growthRecord, otherText.c_str(), &result), OxelErrorRenderLayer);
    EXPECT_EQ(api.renderLayer(&host, nullptr, otherText.c_str(), &result), OxelErrorRenderLayer);
    EXPECT_TRUE(calls.empty());
}

TEST_F(RenderServices, GetInputRendersTheLayerAtAFrameStoppedAtTheCallingEffect) {
    tagOxelTexture result{};
    for (std::int32_t frame : {-1, 10}) {
        EXPECT_EQ(api.getInput(&host, &record, frame, &result), OxelErrorInputOutOfRange) << frame;
    }
    EXPECT_TRUE(calls.empty()) << "nothing rendered for a frame outside the layer";

    EXPECT_EQ(api.getInput(&host, &record, 0, &result), 0);
    EXPECT_EQ(result.name, 78u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].layer, layer);
    EXPECT_TRUE(calls[0].flag);
    EXPECT_EQ(calls[0].frame, 0);
    EXPECT_EQ(calls[0].level, 1);
    EXPECT_EQ(calls[0].steps, 7);
    EXPECT_EQ(calls[0].stopAt, chain[0]->ID());

    const struct {
        std::int32_t engine;
        std::int32_t module;
    } answers[] = {{-6, OxelErrorInputOutOfRange}, {-7, OxelErrorRenderInput}, {3, OxelErrorRenderInput}};
    for (const auto& a : answers) {
        engineAnswer = a.engine;
        EXPECT_EQ(api.getInput(&host, &record, 9, &result), a.module) << a.engine;
    }
    engineAnswer = 0;
    engineThrows = true;
    EXPECT_EQ(api.getInput(&host, &record, 1, &result), OxelErrorRenderInput);
    engineThrows = false;
    calls.clear();
    tagOxelRenderContext broken = record;
    broken.instanceID = "not an identifier";
    {
        const oxel::tovik::RenderRecordScope runningBroken(&broken, &engine);
        EXPECT_EQ(api.getInput(&host, &broken, 1, &result), OxelErrorRenderInput);
    }
    broken = record;
    broken.renderer = nullptr;
    EXPECT_EQ(api.getInput(&host, &broken, 1, &result), OxelErrorRenderInput);
    EXPECT_EQ(api.getInput(&host, nullptr, 1, &result), OxelErrorRenderInput);
    EXPECT_TRUE(calls.empty());
}

TEST_F(RenderServices, ATemporalEffectsInputIsRenderedWithoutCallingItAgain) {
    tagOxelTexture source{}, target{};
    trace.Clear();
    std::static_pointer_cast<AbstractPlugin2D>(temporal)->Render(chain[1].get(), &engine, 0, source, target,
                                                                 32, 32, 1.0f, 1.0f, false, nullptr, nullptr,
                                                                 nullptr, nullptr, nullptr, 0, 0, 0, 0, 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].stopAt, chain[1]->ID());
    EXPECT_EQ(calls[0].steps, 7);
    const Lines lines = trace.Lines();
    // The effect before it ran for the input; the temporal effect itself ran once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "10"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "render re-entered"), 0);
    EXPECT_EQ(lines.back(), "getInput 0");
}

} // namespace
