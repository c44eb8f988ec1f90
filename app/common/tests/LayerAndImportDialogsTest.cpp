// The small settings windows on the X server: the camera-track import (rate and points rules,
// footage row, the record it hands back), the plane (size rules, matching, preset colours and
// what it remembers), the text box size and the camera clipping distances.

#include "DialogTestSupport.h"
#include "SettingsSandbox.h"

#include <common/dialogs/PlaneSettingsDialog.h>
#include <common/dialogs/SettingsDialogParts.h>
#include <common/dialogs/TextSettingsDialog.h>
#include <composition/CameraSettingsDialog.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ColorBlockWidget.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ToolButton.h>
#include <media/CameraTrackingDialog.h>
#include <model/DataType.h>
#include <model/MetadataKeys.h>
#include <settings/ApplicationSettings.h>

#include <project/AssetList.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

#include <QPointer>

#include <vector>

using namespace oxel::ui::common;
namespace project = oxel::project;
namespace ctf = oxel::ui::common::CameraTrackingFactory;
using dialogtest::Finished;

namespace {

// Shared ground for the dialog tests. A window is created, connected to the record list of its
// kind and passed to Keep(), which shows it and notes it for deletion. The tests then type and
// click as a user would and read the delivered records.
class SmallDialogsTest : public ::testing::Test {
protected:
    // A window that has already deleted itself leaves a null QPointer, and deleting null does
    // nothing. The windows go here, while the record lists and the sandbox still exist.
    void TearDown() override {
        for (const QPointer<FloatingWindow>& dialog : opened)
            delete dialog.data();
    }
    // The window is noted before it is shown, so it is deleted even if showing fails. The check is
    // an EXPECT because ASSERT macros cannot be used in a function that returns a value.
    template <class D> D* Keep(D* dialog) {
        opened.push_back(dialog);
        EXPECT_TRUE(dialogtest::Show(*dialog));
        return dialog;
    }
    // The signal is watched before the window is shown, so no result can be missed.
    CameraTrackingDialog* Import(const ctf::FileInfo& info) {
        auto* dialog = new CameraTrackingDialog(info, nullptr);
        imports.Watch(dialog, &CameraTrackingDialog::SignalFinished);
        return Keep(dialog);
    }
    // Builds the scene description directly, without reading a file. An empty footage path stands
    // for a scene without video.
    static ctf::FileInfo Scene(int points, double rate, const QString& footage = QString()) {
        ctf::FileInfo info(QStringLiteral("tracked"), rate, points, ctf::YUp, footage);
        info.filePath = QStringLiteral("/scenes/tracked.ma");
        return info;
    }

    // As the first member it is constructed before the others and destroyed after them.
    apptest::SettingsSandbox sandbox;
    std::vector<QPointer<FloatingWindow>> opened;
    // A list is shared by all windows of its kind within a test, so the record counts add up from
    // one window to the next.
    Finished<ctf::FileInfo> imports;
    Finished<SolidAssetInfo> planes;
    Finished<TextLayerInfo> texts;
    Finished<CameraLayerInfo> cameras;
};

TEST_F(SmallDialogsTest, TheImportWindowLimitsPointsAndSnapsTheRate) {
    // 300 points are more than the window takes: the limit becomes 250 and the field starts at 50.
    // The three-point scene in the next test gets 3 for both.
    CameraTrackingDialog* dialog = Import(Scene(300, 0.0));
    EXPECT_EQ(dialog->TitleBar()->TitleLabel()->text(), "CAMERA TRACKING IMPORT");
    EXPECT_EQ(dialog->NameField()->text(), "tracked");
    EXPECT_EQ(dialog->PointsField()->text(), "50");
    EXPECT_EQ(dialog->PointsLimit(), 250);
    // A scene without a time unit: 0, marked, until the box is left.
    EXPECT_EQ(dialog->FrameRateList()->currentText(), "0");
    EXPECT_EQ(dialog->FrameRateList()->DisplayMode(), LineEdit::AlertDisplay);
    QLineEdit* rate = dialog->FrameRateList()->lineEdit();
    // The value must be corrected by the time Type() returns. The loops below use TypeOnly() and a
    // separate Tab, so that the mark can be read while the box is still being edited.
    ASSERT_TRUE(dialogtest::Type(*dialog, rate, "0"));
    EXPECT_EQ(dialog->FrameRateList()->currentText(), "1");

    // marked is the state while typing, left the text after leaving the box. The nearest rate
    // wins: 29.9 is 0.07 from 29.97 but 0.1 from 30, and 23.5 is 0.476 from 23.976 but 0.5 from
    // 24. Values beyond the ends go to 1 or 100.
    const struct {
        const char* typed;
        bool marked;
        const char* left;
    } rates[] = {{"29.97", false, "29.97"}, {"29.9", true, "29.97"}, {"30.4", true, "30"},
                 {"23.5", true, "23.976"},  {"150", true, "100"},    {"0.5", true, "1"}};
    for (const auto& c : rates) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(dialogtest::TypeOnly(*dialog, rate, QString::fromLatin1(c.typed)));
        EXPECT_EQ(dialog->FrameRateList()->DisplayMode() == LineEdit::AlertDisplay, c.marked);
        QTest::keyClick(rate, Qt::Key_Tab);
        EXPECT_EQ(dialog->FrameRateList()->currentText(), QLatin1String(c.left));
    }
    // Relies on the order of the list, where index 3 is 25. This is also the rate the delivered
    // record must hold.
    dialogtest::Choose(dialog->FrameRateList(), 3);
    EXPECT_EQ(dialog->FrameRateList()->currentText(), "25");
    EXPECT_EQ(dialog->CurrentFrameRate(), 25.0);

    // Zero is accepted unmarked, so a scene can be imported without points, while 400 is cut to
    // the limit of 250. The last row matters beyond the loop: its 12 is the count expected in the
    // record.
    const struct {
        const char* typed;
        bool marked;
        const char* left;
    } points[] = {{"250", false, "250"}, {"400", true, "250"}, {"0", false, "0"}, {"12", false, "12"}};
    for (const auto& c : points) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(dialogtest::TypeOnly(*dialog, dialog->PointsField(), QString::fromLatin1(c.typed)));
        EXPECT_EQ(dialog->PointsField()->DisplayMode() == LineEdit::AlertDisplay, c.marked);
        QTest::keyClick(dialog->PointsField(), Qt::Key_Tab);
        EXPECT_EQ(dialog->PointsField()->text(), QLatin1String(c.left));
    }
    ASSERT_TRUE(dialogtest::Type(*dialog, dialog->NameField(), "Shot A"));
    QTest::mouseClick(dialog->CreateButton(), Qt::LeftButton);
    // An ASSERT, since the next line indexes the list.
    ASSERT_EQ(imports.records.size(), 1u);
    const ctf::FileInfo& info = imports.records[0];
    EXPECT_EQ(info.name, "Shot A");
    EXPECT_EQ(info.frameRate, 25.0);
    EXPECT_EQ(info.numberOfPoints, 12);
    EXPECT_EQ(info.coordinateSystem, ctf::YUp);
    EXPECT_TRUE(info.videoPath.isEmpty());
    EXPECT_EQ(info.filePath, "/scenes/tracked.ma");
    EXPECT_FALSE(imports.dialogVisible[0]);
}

TEST_F(SmallDialogsTest, TheImportWindowOffersTheFootageAndNormalisesTheRateOnReturn) {
    CameraTrackingDialog* without = Import(Scene(3, 24.0));
    // isHidden() asks about the box's own state, whereas isVisible() would also depend on its
    // parents.
    EXPECT_TRUE(without->ImportVideoBox()->isHidden());
    EXPECT_FALSE(without->ImportVideoBox()->isEnabled());
    EXPECT_EQ(without->VideoPathLabel()->text(), "No video path found");
    EXPECT_EQ(without->PointsField()->text(), "3");
    EXPECT_EQ(without->PointsLimit(), 3);
    // Cancelling must add no record, so the next window's result is the first in the list.
    QTest::mouseClick(without->CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(imports.records.empty());

    CameraTrackingDialog* with = Import(Scene(3, 24.0, QStringLiteral("/plates/take.mov")));
    EXPECT_FALSE(with->ImportVideoBox()->isHidden());
    // The box starts ticked, so Create delivers the footage path without a further click.
    EXPECT_TRUE(with->ImportVideoBox()->isChecked());
    EXPECT_EQ(with->VideoPathLabel()->text(), "/plates/take.mov");
    QTest::mouseClick(with->CreateButton(), Qt::LeftButton);
    ASSERT_EQ(imports.records.size(), 1u);
    EXPECT_EQ(imports.records[0].videoPath, "/plates/take.mov");
    EXPECT_EQ(imports.records[0].frameRate, 24.0);

    CameraTrackingDialog* unticked = Import(Scene(3, 24.0, QStringLiteral("/plates/take.mov")));
    // With the box unticked the record must have an empty path, although the scene named one.
    unticked->ImportVideoBox()->click();
    // Return on a rate outside 1 to 100 accepts the window with the rate normalised.
    ASSERT_TRUE(dialogtest::TypeOnly(*unticked, unticked->FrameRateList()->lineEdit(), "150"));
    // While typing, the raw 150 is reported. Return is pressed without leaving the box, so
    // accepting the window has to bring the rate down to 100 by itself.
    EXPECT_EQ(unticked->CurrentFrameRate(), 150.0);
    QTest::keyClick(unticked->FrameRateList()->lineEdit(), Qt::Key_Return);
    // Two records from three windows, as the cancelled one left none.
    ASSERT_EQ(imports.records.size(), 2u);
    EXPECT_TRUE(imports.records[1].videoPath.isEmpty());
    EXPECT_EQ(imports.records[1].frameRate, 100.0);
}

// Adds a project with an editor sequence. The fixture is built anew for each test, so sizes
// remembered in the document do not carry over to the next one.
class PlaneDialogTest : public SmallDialogsTest {
protected:
    // Gives the editor the 1280 by 720 frame and PAL pixels that later checks look for. Setting
    // the sequence does not make it the current timeline; a test that needs one also stores the
    // timeline kind in the metadata.
    void SetUp() override {
        project::AudioVideoSettings& settings = editor->Settings();
        settings.SetWidth(1280);
        settings.SetHeight(720);
        settings.SetPixelAspectRatio(project::PAR_PAL);
        document->SetSequence(editor);
    }
    // Without a plane the window creates a new one; with a plane it edits that one.
    PlaneSettingsDialog* Open(const project::SolidAssetPtr& plane = nullptr) {
        auto* dialog = new PlaneSettingsDialog(document, plane, nullptr);
        planes.Watch(dialog, &PlaneSettingsDialog::SignalFinished);
        return Keep(dialog);
    }
    project::ProjectPtr document = project::Project::Create(nullptr);
    project::EditorSequencePtr editor =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
};

// The document has a sequence, but no current timeline is stored, so there is nothing to take a
// size from or to match.
TEST_F(PlaneDialogTest, WithoutATimelineTheSizeIsEmptyAndAnEmptySizeIsDeliveredAsOne) {
    for (int i = 0; i < 3; ++i)
        document->Assets().AddAsset(
            project::SolidAsset::Create(L"Plane", {0, 0, 0, 1}, 10, 10, project::PAR_Square));
    PlaneSettingsDialog* dialog = Open();
    EXPECT_EQ(dialog->TitleBar()->TitleLabel()->text(), "PLANE PROPERTIES");
    // The three assets are all called just Plane, so the 4 comes from how many there are and not
    // from a clash of names.
    EXPECT_EQ(dialog->NameField()->text(), "New Plane 4");
    EXPECT_FALSE(dialog->MatchButton()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->WidthEdit()->text().isEmpty());
    EXPECT_TRUE(dialog->HeightEdit()->text().isEmpty());
    EXPECT_EQ(dialog->OkButton()->text(), "Create");
    EXPECT_EQ(dialog->ColorSwatch()->CurrentColor(), QColor(0, 0, 0)) << "no colour was stored yet";
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    ASSERT_EQ(planes.records.size(), 1u);
    // Both fields were left empty, and each is delivered as the smallest size, 1.
    EXPECT_EQ(planes.records[0].width, 1);
    EXPECT_EQ(planes.records[0].height, 1);
    EXPECT_EQ(planes.records[0].assetType, 2);
    // A null ID marks a new plane; an edited plane is delivered with its own ID.
    EXPECT_TRUE(planes.ids[0].IsNull());
}

TEST_F(PlaneDialogTest, SizesColoursAndTheRememberedValues) {
    // Makes the editor sequence the current timeline. Without this entry the size would start
    // empty and the match button would stay hidden, as in the test before.
    document->Metadata().SetIntegerValue(document->ID(), kCurrentTimelineKindKey, DataTypeSequence);
    PlaneSettingsDialog* dialog = Open();
    EXPECT_EQ(dialog->MatchButton()->text(), "Match Editor");
    EXPECT_EQ(dialog->WidthEdit()->text(), "1280");
    EXPECT_EQ(dialog->HeightEdit()->text(), "720");
    EXPECT_EQ(dialog->AspectList()->currentData().toInt(), project::PAR_PAL);
    // Sizes run from 1 to 4096, so 5000 and 0 are marked and then corrected. The final 480 stays
    // in the height field and is what the record must hold.
    const struct {
        LineEdit* edit;
        const char* typed;
        bool marked;
        const char* left;
    } sizes[] = {{dialog->WidthEdit(), "5000", true, "4096"},
                 {dialog->WidthEdit(), "0", true, "1"},
                 {dialog->HeightEdit(), "3112", false, "3112"},
                 {dialog->HeightEdit(), "480", false, "480"}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(dialogtest::TypeOnly(*dialog, c.edit, QString::fromLatin1(c.typed)));
        EXPECT_EQ(c.edit->DisplayMode() == LineEdit::AlertDisplay, c.marked);
        QTest::keyClick(c.edit, Qt::Key_Tab);
        EXPECT_EQ(c.edit->text(), QLatin1String(c.left));
        // Leaving the field corrects the text, so the mark has to be gone as well.
        EXPECT_EQ(c.edit->DisplayMode(), LineEdit::NormalDisplay);
    }
    // The x is dropped and the digits close up to 64, which is the width delivered further down.
    ASSERT_TRUE(dialogtest::TypeOnly(*dialog, dialog->WidthEdit(), "6x4"));
    EXPECT_EQ(dialog->WidthEdit()->text(), "64") << "letters cannot be typed";
    // The presets: white, grey and black.
    const QList<ToolButton*> presets = dialog->PresetColorButtons();
    ASSERT_EQ(presets.size(), 3);
    const QColor expected[] = {QColor(255, 255, 255), QColor(128, 128, 128), QColor(0, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(presets[i], Qt::LeftButton);
        EXPECT_EQ(dialog->ColorSwatch()->CurrentColor(), expected[i]);
    }
    // The loop ended on black, which is also the colour shown when none is stored. Grey makes a
    // remembered colour distinguishable from that default.
    QTest::mouseClick(presets[1], Qt::LeftButton);
    dialogtest::Choose(dialog->AspectList(), 6);
    EXPECT_EQ(dialog->WidthEdit()->text(), "64") << "the aspect does not change the size";
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    ASSERT_EQ(planes.records.size(), 1u);
    const SolidAssetInfo& info = planes.records[0];
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.pixelAspectRatio, project::PAR_Anamorphic3to2);
    // The 8-bit grey level becomes a fraction: 128 / 255 is about 0.502.
    EXPECT_FLOAT_EQ(info.color.R, 128.0f / 255.0f);
    EXPECT_EQ(GetPlaneColor(), QColor(128, 128, 128));
    // Size and aspect are stored under the ID of the current timeline, here the editor. The colour
    // above is read back without the document.
    EXPECT_EQ(document->Metadata().IntegerValue(editor->ID(), oxel::ui::common::MetadataKeyPlaneWidth), 64);
    EXPECT_EQ(document->Metadata().IntegerValue(editor->ID(), oxel::ui::common::MetadataKeyPlaneHeight), 480);
    EXPECT_EQ(document->Metadata().IntegerValue(editor->ID(), oxel::ui::common::MetadataKeyPlaneAspect),
              project::PAR_Anamorphic3to2);

    // The next plane starts from what was accepted; matching gives the editor's own values back.
    PlaneSettingsDialog* next = Open();
    EXPECT_EQ(next->WidthEdit()->text(), "64");
    EXPECT_EQ(next->ColorSwatch()->CurrentColor(), QColor(128, 128, 128));
    // The window opened with the remembered 64; matching replaces it with the editor's 1280.
    QTest::mouseClick(next->MatchButton(), Qt::LeftButton);
    EXPECT_EQ(next->WidthEdit()->text(), "1280");
    EXPECT_EQ(next->AspectList()->currentData().toInt(), project::PAR_PAL);
    QTest::keyClick(next, Qt::Key_Escape);
    EXPECT_EQ(planes.records.size(), 1u);
    // The width field showed 1280 when Escape was pressed, so finding 64 here proves that
    // cancelling did not store it.
    EXPECT_EQ(document->Metadata().IntegerValue(editor->ID(), oxel::ui::common::MetadataKeyPlaneWidth), 64)
        << "a cancelled window stores nothing";
}

TEST_F(PlaneDialogTest, AnEditedPlaneShowsItsOwnValuesAndACustomRatioMatchesAsSquare) {
    const auto shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 10);
    shot->Settings().SetWidth(300);
    shot->Settings().SetHeight(200);
    shot->Settings().SetPixelAspectRatio(project::PAR_Custom);
    shot->Settings().SetCustomPixelAspectRatio(1.7);
    document->Assets().AddAsset(shot);
    // A composite shot needs two entries: the kind of the current timeline and, on the next line,
    // which shot it is.
    document->Metadata().SetIntegerValue(document->ID(), kCurrentTimelineKindKey, DataTypeCompositionAsset);
    document->Metadata().SetKtIDValue(document->ID(), kCurrentCompositionKey, shot->ID());
    const auto plane =
        project::SolidAsset::Create(L"Red", {1.0f, 0.0f, 0.5f, 1.0f}, 640, 480, project::PAR_NTSC);
    // The fields must show the plane's own 640 by 480, not the 300 by 200 of the current shot.
    PlaneSettingsDialog* dialog = Open(plane);
    EXPECT_EQ(dialog->OkButton()->text(), "OK");
    EXPECT_EQ(dialog->MatchButton()->text(), "Match Composite Shot");
    EXPECT_EQ(dialog->NameField()->text(), "Red");
    EXPECT_EQ(dialog->WidthEdit()->text(), "640");
    // The blue part, 0.5, gives 127.5 and is cut to 127; rounding up would give 128.
    EXPECT_EQ(dialog->ColorSwatch()->CurrentColor(), QColor(255, 0, 127));
    EXPECT_EQ(dialog->AspectList()->currentData().toInt(), project::PAR_NTSC);
    QTest::mouseClick(dialog->MatchButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->WidthEdit()->text(), "300");
    // The shot's custom ratio of 1.7 is not carried over; matching selects square pixels instead.
    EXPECT_EQ(dialog->AspectList()->currentText(), "Square Pixels (1.0)");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    ASSERT_EQ(planes.ids.size(), 1u);
    EXPECT_EQ(planes.ids[0], plane->ID());
    // Accepting an edited plane stores its size too, under the shot's ID because the shot is the
    // current timeline.
    EXPECT_EQ(document->Metadata().IntegerValue(shot->ID(), oxel::ui::common::MetadataKeyPlaneWidth), 300);
}

TEST_F(PlaneDialogTest, TheTextBoxSizeIsRememberedAndKeptWithinTheLargestFrame) {
    // 12 and 34 are the position, which the window passes through to the record unchanged.
    TextSettingsDialog* fresh = Keep(new TextSettingsDialog(document, nullptr, nullptr, 12, 34));
    texts.Watch(fresh, &TextSettingsDialog::SignalFinished);
    EXPECT_EQ(fresh->TitleBar()->TitleLabel()->text(), "TEXT PROPERTIES");
    // A starting value is shown with one decimal, while a corrected one is not: compare 400.0 here
    // with 4096 in the table and 4096.0 at the end.
    EXPECT_EQ(fresh->WidthEdit()->text(), "400.0");
    EXPECT_EQ(fresh->HeightEdit()->text(), "400.0");
    // Unlike plane sizes, fractions are allowed, so 250.5 stays. As the last row it is also the
    // width delivered and remembered.
    const struct {
        LineEdit* edit;
        const char* typed;
        bool marked;
        const char* left;
    } sizes[] = {{fresh->WidthEdit(), "0.5", true, "1"},
                 {fresh->WidthEdit(), "5000", true, "4096"},
                 {fresh->WidthEdit(), "250.5", false, "250.5"}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(dialogtest::TypeOnly(*fresh, c.edit, QString::fromLatin1(c.typed)));
        EXPECT_EQ(c.edit->DisplayMode() == LineEdit::AlertDisplay, c.marked);
        QTest::keyClick(c.edit, Qt::Key_Tab);
        EXPECT_EQ(c.edit->text(), QLatin1String(c.left));
    }
    // An emptied height is delivered as the default.
    ASSERT_TRUE(dialogtest::TypeOnly(*fresh, fresh->HeightEdit(), QString()));
    QTest::keyClick(fresh->HeightEdit(), Qt::Key_Return);
    ASSERT_EQ(texts.records.size(), 1u);
    EXPECT_EQ(texts.records[0].type, 6);
    EXPECT_EQ(texts.records[0].x, 12);
    EXPECT_EQ(texts.records[0].y, 34);
    // 250.5 has an exact float value, so a plain comparison is enough.
    EXPECT_EQ(texts.records[0].width, 250.5f);
    EXPECT_EQ(texts.records[0].height, 400.0f);
    // The text box size is stored under the document's own ID, not under a timeline's as the plane
    // size is.
    EXPECT_EQ(document->Metadata().FloatValue(document->ID(), 5100), 250.5f);
    EXPECT_EQ(document->Metadata().FloatValue(document->ID(), 5101), 400.0f);

    TextSettingsDialog* remembered = Keep(new TextSettingsDialog(document, nullptr, nullptr, 0, 0));
    EXPECT_EQ(remembered->WidthEdit()->text(), "250.5");
    // An existing layer's own size comes before the remembered one, but is still brought into
    // range: 5000 becomes 4096 and 0 becomes 1.
    const auto layer = project::TextLayer::Create(L"Title", 5000, 0);
    TextSettingsDialog* editing = Keep(new TextSettingsDialog(document, layer, nullptr, 0, 0));
    EXPECT_EQ(editing->WidthEdit()->text(), "4096.0");
    EXPECT_EQ(editing->HeightEdit()->text(), "1.0");
    EXPECT_EQ(editing->OkButton()->text(), "OK");
}

// Unlike the other windows, this one does not correct a bad value: it marks both fields, shows
// both warnings and disables OK until the near distance is below the far one.
TEST_F(SmallDialogsTest, TheCameraWindowRefusesAFarPlaneInFrontOfTheNearOne) {
    const auto layer = project::CameraLayer::Create(L"Camera 1", 25.3f, 1866.7f, 1777.8f, 100.0f);
    layer->SetNearClip(1.5f);
    layer->SetFarClip(10000.0f);
    CameraSettingsDialog* dialog = Keep(new CameraSettingsDialog(layer, nullptr));
    cameras.Watch(dialog, &CameraSettingsDialog::SignalFinished);
    EXPECT_EQ(dialog->TitleBar()->TitleLabel()->text(), "CAMERA PROPERTIES");
    EXPECT_EQ(dialog->NameField()->text(), "Camera 1");
    EXPECT_EQ(dialog->NearEdit()->text(), "1.5");
    EXPECT_EQ(dialog->FarEdit()->text(), "10000");
    // A row changes one field and keeps what earlier rows left, so the order matters. Near 2 is
    // right against far 10000, then far 1 is wrong against near 2, and far 100 is right again. The
    // last row leaves near empty, which the Return check below needs.
    const struct {
        LineEdit* edit;
        const char* typed;
        bool wrong;
    } cases[] = {
        {dialog->NearEdit(), "10000", true}, // equal counts as wrong
        {dialog->NearEdit(), "20000", true}, {dialog->NearEdit(), "2", false},
        {dialog->FarEdit(), "1", true},      {dialog->FarEdit(), "", true}, // not a number
        {dialog->FarEdit(), "100", false},   {dialog->NearEdit(), "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(dialogtest::TypeOnly(*dialog, c.edit, QString::fromLatin1(c.typed)));
        const int mode = c.wrong ? LineEdit::AlertDisplay : LineEdit::NormalDisplay;
        EXPECT_EQ(dialog->NearEdit()->DisplayMode(), mode);
        // Both fields take the same mark whichever was edited, since it is the pair that is wrong.
        EXPECT_EQ(dialog->FarEdit()->DisplayMode(), mode);
        EXPECT_EQ(dialog->NearWarning()->isVisibleTo(dialog), c.wrong);
        EXPECT_EQ(dialog->FarWarning()->isVisibleTo(dialog), c.wrong);
        EXPECT_EQ(dialog->OkButton()->isEnabled(), !c.wrong);
    }
    // Return does nothing while the values are wrong.
    QTest::keyClick(dialog->NearEdit(), Qt::Key_Return);
    // The disabled button does not cover the keyboard, so Return has to be refused as well, with
    // the window kept open.
    EXPECT_TRUE(cameras.records.empty());
    EXPECT_TRUE(dialog->isVisible());
    // 2.25 is below the far distance of 100, which enables OK again; a click on a disabled button
    // would deliver nothing.
    ASSERT_TRUE(dialogtest::TypeOnly(*dialog, dialog->NearEdit(), "2.25"));
    ASSERT_TRUE(dialogtest::Type(*dialog, dialog->NameField(), "Tracked"));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    ASSERT_EQ(cameras.records.size(), 1u);
    EXPECT_EQ(cameras.records[0].type, 2);
    EXPECT_EQ(cameras.records[0].name, L"Tracked");
    EXPECT_EQ(cameras.records[0].nearClip, 2.25f);
    // The far distance comes from the table's 100, not from the 10000 the layer was opened with.
    EXPECT_EQ(cameras.records[0].farClip, 100.0f);
}

} // namespace
