// The effects browser's lists: the root of a preset file, the scan of preset folders written by
// the test, the plug-in and built-in 3D entries, and the model's load order and reload.

#include "EffectsTestKit.h"

#include <effects/ResourceLists.h>

#include <pyrel/EffectGUID.h>

#include <QSet>

namespace {

using namespace effectstestkit;

// Plain copy of what a test compares about a resource. The three flags have default values, so an
// expected row such as {"A", 5, ""} states only the first three fields and still demands that all
// flags are false.
struct Entry {
    std::string name;
    int type;
    std::string category;
    bool visual = false;
    bool audio = false;
    bool layersOnly = false;

    // Compares all six fields, which lets whole lists be checked with one EXPECT_EQ on two
    // vectors: order, length and content together.
    bool operator==(const Entry&) const = default;
};

// GoogleTest picks this up to print entries when a comparison fails. The flags are written as
// digits with nothing between them, in the order visual, audio, layersOnly, so a visual-only 2D
// preset reads {Warm, 4, '', 100}.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.name << ", " << e.type << ", '" << e.category << "', " << e.visual << e.audio
               << e.layersOnly << "}";
}

// Turns resources into comparable values and keeps their order. The flags come from the preset
// alone, so for a plug-in or a built-in 3D effect they stay false whatever that effect can do.
std::vector<Entry> Entries(const QList<ResourcePtr>& resources) {
    std::vector<Entry> entries;
    for (const ResourcePtr& resource : resources) {
        Entry entry{resource->Name().toStdString(), static_cast<int>(resource->Type()),
                    resource->Category().toStdString()};
        if (const PresetPtr preset = AsPreset(resource)) {
            entry.visual = preset->HasVisualEffects();
            entry.audio = preset->HasAudioEffects();
            entry.layersOnly = preset->HasCompositeShotOnly();
        }
        entries.push_back(entry);
    }
    return entries;
}

class PresetHeaders : public EffectsFixture {};

// Runs each header text through the same file path and checks three results: the return value, the
// type, and the flags, which are in-out arguments that the reader may leave as they were.
TEST_F(PresetHeaders, ReadOnlyTheRootAndChangeOnlyWhatItStates) {
    struct Case {
        const char* what;
        QByteArray text;
        // Start value of all three flags. It tells an absent attribute from one set to 0: in the
        // "0 clears" case the flags start true, HasVisualEffects="0" turns the first one false,
        // and the other two stay true.
        bool flagsBefore;
        // The expected return value. In these cases it is true just when the root is a Preset with
        // a non-empty Type, so "XYZ" is usable and "" is not.
        bool usable;
        const char* type;
        bool visual, audio, layersOnly;
    };
    // The flags are filled in even when the header is refused: the empty type returns false, yet
    // its HasAudioEffects="1" still arrives. Damage behind the root's start tag does no harm,
    // while damage before it leaves type and flags untouched.
    const Case cases[] = {
        {"a 2D preset",
         "<?xml version=\"1.0\"?><Preset Type=\"2D\" HasVisualEffects=\"1\" "
         "HasAudioEffects=\"0\" HasCompositeShotOnly=\"1\"/>",
         false, true, "2D", true, false, true},
        {"flags only for 0 and 1", "<Preset Type=\"2D\" HasVisualEffects=\"true\" HasAudioEffects=\"1\"/>",
         false, true, "2D", false, true, false},
        {"0 clears, an absent flag stays", "<Preset Type=\"2D\" HasVisualEffects=\"0\"/>", true, true, "2D",
         false, true, true},
        {"any other type", "<Preset Type=\"XYZ\"/>", false, true, "XYZ", false, false, false},
        {"an empty type", "<Preset Type=\"\" HasAudioEffects=\"1\"/>", false, false, "", false, true, false},
        {"no type", "<Preset HasVisualEffects=\"1\"/>", false, false, "", true, false, false},
        {"another root, a Preset after it", "<Effects><Preset Type=\"2D\"/></Effects>", false, false, "",
         false, false, false},
        {"damage after the root's start tag", "<Preset Type=\"3D\"><EffectsPreset><</Preset>", false, true,
         "3D", false, false, false},
        {"broken before the root", "<?xml version=\"1.0\"?><<Preset Type=\"2D\"/>", false, false, "", false,
         false, false},
        {"not XML", "Preset Type=2D", false, false, "", false, false, false},
    };
    const QString path = QDir(userPresets).filePath(QStringLiteral("p.lvqr"));
    for (const Case& c : cases) {
        QFile file(path);
        // Truncate empties the file left by the case before; otherwise a shorter text would keep
        // the tail of a longer one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        // Closing flushes what QFile has buffered. Without it the reader could find an empty or
        // partial file.
        file.close();
        // Declared inside the loop, so an expected "" means that this case set no type, not that
        // an old value was overwritten.
        QString type;
        bool visual = c.flagsBefore, audio = c.flagsBefore, layersOnly = c.flagsBefore;
        EXPECT_EQ(ReadPresetHeader(plugins, path, type, visual, audio, layersOnly), c.usable) << c.what;
        EXPECT_EQ(type.toStdString(), c.type) << c.what;
        EXPECT_EQ(std::tuple(visual, audio, layersOnly), std::tuple(c.visual, c.audio, c.layersOnly))
            << c.what;
    }
    QString type;
    bool a = false, b = false, c = false;
    // A file that can't be opened is refused with a return value of false, the same answer as for
    // a damaged one.
    EXPECT_FALSE(ReadPresetHeader(plugins, QDir(userPresets).filePath("absent.lvqr"), type, a, b, c));
}

class PresetScan : public EffectsFixture {};

// Installed presets come before the user's own, and within each folder its files come before those
// of its sub-folders. The category is the folder path below the preset root, joined with '|'.
TEST_F(PresetScan, ListsFilesBeforeSubFoldersByNameWithTheirCategoryPaths) {
    const QString shipped = sandbox.InstallFolder(QStringLiteral("Presets"));
    WritePreset(shipped, QStringLiteral("Shipped.lvqr"), k2DAudio);
    WritePreset(shipped, QStringLiteral("Stylize/Tint.lvqr"), k2DVisual);
    WriteUserPreset(QStringLiteral("b.lvqr"), k2DBoth);
    WriteUserPreset(QStringLiteral("A.lvqr"), k3D);
    // Only the last suffix is cut off, so the inner dot stays in the name. The layers-only flag
    // adds " [Layer only]", which makes the listed name "Glow.Soft [Layer only]" in the category
    // "Stylize|Light".
    WriteUserPreset(QStringLiteral("Stylize/Light/Glow.Soft.lvqr"), k2DLayersOnly);
    // A 3D preset keeps its plain name and no flags, whatever its root says.
    WriteUserPreset(QStringLiteral("Stylize/Light/Z.lvqr"),
                    QStringLiteral("Type=\"XYZ\" HasVisualEffects=\"1\" HasCompositeShotOnly=\"1\""));
    // Its header is refused because the type is empty, so the file gets no entry at all.
    WriteUserPreset(QStringLiteral("Stylize/Light/Broken.lvqr"), QStringLiteral("Type=\"\""));
    // The content would make a valid 2D preset; the .txt suffix alone keeps it out.
    WriteUserPreset(QStringLiteral("Stylize/Notes.txt"), k2DVisual);
    // Folders without presets add nothing, neither an entry nor an error.
    QDir().mkpath(QDir(userPresets).filePath(QStringLiteral("Empty/Deeper")));
    // A link back up the tree is followed once, not forever.
    ASSERT_TRUE(QFile::link(userPresets, QDir(userPresets).filePath(QStringLiteral("Stylize/Up"))));

    const QList<ResourcePtr> presets = LoadPresetResources(plugins);
    // Type 4 stands for a root that says "2D" and 5 for the other usable types, "XYZ" included. A
    // and b appear once, so the files reached again through the link Up are not listed a second
    // time.
    const std::vector<Entry> expected{
        {"Shipped", 4, "", false, true, false},
        {"Tint", 4, "Stylize", true, false, false},
        {"A", 5, ""},
        {"b", 4, "", true, true, false},
        {"Glow.Soft [Layer only]", 4, "Stylize|Light", true, false, true},
        {"Z", 5, "Stylize|Light"},
    };
    EXPECT_EQ(Entries(presets), expected);

    // A set drops duplicates, so its size equals the list's only if no two presets share an
    // identifier.
    QSet<kcore::KtID> ids;
    for (const ResourcePtr& resource : presets) {
        ids.insert(resource->ID());
        EXPECT_EQ(resource->Version(), "1.0.0.0");
        EXPECT_EQ(resource->Author(), BuiltInResourceAuthor());
        EXPECT_EQ(resource->Copyright(), BuiltInResourceCopyright());
    }
    EXPECT_EQ(ids.size(), presets.size()) << "every preset has an identifier of its own";
    // The path keeps the real file name, without the tag that the display name carries. Index 4
    // rests on the order checked above.
    EXPECT_EQ(AsPreset(presets[4])->FilePath(), QDir(userPresets).filePath("Stylize/Light/Glow.Soft.lvqr"));
}

// Qt takes an empty path for the current directory, so a scan that passed an unset folder on would
// pick up whatever lies there. The stray file has a usable header and is no reason for itself to
// be skipped.
TEST_F(PresetScan, AnUnsetInstallationFolderIsNotTheWorkingFolder) {
    apptest::WorkingFolder working;
    ASSERT_TRUE(working.Write(QStringLiteral("Stray.lvqr"),
                              QByteArrayLiteral("<Preset Type=\"2D\" HasVisualEffects=\"1\"/>")));
    EXPECT_TRUE(LoadPresetResources(plugins).isEmpty());
}

class EffectsModelTest : public EffectsFixture {};

TEST_F(EffectsModelTest, ListsPluginsThenThe3DEffectsThenThePresets) {
    WriteUserPreset(QStringLiteral("Warm.lvqr"), k2DVisual);
    WriteUserPreset(QStringLiteral("Sparkle.lvqr"), k3D);
    const EffectsModelPtr model = MakeModel();

    const QList<ResourcePtr> all = model->Resources(ResourceShowAll);
    // Six plug-ins, twelve 3D effects and two presets. It is an ASSERT because the fixed indexes
    // below reach up to 19.
    ASSERT_EQ(all.size(), 6 + 12 + 2);
    // In the manager's order, which keeps its plug-ins sorted by category path, then by name.
    const std::vector<Entry> pluginEntries{
        {"Fade", 7, ""},           {"Unfiled", 2, ""},           {"Wipe", 6, ""},
        {"Echo", 3, "Audio|Time"}, {"Gaussian Blur", 2, "Blur"}, {"Displace [Layer only]", 2, "Blur|Special"},
    };
    // Displace has the layers-only tag in its name but no flag set, since Entries fills the flags
    // for presets only.
    EXPECT_EQ(Entries(all.mid(0, 6)), pluginEntries);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(all[i]->ID(), plugins->Plugins()[i]->ID()) << i;
    const ResourcePtr& gaussian = all[4];
    EXPECT_EQ(gaussian->ID(), blur->ID());
    EXPECT_EQ(gaussian->Version(), "1.2.0.15");
    EXPECT_EQ(gaussian->Author(), "Blur maker");
    EXPECT_EQ(gaussian->Copyright(), "(c) Blur maker");

    using pyrel::EffectGUID;
    // The built-in effects keep this fixed order, which follows neither name nor category. Each
    // identifier is tied to its name here, so a swapped pair shows up.
    const std::vector<std::pair<kcore::KtID, Entry>> effects3D{
        {EffectGUID::Particle3DEffect, {"Particle Simulator", 1, ""}},
        {EffectGUID::MuzzleFlash3DEffect, {"Gunfire", 1, ""}},
        {EffectGUID::Smoke3DEffect, {"Smoke", 1, "Smoke"}},
        {EffectGUID::Bonfire3DEffect, {"Bonfire", 1, "Fire"}},
        {EffectGUID::FlameExplosion3DEffect, {"Fire Explosion", 1, "Explosion"}},
        {EffectGUID::SciFiShockwave3DEffect, {"Sci-Fi Shockwave", 1, "Explosion"}},
        {EffectGUID::FallingDebris3DEffect, {"Falling Debris", 1, "Debris"}},
        {EffectGUID::Sparks3DEffect, {"Sparks", 1, "Sparks"}},
        {EffectGUID::FluffyCloud3DEffect, {"Fluffy Cloud", 1, "Weather"}},
        {EffectGUID::StormCloud3DEffect, {"Storm Cloud", 1, "Weather"}},
        {EffectGUID::Rain3DEffect, {"Rain", 1, "Weather"}},
        {EffectGUID::MissileSmoke3DEffect, {"Missile Smoke", 1, "Smoke"}},
    };
    for (std::size_t i = 0; i < effects3D.size(); ++i) {
        // The plug-ins take indexes 0 to 5, so effect 0 is at 6 and effect 11 at 17; the presets
        // start at 18.
        const ResourcePtr& resource = all[6 + int(i)];
        EXPECT_EQ(resource->ID(), effects3D[i].first) << i;
        EXPECT_EQ(Entries({resource}).front(), effects3D[i].second);
        EXPECT_EQ(resource->Version(), "1.0.0.0");
    }
    EXPECT_EQ(Entries(all.mid(18)),
              (std::vector<Entry>{{"Sparkle", 5, ""}, {"Warm", 4, "", true, false, false}}));

    struct Show {
        int show;
        std::vector<std::string> names;
    };
    // In the model, 4 returns both kinds of preset and 5 only the 3D ones. The tree's filter
    // differs: there 4 lets 2D presets through and no others.
    for (const Show& s : {Show{4, {"Sparkle", "Warm"}}, Show{5, {"Sparkle"}}, Show{3, {"Echo"}},
                          Show{6, {"Wipe"}}, Show{7, {"Fade"}}}) {
        std::vector<std::string> names;
        for (const ResourcePtr& resource : model->Resources(s.show))
            names.push_back(resource->Name().toStdString());
        EXPECT_EQ(names, s.names) << s.show;
    }
    EXPECT_EQ(model->Resources(1).size(), 12);
}

// Types 0 to 3 each have a counterpart. Values outside that range, here 4 and -1, fall back to a
// visual effect.
TEST_F(EffectsModelTest, PluginTypesMapToResourceTypes) {
    const std::pair<int, ResourceType> cases[] = {
        {0, ResourceType::VisualEffect},     {1, ResourceType::AudioEffect},
        {2, ResourceType::VisualTransition}, {3, ResourceType::AudioTransition},
        {4, ResourceType::VisualEffect},     {-1, ResourceType::VisualEffect},
    };
    for (const auto& [plugin, resource] : cases)
        EXPECT_EQ(ResourceTypeOfPlugin(plugin), resource) << plugin;
}

TEST_F(EffectsModelTest, AReloadPutsThePresetsLastAndKeepsEverythingElse) {
    WriteUserPreset(QStringLiteral("Warm.lvqr"), k2DVisual);
    const EffectsModelPtr model = MakeModel();
    const QList<ResourcePtr> before = model->Resources(ResourceShowAll);
    ASSERT_EQ(before.size(), 19);

    // Written after the model was made, so only the reload can find it.
    WriteUserPreset(QStringLiteral("Cold.lvqr"), k2DAudio);
    model->ReloadPresets();
    const QList<ResourcePtr> after = model->Resources(ResourceShowAll);
    ASSERT_EQ(after.size(), 20);
    EXPECT_EQ(after.mid(0, 18), before.mid(0, 18)) << "the same records in the same order";
    EXPECT_EQ(Entries(after.mid(18)),
              (std::vector<Entry>{{"Cold", 4, "", false, true, false}, {"Warm", 4, "", true, false, false}}));
    // Warm moves from index 18 to 19 because Cold now sorts before it. Code that keeps a preset's
    // identifier across a reload would no longer find the preset.
    EXPECT_NE(after[19]->ID(), before[18]->ID()) << "a preset's identifier does not survive a reload";
    EXPECT_NE(after[19], before[18]);
}

TEST_F(EffectsModelTest, WithoutPresetsOnlyPluginsAnd3DEffects) {
    const EffectsModelPtr model = MakeModel();
    EXPECT_EQ(model->Resources(ResourceShowAll).size(), 6 + 12);
    EXPECT_TRUE(model->Resources(4).isEmpty());
    EXPECT_EQ(model->Project(), project) << "asked of the document";
    // The model is not rebuilt, so the null below shows that it asks the document at each call and
    // keeps no project of its own.
    document->SetProject(nullptr);
    EXPECT_EQ(model->Project(), nullptr);
}

} // namespace
