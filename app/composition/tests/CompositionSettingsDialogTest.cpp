// The composite-shot settings window on the X server, over a real project: where its first values
// come from (the timeline worked in last, the values accepted there before, the asset), the typing
// and snapping rules of its fields, the duration conversion, the match button, the templates row
// over a folder of template files, the fog and motion-blur page with its reset groups, and what
// accepting hands back and remembers.

#include "DialogTestSupport.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"

#include <common/dialogs/SettingsDialogParts.h>
#include <common/dialogs/TemplateDialog.h>
#include <common/formats/CompositionTemplates.h>
#include <composition/CompositionSettingsDialog.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ColorBlockWidget.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/FrameTimeEdit.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PipetteButton.h>
#include <kit/ToolButton.h>
#include <model/DataType.h>
#include <model/KtIDMetaType.h>
#include <model/MetadataKeys.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <project/SolidAsset.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTabWidget>

#include <string>
#include <vector>

using namespace oxel::ui::common;
namespace project = oxel::project;
using dialogtest::Finished;

namespace {

// Builds a file holding a single template. The replacement order matters: the first call fills %1
// and %2 in one pass, and each later call fills the lowest marker still left. A new placeholder
// therefore has to be numbered in the order of the calls. The sample rate defaults to 48000, which
// differs from the 44100 that SetUp gives the editor, so a template takes part in matching there
// only if its test passes 44100.
QByteArray TemplateFile(const char* type, const QString& name, int width, int height, const char* rate,
                        const char* aspect = "1.000000000000", int sampleRate = 48000) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<templates><template version=\"1.0.0\" "
               "type=\"%1\"><name>%2</name><video width=\"%3\" height=\"%4\" framerate=\"%5\" "
               "pixelaspectratio=\"%6\"/><audio samplerate=\"%7\"/></template></templates>\n")
        .arg(QLatin1String(type), name)
        .arg(width)
        .arg(height)
        .arg(QLatin1String(rate), QLatin1String(aspect))
        .arg(sampleRate)
        .toUtf8();
}

// Returns the texts in list order, so a comparison with it checks the sorting and the place of
// "Custom" as well as the content.
QStringList Entries(const ComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

// Gives each test a fresh project with an editor timeline but no record of which timeline is
// current. A test picks one with EditorIsCurrent or ShotIsCurrent before it calls Open, or leaves
// it out to see the window's own defaults. Windows that Open creates stay alive after they close,
// so their fields can still be read.
class CompositionDialogTest : public ::testing::Test {
protected:
    // Gives the editor values that can be told from the window's defaults: 1920 by 1080 at 25
    // against an empty size and 15, and 44100 Hz against 48000.
    void SetUp() override {
        // WriteTemplate does not create folders, so this one has to exist before a test writes
        // installed templates into it.
        installed = sandbox.InstallFolder("Templates") + "/AV";
        ASSERT_TRUE(QDir().mkpath(installed));
        project::AudioVideoSettings& settings = editor->Settings();
        settings.SetWidth(1920);
        settings.SetHeight(1080);
        settings.SetFrameRate(25.0);
        settings.SetPixelAspectRatio(project::PAR_Square);
        settings.SetAudioSampleRate(project::SampleRate_44100);
        document->SetSequence(editor);
    }
    // Deletes the windows while the project and the signal collector, both fixture members, still
    // exist. A window that its test has already deleted left a null pointer here, and deleting
    // null does nothing.
    void TearDown() override {
        for (const QPointer<CompositionSettingsDialog>& dialog : opened)
            delete dialog.data();
    }

    // Without an asset the window describes a new shot; with one it starts from that shot's
    // values, and useAssetName puts the shot's name in the name field. Several windows may be open
    // at once, and they all report into the same collector, so indexes into its records count
    // acceptances over the whole test, not per window.
    CompositionSettingsDialog* Open(const project::AssetPtr& asset = nullptr, bool useAssetName = false) {
        auto* dialog = new CompositionSettingsDialog(document, asset, useAssetName, nullptr);
        opened.push_back(dialog);
        // Watching starts before the window is shown, so no result can slip by. The check on the
        // next line is a non-fatal one because a fatal assertion cannot be used in a function that
        // returns a value.
        finished.Watch(dialog, &CompositionSettingsDialog::SignalFinished);
        EXPECT_TRUE(dialogtest::Show(*dialog));
        return dialog;
    }
    // The current timeline is recorded in the project's metadata under the project's own ID.
    // Calling this after ShotIsCurrent switches the kind and leaves the shot's ID stored.
    void EditorIsCurrent() {
        document->Metadata().SetIntegerValue(document->ID(), kCurrentTimelineKindKey, DataTypeSequence);
    }
    // A shot needs two entries, the kind and the shot's ID. The ID is looked up among the
    // project's assets, so the shot must come from AddShot to be found.
    void ShotIsCurrent(const project::CompositionAssetPtr& shot) {
        document->Metadata().SetIntegerValue(document->ID(), kCurrentTimelineKindKey,
                                             DataTypeCompositionAsset);
        document->Metadata().SetKtIDValue(document->ID(), kCurrentCompositionKey, shot->ID());
    }
    // Sets every video value explicitly on an asset made from the empty preset. The frame count is
    // counted at the shot's own rate, so 50 frames at 25 are two seconds.
    project::CompositionAssetPtr AddShot(const wchar_t* name, int width, int height, double rate, int frames,
                                         project::PAR aspect = project::PAR_Square,
                                         double aspectValue = 0.0) {
        const auto shot =
            project::CompositionAsset::Create(name, project::AudioVideoSettings::Preset_None, frames);
        project::AudioVideoSettings& settings = shot->Settings();
        settings.SetWidth(width);
        settings.SetHeight(height);
        settings.SetFrameRate(rate);
        settings.SetFrameCount(frames);
        settings.SetPixelAspectRatio(aspect);
        // Zero stands for "no ratio given". A ratio is passed together with the custom code, and
        // it is written after the code has been set.
        if (aspectValue != 0.0)
            settings.SetCustomPixelAspectRatio(aspectValue);
        document->Assets().AddAsset(shot);
        return shot;
    }
    // Goes through the real button, so the window's own acceptance path runs: closing, remembering
    // and signalling. The tests that press Return in a field cover the keyboard route to the same
    // end.
    void Accept(CompositionSettingsDialog* dialog) { QTest::mouseClick(dialog->OkButton(), Qt::LeftButton); }
    // Saves the window's values as a template of that name, through the naming window; false when
    // the naming window did not open.
    bool SaveTemplateAs(CompositionSettingsDialog* dialog, const QString& name) {
        QTest::mouseClick(dialog->SaveTemplateButton(), Qt::LeftButton);
        // The naming window is looked up right after the click returns, which works because it
        // opens without blocking the caller.
        auto* naming = dialog->findChild<TemplateDialog*>();
        if (!naming)
            return false;
        EXPECT_TRUE(naming->isVisible());
        QTest::keyClicks(naming->NameField(), name);
        QTest::mouseClick(naming->SaveButton(), Qt::LeftButton);
        // Removed at once so that the next save finds its own naming window and not this one.
        delete naming;
        return true;
    }
    // The file's base name is free for installed templates, but for a user template it is the
    // template's ID. The stream is closed when it goes out of scope, so the text is on disk before
    // the caller opens a window.
    void WriteTemplate(const QString& folder, const QString& file, const QByteArray& text) {
        QFile out(folder + "/" + file + ".lvkw");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    // Declared first, so it is built before the project and the windows and destroyed after them.
    apptest::SettingsSandbox sandbox;
    // Answers message boxes from its list of buttons and records what was asked. A test sets the
    // answer before the click that raises the question.
    apptest::ScriptedPrompts prompts;
    QString installed;
    // Owns the assets and the metadata through which the current timeline and the accepted values
    // are found again.
    project::ProjectPtr document = project::Project::Create(nullptr);
    // SetUp overwrites the preset's size, rate and sample rate. The length of 250 frames is not
    // proposed to a new shot: its window shows 00:00:30:00 instead.
    project::EditorSequencePtr editor =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
    // Guarded pointers, because the duration test deletes its windows itself.
    std::vector<QPointer<CompositionSettingsDialog>> opened;
    // Keeps parallel lists with one entry per acceptance: the values, the ID of the edited shot
    // and whether the window was still visible at that moment.
    Finished<CompositionAssetInfo> finished;
};

// Runs without either of the two "is current" helpers, so no timeline can supply or store values.
TEST_F(CompositionDialogTest, WithoutAKnownTimelineTheWindowStartsFromItsOwnDefaults) {
    AddShot(L"One", 100, 100, 25, 10);
    // With two shots in the project the proposed number is 3, although this shot already carries
    // that name.
    AddShot(L"Composite Shot 3", 100, 100, 25, 10);
    CompositionSettingsDialog* dialog = Open();
    EXPECT_EQ(dialog->TitleBar()->TitleLabel()->text(), "COMPOSITE SHOT PROPERTIES");
    EXPECT_EQ(dialog->NameField()->text(), "Composite Shot 3") << "the proposal may repeat a name";
    // The whole proposal is selected, so the first key typed replaces it.
    EXPECT_EQ(dialog->NameField()->selectedText(), "Composite Shot 3");
    EXPECT_FALSE(dialog->MatchButton()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->OkButton()->text(), "Create");
    // The list's first entry stands in the edit until a value source writes a rate.
    EXPECT_EQ(dialog->FrameRateList()->currentText(), "15");
    EXPECT_EQ(dialog->CurrentFrameRate(), 15.0);
    // The duration field counts 30 frames a second whatever the frame rate is: 900 / 30 gives the
    // 30 seconds shown, although the rate stands at 15.
    EXPECT_EQ(dialog->DurationEdit()->Frame(), 900);
    EXPECT_EQ(dialog->DurationEdit()->text(), "00:00:30:00");
    EXPECT_EQ(dialog->DurationEdit()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(dialog->SampleRateLabel()->text(), "48000 Hz");
    EXPECT_EQ(dialog->FieldTypeLabel()->text(), "Non-interlaced (Progressive)");
    EXPECT_EQ(dialog->Tabs()->count(), 2);
    EXPECT_EQ(dialog->Tabs()->tabText(0), "STANDARD");
    EXPECT_EQ(dialog->Tabs()->tabText(1), "ADVANCED");
    EXPECT_NE(dialog->findChild<QWidget*>("tabContainer"), nullptr);
    EXPECT_FALSE(dialog->FogEnableBox()->isChecked());
    EXPECT_FALSE(dialog->FogNearEdit()->isEnabled());
    EXPECT_TRUE(dialog->MotionBlurEnableBox()->isChecked());
    EXPECT_TRUE(dialog->ShutterAngleEdit()->isEnabled());
    // A reset button is available only while its group differs from its defaults, and a fresh
    // window shows exactly those.
    EXPECT_FALSE(dialog->FogResetButton()->isEnabled());
    EXPECT_FALSE(dialog->MotionBlurResetButton()->isEnabled());
    EXPECT_FALSE(dialog->FogResetButton()->isHidden());
    EXPECT_EQ(Entries(dialog->FogFallOffList()),
              (QStringList{"Linear", "Exponential", QStringLiteral("Exponential") + QChar(0xB2)}));

    // Nothing is remembered without a timeline, and an untouched size is delivered as 1.
    Accept(dialog);
    ASSERT_EQ(finished.records.size(), 1u);
    EXPECT_EQ(finished.records[0].width, 1);
    EXPECT_EQ(finished.records[0].height, 1);
    EXPECT_EQ(finished.records[0].frameRate, 15.0);
    // A null ID tells the receiver to create a shot; an edited shot is reported with its own ID.
    EXPECT_TRUE(finished.ids[0].IsNull());
    // Accepting does not establish a current timeline either, and the editor, though it belongs to
    // the project, gets no values stored.
    EXPECT_FALSE(document->Metadata().HasIntegerValue(document->ID(), kCurrentTimelineKindKey));
    EXPECT_FALSE(document->Metadata().HasIntegerValue(editor->ID(), oxel::ui::common::MetadataKeyShotWidth));
}

// Follows the values round once: the first window proposes the editor's settings, accepting stores
// the changed ones under the editor's ID, the second window starts from those, and the match
// button goes back to the editor's settings.
TEST_F(CompositionDialogTest, TheEditorIsProposedUntilValuesWereAcceptedThere) {
    EditorIsCurrent();
    CompositionSettingsDialog* first = Open();
    EXPECT_EQ(first->MatchButton()->text(), "Match Editor");
    EXPECT_TRUE(first->MatchButton()->isVisibleTo(first));
    EXPECT_EQ(first->WidthEdit()->text(), "1920");
    EXPECT_EQ(first->HeightEdit()->text(), "1080");
    EXPECT_EQ(first->FrameRateList()->currentText(), "25");
    EXPECT_EQ(first->AspectList()->currentData().toInt(), project::PAR_Square);
    EXPECT_EQ(first->SampleRateLabel()->text(), "44100 Hz");
    // These four are the defaults of the fog and motion-blur page, since nothing has been accepted
    // for this timeline yet.
    EXPECT_EQ(first->FogNearEdit()->text(), "900");
    EXPECT_EQ(first->FogFarEdit()->text(), "2000");
    EXPECT_EQ(first->ShutterAngleEdit()->text(), "180");
    EXPECT_EQ(first->ShutterPhaseEdit()->text(), "-90");

    // Type also ends the edit, as leaving the field would; TypeOnly, used in later tests, stops
    // while the text is still being typed.
    ASSERT_TRUE(dialogtest::Type(*first, first->WidthEdit(), "1280"));
    ASSERT_TRUE(dialogtest::Type(*first, first->HeightEdit(), "720"));
    // The fog has to be switched on first, because its distance field takes no typing while it is
    // disabled.
    first->FogEnableBox()->click();
    ASSERT_TRUE(dialogtest::Type(*first, first->FogNearEdit(), "500"));
    Accept(first);
    ASSERT_EQ(finished.records.size(), 1u);
    const CompositionAssetInfo& accepted = finished.records[0];
    EXPECT_EQ(accepted.width, 1280);
    EXPECT_EQ(accepted.height, 720);
    EXPECT_EQ(accepted.frameRate, 25.0);
    EXPECT_TRUE(accepted.fogEnabled);
    EXPECT_EQ(accepted.fogNearDistance, 500.0f);
    EXPECT_EQ(accepted.duration, 750) << "00:00:30:00 at 25 frames a second";
    const project::ProjectMetadata& metadata = document->Metadata();
    // The values are stored under the timeline's ID and not the project's, so each timeline
    // remembers its own.
    EXPECT_EQ(metadata.IntegerValue(editor->ID(), oxel::ui::common::MetadataKeyShotWidth), 1280);
    EXPECT_EQ(metadata.IntegerValue(editor->ID(), oxel::ui::common::MetadataKeyShotHeight), 720);
    EXPECT_EQ(metadata.FloatValue(editor->ID(), 5002), 25.0f);
    EXPECT_TRUE(metadata.BooleanValue(editor->ID(), 5005));
    EXPECT_EQ(metadata.FloatValue(editor->ID(), 5006), 500.0f);
    // The keys left untouched by this test are checked for presence and type: an acceptance stores
    // the full set, not just the fields that were changed.
    for (std::uint32_t key : {5003u, 5009u})
        EXPECT_TRUE(metadata.HasIntegerValue(editor->ID(), key)) << key;
    for (std::uint32_t key : {5007u, 5008u, 5011u, 5012u, 5014u, 5015u, 5016u})
        EXPECT_TRUE(metadata.HasFloatValue(editor->ID(), key)) << key;
    EXPECT_TRUE(metadata.HasBooleanValue(editor->ID(), 5010));

    CompositionSettingsDialog* second = Open();
    EXPECT_EQ(second->WidthEdit()->text(), "1280");
    EXPECT_EQ(second->HeightEdit()->text(), "720");
    EXPECT_TRUE(second->FogEnableBox()->isChecked());
    EXPECT_TRUE(second->FogNearEdit()->isEnabled());
    EXPECT_EQ(second->FogNearEdit()->text(), "500");
    // The remembered 1280 by 720 would come back if matching read the stored values; it reads the
    // timeline itself and returns to 1920 by 1080.
    QTest::mouseClick(second->MatchButton(), Qt::LeftButton);
    EXPECT_EQ(second->WidthEdit()->text(), "1920");
    EXPECT_EQ(second->HeightEdit()->text(), "1080");
    EXPECT_FALSE(second->FogEnableBox()->isChecked()) << "matching the editor switches the fog off";
    EXPECT_FALSE(second->FogNearEdit()->isEnabled());
    EXPECT_EQ(second->FogNearEdit()->text(), "900");
}

// Opens windows in three relations to the same current shot: for a new shot, for that shot itself
// and for a different one. It then makes the current shot impossible to find.
TEST_F(CompositionDialogTest, ACompositeShotTimelineGivesItsValuesAndHidesTheButtonForItself) {
    const auto current = AddShot(L"Current", 640, 480, 30, 300, project::PAR_NTSC);
    // Each render value set here differs from the window's default (fog off, near 900, blur on),
    // so the checks below prove that the shot was read.
    current->RenderSettings().SetFogEnabled(true);
    current->RenderSettings().SetFogNearDistance(12.5f);
    current->RenderSettings().SetMotionBlurEnabled(false);
    const auto other = AddShot(L"Other", 320, 240, 24, 48);
    ShotIsCurrent(current);

    CompositionSettingsDialog* fresh = Open();
    EXPECT_EQ(fresh->MatchButton()->text(), "Match Composite Shot");
    EXPECT_EQ(fresh->WidthEdit()->text(), "640");
    EXPECT_EQ(fresh->FrameRateList()->currentText(), "30");
    EXPECT_EQ(fresh->AspectList()->currentData().toInt(), project::PAR_NTSC);
    EXPECT_EQ(fresh->SampleRateLabel()->text(), "44100 Hz") << "the sample rate is the editor's";
    EXPECT_TRUE(fresh->FogEnableBox()->isChecked());
    EXPECT_EQ(fresh->FogNearEdit()->text(), "12.5");
    EXPECT_FALSE(fresh->MotionBlurEnableBox()->isChecked());
    EXPECT_FALSE(fresh->ShutterAngleEdit()->isEnabled());

    // Matching a shot with itself would change nothing, so the button is hidden even though the
    // timeline is known.
    CompositionSettingsDialog* itself = Open(current, true);
    EXPECT_FALSE(itself->MatchButton()->isVisibleTo(itself));
    EXPECT_EQ(itself->NameField()->text(), "Current");
    EXPECT_EQ(itself->OkButton()->text(), "OK");

    // An edited shot's own values take precedence over those of the current timeline: 320 is
    // shown, not 640.
    CompositionSettingsDialog* another = Open(other, true);
    EXPECT_TRUE(another->MatchButton()->isVisibleTo(another));
    EXPECT_EQ(another->MatchButton()->text(), "Match Composite Shot");
    EXPECT_EQ(another->WidthEdit()->text(), "320");
    EXPECT_EQ(another->FrameRateList()->currentText(), "24");
    // Only this window is accepted; the other two stay open and add no record, so the single ID
    // belongs to it.
    Accept(another);
    ASSERT_EQ(finished.ids.size(), 1u);
    EXPECT_EQ(finished.ids[0], other->ID());
    // Remembered for the timeline, whichever shot was edited.
    EXPECT_EQ(document->Metadata().IntegerValue(current->ID(), oxel::ui::common::MetadataKeyShotWidth), 320);
    // The key is the timeline's ID, so the edited shot itself gets no entry.
    EXPECT_FALSE(document->Metadata().HasIntegerValue(other->ID(), oxel::ui::common::MetadataKeyShotWidth));

    // A timeline kind the window does not know, or a shot that is gone: the button stays, with
    // its first caption, and nothing is proposed.
    document->Metadata().SetKtIDValue(document->ID(), kCurrentCompositionKey, kcore::KtID::Generate());
    // The stored kind still says composite shot, but the new ID belongs to no asset. The 320
    // remembered above is filed under the former shot's ID, so it does not turn up here.
    CompositionSettingsDialog* orphan = Open();
    EXPECT_TRUE(orphan->MatchButton()->isVisibleTo(orphan));
    EXPECT_EQ(orphan->MatchButton()->text(), "Match Composite Shot");
    EXPECT_TRUE(orphan->WidthEdit()->text().isEmpty());
    // With no timeline to read from, a click leaves the fields as they are.
    QTest::mouseClick(orphan->MatchButton(), Qt::LeftButton);
    EXPECT_TRUE(orphan->WidthEdit()->text().isEmpty());
}

// Separates two moments: each keystroke updates the rate and the marking, while the correction to
// an allowed rate waits until the field is left.
TEST_F(CompositionDialogTest, TypedFrameRatesAreMarkedWhileTypingAndSnappedWhenLeft) {
    EditorIsCurrent();
    CompositionSettingsDialog* dialog = Open();
    QLineEdit* edit = dialog->FrameRateList()->lineEdit();
    // Each row gives the typed text, whether it is marked, the rate read at that moment, and the
    // text and rate after leaving. Snapping goes to the nearest allowed rate: 23.5 is 0.476 from
    // 23.976 and 0.5 from 24, so it becomes 23.976. Values past the ends stop there: 200 becomes
    // 100, and 0.5 becomes 1 rather than 15, the list's first entry.
    const struct {
        const char* typed;
        bool marked;
        double whileTyping;
        const char* left;
        double after;
    } cases[] = {
        {"200", true, 200.0, "100", 100.0},      {"23.5", true, 23.5, "23.976", 23.976},
        {"24.4", true, 24.4, "24", 24.0},        {"25", false, 25.0, "25", 25.0},
        {"29.97", false, 29.97, "29.97", 29.97}, {"0.5", true, 0.5, "1", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // One window serves every row, so each text replaces what the previous row left behind.
        ASSERT_TRUE(dialogtest::TypeOnly(*dialog, edit, QString::fromLatin1(c.typed)));
        EXPECT_EQ(dialog->FrameRateList()->DisplayMode() == LineEdit::AlertDisplay, c.marked);
        // The rate is taken over even when it is not an allowed one; code that reads it during
        // typing has to expect values such as 200.
        EXPECT_DOUBLE_EQ(dialog->CurrentFrameRate(), c.whileTyping);
        // Tab moves the focus away, and that triggers the correction.
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(dialog->FrameRateList()->currentText(), QLatin1String(c.left));
        EXPECT_DOUBLE_EQ(dialog->CurrentFrameRate(), c.after);
        EXPECT_EQ(dialog->FrameRateList()->DisplayMode(), LineEdit::NormalDisplay);
    }
    // An entry of the list leaves its number.
    dialogtest::Choose(dialog->FrameRateList(), 4);
    EXPECT_EQ(dialog->FrameRateList()->currentText(), "29.97");
    EXPECT_DOUBLE_EQ(dialog->CurrentFrameRate(), 29.97);
    // Emptied: marked, and the last rate read stays; accepting delivers that rate.
    ASSERT_TRUE(dialogtest::TypeOnly(*dialog, edit, QString()));
    EXPECT_EQ(dialog->FrameRateList()->DisplayMode(), LineEdit::AlertDisplay);
    EXPECT_DOUBLE_EQ(dialog->CurrentFrameRate(), 29.97);
    // Return accepts straight from the field, so the delivered rate cannot depend on the field
    // having been left first.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(finished.records.size(), 1u);
    EXPECT_DOUBLE_EQ(finished.records[0].frameRate, 29.97);
}

// Covers both ends of the size ranges, 1 to 4096 for the width and up to 3112 for the height, and
// then the one state that leaving does not correct, an empty field.
TEST_F(CompositionDialogTest, FrameSizesAreClampedWhenLeftAndNeverDeliveredAsZero) {
    EditorIsCurrent();
    CompositionSettingsDialog* dialog = Open();
    // The limits themselves are allowed: 4096 is neither marked nor changed, while 3113, one above
    // the height's limit, is marked and becomes 3112.
    const struct {
        LineEdit* edit;
        const char* typed;
        bool marked;
        const char* left;
    } cases[] = {
        {dialog->WidthEdit(), "0", true, "1"},        {dialog->WidthEdit(), "5000", true, "4096"},
        {dialog->WidthEdit(), "4096", false, "4096"}, {dialog->HeightEdit(), "3113", true, "3112"},
        {dialog->HeightEdit(), "720", false, "720"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(dialogtest::TypeOnly(*dialog, c.edit, QString::fromLatin1(c.typed)));
        EXPECT_EQ(c.edit->DisplayMode() == LineEdit::AlertDisplay, c.marked);
        // As with the frame rate, the text is corrected and the marking cleared when the focus
        // leaves.
        QTest::keyClick(c.edit, Qt::Key_Tab);
        EXPECT_EQ(c.edit->text(), QLatin1String(c.left));
        EXPECT_EQ(c.edit->DisplayMode(), LineEdit::NormalDisplay);
    }
    // Letters cannot be typed at all.
    ASSERT_TRUE(dialogtest::TypeOnly(*dialog, dialog->WidthEdit(), "12ab"));
    // The two digits go in and the letters are refused one by one, so the field keeps a readable
    // number.
    EXPECT_EQ(dialog->WidthEdit()->text(), "12");
    // An emptied width stays marked, uncorrected; Return accepts and the width is delivered as 1.
    ASSERT_TRUE(dialogtest::TypeOnly(*dialog, dialog->WidthEdit(), QString()));
    EXPECT_EQ(dialog->WidthEdit()->DisplayMode(), LineEdit::AlertDisplay);
    EXPECT_TRUE(dialog->WidthEdit()->text().isEmpty());
    QTest::keyClick(dialog->WidthEdit(), Qt::Key_Return);
    ASSERT_EQ(finished.records.size(), 1u);
    EXPECT_EQ(finished.records[0].width, 1);
    // The height still holds 720 from the last row of the table, which shows that the empty width
    // does not affect its neighbour.
    EXPECT_EQ(finished.records[0].height, 720);
    // Visibility is recorded at the moment of the signal, so a receiver may open a window of its
    // own without this one in the way.
    EXPECT_FALSE(finished.dialogVisible[0]) << "the window closes before it hands the values back";
}

// The custom entry exists only while a ratio is known, and a new ratio rewrites that entry instead
// of adding another.
TEST_F(CompositionDialogTest, OneCustomAspectEntryShowsTheLatestRatio) {
    const auto custom = AddShot(L"Custom", 100, 100, 25, 25, project::PAR_Custom, 1.2);
    const auto wider = AddShot(L"Wider", 200, 100, 25, 25, project::PAR_Custom, 1.5);
    ShotIsCurrent(wider);
    CompositionSettingsDialog* dialog = Open(custom, true);
    ComboBox* aspects = dialog->AspectList();
    // Eight fixed entries and the custom one; the last window of this test, which has no ratio,
    // counts eight.
    EXPECT_EQ(aspects->count(), 9);
    EXPECT_EQ(aspects->currentText(), "Custom (1.2)");
    EXPECT_EQ(dialog->CurrentAspectRatio(), project::PAR_Custom);
    EXPECT_DOUBLE_EQ(dialog->CurrentAspectValue(), 1.2);
    // The current timeline is the shot with 1.5, so matching replaces the edited shot's 1.2 and
    // the entry changes its text in place.
    QTest::mouseClick(dialog->MatchButton(), Qt::LeftButton);
    EXPECT_EQ(aspects->count(), 9) << "one entry for the custom code";
    EXPECT_EQ(aspects->currentText(), "Custom (1.5)");
    EXPECT_EQ(aspects->itemText(8), "Custom (1.5)");
    Accept(dialog);
    ASSERT_EQ(finished.records.size(), 1u);
    // Code and ratio travel together; the code alone would not tell the receiver which shape the
    // pixels have.
    EXPECT_EQ(finished.records[0].pixelAspectRatio, project::PAR_Custom);
    EXPECT_DOUBLE_EQ(finished.records[0].pixelAspectValue, 1.5);

    // The custom code without a ratio (as the editor or the remembered values give it) changes
    // nothing.
    EditorIsCurrent();
    document->Metadata().SetIntegerValue(editor->ID(), oxel::ui::common::MetadataKeyShotAspect,
                                         project::PAR_Custom);
    // The acceptance above was remembered for the wider shot, so the editor has nothing stored but
    // the bare code written here. The list stays on the editor's square pixels.
    CompositionSettingsDialog* remembered = Open();
    EXPECT_EQ(remembered->AspectList()->count(), 8);
    EXPECT_EQ(remembered->AspectList()->currentData().toInt(), project::PAR_Square);
}

// The duration field runs at 30 frames a second and shots at their own rate. Both directions
// convert the whole seconds and carry the remaining frames over by number, not by time.
TEST_F(CompositionDialogTest, DurationsKeepWholeSecondsAndCarryFramesAsWritten) {
    // 37 frames at 25 are 1 second and 12 frames, shown as 30 + 12 = 42. At 60, 119 frames are 1
    // second and 59 frames, and 30 + 59 = 89 reads as 2 seconds and 29. At 29.97, 60 seconds take
    // 1798.2 of the 1800 frames and the 1.8 left count as 2, which gives 1802. At 30 nothing
    // changes.
    const struct {
        int frames;
        double rate;
        int shown;
        const char* text;
    } loaded[] = {
        {37, 25.0, 42, "00:00:01:12"},
        {119, 60.0, 89, "00:00:02:29"},
        {1800, 29.97, 1802, "00:01:00:02"},
        {900, 30.0, 900, "00:00:30:00"},
    };
    for (const auto& c : loaded) {
        SCOPED_TRACE(c.frames);
        CompositionSettingsDialog* dialog = Open(AddShot(L"Source", 64, 64, c.rate, c.frames));
        EXPECT_EQ(dialog->DurationEdit()->Frame(), c.shown);
        EXPECT_EQ(dialog->DurationEdit()->text(), QLatin1String(c.text));
        // Closes this row's window before the next one opens; the guarded pointer kept by the
        // fixture turns null.
        delete dialog;
    }
    // Accepted at 25 frames a second, the time code is read at that rate.
    const struct {
        int frame; // at 30 a second
        int delivered;
    } accepted[] = {{300, 250}, {329, 279}};
    for (const auto& c : accepted) {
        CompositionSettingsDialog* dialog = Open(AddShot(L"At 25", 64, 64, 25.0, 10));
        // The shot's own 10 frames are replaced here; what it contributes is the rate of 25 used
        // for the delivery.
        dialog->DurationEdit()->SetFrame(c.frame);
        Accept(dialog);
        ASSERT_FALSE(finished.records.empty());
        // Records pile up over the loop, so the latest one belongs to this window.
        EXPECT_EQ(finished.records.back().duration, c.delivered) << c.frame;
    }
}

// The key, the call and the window's close each have to end without a record and without stored
// values.
TEST_F(CompositionDialogTest, CancellingHandsBackAndRemembersNothing) {
    EditorIsCurrent();
    const struct {
        const char* how;
        std::function<void(CompositionSettingsDialog*)> close;
    } ways[] = {
        {"Escape", [](CompositionSettingsDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"reject", [](CompositionSettingsDialog* d) { d->reject(); }},
        {"close", [](CompositionSettingsDialog* d) { d->close(); }},
    };
    for (const auto& way : ways) {
        CompositionSettingsDialog* dialog = Open();
        // An edit is completed first, so there is a changed value that could wrongly be handed
        // back or remembered.
        ASSERT_TRUE(dialogtest::Type(*dialog, dialog->WidthEdit(), "333"));
        way.close(dialog);
        EXPECT_FALSE(dialog->isVisible()) << way.how;
    }
    // Checked once after the loop: a record from any of the three windows would still be here.
    EXPECT_TRUE(finished.records.empty());
    EXPECT_FALSE(document->Metadata().HasIntegerValue(editor->ID(), oxel::ui::common::MetadataKeyShotWidth));
}

// Follows the template list in both directions: choosing an entry fills the fields, and finished
// edits in the fields select the entry that equals them or else "Custom".
TEST_F(CompositionDialogTest, TemplatesAreListedSelectedAndMatched) {
    // Written out of order, so the sorted list below cannot come from the order of writing.
    WriteTemplate(installed, "b", TemplateFile("0", "B", 1280, 720, "25"));
    // The one installed template at 44100 Hz, equal to the editor in each compared value.
    WriteTemplate(installed, "a", TemplateFile("0", "A", 1920, 1080, "25", "1.000000000000", 44100));
    WriteTemplate(installed, "c", TemplateFile("0", "C", 720, 576, "25", "1.090909090909"));
    // For a user template the file's base name is its ID, which is what the window reports as the
    // selected template further down.
    const kcore::KtID mine = kcore::KtID::Generate();
    WriteTemplate(UserTemplatesFolder(), QString::fromStdString(mine.ToStdString()),
                  TemplateFile("1", "Mine", 640, 360, "29.97", "1.000000000000", 44100));
    EditorIsCurrent();
    CompositionSettingsDialog* dialog = Open();
    ComboBox* list = dialog->TemplateList();
    // Installed templates come first, then "Custom", then the user's own. The indexes used below
    // rest on this order.
    EXPECT_EQ(Entries(list), (QStringList{"A", "B", "C", "Custom", "Mine"}));
    // The editor's values are those of A, the first entry: it is selected without a change, so
    // the caption stays.
    EXPECT_EQ(list->currentText(), "A");
    EXPECT_EQ(dialog->OkButton()->text(), "Create");
    EXPECT_FALSE(dialog->DeleteTemplateButton()->isEnabled());

    // Kept to show that a template leaves the name and the duration alone.
    const QString name = dialog->NameField()->text();
    const int duration = dialog->DurationEdit()->Frame();
    dialogtest::Choose(list, 2);
    EXPECT_EQ(dialog->WidthEdit()->text(), "720");
    EXPECT_EQ(dialog->HeightEdit()->text(), "576");
    // The file holds the ratio as a number, 1.0909..., and the window turns it into the matching
    // fixed code rather than a custom entry.
    EXPECT_EQ(dialog->AspectList()->currentData().toInt(), project::PAR_PAL);
    // Choosing a template changes the caption from "Create" to "OK", unlike the selection made
    // while the window opened.
    EXPECT_EQ(dialog->OkButton()->text(), "OK");
    EXPECT_EQ(dialog->NameField()->text(), name);
    EXPECT_EQ(dialog->DurationEdit()->Frame(), duration);
    EXPECT_EQ(dialog->SampleRateLabel()->text(), "44100 Hz") << "a template's sample rate is not applied";
    EXPECT_FALSE(dialog->DeleteTemplateButton()->isEnabled());
    dialogtest::Choose(list, 4);
    EXPECT_EQ(dialog->WidthEdit()->text(), "640");
    EXPECT_EQ(dialog->FrameRateList()->currentText(), "29.97");
    // Deleting is offered for the user's own templates; installed ones and "Custom" leave the
    // button disabled.
    EXPECT_TRUE(dialog->DeleteTemplateButton()->isEnabled());
    EXPECT_EQ(dialog->SelectedTemplate(), mine);
    dialogtest::Choose(list, 3);
    EXPECT_FALSE(dialog->DeleteTemplateButton()->isEnabled());
    EXPECT_EQ(dialog->WidthEdit()->text(), "640") << "Custom applies nothing";

    // Matching follows finished edits, not typing. B's sample rate (48000) is not the window's
    // (44100): B can be chosen by hand but is never found by matching.
    dialogtest::Choose(list, 1);
    EXPECT_EQ(dialog->WidthEdit()->text(), "1280");
    // The text already differs from B, but the edit is unfinished, so the list does not move until
    // Tab.
    ASSERT_TRUE(dialogtest::TypeOnly(*dialog, dialog->WidthEdit(), "1281"));
    EXPECT_EQ(list->currentText(), "B");
    QTest::keyClick(dialog->WidthEdit(), Qt::Key_Tab);
    EXPECT_EQ(list->currentText(), "Custom");
    ASSERT_TRUE(dialogtest::Type(*dialog, dialog->WidthEdit(), "1280"));
    EXPECT_EQ(list->currentText(), "Custom");
    // After this edit the window holds 1920 by 720, which no template has. The height below
    // completes A's values, with the rate of 25 and square pixels still there from choosing B.
    ASSERT_TRUE(dialogtest::Type(*dialog, dialog->WidthEdit(), "1920"));
    ASSERT_TRUE(dialogtest::Type(*dialog, dialog->HeightEdit(), "1080"));
    EXPECT_EQ(list->currentText(), "A");
    EXPECT_EQ(dialog->SelectedTemplate(), dialog->TemplateList()->itemData(0).value<kcore::KtID>());
}

// An installation that records no templates folder offers the program's own built-in templates,
// which match the common formats.
TEST_F(CompositionDialogTest, WithoutAnInstalledFolderTheBuiltInTemplatesAreOffered) {
    sandbox.WriteSystem("Paths/Templates", QString());
    // Matching compares the sample rate as well, and the built-in format expected below is found
    // with the editor at 48000 Hz instead of the fixture's 44100.
    editor->Settings().SetAudioSampleRate(project::SampleRate_48000);
    EditorIsCurrent();
    CompositionSettingsDialog* dialog = Open();
    ComboBox* list = dialog->TemplateList();
    const QStringList entries = Entries(list);
    ASSERT_GT(entries.size(), 10) << entries.join(", ").toStdString();
    // The user's templates are listed after "Custom", so its standing last means there are none.
    EXPECT_EQ(entries.indexOf("Custom"), entries.size() - 1) << "no custom template saved yet";
    for (const char* name :
         {"HD 1080p 25", "HD 1080p 29.97", "HD 720p 50", "DV PAL", "DV NTSC Wide", "UHD 2160p 25"})
        EXPECT_TRUE(entries.contains(name)) << name;
    EXPECT_EQ(list->currentText(), "HD 1080p 25") << "the editor's own format is found";
    dialogtest::Choose(list, entries.indexOf("DV PAL"));
    EXPECT_EQ(dialog->WidthEdit()->text(), "720");
    EXPECT_EQ(dialog->HeightEdit()->text(), "576");
    EXPECT_EQ(dialog->AspectList()->currentData().toInt(), project::PAR_PAL);
    EXPECT_FALSE(dialog->DeleteTemplateButton()->isEnabled()) << "built-in templates stay";
}

// Walks one window through saving, a refused and a confirmed deletion, and then a deletion and a
// save that fail on disk. The steps build on each other's files and list, so their order cannot be
// changed.
TEST_F(CompositionDialogTest, TemplatesAreSavedAndDeletedWithTheirFiles) {
    EditorIsCurrent();
    CompositionSettingsDialog* dialog = Open();
    const auto save = [&](const QString& name) { return SaveTemplateAs(dialog, name); };
    const QString folder = UserTemplatesFolder();
    ASSERT_TRUE(save("HD"));
    ComboBox* list = dialog->TemplateList();
    // A saved template is listed and selected at once. The installed folder is empty in this test,
    // so "Custom" comes first.
    EXPECT_EQ(Entries(list), (QStringList{"Custom", "HD"}));
    EXPECT_EQ(list->currentText(), "HD");
    EXPECT_TRUE(dialog->DeleteTemplateButton()->isEnabled());
    const kcore::KtID first = dialog->SelectedTemplate();
    // The file is named after the ID, not the visible name, which lets two templates share a name
    // without overwriting each other.
    const QString firstFile = folder + "/" + QString::fromStdString(first.ToStdString()) + ".lvkw";
    QFile written(firstFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Marks the template as the user's own, the same type that the listing test gives to its user
    // file.
    EXPECT_TRUE(written.readAll().contains("type=\"1\""));
    // A repeated name is accepted without a question and gives a second template with its own ID
    // and file.
    ASSERT_TRUE(save("HD"));
    EXPECT_EQ(Entries(list), (QStringList{"Custom", "HD", "HD"}));

    // The question, No, then Yes.
    prompts.buttons = {QMessageBox::No};
    QTest::mouseClick(dialog->DeleteTemplateButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].box.text,
              "Are you sure you want to permanently remove this custom template?\n\nThis cannot be undone.");
    EXPECT_EQ(prompts.asked[0].box.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Return by habit keeps the template.
    EXPECT_EQ(prompts.asked[0].box.defaultButton, QMessageBox::No);
    EXPECT_EQ(Entries(list), (QStringList{"Custom", "HD", "HD"}));
    // The template saved last is the selected one, so this ID, and not the first, is what the
    // confirmed deletion removes.
    const kcore::KtID second = dialog->SelectedTemplate();
    const QString secondFile = folder + "/" + QString::fromStdString(second.ToStdString()) + ".lvkw";
    EXPECT_TRUE(QFile::exists(secondFile));
    prompts.buttons = {QMessageBox::Yes};
    QTest::mouseClick(dialog->DeleteTemplateButton(), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(secondFile));
    EXPECT_EQ(Entries(list), (QStringList{"Custom", "HD"}));
    // The entry before it took its place and equals the window's values.
    EXPECT_EQ(list->currentText(), "HD");
    EXPECT_EQ(dialog->SelectedTemplate(), first);

    // A removal that fails is reported and removes nothing from the list.
    ASSERT_TRUE(QFile::remove(firstFile));
    ASSERT_TRUE(QDir().mkpath(firstFile + "/kept"));
    // Empties the record so the indexes start again: entry 0 is the question, entry 1 the warning
    // that follows it.
    prompts.Clear();
    prompts.buttons = {QMessageBox::Yes};
    QTest::mouseClick(dialog->DeleteTemplateButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.Lines().size(), 2u);
    EXPECT_EQ(prompts.asked[1].box.icon, QMessageBox::Warning);
    EXPECT_EQ(prompts.asked[1].box.text, "The template could not be deleted.");
    // The entry goes from the list only after its file is gone, so the list keeps agreeing with
    // the disk.
    EXPECT_EQ(Entries(list), (QStringList{"Custom", "HD"}));

    // So is a save that cannot be written.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    prompts.Clear();
    // The helper reports whether the naming window opened, so it returns true although the save
    // behind it fails.
    ASSERT_TRUE(save("Lost"));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].box.text, "The template could not be saved.");
    // The failed template is not listed, since a new window would not find it either.
    EXPECT_EQ(Entries(list), (QStringList{"Custom", "HD"}));
    QFile::remove(folder);
}

// A ratio without a fixed code has to survive the way through the file: written as a number, read
// by a second window and shown there as the custom entry.
TEST_F(CompositionDialogTest, ATemplateSavedWithACustomRatioKeepsItsRatio) {
    const auto custom = AddShot(L"Wide pixels", 640, 480, 25, 25, project::PAR_Custom, 1.25);
    ShotIsCurrent(custom);
    CompositionSettingsDialog* dialog = Open(custom, true);
    ASSERT_EQ(dialog->AspectList()->currentText(), "Custom (1.25)");
    ASSERT_TRUE(SaveTemplateAs(dialog, "Wide"));
    // A failed save would have raised a message box, so an empty record means that it went
    // through.
    EXPECT_TRUE(prompts.asked.empty()) << "the save is not refused";
    const QString file = UserTemplatesFolder() + "/" +
                         QString::fromStdString(dialog->SelectedTemplate().ToStdString()) + ".lvkw";
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file holds the ratio itself with twelve decimals and not the code for "custom", which
    // alone could not restore 1.25.
    EXPECT_TRUE(written.readAll().contains("pixelaspectratio=\"1.250000000000\""));

    // Another window lists it and, chosen, shows the ratio it was saved with.
    EditorIsCurrent();
    CompositionSettingsDialog* another = Open();
    const QStringList entries = Entries(another->TemplateList());
    ASSERT_TRUE(entries.contains("Wide")) << entries.join(", ").toStdString();
    dialogtest::Choose(another->TemplateList(), entries.indexOf("Wide"));
    EXPECT_EQ(another->WidthEdit()->text(), "640");
    EXPECT_EQ(another->CurrentAspectRatio(), project::PAR_Custom);
    EXPECT_DOUBLE_EQ(another->CurrentAspectValue(), 1.25);
    EXPECT_EQ(another->AspectList()->currentText(), "Custom (1.25)");
    EXPECT_EQ(another->TemplateList()->currentText(), "Wide") << "the window's values match the template";
}

// Each group has a switch, its fields and a reset button. The fields follow the switch, while the
// reset button follows whether anything in the group, the switch included, differs from the
// defaults.
TEST_F(CompositionDialogTest, TheFogAndMotionBlurGroupsEnableAndResetTogether) {
    EditorIsCurrent();
    CompositionSettingsDialog* dialog = Open();
    // The fog and motion-blur fields are on the second page, which has to be in front for them to
    // receive focus and keys.
    dialog->Tabs()->setCurrentIndex(1);
    QWidget* fogControls[] = {dialog->FogNearEdit(),    dialog->FogFarEdit(),     dialog->FogDensityEdit(),
                              dialog->FogFallOffList(), dialog->FogColorSwatch(), dialog->FogPipette()};
    dialog->FogEnableBox()->click();
    for (QWidget* control : fogControls)
        EXPECT_TRUE(control->isEnabled());
    // The switch alone is a difference, as fog is off by default, so reset is offered before any
    // value is changed.
    EXPECT_TRUE(dialog->FogResetButton()->isEnabled());
    dialog->FogEnableBox()->click();
    for (QWidget* control : fogControls)
        EXPECT_FALSE(control->isEnabled());
    // The values were not touched, so with the switch back off nothing remains to be reset.
    EXPECT_FALSE(dialog->FogResetButton()->isEnabled());

    dialog->FogEnableBox()->click();
    // The same number in another spelling: the button compares texts, so it stays enabled below
    // even with the fog off again.
    ASSERT_TRUE(dialogtest::Type(*dialog, dialog->FogNearEdit(), "900.0"));
    dialog->FogEnableBox()->click();
    EXPECT_TRUE(dialog->FogResetButton()->isEnabled()) << "900.0 is not the text 900";
    dialog->FogEnableBox()->click();
    ASSERT_TRUE(dialogtest::Type(*dialog, dialog->FogDensityEdit(), "0.5"));
    dialogtest::Choose(dialog->FogFallOffList(), 2);
    // Sets the colour and then sends the signal by hand, which together take the place of picking
    // a colour in a chooser window.
    dialog->FogColorSwatch()->SlotSetCurrentColor(QColor(255, 0, 0));
    emit dialog->FogColorSwatch()->SignalColorChosen(QColor(255, 0, 0));
    // One click restores the fields and also switches the fog off, which disables the fields and
    // the button itself.
    QTest::mouseClick(dialog->FogResetButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->FogEnableBox()->isChecked());
    EXPECT_EQ(dialog->FogNearEdit()->text(), "900");
    EXPECT_EQ(dialog->FogDensityEdit()->text(), "1");
    EXPECT_EQ(dialog->FogFallOffList()->currentText(), "Linear");
    EXPECT_EQ(dialog->FogColorSwatch()->CurrentColor(), QColor(0, 0, 0));
    EXPECT_FALSE(dialog->FogNearEdit()->isEnabled());
    EXPECT_FALSE(dialog->FogResetButton()->isEnabled());

    // The angle stops at 720 and the phase at -360 and 360. Motion blur is on by default, so these
    // fields take typing without touching the switch.
    const struct {
        LineEdit* edit;
        const char* typed;
        const char* left;
    } shutter[] = {
        {dialog->ShutterAngleEdit(), "800", "720"},
        {dialog->ShutterPhaseEdit(), "-400", "-360"},
        {dialog->ShutterPhaseEdit(), "400", "360"},
        {dialog->ShutterAngleEdit(), "90", "90"},
    };
    for (const auto& c : shutter) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(dialogtest::TypeOnly(*dialog, c.edit, QString::fromLatin1(c.typed)));
        // A value is marked exactly when leaving the field is going to change it, so 90 stays
        // unmarked.
        EXPECT_EQ(c.edit->DisplayMode() == LineEdit::AlertDisplay,
                  QLatin1String(c.typed) != QLatin1String(c.left));
        QTest::keyClick(c.edit, Qt::Key_Tab);
        EXPECT_EQ(c.edit->text(), QLatin1String(c.left));
    }
    // The table leaves the angle at 90 and the phase at 360, both away from 180 and -90.
    EXPECT_TRUE(dialog->MotionBlurResetButton()->isEnabled());
    QTest::mouseClick(dialog->MotionBlurResetButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->ShutterAngleEdit()->text(), "180");
    EXPECT_EQ(dialog->ShutterPhaseEdit()->text(), "-90");
    EXPECT_FALSE(dialog->MotionBlurResetButton()->isEnabled());

    // An emptied shutter value is delivered as 0; fall-off entry 2 is code 2.
    dialog->FogEnableBox()->click();
    dialogtest::Choose(dialog->FogFallOffList(), 2);
    // The phase shows its default of -90 before it is emptied, so the 0 delivered is neither the
    // default nor the last value read.
    ASSERT_TRUE(dialogtest::TypeOnly(*dialog, dialog->ShutterPhaseEdit(), QString()));
    QTest::keyClick(dialog->ShutterPhaseEdit(), Qt::Key_Return);
    ASSERT_EQ(finished.records.size(), 1u);
    EXPECT_EQ(finished.records[0].shutterPhase, 0.0f);
    EXPECT_EQ(finished.records[0].fogFalloff, project::CompositionRenderSettings::ExponentialSquared);
}

// The editor is current, yet the window shows the edited shot's own values. The fog is off, and
// its values must still reach the receiver, or switching it on later would start from lost
// settings.
TEST_F(CompositionDialogTest, AnEditedShotShowsItsOwnRenderSettingsAndDisabledValuesStillTravel) {
    const auto shot = AddShot(L"Foggy", 800, 600, 25, 50);
    project::CompositionRenderSettings& render = shot->RenderSettings();
    render.SetFogEnabled(false);
    // These numbers have exact binary forms, so they come back unchanged from the text fields and
    // can be compared for equality.
    render.SetFogNearDistance(3.25f);
    render.SetFogFarDistance(40.0f);
    render.SetFogDensity(0.75f);
    render.SetFogFalloff(project::CompositionRenderSettings::Exponential);
    render.SetFogColor({0.0f, 1.0f, 0.0f, 1.0f});
    render.SetShutterAngle(45.0f);
    render.SetShutterPhase(10.0f);
    EditorIsCurrent();
    CompositionSettingsDialog* dialog = Open(shot, true);
    EXPECT_EQ(dialog->FogNearEdit()->text(), "3.25");
    EXPECT_EQ(dialog->FogFarEdit()->text(), "40");
    EXPECT_EQ(dialog->FogFallOffList()->currentText(), "Exponential");
    EXPECT_FALSE(dialog->FogNearEdit()->isEnabled());
    EXPECT_EQ(dialog->ShutterAngleEdit()->text(), "45");
    // Accepted without an edit, so each value below has made the trip from the shot through the
    // fields and back.
    Accept(dialog);
    ASSERT_EQ(finished.records.size(), 1u);
    const CompositionAssetInfo& info = finished.records[0];
    EXPECT_EQ(info.name, L"Foggy");
    EXPECT_EQ(info.width, 800);
    EXPECT_FALSE(info.fogEnabled);
    // The fields were disabled, but they are read all the same; the switch is delivered
    // separately, just above.
    EXPECT_EQ(info.fogNearDistance, 3.25f);
    EXPECT_EQ(info.fogFarDistance, 40.0f);
    EXPECT_EQ(info.fogDensity, 0.75f);
    EXPECT_EQ(info.fogFalloff, project::CompositionRenderSettings::Exponential);
    EXPECT_EQ(info.fogColor, (kcore::KtColorRGBA_32f{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(info.shutterAngle, 45.0f);
    EXPECT_EQ(info.shutterPhase, 10.0f);
    EXPECT_EQ(info.assetType, 3);
}

} // namespace
