// The four wrappers: forwarding to the plug-in file, the render records each one fills, the release
// of textures a module kept, render growth, and the lock that serialises calls into audio modules.

#include "TovikTestSupport.h"

#include "GlTest.h"
#include "PluginWrappers.h"

#include <caches/ResourceCacheManager.h>
#include <core/Renderer.h>
#include <glaro/PluginRenderServices.h>
#include <glcontext/GlContext.h>
#include <project/EffectInstance.h>
#include <project/PluginUITree.h>
#include <project/Transition.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

using namespace tovik::testing;
using oxel::project::AbstractPlugin;
using oxel::tovik::PluginFile;
using Lines = std::vector<std::string>;

namespace {

// Loads a fixture module and lets the factory choose the wrapper. The cast yields null if the
// factory built a different class from the one asked for, so a wrong choice shows at the first use
// of the result.
template <typename Wrapper> std::shared_ptr<Wrapper> Load(FixtureId id) {
    auto file = std::make_shared<PluginFile>(WidePath(FixturePath(id)), nullptr);
    return std::dynamic_pointer_cast<Wrapper>(oxel::tovik::CreatePluginWrapper(file));
}

// The names are sorted so that two snapshots compare equal whenever they hold the same textures,
// whatever order the cache lists them in.
std::vector<std::uint32_t> Lent(const oxel::glaro::lib::Renderer& renderer) {
    std::vector<std::uint32_t> names = renderer.resourceCaches->RegisteredTextureNames();
    std::sort(names.begin(), names.end());
    return names;
}

// What the module found behind messageData, with the texts the record pointed to.
template <typename Record> struct Seen {
    // Records and texts are copied while the module's call is running, so the checks afterwards do
    // not depend on how long the wrapper keeps its record or the strings behind it.
    std::vector<Record> records;
    std::vector<std::string> texts;
};

TEST(PluginWrappers, EveryCommonOperationForwardsToThePluginFile) {
    Trace trace;
    // Only the address matters: it stands in for the data a module would allocate during set-up.
    int moduleState = 0;
    Hooks hooks([&](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
        // The module hands over its data by writing this field, and the wrapper has to carry the
        // pointer on to the instance, where it is checked after the set-up.
        if (call == OxelSetupInstance)
            api->instanceData = &moduleState;
        return false;
    });
    // One fixture for each wrapper class: a 2D effect, a video transition, an audio transition and
    // an audio effect.
    const FixtureId ids[] = {FixtureId::grow, FixtureId::type1, FixtureId::type2, FixtureId::type3};
    for (FixtureId id : ids) {
        auto file = std::make_shared<PluginFile>(WidePath(FixturePath(id)), nullptr);
        const auto plugin = oxel::tovik::CreatePluginWrapper(file);
        ASSERT_TRUE(plugin);
        // A const reference selects the const overload of Properties, which must lead to the same
        // object as the other one.
        const AbstractPlugin& constant = *plugin;
        // Addresses are compared, not values: the wrapper must return the file's own identifier,
        // version and properties, so a copy would fail even if it were equal.
        EXPECT_EQ(&plugin->ID(), &file->ID());
        EXPECT_EQ(plugin->Type(), file->Type());
        EXPECT_EQ(plugin->Path(), WidePath(FixturePath(id)));
        EXPECT_EQ(plugin->Name(), file->Name());
        EXPECT_EQ(plugin->Author(), L"Lorvex tests");
        EXPECT_EQ(plugin->Copyright(), L"No rights reserved");
        EXPECT_EQ(plugin->CategoryPath(), L"Test");
        EXPECT_EQ(&plugin->Version(), &file->Version());
        EXPECT_EQ(plugin->RequiredFeatures(), Spec(id).features);
        EXPECT_EQ(&plugin->Properties(), &file->Properties());
        EXPECT_EQ(&constant.Properties(), &file->Properties());
        EXPECT_EQ(plugin->UI(), file->UI());

        TestInstance instance;
        // Drops the messages sent while the module was loading, so the list checked below holds
        // only the forwarded calls.
        trace.Clear();
        plugin->SetupInstance(&instance);
        EXPECT_EQ(instance.InstanceData(), &moduleState);
        unsigned char bytes[2] = {4, 2};
        plugin->DeserializeInstanceData(&instance, bytes, 2);
        plugin->SerializeInstanceData(&instance, nullptr, nullptr);
        plugin->NotifyPropertyChanged(&instance, "key");
        plugin->NotifyInstanceRestored(&instance, {1, 0, 0, 0});
        plugin->ShutdownInstance(&instance);
        // The wrapper clears the pointer after the shutdown, so an instance does not keep an
        // address the module may have freed.
        EXPECT_EQ(instance.InstanceData(), nullptr);
        // The numbers follow the calls above: set-up 3, deserialize 6, serialize 5, property
        // changed 7, restored 11, shutdown 4. Each call reaches the module exactly once.
        EXPECT_EQ(trace.Lines(), (Lines{"3", "6", "5", "7", "11", "4"})) << Spec(id).file;
    }
    // The group the definitions add to is the file's.
    const auto effect = Load<oxel::tovik::Plugin2DEffect>(FixtureId::good);
    const auto group = oxel::project::PluginUINode::CreatePropertyGroup(effect->UI(), L"G");
    // Set through the wrapper and read back from both the wrapper and its file, which shows that
    // the wrapper keeps no second copy.
    effect->SetCurrentUINode(group);
    EXPECT_EQ(effect->File()->CurrentUINode(), group);
    EXPECT_EQ(effect->CurrentUINode(), group);
}

// The engine refers to the renderer, so the renderer has to be declared first: members are built
// in order of declaration and destroyed in reverse.
class VideoWrappers : public glaro::testing::GlTest {
protected:
    std::unique_ptr<oxel::glaro::lib::Renderer> renderer = MakeRenderer();
    oxel::glaro::PluginRenderServices engine{*renderer};
    Trace trace;
};

TEST_F(VideoWrappers, AnEffectsRenderRecordCarriesEveryArgumentAndTheIdentifierTexts) {
    Seen<tagOxelRenderContext> seen;
    std::int32_t answer = OxelNotifySuccess;
    Hooks hooks([&](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t* result) {
        if (call != OxelRender)
            return false;
        const auto* record = static_cast<const tagOxelRenderContext*>(api->messageData);
        seen.records.push_back(*record);
        // The identifier texts are reached through pointers in the record, so they are copied into
        // strings here, inside the call.
        seen.texts = {record->layerID, record->instanceID};
        *result = answer;
        return true;
    });
    const auto effect = Load<oxel::tovik::Plugin2DEffect>(FixtureId::good);
    const auto instance = oxel::project::EffectInstance::Create(effect);
    const kcore::KtID layer = kcore::KtID::Generate();
    // The first argument is the one the record is expected to carry as its layer identifier; the
    // second does not appear there.
    instance->SetParent(layer, kcore::KtID::Generate());
    tagOxelTexture source{}, target{};
    float matrices[5][16] = {};

    // Render is expected to return 0 whether the module answers success or failure, so a caller
    // cannot learn of a failure from the return value.
    for (std::int32_t module : {OxelNotifySuccess, OxelNotifyFailed}) {
        answer = module;
        // Nearly all the numbers differ from one another, so two arguments swapped on their way
        // into the record would show in the comparison.
        EXPECT_EQ(effect->Render(instance.get(), &engine, 7, source, target, 640, 360, 0.5f, 1.5f, true,
                                 matrices[0], matrices[1], matrices[2], matrices[3], matrices[4], 4000, 1200,
                                 100, 30, 250),
                  0);
    }
    ASSERT_EQ(seen.records.size(), 2u);
    tagOxelRenderContext expected;
    // The whole record is compared as bytes, so the padding must be zero too. Initialising the
    // fields alone would not promise that.
    std::memset(&expected, 0, sizeof expected);
    // A cast to a base class may change the address. The record has to hold the address of this
    // base, so the expected value goes through the same cast.
    expected.renderer = static_cast<oxel::project::PluginRenderHandle*>(&engine);
    // Where the wrapper keeps the two identifier texts cannot be known beforehand, so these
    // pointers are taken from the record and the texts are compared separately.
    expected.layerID = seen.records[0].layerID;
    expected.source = &source;
    expected.target = &target;
    expected.frameBuffer = 7;
    expected.pixelAspect = 1.5f;
    expected.isGradeOrText = 1;
    // The single scale argument of 0.5 fills both directions.
    expected.downsampleX = expected.downsampleY = 0.5f;
    expected.layerMatrix = matrices[0];
    expected.clipMatrix = matrices[1];
    expected.eyeMatrix = matrices[2];
    expected.cameraClipMatrix = matrices[3];
    expected.cameraEyeMatrix = matrices[4];
    expected.width = 640;
    expected.height = 360;
    expected.globalTime = 4000;
    expected.time = 1200;
    expected.frame = 100;
    expected.layerFrame = 30;
    expected.layerFrameCount = 250;
    expected.instanceID = seen.records[0].instanceID;
    // Byte for byte, padding included: the growth pointers and the reserved word are zero.
    EXPECT_EQ(std::memcmp(&seen.records[0], &expected, sizeof expected), 0);
    EXPECT_EQ(seen.texts, (Lines{layer.ToStdString(), instance->ID().ToStdString()}));
}

TEST_F(VideoWrappers, TexturesTheModuleKeptAreGivenBackAndNoOthers) {
    auto& caches = *renderer->resourceCaches;
    // Lent before the call: one the module will give back, one it leaves alone.
    const auto before1 = caches.CreateTexture(16, 16, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0);
    const auto before2 = caches.CreateTexture(8, 8, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0);
    // Taken after both textures exist and before any module runs, so it is the state that a render
    // must restore, apart from what the module itself releases.
    const std::vector<std::uint32_t> lentBefore = Lent(*renderer);

    std::vector<std::uint32_t> allocated;
    std::int32_t answer = OxelNotifySuccess;
    Hooks hooks(
        [&](std::int32_t call, OxelHost* host, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t* result) {
            if (call != OxelRender)
                return false;
            const void* record = api->messageData;
            std::int32_t w = 0, h = 0;
            for (int i = 0; i < 3; ++i)
                allocated.push_back(api->allocateTexture(host, record, 32, 32, GL_RGBA, GL_RGBA,
                                                         GL_UNSIGNED_BYTE, nullptr, &w, &h, 0));
            // Each call allocates three textures and releases the middle one: index 1 of 3 after
            // the first call, index 4 of 6 after the second. The other two are left for the
            // wrapper to give back.
            EXPECT_EQ(api->releaseTexture(host, record, allocated[allocated.size() - 2]), OxelCallbackOK);
            // A module may also release a texture that was lent before its call. The wrapper must
            // not bring it back afterwards.
            EXPECT_EQ(api->releaseTexture(host, record, before1->Id()), OxelCallbackOK);
            *result = answer;
            return true;
        });
    tagOxelTexture source{}, target{};
    const auto effect = Load<oxel::tovik::Plugin2DEffect>(FixtureId::good);
    const auto transition = Load<oxel::tovik::PluginVideoTransition>(FixtureId::type1);
    const auto transitionInstance = oxel::project::Transition::Create(transition);

    std::vector<std::uint32_t> expected = lentBefore;
    // Of the two earlier textures only the second stays lent, as the module leaves it alone. The
    // wrapper must not take it for something the module kept.
    expected.erase(std::find(expected.begin(), expected.end(), before1->Id()));
    // An effect can be rendered without an instance: the first argument is null here.
    effect->Render(nullptr, &engine, 0, source, target, 32, 32, 1.0f, 1.0f, false, nullptr, nullptr, nullptr,
                   nullptr, nullptr, 0, 0, 0, 0, 1);
    EXPECT_EQ(Lent(*renderer), expected);

    // The same for a transition, and when the module reports a failure.
    caches.RegisterTexture(before1);
    answer = OxelNotifyFailed;
    transition->Render(transitionInstance.get(), &engine, 0, 3, 3, source, source, target, 32, 32, 1.0f, 1.0f,
                       nullptr, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(Lent(*renderer), expected);
    // Three allocations in each of two renders, counted to make sure the hook ran both times. A
    // name of zero would mean that an allocation had failed.
    EXPECT_EQ(allocated.size(), 6u);
    for (std::uint32_t name : allocated)
        EXPECT_NE(name, 0u);
}

TEST_F(VideoWrappers, GrowthComesOnlyFromModulesThatDeclareItThroughAMinimalRecord) {
    std::vector<tagOxelRenderContext> records;
    Hooks hooks([&](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
        if (call == OxelGetRenderGrowth)
            records.push_back(*static_cast<const tagOxelRenderContext*>(api->messageData));
        return false;
    });
    const tagOxelTexture input{};
    // The first module does not declare growth and must yield zeros; the second declares it and
    // answers 3, 4, 5 and 6.
    const struct {
        FixtureId id;
        int grown[4];
    } cases[] = {{FixtureId::good, {0, 0, 0, 0}}, {FixtureId::grow, {3, 4, 5, 6}}};
    for (const auto& c : cases) {
        trace.Clear();
        records.clear();
        const auto effect = Load<oxel::tovik::Plugin2DEffect>(c.id);
        // Starting from 7 shows that the wrapper writes the zeros itself when the module is not
        // asked. Untouched variables would still hold 7.
        int grown[4] = {7, 7, 7, 7};
        EXPECT_EQ(effect->GetRenderGrowth(nullptr, input, 320, 240, 1.0f, 0.9f, true, 1500, &grown[0],
                                          &grown[1], &grown[2], &grown[3]),
                  0);
        EXPECT_TRUE(std::equal(grown, grown + 4, c.grown)) << Spec(c.id).file;
        const Lines calls = trace.Lines();
        // The module is loaded after the trace was cleared, so the loading messages are in the
        // list as well. Only the growth message, 9, is counted.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "9"), c.id == FixtureId::grow ? 1 : 0);
    }
    // The list is cleared for each case, so this is the record of the module that declares growth.
    ASSERT_EQ(records.size(), 1u);
    tagOxelRenderContext expected;
    std::memset(&expected, 0, sizeof expected);
    // The record's field is not const although the input is. Only the address is compared here.
    expected.source = const_cast<tagOxelTexture*>(&input);
    expected.pixelAspect = 0.9f;
    expected.isGradeOrText = 1;
    expected.downsampleX = expected.downsampleY = 1.0f;
    expected.width = 320;
    expected.height = 240;
    expected.time = 1500;
    // The module writes its answer through these four pointers. Their addresses are the wrapper's
    // choice, so they are taken over from the record, and the left one is checked not to be null.
    expected.growLeft = records[0].growLeft;
    expected.growRight = records[0].growRight;
    expected.growTop = records[0].growTop;
    expected.growBottom = records[0].growBottom;
    EXPECT_NE(expected.growLeft, nullptr);
    EXPECT_EQ(std::memcmp(&records[0], &expected, sizeof expected), 0)
        << "renderer, texts and matrices are null";

    // A caller that does not want every side is not written through.
    const auto grow = Load<oxel::tovik::Plugin2DEffect>(FixtureId::grow);
    // Only the left side is asked for. The module still has four values to give, so the wrapper
    // must test each of the caller's pointers before writing to it.
    int left = 0;
    grow->GetRenderGrowth(nullptr, input, 1, 1, 1.0f, 1.0f, false, 0, &left, nullptr, nullptr, nullptr);
    EXPECT_EQ(left, 3);
}

TEST_F(VideoWrappers, ATransitionsRecordCarriesItsArgumentsInOrder) {
    std::vector<tagOxelTransitionContext> records;
    std::vector<void*> instances;
    Hooks hooks([&](std::int32_t call, OxelHost* host, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
        if (call == OxelRender) {
            records.push_back(*static_cast<const tagOxelTransitionContext*>(api->messageData));
            // The instance travels in the host record, not in the render record, so it is kept in
            // a separate list.
            instances.push_back(host->instance);
        }
        return false;
    });
    const auto transition = Load<oxel::tovik::PluginVideoTransition>(FixtureId::type1);
    const auto instance = oxel::project::Transition::Create(transition);
    tagOxelTexture outgoing{}, incoming{}, target{};
    float clip[16] = {}, eye[16] = {};
    // The two clip values, the two sizes and the four times all differ within their group, so an
    // exchange inside a group would be noticed.
    transition->Render(instance.get(), &engine, 9, 2, 1, outgoing, incoming, target, 1920, 1080, 0.25f,
                       1.0925f, clip, eye, 400, 0, 120, 1000);
    ASSERT_EQ(records.size(), 1u);
    // The host field is an untyped pointer, so the comparison needs the address of the base class
    // part, which may differ from that of the transition itself.
    EXPECT_EQ(instances[0], static_cast<oxel::project::AbstractPluginInstance*>(instance.get()));
    tagOxelTransitionContext expected;
    std::memset(&expected, 0, sizeof expected);
    expected.renderer = static_cast<oxel::project::PluginRenderHandle*>(&engine);
    expected.side = 2;
    expected.presentClips = 1;
    expected.outgoing = &outgoing;
    expected.incoming = &incoming;
    expected.target = &target;
    expected.frameBuffer = 9;
    expected.pixelAspect = 1.0925f;
    expected.downsampleX = expected.downsampleY = 0.25f;
    expected.clipMatrix = clip;
    expected.eyeMatrix = eye;
    expected.width = 1920;
    expected.height = 1080;
    expected.time = 400;
    expected.startTime = 0;
    expected.cutTime = 120;
    expected.endTime = 1000;
    EXPECT_EQ(std::memcmp(&records[0], &expected, sizeof expected), 0);
}

// --- audio ---------------------------------------------------------------------------------------

TEST(AudioWrappers, RecordsReachTheModuleUnchangedOnAThreadWithoutGl) {
    // The effect renders first, the transition second.
    Seen<tagOxelAudioContext> effectSeen;
    std::vector<tagOxelAudioTransitionContext> transitionSeen;
    // Starts as true, so the false expected at the end can come only from the hook having run.
    bool contextCurrent = true;
    Hooks hooks([&](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
        if (call != OxelRender)
            return false;
        // The hook runs on the thread that called Render, and a current GL context belongs to a
        // thread, so this tells whether the wrapper made one current for audio.
        contextCurrent = glcontext::Current().IsNull() == false;
        // Both modules send the same message number but with different record types, so the order
        // of the calls decides which type to read. Swapping the two renders below would misread
        // both records.
        if (effectSeen.records.empty()) {
            const auto* record = static_cast<const tagOxelAudioContext*>(api->messageData);
            effectSeen.records.push_back(*record);
            effectSeen.texts.push_back(record->clipID);
        } else {
            transitionSeen.push_back(*static_cast<const tagOxelAudioTransitionContext*>(api->messageData));
        }
        return false;
    });
    const auto effect = Load<oxel::tovik::PluginAudioEffect>(FixtureId::type3);
    const auto transition = Load<oxel::tovik::PluginAudioTransition>(FixtureId::type2);
    const auto instance = oxel::project::EffectInstance::Create(effect);
    const kcore::KtID clip = kcore::KtID::Generate();
    instance->SetParent(clip, kcore::KtID::Generate());
    const auto transitionInstance = oxel::project::Transition::Create(transition);
    unsigned char block[64] = {};

    // A new thread starts without a current GL context, as a mixer thread would. Joining it at
    // once lets the test read the recorded data without a lock.
    std::thread([&] {
        // The last argument is greater than 4,294,967,295, the largest unsigned 32-bit value, so a
        // sample position cut to 32 bits on the way would not match.
        effect->Render(instance.get(), 2, 48000, 16, block, 16, 16, 2000, 500, 833, 5'000'000'123LL);
        // A block at a clip's start: no outgoing block, the incoming one is the target.
        transition->Render(transitionInstance.get(), 1, 2, 44100, 8, nullptr, 0, block, 16, block, 16, 250,
                           1000, 44100);
    }).join();

    EXPECT_FALSE(contextCurrent);
    ASSERT_EQ(effectSeen.records.size(), 1u);
    tagOxelAudioContext expected;
    std::memset(&expected, 0, sizeof expected);
    expected.clipID = effectSeen.records[0].clipID;
    expected.channels = 2;
    expected.sampleRate = 48000;
    expected.bitsPerSample = 16;
    expected.samples = block;
    expected.bufferFrames = 16;
    expected.frameCount = 16;
    expected.sequenceTime = 2000;
    expected.clipTime = 500;
    expected.clipEndTime = 833;
    expected.samplePosition = 5'000'000'123LL;
    EXPECT_EQ(std::memcmp(&effectSeen.records[0], &expected, sizeof expected), 0);
    EXPECT_EQ(effectSeen.texts, Lines{clip.ToStdString()});

    ASSERT_EQ(transitionSeen.size(), 1u);
    tagOxelAudioTransitionContext expectedTransition;
    // The outgoing block is not set below: its null pointer and zero frame count come from this
    // clearing and match the arguments given to the transition.
    std::memset(&expectedTransition, 0, sizeof expectedTransition);
    expectedTransition.side = 1;
    expectedTransition.channels = 2;
    expectedTransition.sampleRate = 44100;
    expectedTransition.bitsPerSample = 8;
    expectedTransition.incomingSamples = block;
    expectedTransition.incomingFrames = 16;
    expectedTransition.targetSamples = block;
    expectedTransition.targetFrames = 16;
    expectedTransition.time = 250;
    expectedTransition.duration = 1000;
    expectedTransition.durationFrames = 44100;
    EXPECT_EQ(std::memcmp(&transitionSeen[0], &expectedTransition, sizeof expectedTransition), 0);
}

TEST(AudioWrappers, CallsIntoAnAudioModuleNeverOverlapButMayNestOnOneThread) {
    // Counts the calls that are inside the module at this moment, while the next variable holds
    // the highest count seen. Two calls that overlap, on one thread or two, raise it to 2.
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::atomic<bool> rendering{false};
    // Declared before the hook because the hook refers to it. It is empty while the module loads,
    // and the hook uses it only for a change notice, which comes later.
    std::shared_ptr<oxel::tovik::PluginAudioEffect> effect;
    TestInstance instance;
    Hooks hooks([&](std::int32_t call, OxelHost*, tagOxelAPI*, tagOxelPluginInfo*, std::int32_t*) {
        if (call < OxelSetupInstance)
            return false;
        const int now = ++inside;
        mostInside = std::max(mostInside.load(), now);
        if (call == OxelRender) {
            // Tells the main thread that the render is inside the module. The pause then keeps it
            // there long enough for the shutdown to arrive in the middle.
            rendering = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A callback during a change notice may lead the application to send the module another
        // message on the same thread.
        if (call == OxelPropertyChanged)
            effect->SetupInstance(&instance);
        --inside;
        return false;
    });
    effect = Load<oxel::tovik::PluginAudioEffect>(FixtureId::type3);
    std::thread mixer([&] { effect->Render(nullptr, 2, 48000, 16, nullptr, 0, 0, 0, 0, 0, 0); });
    // Without this wait the shutdown could run before the render had begun, and the test would
    // pass without having tried an overlap.
    while (!rendering)
        std::this_thread::yield();
    effect->ShutdownInstance(&instance); // waits for the render to end
    mixer.join();
    EXPECT_EQ(mostInside.load(), 1) << "a shutdown ran while the module rendered";

    // The first part left a 1 here, so the count starts again for the nested case.
    mostInside = 0;
    // The hook answers this notice with a set-up on the same thread, so the lock must let its
    // holder in again. A plain mutex would block here for good.
    effect->NotifyPropertyChanged(&instance, "gain");
    EXPECT_EQ(mostInside.load(), 2) << "the nested message got through";
}

// The mixer asks for a render of an instance while the interface thread is inside a change notice
// about it that leads to a set-up on the same thread: the render waits for the instance, and the
// set-up, which holds the instance already, gets the module rather than waiting for the render.
TEST(AudioWrappers, AMessageNestedInAChangeNoticeIsNotHeldUpByARenderWaitingForTheInstance) {
    std::shared_ptr<oxel::tovik::PluginAudioEffect> effect;
    std::shared_ptr<oxel::project::EffectInstance> instance;
    // Off while the module loads and again before everything is torn down, so the recorded order
    // covers just the exchange being tested.
    std::atomic<bool> recording{false};
    std::atomic<bool> renderAsked{false};
    std::unique_ptr<std::thread> mixer;
    // The interface thread and the mixer both add to the list, so it needs a lock of its own.
    std::mutex orderLock;
    std::vector<std::int32_t> order;
    Hooks hooks([&](std::int32_t call, OxelHost*, tagOxelAPI*, tagOxelPluginInfo*, std::int32_t*) {
        if (call < OxelSetupInstance || !recording)
            return false;
        {
            // Released at the end of this block, before the nested set-up below. That set-up
            // enters this hook again on the same thread and would otherwise wait for a lock its
            // own thread holds.
            const std::lock_guard<std::mutex> guard(orderLock);
            order.push_back(call);
        }
        if (call == OxelPropertyChanged) {
            // The render is started from inside the notice, so it is sure to be asked for while
            // the interface thread is busy with the instance.
            mixer = std::make_unique<std::thread>([&] {
                renderAsked = true;
                effect->Render(instance.get(), 2, 48000, 16, nullptr, 0, 0, 0, 0, 0, 0);
            });
            // The flag is raised just before Render is called, so it proves only that the thread
            // is running; the pause after it gives the call time to reach its wait.
            while (!renderAsked)
                std::this_thread::yield();
            // Gives the render the time to take whatever it takes before it waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            effect->SetupInstance(instance.get());
        }
        return false;
    });
    effect = Load<oxel::tovik::PluginAudioEffect>(FixtureId::type3);
    instance = oxel::project::EffectInstance::Create(effect);
    recording = true;
    // Signals the end of the notice. Unlike a join, waiting for it can have a time limit, so a
    // deadlock becomes a failed test instead of a run that hangs.
    std::promise<void> noticed;
    std::thread interface([&] {
        effect->NotifyPropertyChanged(instance.get(), "gain");
        noticed.set_value();
    });
    if (noticed.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Both threads wait for each other for good: nothing can be joined or unloaded.
        std::cerr << "the nested set-up and the render wait for each other\n";
        // Ends the process without running destructors. Destroying a thread that has not been
        // joined would call std::terminate, and unloading the module could block on the same
        // locks.
        std::_Exit(1);
    }
    interface.join();
    mixer->join();
    recording = false;
    // The set-up comes straight after the notice that caused it, and the render comes last because
    // it had to wait for the instance.
    EXPECT_EQ(order, (std::vector<std::int32_t>{OxelPropertyChanged, OxelSetupInstance, OxelRender}))
        << "the render ran inside the change notice";
}

TEST(AudioWrappers, ARenderThatWaitedForAShutdownNeverGetsTheFreedInstanceData) {
    int moduleState = 0;
    std::atomic<bool> shuttingDown{false};
    // Filled by the hook on the mixer thread and read after that thread has been joined, so it
    // needs no lock.
    std::vector<void*> renderedWith;
    Hooks hooks([&](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
        if (call == OxelShutdownInstance) {
            shuttingDown = true;
            // The module frees its data here; the mixer asks for a render meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (call == OxelRender)
            renderedWith.push_back(api->instanceData);
        return false;
    });
    const auto effect = Load<oxel::tovik::PluginAudioEffect>(FixtureId::type3);
    const auto instance = oxel::project::EffectInstance::Create(effect);
    // The data is placed on the instance directly, so the stale address that a render must not see
    // is known to the test.
    instance->SetInstanceData(&moduleState);
    std::thread interface([&] { effect->ShutdownInstance(instance.get()); });
    // The mixer starts only once the module is inside the shutdown. Started earlier, the render
    // could come first and would rightly receive the data.
    while (!shuttingDown)
        std::this_thread::yield();
    std::thread mixer([&] { effect->Render(instance.get(), 2, 48000, 16, nullptr, 0, 0, 0, 0, 0, 0); });
    interface.join();
    mixer.join();
    // The render is not dropped: it reaches the module once, after the shutdown, with null. The
    // wrapper must therefore read the instance's data after its wait; reading it before would hand
    // over the address of moduleState.
    EXPECT_EQ(renderedWith, std::vector<void*>{nullptr});
}

} // namespace
