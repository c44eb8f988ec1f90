// The six host callbacks through the program's callback table, over a small real project (a
// composition with layers of several kinds, the editor sequence, effects and a transition) and a
// panel's data that records what it is asked and on which thread.

#include <common/document/PluginHostServices.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/GradeLayer.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>
#include <project/Transition.h>
#include <project/testing/FakePlugin.h>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace oxel;
using oxel::ui::common::PluginHostServices;
using Lines = std::vector<std::string>;

namespace {

// A panel's data: writes one line per call and notes the thread; get answers `enabled` unless
// `leaveEmpty`, and both answer `result`.
class RecordingPanel : public PluginHostServices::InstanceCallbackData {
public:
    // The line is written before the answer is filled in, so a get is recorded without a value, as
    // "get 5601 gain". With leaveEmpty the variant stays as the caller passed it, which tests what
    // the callback makes of an answer that never came.
    int Get(const kcore::KtID& instance, const std::string& key, int code, QVariant& value) override {
        Note("get", instance, key, code, value);
        if (!leaveEmpty)
            value = enabled;
        return result;
    }
    // Note and the histogram come before the throw, so a failing call still leaves its line; the
    // failure test counts on finding "set 6000 k 1" afterwards.
    int Set(const kcore::KtID& instance, const std::string& key, int code, const QVariant& value) override {
        Note("set", instance, key, code, value);
        if (code == PluginHostServices::DataCodeHistogram)
            histogram = value.value<PluginHostServices::HistogramDataPtr>();
        if (fail)
            throw std::runtime_error("the panel failed");
        return result;
    }

    Lines lines;
    std::vector<std::thread::id> threads;
    bool enabled = true;
    bool leaveEmpty = false;
    bool fail = false;
    int result = 0;
    kcore::KtID expectedInstance;
    PluginHostServices::HistogramDataPtr histogram;

private:
    void Note(const char* what, const kcore::KtID& instance, const std::string& key, int code,
              const QVariant& value) {
        threads.push_back(std::this_thread::get_id());
        std::string line = std::string(what) + " " + std::to_string(code) + " " + key;
        if (instance != expectedInstance)
            line += " (another instance)";
        // A pointer in a variant has no text form, so a histogram is marked by a fixed word and
        // its contents are checked through the histogram field. The branch comes before isValid
        // because such a variant is valid too.
        if (code == PluginHostServices::DataCodeHistogram)
            line += " histogram";
        else if (value.isValid())
            line += " " + value.toString().toStdString();
        lines.push_back(line);
    }
};

class PluginHostServicesTest : public ::testing::Test {
protected:
    PluginHostServicesTest() {
        // The composition gets values that differ from the sequence's, such as 25 frames a second
        // against 30, so a callback that reads the wrong timeline is noticed.
        composition->Settings().SetWidth(640);
        composition->Settings().SetHeight(360);
        composition->Settings().SetFrameRate(25);
        composition->Settings().SetPixelAspectRatio(project::PAR_PALWide);
        composition->Settings().SetAudioSampleRate(project::SampleRate_44100);
        sequence->Settings().SetFrameRate(30);
        project->SetSequence(sequence);
        // Added first, the composition has index 0, which the test that deletes it relies on.
        project->Assets().AddAsset(composition);
        project->Assets().AddAsset(plane);
        for (const project::LayerPtr& layer : {project::LayerPtr(assetLayer), project::LayerPtr(camera),
                                               project::LayerPtr(text), project::LayerPtr(grade)}) {
            // Frames 10 to 60 give each layer a length of 50, and at 25 frames a second its own
            // time begins 400 ms into the composition.
            layer->SetParentComposition(composition);
            layer->SetStartFrame(10);
            layer->SetEndFrame(60);
            composition->AddLayer(layer);
        }
        // The first ID names the layer, the second the timeline holding it. sequenceEffect gets a
        // freshly generated layer ID that matches nothing in the project, so its timeline is all
        // that can be resolved.
        effect->SetParent(assetLayer->ID(), composition->ID());
        sequenceEffect->SetParent(kcore::KtID::Generate(), sequence->ID());
        // Both are cast to the common base so that the braced list has one element type.
        // sequenceEffect gets no panel, as the tests use it just for layer and timeline questions.
        for (project::AbstractPluginInstance* instance : {(project::AbstractPluginInstance*)effect.get(),
                                                          (project::AbstractPluginInstance*)transition.get()})
            instance->SetHostInstanceData(static_cast<PluginHostServices::InstanceCallbackData*>(&panel));
        panel.expectedInstance = effect->ID();
    }

    // What a callback wrote to standard output.
    static std::string Output(const std::function<void()>& call) {
        ::testing::internal::CaptureStdout();
        call();
        return ::testing::internal::GetCapturedStdout();
    }

    const tovik::PluginManager::Callbacks table = PluginHostServices::CallbackTable();
    // The member may share the namespace's name because a name before :: is looked up among
    // namespaces and types only, so project::Project still resolves inside the class.
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
    project::CompositionAssetPtr composition =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    project::SolidAssetPtr plane =
        project::SolidAsset::Create(L"Plane", {1, 0, 0, 1}, 64, 32, project::PAR_Square);
    // Members are initialised in the order they are declared, so plane must stay above this line,
    // as plugin and transitionPlugin must stay above the instances made from them.
    project::AssetLayerPtr assetLayer = project::AssetLayer::Create(plane);
    project::CameraLayerPtr camera = project::CameraLayer::Create(L"Camera", 0.0f, 1000.0f, 1000.0f, 10.0f);
    project::TextLayerPtr text = project::TextLayer::Create(L"Text", 300, 120);
    project::GradeLayerPtr grade = project::GradeLayer::Create(L"Grade", 320, 240);
    std::shared_ptr<project::testsupport::FakePlugin> plugin =
        std::make_shared<project::testsupport::FakePlugin>();
    std::shared_ptr<project::testsupport::FakeVideoTransitionPlugin> transitionPlugin =
        std::make_shared<project::testsupport::FakeVideoTransitionPlugin>();
    project::EffectInstancePtr effect = project::EffectInstance::Create(plugin);
    project::EffectInstancePtr sequenceEffect = project::EffectInstance::Create(plugin);
    project::TransitionPtr transition = project::Transition::Create(transitionPlugin);
    RecordingPanel panel;
};

} // namespace

// The panel's return value goes back to the caller unchanged, shown with 3 because 0 would not
// tell it from a default. The plug-in's integers become booleans on the way in: 0 is recorded as
// false and 7 as true, while HostNotify keeps its number, sign included.
TEST_F(PluginHostServicesTest, ParameterCallsReachThePanelWithTheirCodes) {
    bool enabled = false;
    panel.result = 3;
    EXPECT_EQ(table.GetParameterVisible(effect.get(), "gain", &enabled), 3);
    EXPECT_TRUE(enabled);
    panel.leaveEmpty = true;
    // Set to true first, so the false below must have been written by the callback.
    enabled = true;
    EXPECT_EQ(table.GetParameterVisible(effect.get(), "gain", &enabled), 3);
    EXPECT_FALSE(enabled) << "an empty answer is false";
    panel.result = 0;
    EXPECT_EQ(table.SetParameterVisible(effect.get(), "gain", 0), 0);
    EXPECT_EQ(table.SetParameterVisible(effect.get(), "mode", 7), 0);
    EXPECT_EQ(table.HostNotify(effect.get(), "level", -12), 0);
    EXPECT_EQ(panel.lines, (Lines{"get 5601 gain", "get 5601 gain", "set 5601 gain false",
                                  "set 5601 mode true", "set 6000 level -12"}));
}

// The channels arrive as five arrays in the order all, red, green, blue, alpha. The bins run from
// 1 to 15 without a repeat, so a swapped channel or a wrong offset changes a comparison.
TEST_F(PluginHostServicesTest, AHistogramIsCopiedIntoARecordOfItsRegisteredType) {
    float channels[5][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
    EXPECT_EQ(table.UpdateHistogram(effect.get(), "levels", channels[0], channels[1], channels[2],
                                    channels[3], channels[4], 3),
              0);
    std::memset(channels, 0, sizeof channels); // the module's buffers are its own again
    ASSERT_NE(panel.histogram, nullptr);
    EXPECT_EQ(panel.histogram->count, 3);
    EXPECT_EQ(panel.histogram->all, (QVector<float>{1, 2, 3}));
    EXPECT_EQ(panel.histogram->red, (QVector<float>{4, 5, 6}));
    EXPECT_EQ(panel.histogram->green, (QVector<float>{7, 8, 9}));
    EXPECT_EQ(panel.histogram->blue, (QVector<float>{10, 11, 12}));
    EXPECT_EQ(panel.histogram->alpha, (QVector<float>{13, 14, 15}));

    // Receivers find the type by its name.
    const QMetaType type = QMetaType::fromName(PluginHostServices::kHistogramDataPtrTypeName);
    // fromName finds a type only after it has been registered under that name, and an unknown name
    // gives an invalid type, so equality proves the registration.
    EXPECT_EQ(type, QMetaType::fromType<PluginHostServices::HistogramDataPtr>());

    // No bins, or a count below zero, gives five empty channels, even without arrays.
    for (const int count : {0, -4}) {
        SCOPED_TRACE(count);
        // Dropped so that the record of the previous call cannot pass for this one's.
        panel.histogram.reset();
        EXPECT_EQ(
            table.UpdateHistogram(effect.get(), "levels", nullptr, nullptr, nullptr, nullptr, nullptr, count),
            0);
        ASSERT_NE(panel.histogram, nullptr);
        EXPECT_EQ(panel.histogram->count, 0);
        EXPECT_TRUE(panel.histogram->all.isEmpty() && panel.histogram->red.isEmpty() &&
                    panel.histogram->green.isEmpty() && panel.histogram->blue.isEmpty() &&
                    panel.histogram->alpha.isEmpty());
    }
}

// Each row gives the result and a piece of the text expected on standard output. A histogram
// without instance data is the exception: it answers 0 and prints nothing, while the parameter
// calls and HostNotify answer -9 for the same state. With data, a null channel fails because the
// count is 2; a count of 0 needs no arrays.
TEST_F(PluginHostServicesTest, FailuresAnswerTheHostFailureCodeAndSayWhy) {
    const project::EffectInstancePtr bare = project::EffectInstance::Create(plugin);
    float bins[2] = {1, 2};
    bool enabled = true;
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        const char* output; // on standard output; empty for nothing
    };
    const Case cases[] = {
        {"get without data", [&] { return table.GetParameterVisible(bare.get(), "k", &enabled); }, -9,
         "no instance data set"},
        {"set without data", [&] { return table.SetParameterVisible(bare.get(), "k", 1); }, -9,
         "no instance data set"},
        {"integer without data", [&] { return table.HostNotify(bare.get(), "k", 1); }, -9,
         "no instance data set"},
        {"histogram without data",
         [&] { return table.UpdateHistogram(bare.get(), "k", bins, bins, bins, bins, bins, 2); }, 0, ""},
        {"histogram with a null channel",
         [&] { return table.UpdateHistogram(effect.get(), "k", bins, bins, nullptr, bins, bins, 2); }, -9,
         "no histogram channel"},
        {"no instance", [&] { return table.HostNotify(nullptr, "k", 1); }, -9, "no plug-in instance"},
        {"no key", [&] { return table.SetParameterVisible(effect.get(), nullptr, 1); }, -9,
         "no parameter key"},
        {"no answer", [&] { return table.GetParameterVisible(effect.get(), "k", nullptr); }, -9, "no answer"},
        {"the panel throws",
         [&] {
             // The panel is shared by all rows, so the failure is switched on for this one call.
             // The line that switches it off is reached because the callback turns the exception
             // into a result instead of letting it through.
             panel.fail = true;
             const int result = table.HostNotify(effect.get(), "k", 1);
             panel.fail = false;
             return result;
         },
         -9, "the panel failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = 0;
        const std::string output = Output([&] { result = c.call(); });
        EXPECT_EQ(result, c.result);
        if (*c.output == '\0')
            EXPECT_EQ(output, "");
        else
            EXPECT_NE(output.find(c.output), std::string::npos) << output;
    }
    // A missing instance, key, answer, channel or panel is caught before the fixture's panel is
    // asked, so the throwing call is the one line left.
    EXPECT_EQ(panel.lines, (Lines{"set 6000 k 1"})) << "only the panel that threw was reached";
}

TEST_F(PluginHostServicesTest, LayerInformationByKind) {
    text->SetDimensions(project::LayerDimensions::Plane3D);
    struct Case {
        project::LayerPtr layer;
        int kind, dimensions, width, height;
    };
    const Case cases[] = {
        {assetLayer, 0, 0, 64, 32},
        {camera, 2, int(camera->Dimensions()), 0, 0},
        {text, 6, 1, 300, 120},
        {grade, 4, 0, 320, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        tagOxelLayerInfo info;
        // A non-zero fill makes a field the callback forgets stand out: the camera's zero width
        // must have been written.
        std::memset(&info, 0xAB, sizeof info);
        ASSERT_EQ(table.GetLayerInfo(&project, effect.get(), &c.layer->ID(), 500, &info), 0);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.length, 50);
        EXPECT_EQ(info.dimensions, c.dimensions);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
}

// At 400 ms the layer's own time is 0 and it stands on the first key; at 900 ms its time is 500
// and it stands on the second. Read at composition time, the first call would fall between the two
// keys instead.
TEST_F(PluginHostServicesTest, TheWorldMatrixIsTakenAtTheLayersOwnTimeInColumnOrder) {
    // The layer starts at frame 10 (400 ms) and moves 100 pixels to the right over its first half
    // second, then stays.
    assetLayer->Animation().SetKeyFrame(project::keys::kPosition, 0, kcore::matl::KtPoint3_32f(0, 0, 0));
    assetLayer->Animation().SetKeyFrame(project::keys::kPosition, 500, kcore::matl::KtPoint3_32f(100, 0, 0));
    // The two matrices are compared by difference, which cancels any fixed offset that the layer's
    // placement adds to both.
    tagOxelLayerInfo atStart{};
    tagOxelLayerInfo later{};
    ASSERT_EQ(table.GetLayerInfo(&project, effect.get(), &assetLayer->ID(), 400, &atStart), 0);
    ASSERT_EQ(table.GetLayerInfo(&project, effect.get(), &assetLayer->ID(), 900, &later), 0);
    // The translation is the last column, which column order stores at 12 to 14.
    EXPECT_FLOAT_EQ(later.worldMatrix[12] - atStart.worldMatrix[12], 100.0f);
    EXPECT_FLOAT_EQ(later.worldMatrix[13] - atStart.worldMatrix[13], 0.0f);
    // In row order index 3 would hold the x translation; in column order it is the bottom of the
    // first column and stays 0.
    EXPECT_FLOAT_EQ(later.worldMatrix[3], 0.0f);
    EXPECT_FLOAT_EQ(later.worldMatrix[15], 1.0f);
}

// GetLayerInfo answers -4 whichever step of the lookup fails: no composition behind the instance,
// or no such layer in it.
TEST_F(PluginHostServicesTest, LayerInformationIsRefusedWhereThereIsNoSuchLayer) {
    const project::EffectInstancePtr onPlane = project::EffectInstance::Create(plugin);
    // The timeline ID names the solid plane, an asset that exists in the project but is not a
    // composition.
    onPlane->SetParent(kcore::KtID::Generate(), plane->ID());
    const kcore::KtID unknown = kcore::KtID::Generate();
    struct Case {
        const char* name;
        project::AbstractPluginInstance* instance;
        const kcore::KtID* layer;
    };
    const Case cases[] = {
        {"a transition", transition.get(), &assetLayer->ID()},
        {"a timeline that is no composition", onPlane.get(), &assetLayer->ID()},
        {"an unknown layer", effect.get(), &unknown},
        {"an effect on the sequence", sequenceEffect.get(), &assetLayer->ID()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagOxelLayerInfo info{};
        EXPECT_EQ(table.GetLayerInfo(&project, c.instance, c.layer, 0, &info), -4);
    }
    // The composition was deleted since.
    project->Assets().RemoveAssetAt(0);
    // The fixture still holds the composition, so the refusal comes from looking its ID up in the
    // project, not from a dead object. Timeline settings answer with their own code, -5.
    tagOxelLayerInfo info{};
    EXPECT_EQ(table.GetLayerInfo(&project, effect.get(), &assetLayer->ID(), 0, &info), -4);
    tagOxelTimelineSettings settings{};
    EXPECT_EQ(table.GetTimelineSettings(&project, effect.get(), &settings), -5);
}

// The loop compares the fields with the settings of the timeline expected for each instance. The
// transition was given no parent, so it is answered from the project's sequence.
TEST_F(PluginHostServicesTest, TimelineSettingsComeFromTheSequenceOrTheComposition) {
    struct Case {
        const char* name;
        project::AbstractPluginInstance* instance;
        const project::AudioVideoSettings* expected;
    };
    const Case cases[] = {
        {"an effect on a composition", effect.get(), &composition->Settings()},
        {"an effect on the sequence", sequenceEffect.get(), &sequence->Settings()},
        {"a transition", transition.get(), &sequence->Settings()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagOxelTimelineSettings settings;
        std::memset(&settings, 0xAB, sizeof settings);
        ASSERT_EQ(table.GetTimelineSettings(&project, c.instance, &settings), 0);
        EXPECT_EQ(settings.width, c.expected->Width());
        EXPECT_EQ(settings.height, c.expected->Height());
        EXPECT_DOUBLE_EQ(settings.pixelAspect, c.expected->PixelAspectRatioValue());
        EXPECT_EQ(settings.frameCount, c.expected->FrameCount());
        EXPECT_EQ(settings.framesPerSecond, c.expected->FramesPerSecond());
        EXPECT_DOUBLE_EQ(settings.frameRate, c.expected->FrameRate());
        EXPECT_EQ(settings.audioSampleRate,
                  project::AudioVideoSettings::AudioSampleRateValue(c.expected->AudioSampleRate()));
        EXPECT_EQ(settings.audioChannels, 2);
        EXPECT_EQ(settings.audioBits, 16);
        EXPECT_EQ(settings.reserved, 0);
    }
    // The literal values guard against the callback and the expectations agreeing on the same
    // wrong source. 16/11 is about 1.4545, the wide PAL pixel set in the constructor.
    tagOxelTimelineSettings settings{};
    ASSERT_EQ(table.GetTimelineSettings(&project, effect.get(), &settings), 0);
    EXPECT_EQ(settings.width, 640);
    EXPECT_DOUBLE_EQ(settings.pixelAspect, 16.0 / 11.0);
    EXPECT_EQ(settings.audioSampleRate, 44100);
    ASSERT_EQ(table.GetTimelineSettings(&project, transition.get(), &settings), 0);
    EXPECT_EQ(settings.framesPerSecond, 30);

    project->SetSequence(nullptr);
    EXPECT_EQ(table.GetTimelineSettings(&project, transition.get(), &settings), -5);
}

// A render thread (the export worker during an export) calls while the panel lives on the GUI
// thread: the panel is never called on the worker, sets arrive later on the GUI thread, and the
// enabled state comes from what the GUI thread last read or set.
TEST_F(PluginHostServicesTest, CallsFromAnotherThreadReachThePanelOnlyOnTheGuiThread) {
    // Calls on the GUI thread come first, because they fill the remembered states: shown is true
    // from the panel's answer, hidden false from the set.
    bool enabled = false;
    ASSERT_EQ(table.GetParameterVisible(effect.get(), "shown", &enabled), 0); // the panel says true
    ASSERT_EQ(table.SetParameterVisible(effect.get(), "hidden", 0), 0);
    panel.lines.clear();
    panel.threads.clear();

    // A second panel, destroyed between the posting of its set and the delivery.
    auto gone = std::make_unique<RecordingPanel>();
    const project::EffectInstancePtr other = project::EffectInstance::Create(plugin);
    other->SetHostInstanceData(static_cast<PluginHostServices::InstanceCallbackData*>(gone.get()));

    // Each starts at the opposite of the expected answer, and the results at -1, so an untouched
    // variable fails.
    bool shown = false, hidden = true, unknown = true;
    int results[6] = {-1, -1, -1, -1, -1, -1};
    float bins[1] = {0.5f};
    // Six calls, each of which must answer 0 although no panel has been reached yet. A key that
    // was neither read nor set before, unknown, gives false without an error.
    std::thread render([&] {
        results[0] = table.GetParameterVisible(effect.get(), "shown", &shown);
        results[1] = table.GetParameterVisible(effect.get(), "hidden", &hidden);
        results[2] = table.GetParameterVisible(effect.get(), "unknown", &unknown);
        results[3] = table.SetParameterVisible(effect.get(), "unknown", 1);
        results[4] = table.UpdateHistogram(effect.get(), "levels", bins, bins, bins, bins, bins, 1);
        results[5] = table.HostNotify(other.get(), "level", 4);
    });
    // The GUI thread is blocked here and handles no events, so a callback that waited for the
    // panel would hang the test. Joining also makes the thread's writes visible to the checks
    // below.
    render.join();
    EXPECT_EQ(std::vector<int>(results, results + 6), std::vector<int>(6, 0));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(hidden);
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(panel.lines.empty()) << "nothing reached the panel on the render thread";

    // A panel that went away before its set arrived is not called.
    gone.reset();
    // Delivers the queued calls without running an event loop; the null receiver stands for all
    // objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // The sets arrive in the order they were made. The gets leave no line, as they were answered
    // from the remembered states.
    EXPECT_EQ(panel.lines, (Lines{"set 5601 unknown true", "set 6001 levels histogram"}));
    for (const std::thread::id thread : panel.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    ASSERT_NE(panel.histogram, nullptr);
    EXPECT_EQ(panel.histogram->red, (QVector<float>{0.5f}));

    // A set from the render thread is what the render thread reads next.
    std::thread again([&] { table.GetParameterVisible(effect.get(), "unknown", &unknown); });
    again.join();
    EXPECT_TRUE(unknown);
}
