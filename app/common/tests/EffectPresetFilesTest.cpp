// Reading effect preset files written by the test, and the messages of their result codes.

#include <common/EffectPresetFiles.h>
#include <common/UserPrompts.h>

#include <ScriptedPrompts.h>

#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/FakePluginManager.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/PyrelFactory.h>

#include <boost/variant/get.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace oxel;
using namespace oxel::ui::common;

namespace {

class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        layerReading->requiredFeatures = project::AbstractPlugin::FeatureReadsLayers;
        for (const auto& plugin : std::vector<project::AbstractPluginPtr>{video, audio, layerReading})
            plugins->Add(plugin);
    }
    QString Write(const QString& name, const QString& text) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    QString Instance(const project::AbstractPluginPtr& plugin) const {
        return QString::fromStdWString(project::EffectInstance::Create(plugin)->Serialize());
    }
    QString Preset2D(const QString& instances) const {
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Preset Type=\"2D\"><EffectsPreset>") +
               instances + QStringLiteral("</EffectsPreset></Preset>");
    }

    QTemporaryDir folder;
    std::shared_ptr<project::testsupport::FakePluginManager> plugins =
        std::make_shared<project::testsupport::FakePluginManager>();
    project::AbstractPluginPtr video = std::make_shared<project::testsupport::FakePlugin>();
    project::AbstractPluginPtr audio = std::make_shared<project::testsupport::FakeAudioPlugin>();
    std::shared_ptr<project::testsupport::FakePlugin> layerReading =
        std::make_shared<project::testsupport::FakePlugin>();
    project::ProjectPtr project = project::Project::Create(plugins);
};

TEST_F(PresetFiles, EffectsPresetsGiveTheEffectsTheFilterAdmits) {
    const QString all = Instance(video) + Instance(audio) + Instance(layerReading);
    const QString nullPlugin = QString(Instance(video))
                                   .replace(QString::fromStdString(video->ID().ToStdString()),
                                            QStringLiteral("00000000-0000-0000-0000-000000000000"));
    const QString unknown = QString(Instance(audio))
                                .replace(QString::fromStdString(audio->ID().ToStdString()),
                                         QString::fromStdString(kcore::KtID::Generate().ToStdString()));
    struct Case {
        const char* what;
        QString text;
        int filter;
        int code;
        std::vector<project::AbstractPluginPtr> plugins;
    };
    const Case cases[] = {
        {"everything", Preset2D(all), 7, kPresetOk, {video, audio, layerReading}},
        {"visual effects only", Preset2D(all), 1, kPresetOk, {video}},
        {"audio and composite-shot effects", Preset2D(all), 6, kPresetOk, {audio}},
        {"a null plug-in is passed over", Preset2D(nullPlugin + Instance(audio)), 7, kPresetOk, {audio}},
        {"an unknown plug-in spoils the preset", Preset2D(Instance(video) + unknown), 7, kPresetUnusable, {}},
        {"a plug-in text that is no identifier",
         Preset2D(QStringLiteral("<Instance><PluginID>Blur</PluginID></Instance>")),
         7,
         kPresetUnusable,
         {}},
        {"not XML", QStringLiteral("Preset: Blur"), 7, kPresetNotXml, {}},
    };
    const project::EffectInstancePtr before = project::EffectInstance::Create(video);
    for (const Case& c : cases) {
        QList<project::EffectInstancePtr> effects{before};
        EXPECT_EQ(LoadEffectsPreset(Write("p.lvqr", c.text), plugins, c.filter, effects), c.code) << c.what;
        ASSERT_EQ(effects.size(), 1 + static_cast<int>(c.plugins.size())) << c.what;
        EXPECT_EQ(effects[0], before) << c.what << ": what the list held stays";
        for (std::size_t i = 0; i < c.plugins.size(); ++i)
            EXPECT_EQ(effects[1 + int(i)]->PluginID(), c.plugins[i]->ID()) << c.what << " " << i;
    }
    QList<project::EffectInstancePtr> none;
    EXPECT_EQ(LoadEffectsPreset(QDir(folder.path()).filePath("absent.lvqr"), plugins, 7, none),
              kPresetCannotOpen);
}

TEST_F(PresetFiles, A3DPresetBecomesALayerNamedAfterItsFile) {
    project::ProjectTextureImageCache& cache = project->TextureImageCache();
    const auto source = pyrel::PyrelFactory::Create(pyrel::EffectGUID::Sparks3DEffect, cache);
    ASSERT_TRUE(source);
    source->Animation().StaticValue("matAmbient") = project::PropertyValue(40.0f);
    const QString effect = QString::fromStdWString(source->Effect()->Serialize(cache));
    const QString transform = QString::fromStdWString(source->Animation().Serialize());
    const auto preset = [&](const QString& inside) {
        return QStringLiteral("<Preset Type=\"3D\"><EffectsPreset><Effect>") + effect +
               QStringLiteral("</Effect>") + inside + QStringLiteral("</EffectsPreset></Preset>");
    };

    project::Effect3DLayerPtr layer;
    EXPECT_EQ(Load3DEffectPreset(Write("Big.Sparks.lvqr", preset(transform)), cache, layer), kPresetOk);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), L"Big.Sparks");
    EXPECT_FLOAT_EQ(boost::get<float>(layer->Animation().StaticValue("matAmbient")), 40.0f);
    EXPECT_NE(layer->ID(), source->ID());

    project::Effect3DLayerPtr plain;
    EXPECT_EQ(Load3DEffectPreset(Write("Plain.lvqr", preset(QString())), cache, plain), kPresetOk);
    ASSERT_TRUE(plain);
    EXPECT_FLOAT_EQ(boost::get<float>(plain->Animation().StaticValue("matAmbient")), 100.0f)
        << "a new layer's transformation";

    const project::Effect3DLayerPtr kept = plain;
    const std::vector<std::pair<QString, int>> failures{
        {QStringLiteral(
             "<Preset Type=\"3D\"><EffectsPreset><Effect><Nothing/></Effect></EffectsPreset></Preset>"),
         kPresetUnusable},
        {QStringLiteral("<Preset Type=\"3D\"/>"), kPresetNotXml},
        {QStringLiteral("<<<"), kPresetNotXml},
    };
    for (const auto& [text, code] : failures) {
        EXPECT_EQ(Load3DEffectPreset(Write("Bad.lvqr", text), cache, plain), code) << text.toStdString();
        EXPECT_EQ(plain, kept);
    }
}

TEST(PresetErrors, EveryCodeButSuccessWarns) {
    apptest::ScriptedPrompts prompts;
    const std::vector<std::pair<int, std::string>> cases{
        {kPresetCannotOpen, "Unable to open preset file."},
        {kPresetCannotWrite, "Unable to write into file."},
        {kPresetNotXml, "Unable to read content from preset file."},
        {kPresetNoFolder, "Unable to retrieve the choosen path, the preset will not be save."},
        {kPresetUnusable,
         "This preset cannot be used. It may have been saved using a newer version of Lorvex."},
        {1234, "Error during preset creation."},
    };
    ShowPresetError(nullptr, kPresetOk);
    EXPECT_TRUE(prompts.asked.empty());
    for (const auto& [code, text] : cases) {
        prompts.Clear();
        ShowPresetError(nullptr, code);
        EXPECT_EQ(prompts.Lines(),
                  std::vector<std::string>{"warning|" + PromptTitle().toStdString() + "|" + text})
            << code;
    }
}

} // namespace
