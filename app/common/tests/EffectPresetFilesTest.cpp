// Effect preset files: saving into the user's preset folders of a settings sandbox, reading
// files written by the test or saved by the program, and the messages of their result codes.

#include <common/formats/EffectPresetFiles.h>
#include <model/UserPrompts.h>

#include <ScriptedPrompts.h>
#include <SettingsSandbox.h>

#include <settings/ApplicationSettings.h>

#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/FakePluginManager.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/PyrelFactory.h>

#include <boost/variant/get.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using namespace oxel;
using namespace oxel::ui::common;

namespace {

// Fixture for loading presets: three fake plug-ins known to one manager, a project built on that
// manager, and a temporary folder for files written by hand. The helpers build preset text from
// real serialized instances, so a case can spoil just one detail of a text that would otherwise
// load.
class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT ends the set-up here if there is no folder, since every file path of these tests
        // is built from it.
        ASSERT_TRUE(folder.isValid());
        // This flag is all that sets layerReading apart from video, as both are FakePlugin
        // objects. It is set before the manager is given the plug-in.
        layerReading->requiredFeatures = project::AbstractPlugin::FeatureReadsLayers;
        for (const auto& plugin : std::vector<project::AbstractPluginPtr>{video, audio, layerReading})
            plugins->Add(plugin);
    }
    // Opening for writing truncates, so a test can reuse one name for case after case. The file is
    // closed when the local QFile goes out of scope, so its content is flushed by the time a
    // caller passes the returned path to a loader.
    QString Write(const QString& name, const QString& text) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    // The text comes from the program's own serializer, so these cases follow the format if it
    // changes.
    QString Instance(const project::AbstractPluginPtr& plugin) const {
        return QString::fromStdWString(project::EffectInstance::Create(plugin)->Serialize());
    }
    // Elements nested depth deep.
    static QString Deep(int depth) {
        // All opening tags come first, then all closing ones: Deep(2) is
        // <Note><Note></Note></Note>, well-formed XML that only its depth can make unacceptable.
        return QStringLiteral("<Note>").repeated(depth) + QStringLiteral("</Note>").repeated(depth);
    }
    // The instances go in as raw text, unchecked. The root carries only Type, so loading cannot
    // depend on the Has... attributes that a saved preset also has.
    QString Preset2D(const QString& instances) const {
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Preset Type=\"2D\"><EffectsPreset>") +
               instances + QStringLiteral("</EffectsPreset></Preset>");
    }

    QTemporaryDir folder;
    // Must stay declared above project: members are initialised in declaration order, and the
    // project is created from this manager. SetUp adds the plug-ins later, through the same shared
    // pointer.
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
    // The null identifier is put in by replacing text. Were the ID written differently in the
    // serialized form, nothing would be replaced, the video effect would load, and the case would
    // fail on the count.
    const QString nullPlugin = QString(Instance(video))
                                   .replace(QString::fromStdString(video->ID().ToStdString()),
                                            QStringLiteral("00000000-0000-0000-0000-000000000000"));
    // A freshly generated identifier stands for a plug-in the manager does not have. Unlike the
    // null one, which is skipped, it makes the whole load fail.
    const QString unknown = QString(Instance(audio))
                                .replace(QString::fromStdString(audio->ID().ToStdString()),
                                         QString::fromStdString(kcore::KtID::Generate().ToStdString()));
    struct Case {
        const char* what;
        QString text;
        int filter;
        int code;
        // The effects expected to be appended, in file order; empty for every case that fails.
        std::vector<project::AbstractPluginPtr> plugins;
    };
    // The filter is a set of bits: 7 admits all three effects, 1 only video, 6 only audio. The
    // layer-reading effect gets through with neither 1 nor 6, although it is a visual plug-in like
    // video. An effect the filter leaves out is not an error; the code is still kPresetOk.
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
        // Refused before a DOM is built: an instance is written back to text by recursion, and a
        // hundred thousand levels kept the parse busy for minutes.
        {"nested beyond the limit",
         Preset2D(QString(Instance(video))
                      .replace("</Instance>", Deep(project::xml::kMaxElementDepth) + "</Instance>")),
         7,
         kPresetNotXml,
         {}},
        {"nested 100,000 deep", Preset2D(Instance(video) + Deep(100000)), 7, kPresetNotXml, {}},
    };
    // An effect already in the list, to show that loading appends and never clears or reorders.
    const project::EffectInstancePtr before = project::EffectInstance::Create(video);
    for (const Case& c : cases) {
        QList<project::EffectInstancePtr> effects{before};
        EXPECT_EQ(LoadEffectsPreset(Write("p.lvqr", c.text), plugins, c.filter, effects), c.code) << c.what;
        // On failure the size must still be 1. The unknown plug-in case has a valid video instance
        // in front of the bad one, so this also shows that effects read before the failure are not
        // handed over. It is an ASSERT because the loop below indexes by the expected count.
        ASSERT_EQ(effects.size(), 1 + static_cast<int>(c.plugins.size())) << c.what;
        EXPECT_EQ(effects[0], before) << c.what << ": what the list held stays";
        for (std::size_t i = 0; i < c.plugins.size(); ++i)
            EXPECT_EQ(effects[1 + int(i)]->PluginID(), c.plugins[i]->ID()) << c.what << " " << i;
    }
    QList<project::EffectInstancePtr> none;
    // A missing file has its own code, distinct from a file that opens but does not parse.
    EXPECT_EQ(LoadEffectsPreset(QDir(folder.path()).filePath("absent.lvqr"), plugins, 7, none),
              kPresetCannotOpen);
}

TEST_F(PresetFiles, A3DPresetBecomesALayerNamedAfterItsFile) {
    project::ProjectTextureImageCache& cache = project->TextureImageCache();
    const auto source = pyrel::PyrelFactory::Create(pyrel::EffectGUID::Sparks3DEffect, cache);
    ASSERT_TRUE(source);
    // 40 differs from the 100 a new layer has, so finding 40 after a load proves that it came from
    // the file.
    source->Animation().SetStaticValue(project::keys::kMatAmbient, project::PropertyValue(40.0f));
    const QString effect = QString::fromStdWString(source->Effect()->Serialize(cache));
    const QString transform = QString::fromStdWString(source->Animation().Serialize());
    // Puts the given text after the Effect element, as its sibling: the transformation, nothing,
    // or deep nesting.
    const auto preset = [&](const QString& inside) {
        return QStringLiteral("<Preset Type=\"3D\"><EffectsPreset><Effect>") + effect +
               QStringLiteral("</Effect>") + inside + QStringLiteral("</EffectsPreset></Preset>");
    };

    project::Effect3DLayerPtr layer;
    EXPECT_EQ(Load3DEffectPreset(Write("Big.Sparks.lvqr", preset(transform)), cache, layer), kPresetOk);
    ASSERT_TRUE(layer);
    // Only the last suffix is dropped, so a dot within the name survives: Big.Sparks.lvqr gives
    // Big.Sparks, not Big.
    EXPECT_EQ(layer->Name(), L"Big.Sparks");
    EXPECT_FLOAT_EQ(boost::get<float>(layer->Animation().StaticValue(project::keys::kMatAmbient)), 40.0f);
    // Loading makes a layer of its own, so one preset can be loaded beside the layer it came from
    // without a clash of IDs.
    EXPECT_NE(layer->ID(), source->ID());

    project::Effect3DLayerPtr plain;
    EXPECT_EQ(Load3DEffectPreset(Write("Plain.lvqr", preset(QString())), cache, plain), kPresetOk);
    ASSERT_TRUE(plain);
    EXPECT_FLOAT_EQ(boost::get<float>(plain->Animation().StaticValue(project::keys::kMatAmbient)), 100.0f)
        << "a new layer's transformation";

    // The output pointer holds a layer before each failing load, so a loader that reset or
    // replaced it on failure would be caught by the pointer comparison below.
    const project::Effect3DLayerPtr kept = plain;
    // kPresetNotXml covers more than broken syntax: a well-formed preset without an EffectsPreset
    // element gets it too, as does nesting beyond the limit. kPresetUnusable is for a preset with
    // the right structure whose effect cannot be made.
    const std::vector<std::pair<QString, int>> failures{
        {QStringLiteral(
             "<Preset Type=\"3D\"><EffectsPreset><Effect><Nothing/></Effect></EffectsPreset></Preset>"),
         kPresetUnusable},
        {QStringLiteral("<Preset Type=\"3D\"/>"), kPresetNotXml},
        {QStringLiteral("<<<"), kPresetNotXml},
        {preset(transform).replace("</Effect>", Deep(project::xml::kMaxElementDepth) + "</Effect>"),
         kPresetNotXml},
        {preset(Deep(100000)), kPresetNotXml},
    };
    for (const auto& [text, code] : failures) {
        EXPECT_EQ(Load3DEffectPreset(Write("Bad.lvqr", text), cache, plain), code) << text.toStdString();
        EXPECT_EQ(plain, kept);
    }
}

// Adds a settings sandbox to the loading fixture, so the save functions write to the user's preset
// folders there, and reads the results back as bytes or as a DOM, independently of the program's
// loaders.
class SavedPresets : public PresetFiles {
protected:
    QString Presets() const { return GetUserContentPath(ContentPresets); }
    // A file that cannot be opened reads as empty, the same as an empty file. Root then reports
    // it, as empty text does not parse.
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QDomElement Root(const QString& path) {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(Bytes(path))) << path.toStdString();
        return document.documentElement();
    }
    // Gives the identifiers in document order, so comparing the vectors checks the order of the
    // effects as well as which they are. An instance without a PluginID adds an empty string
    // instead of being skipped.
    static std::vector<std::string> PluginIds(const QDomElement& preset) {
        std::vector<std::string> ids;
        const QDomElement list = preset.firstChildElement(QStringLiteral("EffectsPreset"));
        for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            EXPECT_EQ(e.tagName(), "Instance");
            ids.push_back(e.firstChildElement(QStringLiteral("PluginID")).text().toStdString());
        }
        return ids;
    }

    apptest::SettingsSandbox sandbox;
};

TEST_F(SavedPresets, AnEffectsPresetHoldsItsEffectsAndWhatKindsTheyAre) {
    // The last three fields are the expected attribute texts, written as "0" or "1".
    struct Case {
        const char* name;
        std::vector<project::AbstractPluginPtr> plugins;
        bool compositeShotOnly;
        const char* visual;
        const char* audio;
        const char* layersOnly;
    };
    // An empty list is a valid preset: it saves with all flags "0" and loads back as no effects,
    // with kPresetOk both times.
    const Case cases[] = {
        {"One Sound", {audio}, false, "0", "1", "0"},
        {"Layers", {video, layerReading, audio}, true, "1", "1", "1"},
        {"Nothing", {}, false, "0", "0", "0"},
    };
    for (const Case& c : cases) {
        QList<project::EffectInstancePtr> effects;
        std::vector<std::string> ids;
        for (const project::AbstractPluginPtr& plugin : c.plugins) {
            effects.append(project::EffectInstance::Create(plugin));
            ids.push_back(plugin->ID().ToStdString());
        }
        ASSERT_EQ(SaveEffectsPreset(effects, QString(), QString::fromLatin1(c.name), c.compositeShotOnly),
                  kPresetOk)
            << c.name;
        const QString path = Presets() + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".lvqr");
        // Checked on the raw bytes, because the declaration and the line break after it are not
        // visible in the parsed root element.
        EXPECT_TRUE(Bytes(path).startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Preset")) << c.name;
        const QDomElement root = Root(path);
        EXPECT_EQ(root.tagName(), "Preset");
        EXPECT_EQ(root.attribute("Type"), "2D");
        EXPECT_EQ(root.attribute("HasVisualEffects"), c.visual) << c.name;
        EXPECT_EQ(root.attribute("HasAudioEffects"), c.audio) << c.name;
        EXPECT_EQ(root.attribute("HasCompositeShotOnly"), c.layersOnly) << c.name;
        EXPECT_EQ(PluginIds(root), ids) << c.name;

        QList<project::EffectInstancePtr> loaded;
        // Filter 7 leaves nothing out, so the loaded list must match the saved one in length and
        // order.
        ASSERT_EQ(LoadEffectsPreset(path, plugins, 7, loaded), kPresetOk) << c.name;
        ASSERT_EQ(loaded.size(), effects.size()) << c.name;
        for (int i = 0; i < loaded.size(); ++i) {
            EXPECT_EQ(loaded[i]->PluginID(), effects[i]->PluginID());
            EXPECT_NE(loaded[i]->ID(), effects[i]->ID()) << "a new instance";
        }
    }
}

TEST_F(SavedPresets, TheCategoryPathNamesAFolderInsideTheUsersPresets) {
    // Only Blur and Blur/Soft exist. Saving does not create folders, which is why |Blur|Gone is
    // refused.
    QDir().mkpath(Presets() + QStringLiteral("/Blur/Soft"));
    EXPECT_EQ(PresetFolderPath(QString()), Presets());
    const QList<project::EffectInstancePtr> effects{project::EffectInstance::Create(video)};
    struct Case {
        const char* category;
        const char* name;
        int code;
        const char* file; // below the presets folder; null when nothing may be written
    };
    // Category parts are separated by | and empty parts are ignored, so "Blur||Soft|" reaches the
    // same folder as "|Blur|Soft". Refusal is not only for missing folders: "|Blur|.." would lead
    // to the presets folder itself and "|Blur/Soft" to an existing one, yet dot parts and slashes
    // inside a part are rejected. The file name is held to the same rule.
    const Case cases[] = {
        {"|Blur|Soft", "Glow", kPresetOk, "Blur/Soft/Glow.lvqr"},
        {"Blur||Soft|", "Glow 2", kPresetOk, "Blur/Soft/Glow 2.lvqr"},
        {"", "Top", kPresetOk, "Top.lvqr"},
        {"|Blur|Gone", "Glow", kPresetNoFolder, nullptr},
        {"|Blur|..", "Up", kPresetNoFolder, nullptr},
        {"|..|Presets", "Out", kPresetNoFolder, nullptr},
        {"|.", "Here", kPresetNoFolder, nullptr},
        {"|Blur/Soft", "Slash", kPresetNoFolder, nullptr},
        {"|Blur", "../Escaped", kPresetNoFolder, nullptr},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, because the successful ones add entries, such as Top.lvqr, to
        // the presets folder.
        const QString before =
            QStringList(QDir(Presets()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)).join(',');
        EXPECT_EQ(
            SaveEffectsPreset(effects, QString::fromLatin1(c.category), QString::fromLatin1(c.name), false),
            c.code)
            << c.category << " " << c.name;
        if (c.file != nullptr)
            EXPECT_TRUE(QFile::exists(Presets() + QLatin1Char('/') + QLatin1String(c.file))) << c.file;
        else
            EXPECT_EQ(QDir(Presets()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(','), before)
                << c.category << ": nothing written";
    }
    // Where "../Escaped" saved under Blur would have landed.
    EXPECT_FALSE(QFile::exists(Presets() + QStringLiteral("/Escaped.lvqr")));
    // One level above the presets folder, which the listings in the loop do not cover.
    EXPECT_FALSE(QFile::exists(QFileInfo(Presets()).absolutePath() + QStringLiteral("/Out.lvqr")));
}

TEST_F(SavedPresets, ASaveReplacesWholeOrNotAtAll) {
    // The two presets use different plug-ins, so the identifier in the file tells which save it
    // came from.
    const QList<project::EffectInstancePtr> first{project::EffectInstance::Create(video)};
    const QList<project::EffectInstancePtr> second{project::EffectInstance::Create(audio)};
    const QString path = Presets() + QStringLiteral("/Same.lvqr");
    ASSERT_EQ(SaveEffectsPreset(first, QString(), QStringLiteral("Same"), false), kPresetOk);
    ASSERT_EQ(SaveEffectsPreset(second, QString(), QStringLiteral("Same"), false), kPresetOk);
    EXPECT_EQ(PluginIds(Root(path)), std::vector<std::string>{audio->ID().ToStdString()})
        << "replaced, unasked";
    // Taken after the check above has shown the file to be readable, so the later comparison
    // cannot succeed on two empty reads.
    const QByteArray kept = Bytes(path);

    {
        // The disk refuses anything past its first bytes: the write fails part-way.
        struct FileSizeLimit {
            // The previous limit and signal handler, put back by the destructor even if the block
            // is left early. Both apply to the whole process, so the scope holds a single save.
            rlimit saved{};
            void (*handler)(int) = nullptr;
            explicit FileSizeLimit(rlim_t bytes) {
                getrlimit(RLIMIT_FSIZE, &saved);
                // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored,
                // it lets the write fail with an error the code under test can report. This comes
                // before the limit is lowered.
                handler = std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit = saved;
                // Only the soft limit is lowered. An unprivileged process could not raise a
                // lowered hard limit again, and the destructor has to restore it.
                limit.rlim_cur = bytes;
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            ~FileSizeLimit() {
                // The limit is restored first, so the default handler is never active while the
                // low limit still applies.
                setrlimit(RLIMIT_FSIZE, &saved);
                std::signal(SIGXFSZ, handler);
            }
        } limit(16);
        // The XML declaration alone is 38 bytes, so a limit of 16 is sure to be hit. Creating an
        // empty file is still possible, hence the write error and not the open error.
        EXPECT_EQ(SaveEffectsPreset(first, QString(), QStringLiteral("Same"), false), kPresetCannotWrite);
    }
    EXPECT_EQ(Bytes(path), kept) << "the earlier preset is left as it was";
    // Hidden files are listed too, so a temporary file with a leading dot would also be noticed.
    EXPECT_EQ(QDir(Presets()).entryList(QDir::Files | QDir::Hidden), QStringList{"Same.lvqr"})
        << "no leftovers";

    // A folder occupies the target's name, so the file cannot be opened for writing at all,
    // whatever the user's permissions.
    ASSERT_TRUE(QDir().mkpath(Presets() + QStringLiteral("/Taken.lvqr")));
    EXPECT_EQ(SaveEffectsPreset(first, QString(), QStringLiteral("Taken"), false), kPresetCannotOpen);
}

TEST_F(SavedPresets, A3DPresetKeepsItsTransformationOnlyWhenAsked) {
    project::ProjectTextureImageCache& cache = project->TextureImageCache();
    const auto layer = pyrel::PyrelFactory::Create(pyrel::EffectGUID::Sparks3DEffect, cache);
    ASSERT_TRUE(layer);
    layer->Animation().SetStaticValue(project::keys::kMatAmbient, project::PropertyValue(40.0f));
    for (const bool include : {true, false}) {
        const QString name = include ? QStringLiteral("With") : QStringLiteral("Without");
        ASSERT_EQ(Save3DEffectPreset(layer, cache, QString(), name, include), kPresetOk);
        const QDomElement root = Root(Presets() + QLatin1Char('/') + name + QStringLiteral(".lvqr"));
        EXPECT_EQ(root.attribute("Type"), "3D");
        // The flags about kinds of effects belong to 2D presets only.
        EXPECT_FALSE(root.hasAttribute("HasVisualEffects"));
        const QDomElement list = root.firstChildElement(QStringLiteral("EffectsPreset"));
        // The Effect element, plus the transformation when it was asked for.
        EXPECT_EQ(list.childNodes().count(), include ? 2 : 1);
        EXPECT_EQ(list.firstChildElement().tagName(), "Effect");

        project::Effect3DLayerPtr loaded;
        ASSERT_EQ(
            Load3DEffectPreset(Presets() + QLatin1Char('/') + name + QStringLiteral(".lvqr"), cache, loaded),
            kPresetOk);
        EXPECT_EQ(loaded->Name(), name.toStdWString());
        EXPECT_EQ(loaded->Effect()->EffectID(), layer->Effect()->EffectID());
        // Without a saved transformation the loaded layer has a new layer's 100, not the 40 of the
        // layer that was saved.
        EXPECT_FLOAT_EQ(boost::get<float>(loaded->Animation().StaticValue(project::keys::kMatAmbient)),
                        include ? 40.0f : 100.0f);
    }
}

TEST(PresetErrors, EveryCodeButSuccessWarns) {
    apptest::ScriptedPrompts prompts;
    // Texts are compared whole, so any change of wording in the messages has to be made here as
    // well. 1234 is none of the named codes and shows the fallback: an unknown code gets the same
    // text as kPresetNotCreated.
    const std::vector<std::pair<int, std::string>> cases{
        {kPresetCannotOpen, "Unable to open preset file."},
        {kPresetCannotWrite, "Unable to write into file."},
        {kPresetNotXml, "Unable to read content from preset file."},
        {kPresetNoFolder, "Unable to retrieve the choosen path, the preset will not be save."},
        {kPresetUnusable,
         "This preset cannot be used. It may have been saved using a newer version of Lorvex."},
        {kPresetNotCreated, "Error during preset creation."},
        {1234, "Error during preset creation."},
    };
    // Success must stay silent. This runs before the loop, while nothing has been recorded yet.
    ShowPresetError(nullptr, kPresetOk);
    EXPECT_TRUE(prompts.asked.empty());
    for (const auto& [code, text] : cases) {
        // Without this the earlier warnings would still be in the record, and the comparison with
        // a single line would fail from the second code on.
        prompts.Clear();
        ShowPresetError(nullptr, code);
        EXPECT_EQ(prompts.Lines(),
                  std::vector<std::string>{"warning|" + PromptTitle().toStdString() + "|" + text})
            << code;
    }
}

} // namespace
