// The callbacks a module calls, through the function pointers of the records it receives: the
// definitions (run inside a real module's parameter query), visibility, the value getters, layer
// and timeline facts, texture lending, the single-layer renders, instance data, the host name and
// the extensions; and the answers to calls that break the contract.

#include "TovikTestSupport.h"

#include "GlTest.h"
#include "HostCallbacks.h"
#include "PluginManagerAccess.h"
#include "PluginWrappers.h"

#include <project/EffectInstance.h>
#include <project/PluginUITree.h>
#include <project/Project.h>
#include <project/testing/TreeBuilderCases.h>

#include <QString>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

using namespace tovik::testing;
using namespace oxel::project;
using oxel::tovik::PluginFile;
using oxel::tovik::PluginManager;
using Lines = std::vector<std::string>;

namespace {

// A wide text as the module passes it: UTF-16, null staying null.
class U16 {
public:
    // Keeps apart a null text and an empty one: an empty string still has a non-null c_str(), so
    // the null has to be remembered on its own. The conversion reads 32-bit wide characters on
    // Linux, so one character above U+FFFF becomes two UTF-16 units.
    explicit U16(const wchar_t* text) : null_(text == nullptr) {
        if (text)
            text_ = QString::fromWCharArray(text).toStdU16String();
    }
    // The pointer belongs to this object and lasts only as long as it does. The builder therefore
    // moves each U16 into the job that makes the call, instead of passing the pointer alone.
    operator const char16_t*() const { return null_ ? nullptr : text_.c_str(); }

private:
    bool null_;
    std::u16string text_;
};

// The plug-in host's definitions as a tree builder for the shared builder cases. A real module's
// parameter query runs on a thread of its own and carries out each call inside it, through the
// callbacks of the record the module received; the query ends when the builder goes.
class ModuleTreeBuilder {
public:
    // Returns only once the loader's thread is parked in Serve, inside the module's parameter
    // query. From then on host_ and api_ are set and Run has somebody to hand its jobs to.
    ModuleTreeBuilder() {
        loader_ = std::thread([this] {
            // An exception that leaves a thread's function ends the whole program, so whatever the
            // load throws after the builder has finished is swallowed here.
            try {
                PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
            } catch (...) {
            }
        });
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so a query that started before this thread got
        // here is not missed.
        changed_.wait(lock, [this] { return api_ != nullptr; });
    }
    // Lets Serve return, which lets the module's query and then the load run to their end. The
    // flag is set under the lock, so Serve cannot test it as false and then sleep through the
    // notification.
    ~ModuleTreeBuilder() {
        {
            std::lock_guard lock(mutex_);
            finish_ = true;
        }
        changed_.notify_all();
        // The join has to come before the members go: the loader's thread still uses the mutex,
        // the condition variable and the hook, and destroying a joinable std::thread ends the
        // program.
        loader_.join();
    }

    int BeginGroup(const wchar_t* label) {
        // The text is captured by value and so lives inside the job until the other thread has
        // made the call. The definitions below follow the same pattern.
        return Run([l = U16(label)](OxelHost* h, tagOxelAPI* a) { return a->beginGroup(h, l); });
    }
    int EndGroup() {
        return Run([](OxelHost* h, tagOxelAPI* a) { return a->endGroup(h); });
    }
    int DefineFloat(const wchar_t* label, const wchar_t* suffix, const char* key, int options, float min,
                    float max, float value, int places) {
        // The numbers are captured by reference although another thread reads them. That holds
        // because Run does not return before the job is done, so this frame outlives every use.
        return Run([&, l = U16(label), s = U16(suffix)](OxelHost* h, tagOxelAPI* a) {
            return a->defineFloat(h, l, s, key, options, min, max, value, places);
        });
    }
    int DefineInt(const wchar_t* label, const wchar_t* suffix, const char* key, int options, int min, int max,
                  int value) {
        return Run([&, l = U16(label), s = U16(suffix)](OxelHost* h, tagOxelAPI* a) {
            return a->defineInt(h, l, s, key, options, min, max, value);
        });
    }
    int DefineBool(const wchar_t* label, const char* key, int options, bool value) {
        return Run([&, l = U16(label)](OxelHost* h, tagOxelAPI* a) {
            return a->defineBool(h, l, key, options, value);
        });
    }
    int DefineChoice(const wchar_t* label, const char* key, int options, const wchar_t* items,
                     const int* values, int index) {
        // Label and items are converted to UTF-16 and owned by the job; the values stay the
        // caller's array and are passed on as they are, null included.
        return Run([&, l = U16(label), i = U16(items)](OxelHost* h, tagOxelAPI* a) {
            return a->defineChoice(h, l, key, options, i, values, index);
        });
    }
    int DefinePoint(const wchar_t* label, const char* key, int options, float x, float y) {
        return Run([&, l = U16(label)](OxelHost* h, tagOxelAPI* a) {
            return a->definePoint(h, l, key, options, x, y);
        });
    }
    int DefineAngle(const wchar_t* label, const char* key, int options, bool turns, float value) {
        return Run([&, l = U16(label)](OxelHost* h, tagOxelAPI* a) {
            return a->defineAngle(h, l, key, options, turns, value);
        });
    }
    int DefineColor(const wchar_t* label, const char* key, int options, float r, float g, float b) {
        return Run([&, l = U16(label)](OxelHost* h, tagOxelAPI* a) {
            return a->defineColor(h, l, key, options, r, g, b);
        });
    }
    int DefineLayer(const wchar_t* label, const char* key, int options) {
        return Run(
            [&, l = U16(label)](OxelHost* h, tagOxelAPI* a) { return a->defineLayer(h, l, key, options); });
    }
    int DefineColorWheels(const wchar_t* label, int options, const char* const* k) {
        return Run([&, l = U16(label)](OxelHost* h, tagOxelAPI* a) {
            // The callback takes the keys as nine separate arguments, so `k` must have at least
            // nine entries, in the callback's order.
            return a->extensions->defineColorWheels(h, l, options, k[0], k[1], k[2], k[3], k[4], k[5], k[6],
                                                    k[7], k[8]);
        });
    }
    int DefineHistogram(const wchar_t* label, const char* key, int options, const char* const* k) {
        return Run([&, l = U16(label)](OxelHost* h, tagOxelAPI* a) {
            // As for the wheels, but with twenty-five keys after the histogram's own: `k` is read
            // from 0 to 24 without a length check.
            return a->extensions->defineHistogram(
                h, l, key, options, k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9], k[10], k[11],
                k[12], k[13], k[14], k[15], k[16], k[17], k[18], k[19], k[20], k[21], k[22], k[23], k[24]);
        });
    }

    // Reads the file that is still being loaded. Between two jobs the loader's thread sleeps in
    // Serve, and the lock handed over in Run makes its last changes visible here.
    PropertyManager& Properties() { return File().Properties(); }
    const PluginUITreeNodePtr& Root() { return File().UI(); }

private:
    using Job = std::function<int(OxelHost*, tagOxelAPI*)>;

    // The record carries the file as an untyped pointer. The file's constructor is still running
    // on the loader's thread at this point, since loading happens inside it.
    PluginFile& File() { return *static_cast<PluginFile*>(host_->pluginFile); }

    // Inside the module's parameter query, on the loader's thread.
    void Serve(OxelHost* host, tagOxelAPI* api) {
        // The lock is held while a job runs and given up only in the wait below, so a job must not
        // call Run itself: it would wait for a lock its own thread holds.
        std::unique_lock lock(mutex_);
        host_ = host;
        api_ = api;
        changed_.notify_all();
        while (true) {
            changed_.wait(lock, [this] { return job_ || finish_; });
            // Waking without a job means the builder is going. A pending job is carried out first,
            // even if the finish flag is already set.
            if (!job_)
                return;
            result_ = job_(host, api);
            // The empty slot is the sign of completion Run waits for, so the result has to be
            // stored before it. Emptying it also frees the texts the job owned.
            job_ = nullptr;
            changed_.notify_all();
        }
    }

    // Hands one job to the loader's thread and blocks until its answer is there. There is a single
    // slot for the job and one for the result, so one thread at a time may call this.
    int Run(Job job) {
        std::unique_lock lock(mutex_);
        // A file becomes ready only when its load is over. If it were ready here, the definitions
        // would be refused as late and the shared cases would test something else.
        EXPECT_FALSE(File().IsReady()) << "the calls run inside the parameter query";
        job_ = std::move(job);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !job_; });
        return result_;
    }

    Hooks hooks_{
        [this](std::int32_t call, OxelHost* host, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
            // Serve blocks the module's query for the builder's whole life. The false afterwards
            // leaves the answer to the module itself, so the load goes on as usual.
            if (call == OxelQueryProperties)
                Serve(host, api);
            return false;
        }};
    std::mutex mutex_;
    std::condition_variable changed_;
    OxelHost* host_ = nullptr;
    tagOxelAPI* api_ = nullptr;
    Job job_;
    int result_ = 0;
    bool finish_ = false;
    std::thread loader_;
};

} // namespace

namespace oxel::project::testsupport {
// Runs the shared builder cases with each definition going through the module's function pointers.
// The builder's method names and parameters must therefore stay those the shared cases call.
INSTANTIATE_TYPED_TEST_SUITE_P(ModuleCallbacks, PluginTreeBuilderCases, ::testing::Types<ModuleTreeBuilder>);
}

namespace {

// The parameters the module of HostCallbacks defines while it loads.
bool DefineParameters(OxelHost* h, tagOxelAPI* a) {
    // Item texts and values pair up by position: index 1, the default given below, is "Tile" with
    // the value 7.
    const std::int32_t values[] = {5, 7, 9};
    // A braced list is evaluated from left to right, so the definitions reach the host in the
    // order written. The tests rely on it: "radius" becomes node 0, "angle" 3, "source" 7 and the
    // group 9.
    const std::int32_t results[] = {
        a->defineFloat(h, u"Radius", u"px", "radius", 1, 0.0f, 100.0f, 5.0f, 1),
        a->defineInt(h, u"Count", nullptr, "count", 0, 0, 10, 3),
        a->defineBool(h, u"On", "on", 0, 0x101),               // only the low byte counts: true
        a->defineAngle(h, u"Angle", "angle", 1, 0x100, 90.0f), // turns not allowed
        a->defineChoice(h, u"Mode", "mode", 0, u"No|Tile|Reflect", values, 1),
        a->definePoint(h, u"Centre", "centre", 1, 3.0f, 4.0f),
        a->defineColor(h, u"Tint", "tint", 1, 1.0f, 0.0f, 0.0f),
        a->defineLayer(h, u"Source", "source", 1),
        a->defineFloat(h, u"Hidden", nullptr, "hidden", 3, 0.0f, 1.0f, 0.5f, 2),
        a->beginGroup(h, u"More"),
        a->defineBool(h, u"Inside", "inside", 0, 0),
        a->endGroup(h),
    };
    // One refused definition is enough to make the module's query fail, and then SetUp finds no
    // plug-in.
    return std::all_of(std::begin(results), std::end(results), [](std::int32_t r) { return r == 0; });
}

class HostCallbacks : public ::testing::Test {
protected:
    // The order matters: the module file must be in the folder before the manager looks through
    // it, and the hook, a member, is already in place when the manager's load runs the parameter
    // query.
    void SetUp() override {
        folder.Add(FixtureId::good);
        manager.emplace(folder.Path(), PluginManager::LogErrors);
        ASSERT_EQ((*manager)->Plugins().Count(), 1u) << (*manager)->Log();
        plugin = (*manager)->Plugins()[0];
        file = std::dynamic_pointer_cast<oxel::tovik::Plugin2DEffect>(plugin)->File().get();
        instance = EffectInstance::Create(plugin);
        // Fills the two records as a module would receive them for this instance. The tests then
        // call the function pointers directly, without sending a message first.
        file->CreateAPI(host, api, instance.get());
    }

    PluginManager& Manager() { return **manager; }

    // Stands in for the application and records each request. The tests use these entry numbers: 0
    // queryHost, 1 setParameterVisible, 2 getLayerInfo, 3 getTimelineSettings, 4 updateHistogram,
    // 5 hostNotify; results[n] is what entry n answers. Declared first, it is destroyed last,
    // after the manager and the plug-in.
    RecordingServices services;
    ScratchFolder folder;
    // Declared before the manager, so it is there for the load in SetUp and still there when the
    // members after it are destroyed.
    Hooks hooks{[](std::int32_t call, OxelHost* h, tagOxelAPI* a, tagOxelPluginInfo*, std::int32_t* result) {
        if (call != OxelQueryProperties)
            return false;
        *result = DefineParameters(h, a) ? OxelNotifySuccess : OxelNotifyFailed;
        return true;
    }};
    // Optional so that the manager can be made in SetUp, after the folder has its module.
    std::optional<LoadedManager> manager;
    std::shared_ptr<AbstractPlugin> plugin;
    // Borrowed: the shared pointer above keeps the plug-in and its file alive for the length of a
    // test.
    PluginFile* file = nullptr;
    std::shared_ptr<EffectInstance> instance;
    OxelHost host;
    tagOxelAPI api;
};

TEST_F(HostCallbacks, DefinitionsGiveTheirDefaultsTypesAndNodes) {
    const PropertyManager& p = plugin->Properties();
    EXPECT_EQ(boost::get<bool>(p.StaticValue("on")), true);
    // The default is given as index 1 but stored as that item's value, 7 out of {5, 7, 9}.
    EXPECT_EQ(boost::get<int>(p.StaticValue("mode")), 7);
    // defineColor takes three floats; the stored default gets an alpha of 1.
    EXPECT_EQ(boost::get<KtColorRGBA_32f>(p.StaticValue("tint")), (KtColorRGBA_32f{1.0f, 0.0f, 0.0f, 1.0f}));
    // A layer is static whatever its options; its node keeps them.
    EXPECT_TRUE(p.IsStatic("source"));
    EXPECT_FALSE(p.CanAnimate("source"));
    const auto& nodes = plugin->UI()->ChildNodes();
    // Nine plain parameters and the group. "inside" is not counted here because it hangs below the
    // group.
    ASSERT_EQ(nodes.Count(), 10u);
    // A group has no key and no options; the definitions inside it are its children.
    EXPECT_EQ(nodes[9]->Type(), AbstractPluginUITreeNode::PropertyGroup);
    EXPECT_EQ(nodes[9]->Name(), L"More");
    EXPECT_STREQ(nodes[9]->PropertyManagerName(), "");
    EXPECT_EQ(nodes[9]->Options(), 0);
    ASSERT_EQ(nodes[9]->ChildNodes().Count(), 1u);
    EXPECT_STREQ(nodes[9]->ChildNodes()[0]->PropertyManagerName(), "inside");
    // The options of "source" are still 1 in its node although the property manager has just said
    // that it cannot animate.
    EXPECT_EQ(nodes[7]->Options(), 1);
    // The flag was passed as 0x100, whose low byte is zero, so it reads as false, just as 0x101
    // reads as true for "on".
    EXPECT_FALSE(std::dynamic_pointer_cast<PluginUIAngle>(nodes[3])->AllowTurns());
    // Options 3: animatable, and hidden in every new instance until the module shows it.
    EXPECT_TRUE(p.CanAnimate("hidden"));
    EXPECT_FALSE(instance->PropertyUIState("hidden").visible);
    EXPECT_TRUE(instance->PropertyUIState("radius").visible);
}

TEST_F(HostCallbacks, OnceLoadedTheParameterSetCannotChange) {
    const char* keys[25];
    // Real keys rather than nulls, so that the refusal below comes from the lateness of the call
    // and not from a missing key.
    std::fill(std::begin(keys), std::end(keys), "k");
    const std::int32_t values[] = {1, 2};
    EXPECT_EQ(api.defineFloat(&host, u"Late", nullptr, "late", 1, 0.0f, 1.0f, 0.5f, 1), OxelErrorKeyRefused);
    EXPECT_EQ(api.defineChoice(&host, u"Late", "late", 0, u"A|B", values, 0), OxelErrorKeyRefused);
    EXPECT_EQ(api.beginGroup(&host, u"Late"), OxelErrorKeyRefused);
    EXPECT_EQ(api.endGroup(&host), OxelErrorKeyRefused);
    EXPECT_EQ(api.extensions->defineColorWheels(&host, u"W", 0, keys[0], keys[1], keys[2], keys[3], keys[4],
                                                keys[5], keys[6], keys[7], keys[8]),
              OxelErrorKeyRefused);
    // Ten properties and ten top nodes, by different sums: the group is a node without a property,
    // and "inside" is a property that is not a top node.
    EXPECT_EQ(plugin->Properties().PropertyCount(), 10u);
    EXPECT_EQ(plugin->UI()->ChildNodes().Count(), 10u);
    // The late beginGroup did not step into a new group and the late endGroup did not step above
    // the root.
    EXPECT_EQ(file->CurrentUINode(), plugin->UI());
}

TEST(HostCallbackDefinitions, AChoiceDefaultOutsideItsItemsMakesTheModuleFailItsQuery) {
    Hooks hooks([](std::int32_t call, OxelHost* h, tagOxelAPI* a, tagOxelPluginInfo*, std::int32_t* result) {
        if (call != OxelQueryProperties)
            return false;
        // Three items allow the indices 0 to 2; the default below is 3. The hook answers its query
        // with a failure when the host refuses the definition.
        const std::int32_t values[] = {0, 1, 2};
        *result = a->defineChoice(h, u"Edge", "edge", 0, u"No|Tile|Reflect", values, 3) == 0
                      ? OxelNotifySuccess
                      : OxelNotifyFailed;
        return true;
    });
    try {
        PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
        ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
        // The 5 is what the module answered to its query, OxelNotifyFailed, not the code
        // defineChoice gave the module.
        EXPECT_STREQ(e.what(), "QueryProperties returned error 5");
    }
}

TEST_F(HostCallbacks, GettersReadTheInstanceAtTheTimeAndAnswerZeroForAWrongKindOrKey) {
    PropertyManager& p = instance->Properties();
    // The records were made in SetUp, before these changes, so the getters can only pass by
    // reading the instance when they are called.
    p.SetStaticValue("count", 4);
    p.SetStaticValue("mode", 9);
    p.SetStaticValue("centre", KtPoint2_32f(1.5f, -2.0f));
    p.SetStaticValue("angle", 45.0f);
    p.SetStaticValue("tint", KtColorRGBA_32f{0.2f, 0.4f, 0.6f, 0.8f});
    p.SetStaticValue("on", false);
    // The two times asked for below lie exactly on these key frames, so the expected values do not
    // depend on interpolation.
    p.AddKeyFrame("radius", KeyFrame(0, 1.0f));
    p.AddKeyFrame("radius", KeyFrame(1000, 2.0f));

    EXPECT_EQ(api.getInt(&host, "count", 0), 4);
    EXPECT_EQ(api.getChoice(&host, "mode", 0), 9) << "the item's value, not its index";
    EXPECT_EQ(api.getFloat(&host, "radius", 0), 1.0f);
    EXPECT_EQ(api.getFloat(&host, "radius", 1000), 2.0f);
    EXPECT_EQ(api.getAngle(&host, "angle", 0), 45.0f);
    EXPECT_EQ(api.getBool(&host, "on", 0), 0);
    // The 99 behind the outputs shows whether a getter writes one float too many.
    float point[3] = {0, 0, 99}, colour[4] = {0, 0, 0, 99};
    api.getPoint(&host, "centre", 0, &point[0], &point[1]);
    api.getColor(&host, "tint", 0, &colour[0], &colour[1], &colour[2]);
    EXPECT_EQ(std::vector<float>(point, point + 3), (std::vector<float>{1.5f, -2.0f, 99}));
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0.2f, 0.4f, 0.6f, 99}))
        << "three floats, never the alpha";

    // Another kind, or a key the module never defined.
    EXPECT_EQ(api.getInt(&host, "radius", 0), 0);
    EXPECT_EQ(api.getFloat(&host, "count", 0), 0.0f);
    EXPECT_EQ(api.getBool(&host, "tint", 0), 0);
    EXPECT_EQ(api.getChoice(&host, "nope", 0), 0);
    EXPECT_EQ(api.getAngle(&host, nullptr, 0), 0.0f);
    // Outputs are overwritten with zeros on a wrong kind: the point still held 1.5 and -2 from the
    // call above.
    api.getPoint(&host, "radius", 0, &point[0], &point[1]);
    api.getColor(&host, "nope", 0, &colour[0], &colour[1], &colour[2]);
    EXPECT_EQ(std::vector<float>(point, point + 3), (std::vector<float>{0, 0, 99}));
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0, 0, 0, 99}));
}

TEST_F(HostCallbacks, GetLayerWritesTheIdentifierTextWithItsNul) {
    char buffer[48];
    // An identifier is 36 characters, so with its NUL it fills bytes 0 to 36 and byte 37 must keep
    // its 'x'.
    std::memset(buffer, 'x', sizeof buffer);
    // No layer is set yet. That is a successful answer with the null identifier, not an error.
    EXPECT_EQ(api.getLayer(&host, "source", 0, buffer), 0);
    EXPECT_STREQ(buffer, "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(buffer[37], 'x') << "nothing past the NUL";

    const KtID layer = KtID::Generate();
    instance->Properties().SetStaticValue("source", layer);
    EXPECT_EQ(api.getLayer(&host, "source", 0, buffer), 0);
    EXPECT_EQ(std::string(buffer), layer.ToStdString());
    // A key of another kind reads as no layer.
    EXPECT_EQ(api.getLayer(&host, "radius", 0, buffer), 0);
    EXPECT_STREQ(buffer, "00000000-0000-0000-0000-000000000000");
}

TEST_F(HostCallbacks, VisibilityIsStoredInTheInstanceAndHandedToTheApplication) {
    // An arbitrary number: the application's answer has to come back to the module unchanged.
    services.results[1] = 17;
    const std::uint8_t shown = 1;
    EXPECT_EQ(api.setParameterVisible(&host, "hidden", &shown), 17);
    // The new state is stored in the instance as well as handed on, and the non-zero answer of the
    // application does not undo it.
    EXPECT_TRUE(instance->PropertyUIState("hidden").visible);
    ASSERT_EQ(services.calls.size(), 1u);
    EXPECT_EQ(services.calls[0].entry, 1);
    EXPECT_EQ(services.calls[0].instance, instance.get());
    EXPECT_EQ(services.calls[0].key, "hidden");
    EXPECT_EQ(services.calls[0].value, 1);

    // queryHost writes false first: an application that writes nothing leaves it so.
    std::uint8_t answer = 7;
    services.results[0] = 3;
    EXPECT_EQ(api.queryHost(&host, "radius", &answer), 3);
    EXPECT_EQ(answer, 0);
    services.visibleAnswer = true;
    EXPECT_EQ(api.queryHost(&host, "radius", &answer), 3);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(services.calls.back().entry, 0);

    // A key without UI state, or a service that throws, is a host failure, not a crash.
    services.calls.clear();
    // The key is refused before the application hears of it, which the empty list of calls shows.
    EXPECT_EQ(api.setParameterVisible(&host, "nope", &shown), OxelErrorHostFailure);
    EXPECT_TRUE(services.calls.empty());
    // The module calls through a C interface, so an exception of the application must be turned
    // into an error code before it gets there.
    services.throwDomainError[0] = services.throwDomainError[1] = true;
    EXPECT_EQ(api.setParameterVisible(&host, "radius", &shown), OxelErrorHostFailure);
    EXPECT_EQ(api.queryHost(&host, "radius", &answer), OxelErrorHostFailure);
}

TEST_F(HostCallbacks, LayerInfoIsClearedThenAskedOfTheApplicationWithTheCurrentProject) {
    tagOxelLayerInfo info;
    // Filled with a pattern first, so that a zero found afterwards was written by the call and was
    // not there by chance.
    const auto prefill = [&] { std::memset(&info, 0xAB, sizeof info); };
    // Looks at each byte of the record, padding included, not just at the named fields.
    const auto zero = [&] {
        return std::all_of(reinterpret_cast<unsigned char*>(&info),
                           reinterpret_cast<unsigned char*>(&info + 1),
                           [](unsigned char b) { return b == 0; });
    };
    const KtID layer = KtID::Generate();
    const std::string text = layer.ToStdString();

    prefill();
    EXPECT_EQ(api.getLayerInfo(&host, text.c_str(), 40, &info), OxelErrorLayerNotFound)
        << "no current project";
    EXPECT_TRUE(zero());
    EXPECT_TRUE(services.calls.empty());

    const auto project = std::make_shared<Project>();
    Manager().SetCurrentProject(project);
    prefill();
    // A text that does not parse is answered like a layer that does not exist, and the application
    // is not asked.
    EXPECT_EQ(api.getLayerInfo(&host, "not an identifier", 40, &info), OxelErrorLayerNotFound);
    EXPECT_TRUE(zero());
    EXPECT_TRUE(services.calls.empty());

    // Fills three fields only; the height is left alone so that the test can see it was cleared
    // beforehand.
    services.fillLayerInfo = [](tagOxelLayerInfo* record) {
        record->kind = 6;
        record->dimensions = 2;
        record->width = 301;
    };
    prefill();
    EXPECT_EQ(api.getLayerInfo(&host, text.c_str(), 40, &info), 0);
    ASSERT_EQ(services.calls.size(), 1u);
    EXPECT_EQ(services.calls[0].entry, 2);
    EXPECT_EQ(services.calls[0].project, project);
    EXPECT_EQ(services.calls[0].instance, instance.get());
    EXPECT_EQ(services.calls[0].layer, layer);
    EXPECT_EQ(services.calls[0].time, 40);
    EXPECT_EQ(info.kind, 6);
    EXPECT_EQ(info.dimensions, 2);
    EXPECT_EQ(info.width, 301);
    EXPECT_EQ(info.height, 0) << "cleared before the application filled it";

    // A failed request leaves zeros, whatever the application wrote.
    services.results[2] = OxelErrorLayerNotFound;
    EXPECT_EQ(api.getLayerInfo(&host, text.c_str(), 40, &info), OxelErrorLayerNotFound);
    EXPECT_TRUE(zero());
    services.throwDomainError[2] = true;
    EXPECT_EQ(api.getLayerInfo(&host, text.c_str(), 40, &info), OxelErrorHostFailure);
    EXPECT_TRUE(zero());
}

TEST_F(HostCallbacks, TimelineSettingsAreClearedToAll48BytesThenAskedOfTheApplication) {
    tagOxelTimelineSettings settings;
    std::memset(&settings, 0xCD, sizeof settings);
    // The record is cleared even when there is no project to ask about, so a module that ignores
    // the error reads zeros.
    EXPECT_EQ(api.getTimelineSettings(&host, &settings), OxelErrorTimelineNotFound);
    EXPECT_EQ(settings.width, 0);
    EXPECT_TRUE(services.calls.empty());

    const auto project = std::make_shared<Project>();
    Manager().SetCurrentProject(project);
    services.fillTimeline = [](tagOxelTimelineSettings* record) {
        record->width = 1920;
        record->frameRate = 29.97;
        record->audioBits = 16; // the application fills 44 bytes
    };
    std::memset(&settings, 0xCD, sizeof settings);
    EXPECT_EQ(api.getTimelineSettings(&host, &settings), 0);
    EXPECT_EQ(services.calls.at(0).entry, 3);
    EXPECT_EQ(services.calls.at(0).project, project);
    EXPECT_EQ(settings.width, 1920);
    EXPECT_EQ(settings.frameRate, 29.97);
    EXPECT_EQ(settings.height, 0);
    // The application's part ends at byte 44, so only the host's own clearing of all 48 bytes can
    // have reached this word.
    EXPECT_EQ(settings.reserved, 0) << "the last word is cleared too";
}

// A render lane renders a copy of the document on a thread of its own: the module's callbacks made
// there must hand the application the copy, while the program's thread keeps the program's project.
TEST_F(HostCallbacks, AThreadGivenAProjectOfItsOwnAsksWithItAndTheProgramsThreadKeepsTheManagers) {
    const auto program = std::make_shared<Project>();
    Manager().SetCurrentProject(program);
    const std::string layer = KtID::Generate().ToStdString();
    // The results start at -1 so that a call that was not made cannot pass for the 0 of success.
    struct Seen {
        ProjectPtr current;
        int layerResult = -1;
        int timelineResult = -1;
    };
    const auto askOnThread = [&](ProjectPtr own, bool dropOwnFirst) {
        Seen seen;
        std::thread lane([&] {
            // Moved, not copied: with `dropOwnFirst` the reset below must drop the last reference,
            // and a copy left in the parameter would keep the project alive.
            ProjectPtr held = std::move(own);
            // The setting belongs to the calling thread, so it has to be made on the lane itself
            // and not before the lane starts.
            PluginManager::SetThreadProject(held);
            if (dropOwnFirst)
                held.reset();
            seen.current = Manager().CurrentProject();
            tagOxelLayerInfo info;
            seen.layerResult = api.getLayerInfo(&host, layer.c_str(), 7, &info);
            tagOxelTimelineSettings settings;
            seen.timelineResult = api.getTimelineSettings(&host, &settings);
        });
        // The lane writes `seen` without a lock; joining it first is what makes the reading here
        // sound.
        lane.join();
        return seen;
    };

    const auto copy = std::make_shared<Project>();
    const Seen onLane = askOnThread(copy, false);
    EXPECT_EQ(onLane.current, copy);
    EXPECT_EQ(onLane.layerResult, 0);
    EXPECT_EQ(onLane.timelineResult, 0);
    ASSERT_EQ(services.calls.size(), 2u);
    EXPECT_EQ(services.calls[0].entry, 2);
    EXPECT_EQ(services.calls[0].project, copy) << "the layer is looked up in the lane's copy";
    EXPECT_EQ(services.calls[1].entry, 3);
    EXPECT_EQ(services.calls[1].project, copy) << "the timeline is the lane's copy's";
    EXPECT_EQ(Manager().CurrentProject(), program) << "the lane never switched the program's project";

    // The program's thread, given nothing, asks with the manager's project as before.
    tagOxelTimelineSettings settings;
    EXPECT_EQ(api.getTimelineSettings(&host, &settings), 0);
    ASSERT_EQ(services.calls.size(), 3u);
    EXPECT_EQ(services.calls[2].project, program);

    // A lane whose copy is gone finds no project rather than reading the program's.
    const Seen afterCopy = askOnThread(std::make_shared<Project>(), true);
    EXPECT_EQ(afterCopy.current, nullptr);
    EXPECT_EQ(afterCopy.layerResult, OxelErrorLayerNotFound);
    EXPECT_EQ(afterCopy.timelineResult, OxelErrorTimelineNotFound);
    // Still the three calls from before: without a project neither request got as far as the
    // application.
    EXPECT_EQ(services.calls.size(), 3u);

    // Null gives a thread the manager's project back.
    const Seen givenBack = askOnThread(nullptr, false);
    EXPECT_EQ(givenBack.current, program);
}

TEST_F(HostCallbacks, InstanceBytesGoToTheInstanceWithTheSerialisationTarget) {
    // The bytes are written in two calls, three and then one, and must arrive as two writes rather
    // than joined into four bytes.
    Hooks writer([](std::int32_t call, OxelHost* h, tagOxelAPI* a, tagOxelPluginInfo*, std::int32_t*) {
        if (call == OxelSerializeInstanceData) {
            const std::uint8_t first[] = {1, 2, 3}, second[] = {9};
            a->writeInstanceData(h, first, 3);
            a->writeInstanceData(h, second, 1);
        }
        return false;
    });
    TestInstance target;
    // Only the addresses matter: they stand for the document and element that the host passes
    // through without looking at them.
    int document = 0, element = 0;
    // Sent for an instance other than the fixture's, so the bytes must follow the instance of the
    // message.
    file->SerializeInstanceData(&target, &document, &element);
    ASSERT_EQ(target.written.size(), 2u);
    EXPECT_EQ(target.written[0].bytes, (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(target.written[1].bytes, (std::vector<unsigned char>{9}));
    EXPECT_EQ(target.written[0].document, &document);
    EXPECT_EQ(target.written[0].parent, &element);
}

TEST_F(HostCallbacks, TheHostNameIsTheManagersOwnLastingCopy) {
    const char16_t* name = api.getHostName(&host);
    EXPECT_EQ(std::u16string(name), u"Lorvex");
    // Compares the pointers, not the texts: a second call must not hand out a new copy.
    EXPECT_EQ(api.getHostName(&host), name);
    EXPECT_EQ(api.reservedCallback(&host), 0);
}

TEST_F(HostCallbacks, HistogramDataAndNumbersGoToTheApplicationWithTheInstance) {
    // Five arrays of four bins each. The 4 passed with them is the number of bins and is what the
    // application receives as the value.
    float bins[5][4] = {};
    services.results[4] = 11;
    services.results[5] = 12;
    EXPECT_EQ(
        api.extensions->updateHistogram(&host, "levels", bins[0], bins[1], bins[2], bins[3], bins[4], 4), 0)
        << "an instance without the application's data";
    int panel = 0;
    // Any non-null pointer will do; it marks the instance as one the application has its data for,
    // and from here the application's answer comes back.
    instance->SetHostInstanceData(&panel);
    EXPECT_EQ(
        api.extensions->updateHistogram(&host, "levels", bins[0], bins[1], bins[2], bins[3], bins[4], 4), 11);
    // 256 does not fit in one byte, so the number must pass through at its full width.
    EXPECT_EQ(api.extensions->hostNotify(&host, "levels", 256), 12);
    ASSERT_EQ(services.calls.size(), 3u);
    EXPECT_EQ(services.calls[1].entry, 4);
    EXPECT_EQ(services.calls[1].value, 4);
    EXPECT_EQ(services.calls[2].entry, 5);
    EXPECT_EQ(services.calls[2].instance, instance.get());
    EXPECT_EQ(services.calls[2].key, "levels");
    EXPECT_EQ(services.calls[2].value, 256);
    services.throwDomainError[5] = true;
    EXPECT_EQ(api.extensions->hostNotify(&host, "levels", 1), OxelErrorHostFailure);
}

TEST_F(HostCallbacks, CallsThatBreakTheContractAreRefusedNotFollowed) {
    // A copy of the good record with just the instance taken away, so nothing else can be the
    // cause of a refusal.
    OxelHost noInstance = host;
    noInstance.instance = nullptr;
    OxelHost* const hosts[] = {&noInstance, nullptr};
    std::uint8_t byte = 1;
    tagOxelLayerInfo info{};
    tagOxelTimelineSettings settings{};
    // Start at 5, so the sum of zero below shows that the getters cleared their outputs despite
    // the bad record.
    float x = 5, y = 5, z = 5;
    char text[40];
    const std::uint8_t bytes[1] = {0};
    for (OxelHost* h : hosts) {
        SCOPED_TRACE(h ? "no instance" : "no host record");
        EXPECT_EQ(api.queryHost(h, "radius", &byte), OxelErrorHostFailure);
        EXPECT_EQ(api.setParameterVisible(h, "radius", &byte), OxelErrorHostFailure);
        EXPECT_EQ(api.getLayerInfo(h, "00000000-0000-0000-0000-000000000000", 0, &info),
                  OxelErrorHostFailure);
        EXPECT_EQ(api.getTimelineSettings(h, &settings), OxelErrorHostFailure);
        // Taken from its own function because the record's slot is filled only during the message
        // that serialises an instance.
        EXPECT_EQ(oxel::tovik::WriteInstanceDataCallback()(h, bytes, 1), OxelErrorHostFailure);
        EXPECT_EQ(api.extensions->updateHistogram(h, "k", nullptr, nullptr, nullptr, nullptr, nullptr, 0),
                  OxelErrorHostFailure);
        EXPECT_EQ(api.extensions->hostNotify(h, "k", 1), OxelErrorHostFailure);
        EXPECT_EQ(api.getInt(h, "count", 0), 0);
        EXPECT_EQ(api.getFloat(h, "radius", 0), 0.0f);
        // Getters have no error code to give: a bad record reads like a missing value, here the
        // answer 0.
        EXPECT_EQ(api.getLayer(h, "source", 0, text), 0);
        api.getPoint(h, "centre", 0, &x, &y);
        api.getColor(h, "tint", 0, &x, &y, &z);
        EXPECT_EQ(x + y + z, 0.0f);
    }
    // While loading is over for this module too, the missing record is judged first: the answer is
    // a host failure, not a refused key.
    EXPECT_EQ(api.beginGroup(nullptr, u"G"), OxelErrorHostFailure);
    EXPECT_EQ(api.defineInt(nullptr, u"I", nullptr, "i", 0, 0, 1, 0), OxelErrorHostFailure);
    EXPECT_NE(api.getHostName(nullptr), nullptr);
    // Null outputs of the host's own records.
    EXPECT_EQ(api.getLayerInfo(&host, "00000000-0000-0000-0000-000000000000", 0, nullptr),
              OxelErrorHostFailure);
    EXPECT_EQ(api.queryHost(&host, "radius", nullptr), OxelErrorHostFailure);
    // Not one of the calls above reached the application, neither with a bad record nor with a
    // null output.
    EXPECT_TRUE(services.calls.empty());
}

} // namespace
