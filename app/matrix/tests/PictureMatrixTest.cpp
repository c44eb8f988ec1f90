// The picture matrix: each kind of content the program draws (every video module of the catalogue
// on a layer and on a clip, every transition, text, masks, particle presets, a 3D scene with a
// camera and a light, a nested shot whose value is an expression of the time, speed changes, a
// still beside a video clip, healthy and damaged on disk), under each layer switch it takes, down
// every path a picture takes. A finding names the cell, the switch and the path, and says what
// differed.

#include "MatrixContent.h"
#include "MatrixRun.h"

#include "ExportTestSupport.h"

#include <common/document/PluginHostServices.h>
#include <tovik/PluginManager.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace matrixtest;
namespace catalogue = oxel::plugintest::catalogue;

// Goes through QString to UTF-8, so that letters outside ASCII survive in the messages.
std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

std::string Lines(const std::vector<std::string>& findings) {
    std::string text;
    for (const std::string& line : findings)
        text += line + "\n";
    return text;
}

// Gives each test its own folder, media, plugin manager and content maker, and puts the shared
// document's project and plugin manager back afterwards. A test describes a Family and passes it
// to Expect.
class PictureMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The document outlives the test, so what it held is remembered before anything replaces
        // it.
        previous = exporttest::Document()->GetProject();
        previousPlugins = exporttest::Document()->GetPluginManager();
        // The plugin manager is created against this render context, so the context is made
        // current first.
        exporttest::Document()->GetRenderContext()->MakeCurrent();
        plugins = oxel::tovik::PluginManager::Create(exporttest::Document()->GetRenderContext(),
                                                     LORVEX_PLUGIN_FOLDER, L"Lorvex",
                                                     oxel::ui::common::PluginHostServices::CallbackTable(),
                                                     oxel::tovik::PluginManager::LogErrors, false);
        exporttest::Document()->SetPluginManager(plugins);
        std::string errors;
        ASSERT_TRUE(media.Make(folder.path(), &errors)) << errors;
        // The maker takes its own copy of the media paths, so Make has to have filled them in
        // before this line.
        maker = std::make_unique<ContentMaker>(plugins, media);
        paths = std::make_unique<PicturePaths>(folder.filePath(QStringLiteral("paths")));
    }
    void TearDown() override {
        exporttest::Document()->SetProject(previous);
        exporttest::Document()->SetPluginManager(previousPlugins);
        // The members are destroyed after TearDown returns, so the context is left current for
        // whatever they release.
        exporttest::Document()->GetRenderContext()->MakeCurrent();
    }

    // Reports all findings of the family in one failure that does not stop the test, one finding
    // to a line.
    void Expect(const Family& family) {
        const std::vector<std::string> findings = RunFamily(family, *paths);
        EXPECT_TRUE(findings.empty()) << family.name << ": " << findings.size() << " findings\n"
                                      << Lines(findings);
    }

    // Declared first and so destroyed last: the folder is removed only after the members that may
    // use files in it are gone.
    QTemporaryDir folder;
    oxel::project::ProjectPtr previous;
    std::shared_ptr<oxel::project::AbstractPluginManager> plugins;
    std::shared_ptr<oxel::project::AbstractPluginManager> previousPlugins;
    Media media;
    std::unique_ptr<ContentMaker> maker;
    std::unique_ptr<PicturePaths> paths;
};

// Matches the category exactly and keeps the order of VideoEffects, which is by name. The builders
// and ValueTexts both walk this list, so entry i means the same module in each.
std::vector<const catalogue::Module*> InCategory(const std::wstring& category) {
    std::vector<const catalogue::Module*> modules;
    for (const catalogue::Module* module : VideoEffects())
        if (module->category == category)
            modules.push_back(module);
    return modules;
}

std::vector<std::string> ValueTexts(const std::vector<const catalogue::Module*>& modules) {
    std::vector<std::string> texts;
    // The generated ID only fills the place of another layer. The text for such a value is a fixed
    // phrase, so the random ID never shows in it.
    for (const catalogue::Module* module : modules)
        texts.push_back(ValuesText(VisibleValues(*module, kcore::KtID::Generate(), kWidth, kHeight)));
    return texts;
}

// The catalogue's categories as test names: letters and digits only.
std::string CategoryName(const ::testing::TestParamInfo<std::wstring>& info) {
    // For example, "Blur & Glow 2" becomes "BlurGlow2". GoogleTest needs distinct names within a
    // suite, so two categories must not differ in spaces and punctuation alone.
    std::string name;
    for (const wchar_t c : info.param)
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))
            name += char(c);
    return name.empty() ? "Uncategorised" : name;
}

// GoogleTest ties parameters to the fixture class, so layers and clips each need a class of their
// own to be instantiated over the categories.
class ModulesOnLayers : public PictureMatrix, public ::testing::WithParamInterface<std::wstring> {};
class ModulesOnClips : public PictureMatrix, public ::testing::WithParamInterface<std::wstring> {};

TEST_P(ModulesOnLayers, EachModuleAgreesOnEveryPathUnderEachSwitchAndChangesThePicture) {
    const auto modules = InCategory(GetParam());
    // Without modules the batch would have no frames and no cells, and the family would prove
    // nothing.
    ASSERT_FALSE(modules.empty());
    Family family;
    family.name = "modules of \"" + Narrow(GetParam()) + "\" on a shot's layer";
    // The lambdas capture by reference; that holds because the family is used up within this
    // test's body. Each call builds a new project.
    family.build = [&](Switch s) { return maker->ModulesOnLayers(modules, s); };
    family.switches = {Switch::None, Switch::MotionBlur, Switch::ThreeD, Switch::Quality};
    // The same layers, masks and movements without the effects, as the picture to tell a module's
    // effect by.
    family.bare = [&] { return maker->ModulesOnLayers(modules, Switch::None, false); };
    family.values = ValueTexts(modules);
    family.everyCellDraws = false;
    Expect(family);
}

TEST_P(ModulesOnClips, EachModuleAgreesOnEveryPath) {
    const auto modules = InCategory(GetParam());
    ASSERT_FALSE(modules.empty());
    Family family;
    family.name = "modules of \"" + Narrow(GetParam()) + "\" on a clip";
    // The builder takes no switch: the clips are the same for both entries of the list below.
    family.build = [&](Switch) { return maker->ModulesOnClips(modules); };
    family.switches = {Switch::None, Switch::Quality};
    family.everyCellDraws = false;
    Expect(family);
}

// One test for each category found in the catalogue, so a new category gets its tests without a
// change here.
INSTANTIATE_TEST_SUITE_P(PictureMatrix, ModulesOnLayers, ::testing::ValuesIn(EffectCategories()),
                         CategoryName);
INSTANTIATE_TEST_SUITE_P(PictureMatrix, ModulesOnClips, ::testing::ValuesIn(EffectCategories()),
                         CategoryName);

TEST_F(PictureMatrix, EachTransitionAgreesOnEveryPath) {
    const auto transitions = VideoTransitions();
    Family family;
    family.name = "transitions";
    family.build = [&](Switch) { return maker->Transitions(transitions); };
    family.switches = {Switch::None, Switch::Quality};
    Expect(family);
}

TEST_F(PictureMatrix, TextAndMasksAgreeOnEveryPathUnderEachSwitch) {
    Family family;
    family.name = "text and masks";
    family.build = [&](Switch s) { return maker->TextAndMasks(s); };
    family.switches = {Switch::None, Switch::MotionBlur, Switch::ThreeD, Switch::Quality};
    Expect(family);
}

TEST_F(PictureMatrix, ParticlePresetsAgreeOnEveryPathUnderEachSwitch) {
    Family family;
    family.name = "particle presets";
    family.build = [&](Switch s) { return maker->Particles(s); };
    // 3D is not in the list; the builder already places the presets in a shot with a camera.
    family.switches = {Switch::None, Switch::MotionBlur, Switch::Quality};
    Expect(family);
}

TEST_F(PictureMatrix, A3DSceneWithCameraAndLightAgreesOnEveryPathUnderEachSwitch) {
    Family family;
    family.name = "a 3D scene";
    family.build = [&](Switch s) { return maker->Scene3D(s); };
    // 3D is not in the list because the scene's planes are set to Plane3D by the builder itself.
    family.switches = {Switch::None, Switch::MotionBlur, Switch::Quality};
    Expect(family);
}

TEST_F(PictureMatrix, ANestedShotWithAnExpressionAgreesOnEveryPathUnderEachSwitch) {
    Family family;
    family.name = "a nested shot";
    family.build = [&](Switch s) { return maker->NestedExpressions(s); };
    // The only family with the collapse switch, as its layer shows a whole shot that can be
    // unrolled.
    family.switches = {Switch::None, Switch::MotionBlur, Switch::ThreeD, Switch::Collapse, Switch::Quality};
    Expect(family);
}

TEST_F(PictureMatrix, SpeedChangesAgreeOnEveryPath) {
    Family family;
    family.name = "speed changes";
    family.build = [&](Switch) { return maker->SpeedChanges(); };
    family.switches = {Switch::None, Switch::Quality};
    Expect(family);
}

TEST_F(PictureMatrix, AStillHealthyOrDamagedBesideAClipAgreesOnEveryPathUnderEachSwitch) {
    Family family;
    family.name = "stills";
    family.build = [&](Switch s) { return maker->Stills(s); };
    family.switches = {Switch::None, Switch::MotionBlur, Switch::ThreeD, Switch::Quality};
    Expect(family);
}

// The matrix is made from the catalogue: every module the host loads has its row and is drawn by a
// family of the matrix (a video effect in its category's, a transition in the transitions'), and
// every row of a picture module is loaded. The audio modules draw no picture.
TEST_F(PictureMatrix, CoversEveryModuleTheHostLoads) {
    std::set<std::wstring> rows, drawn, categories;
    for (const catalogue::Module& module : catalogue::Modules())
        rows.insert(module.name);
    for (const std::wstring& category : EffectCategories())
        for (const catalogue::Module* module : InCategory(category))
            drawn.insert(module->name);
    for (const catalogue::Module* module : VideoTransitions())
        drawn.insert(module->name);
    int loaded = 0;
    for (const auto& plugin : plugins->Plugins()) {
        const std::string name = Narrow(plugin->Name());
        EXPECT_TRUE(rows.count(plugin->Name())) << name << " is loaded but has no catalogue row";
        // Audio effects need a catalogue row, checked above, but are neither counted nor expected
        // in a picture family.
        if (plugin->Type() == oxel::project::AbstractPlugin::TypeAudioEffect)
            continue;
        ++loaded;
        EXPECT_TRUE(drawn.count(plugin->Name())) << name << " is loaded but no family of the matrix draws it";
    }
    // Without a loaded picture module, the loop above would pass having checked next to nothing.
    EXPECT_GT(loaded, 0);
    // The other direction starts from the modules drawn, not from all rows, so an audio module
    // that is not loaded is no failure here.
    for (const std::wstring& name : drawn)
        EXPECT_TRUE(std::any_of(plugins->Plugins().begin(), plugins->Plugins().end(),
                                [&](const auto& plugin) { return plugin->Name() == name; }))
            << Narrow(name) << " has a row but is not loaded";
}

} // namespace
