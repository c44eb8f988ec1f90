// The rules the settings dialogs share: the cleaning, acceptance and snapping of typed frame
// rates, the file-size text, the remembered values that never add an entry, and the timeline the
// user worked in last.

#include <common/dialogs/SettingsDialogParts.h>
#include <model/DataType.h>
#include <model/MetadataKeys.h>
#include <model/SettingsNames.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>

#include <gtest/gtest.h>

using namespace oxel::ui::common;
namespace project = oxel::project;

// Each text goes through the steps in the order a dialog needs them: cleaning first, then the
// judgement and the snapping, which both work on the cleaned text and never on the raw one.
TEST(SettingsDialogParts, TypedFrameRatesAreCleanedJudgedAndSnapped) {
    const struct {
        const char* typed;
        const char* cleaned;
        // False does not mean the text is lost: such rows still name a finished rate. "29.9" is
        // not acceptable as it stands and is finished as "29.97".
        bool acceptable;
        const char* finished;
    } cases[] = {
        {"25 (PAL)", "25", true, "25"},
        {"29.97 (NTSC)", "29.97", true, "29.97"},
        {"15 (Multimedia)", "15", true, "15"},
        {"23.976", "23.976", true, "23.976"},
        {"59.94", "59.94", true, "59.94"},
        // Ties and near misses go to the fractional rate beside 24, 30 and 60.
        {"23.5", "23.5", false, "23.976"},
        {"24.4", "24.4", false, "24"},
        {"29.9", "29.9", false, "29.97"},
        {"30.4", "30.4", false, "30"},
        {"30.5", "30.5", false, "31"},
        {"24.2", "24.2", false, "24"},
        {"200", "200", false, "100"},
        {"150", "150", false, "100"},
        {"0.5", "0.5", false, "1"},
        {"0", "0", false, "1"},
        {"", "", false, "1"},
        {"fps", "", false, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString cleaned = CleanFrameRateText(QString::fromLatin1(c.typed));
        EXPECT_EQ(cleaned, QLatin1String(c.cleaned));
        bool number = false;
        const double value = cleaned.toDouble(&number);
        EXPECT_EQ(number && oxel::ui::projectscreen::IsUsualFrameRate(value), c.acceptable);
        // Out-of-range input lands on the nearest end: "200" gives 100, and "0.5", "0" and an
        // empty text give 1.
        EXPECT_EQ(oxel::ui::projectscreen::SnappedFrameRateText(cleaned), QLatin1String(c.finished));
    }
}

// The limit is 1000 but the divisor is 1024, so 1000 stays "1000.00B" while 1001 becomes 1001 /
// 1024, shown as "0.98KB". The comparison is strict, which the row for exactly 1000 pins down.
TEST(SettingsDialogParts, FileSizesAreDividedWhileAboveAThousand) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0.00B"},
        {1000, "1000.00B"},
        {1001, "0.98KB"},
        {1500, "1.46KB"},
        {1024.0 * 1024 * 3.5, "3.50MB"},
        {1024.0 * 1024 * 1024 * 1024 * 2, "2.00TB"},
        // Beyond the last unit the number stands alone.
        {1024.0 * 1024 * 1024 * 1024 * 1024 * 4, "4.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes), QLatin1String(c.text)) << c.bytes;
}

// One project is taken through successive states of its metadata. Each step builds on the values
// stored by the steps before it, so the blocks cannot be reordered.
TEST(SettingsDialogParts, TheCurrentTimelineIsReadWithoutLeavingEntriesBehind) {
    const project::ProjectPtr document = project::Project::Create(nullptr);
    const auto editor = project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
    document->SetSequence(editor);
    const auto shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    document->Assets().AddAsset(shot);
    project::ProjectMetadata& metadata = document->Metadata();
    const kcore::KtID projectId = document->ID();

    CurrentTimeline none = FindCurrentTimeline(*document);
    EXPECT_FALSE(none.known);
    EXPECT_TRUE(none.OwnerID().IsNull());
    // A look-up that stored a default on reading would make the next one find a kind and report
    // the timeline as known.
    EXPECT_FALSE(metadata.HasIntegerValue(projectId, kCurrentTimelineKindKey))
        << "the look-up stored an entry";
    EXPECT_FALSE(metadata.HasKtIDValue(projectId, kCurrentCompositionKey));
    EXPECT_EQ(RememberedInt(metadata, editor->ID(), 5000, 77), 77);
    EXPECT_FALSE(metadata.HasIntegerValue(editor->ID(), oxel::ui::common::MetadataKeyShotWidth));
    // The value kind is part of the look-up: with 2.5 stored as a float under key 5000, the
    // integer reader still returns its fallback 77, while the float reader returns 2.5 and not its
    // fallback 1.
    metadata.SetFloatValue(editor->ID(), 5000, 2.5f);
    EXPECT_EQ(RememberedInt(metadata, editor->ID(), 5000, 77), 77) << "a float is no integer";
    EXPECT_EQ(RememberedFloat(metadata, editor->ID(), 5000, 1.0f), 2.5f);

    // For the sequence kind no identifier is stored; the editor comes from the project itself.
    metadata.SetIntegerValue(projectId, kCurrentTimelineKindKey, DataTypeSequence);
    CurrentTimeline onEditor = FindCurrentTimeline(*document);
    EXPECT_TRUE(onEditor.known);
    EXPECT_EQ(onEditor.editor, editor);
    EXPECT_EQ(onEditor.OwnerID(), editor->ID());

    // The kind alone is not enough for a composition. Until an identifier is stored the owner is
    // null, and asking must not create that entry.
    metadata.SetIntegerValue(projectId, kCurrentTimelineKindKey, DataTypeCompositionAsset);
    EXPECT_TRUE(FindCurrentTimeline(*document).OwnerID().IsNull()) << "no shot is named yet";
    EXPECT_FALSE(metadata.HasKtIDValue(projectId, kCurrentCompositionKey));
    metadata.SetKtIDValue(projectId, kCurrentCompositionKey, shot->ID());
    EXPECT_EQ(FindCurrentTimeline(*document).composition, shot);
    // A fresh identifier matches no asset, as after the composition's removal. The kind is still
    // stored, so the timeline counts as known, and OwnerID has to cope with the null composition.
    metadata.SetKtIDValue(projectId, kCurrentCompositionKey, kcore::KtID::Generate());
    const CurrentTimeline gone = FindCurrentTimeline(*document);
    EXPECT_TRUE(gone.known);
    EXPECT_EQ(gone.composition, nullptr);
    EXPECT_TRUE(gone.OwnerID().IsNull());
}
