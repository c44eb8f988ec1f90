// The media and image property windows on the X server over real files written by the test: the
// choice between the full and the relink form, the information texts, the frame-rate and aspect
// overrides with their "From File" boxes, the relink, and what accepting hands back.

#include "DialogTestSupport.h"
#include "RecordingMainWindow.h"
#include "ScriptedPrompts.h"
#include "TestMediaFiles.h"
#include "ToolMedia.h"

#include <common/application/OxelApplication.h>
#include <common/dialogs/ImageSettingsDialog.h>
#include <common/dialogs/MediaSettingsDialog.h>
#include <common/dialogs/SettingsDialogParts.h>
#include <common/document/OxelDocument.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ColorBlockWidget.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PipetteButton.h>

#include <project/AssetList.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaManager.h>
#include <project/MediaVideoStream.h>
#include <project/Project.h>
#include <project/TimeCode.h>

#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace oxel::ui::common;
namespace project = oxel::project;
using dialogtest::Finished;

namespace {

// Opens the media and image property windows over files in a temporary folder and checks what they
// show and what they hand back. A test makes an asset, opens a window on it through OpenMedia or
// OpenImage with the status and problem codes of its last load, and then works the controls. The
// members media and image watch the finish signals and gather the records of accepted windows. The
// document belongs to the application and is shared, so SetUp lends it this test's main window and
// project, and TearDown takes both back after deleting the windows still open.
class AssetDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // folder to write to.
        ASSERT_TRUE(folder.isValid());
        document->SetMainWindow(&window);
        document->SetProject(project);
    }
    void TearDown() override {
        // Windows a test has already deleted are null by now, and deleting null does nothing. The
        // rest go before the document loses its main window and project, because they were built
        // on that document.
        for (const QPointer<FloatingWindow>& dialog : opened)
            delete dialog.data();
        document->SetMainWindow(nullptr);
        document->SetProject(nullptr);
    }

    QString Path(const QString& name) const { return folder.filePath(name); }
    // The movie is written before the asset is made, so the asset finds a readable file. Calling
    // Asset alone for a name that was never written gives a missing one.
    project::MediaAssetPtr Clip(const QString& name, const mediatest::MovieFixture& movie) {
        mediatest::WriteMovie(Path(name).toStdString(), movie);
        return Asset(name);
    }
    project::MediaAssetPtr Asset(const QString& name) {
        const auto asset = project->Media().CreateMediaAsset(Path(name).toStdWString());
        project->Assets().AddAsset(asset);
        return asset;
    }
    static mediatest::MovieFixture Movie(int frames, bool audio,
                                         const std::string& pixelFormat = std::string()) {
        mediatest::MovieFixture movie;
        movie.container = "avi";
        mediatest::VideoFixture video;
        video.frames = frames;
        video.pixelFormat = pixelFormat;
        movie.video = video;
        if (audio) {
            mediatest::AudioFixture sound;
            // Makes the sound as long as the picture at 25 frames a second: 750 frames give
            // 1440000 samples, which is 30 seconds at 48000 Hz. Multiplying before dividing keeps
            // short movies exact, 3 frames giving 5760 samples.
            sound.samples = 48000LL * frames / 25;
            movie.audio = sound;
        }
        return movie;
    }
    // The codes default to 0, a load without trouble. The window is watched before it is shown, so
    // no finish can be missed. The check on Show is an EXPECT because a fatal gtest assertion
    // cannot be used in a function that returns a value.
    MediaSettingsDialog* OpenMedia(const project::MediaAssetPtr& asset, int status = 0, int problem = 0) {
        auto* dialog = new MediaSettingsDialog(asset, project, document, status, problem, nullptr);
        opened.push_back(dialog);
        media.Watch(dialog, &MediaSettingsDialog::SignalFinished);
        EXPECT_TRUE(dialogtest::Show(*dialog));
        return dialog;
    }
    // Works like OpenMedia, but the records land in image, so the two kinds of window are counted
    // apart.
    ImageSettingsDialog* OpenImage(const project::ImageAssetPtr& asset, int status = 0, int problem = 0) {
        auto* dialog = new ImageSettingsDialog(asset, project, document, status, problem, nullptr);
        opened.push_back(dialog);
        image.Watch(dialog, &ImageSettingsDialog::SignalFinished);
        EXPECT_TRUE(dialogtest::Show(*dialog));
        return dialog;
    }

    QTemporaryDir folder;
    // Answers the file chooser. While its list of files is empty the chooser counts as cancelled,
    // and asked keeps what was requested.
    apptest::ScriptedPrompts prompts;
    recording::RecordingMainWindow window;
    // Outlives the fixture, which is why TearDown must clear the pointer to the window member
    // above.
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    project::ProjectPtr project = project::Project::Create(nullptr);
    // QPointer turns null when its window is deleted, so a test may delete a window itself without
    // TearDown deleting it twice.
    std::vector<QPointer<FloatingWindow>> opened;
    Finished<MediaAssetInfo> media;
    Finished<ImageAssetInfo> image;
};

TEST_F(AssetDialogsTest, TheMediaFormFollowsTheFileAndItsLastLoad) {
    const auto both = Clip("both.avi", Movie(3, true));
    const auto videoOnly = Clip("video.avi", Movie(3, false));
    const auto missing = Asset("gone.avi");
    ASSERT_EQ(both->MediaFileStatus(), project::MediaAsset::Ok);
    ASSERT_EQ(missing->MediaFileStatus(), project::MediaAsset::Missing);
    // Status 0, 13 and 15 open the full form and 9 opens the relink form. Problem 1 is a video
    // that cannot be decoded: with no sound beside it nothing usable is left and the relink form
    // opens, while with sound the full form stays and shows a message. The missing file opens the
    // relink form even with both codes 0, so the asset's own state counts as well. Only that row
    // offers the relink button.
    const struct {
        const char* name;
        project::MediaAssetPtr asset;
        int status, problem;
        bool relink;
        const char* message; // null: none
        bool relinkButton;
    } cases[] = {
        {"readable", both, 0, 0, false, nullptr, false},
        {"result 13 is readable", both, 13, 0, false, nullptr, false},
        {"result 15 is readable", both, 15, 0, false, nullptr, false},
        {"offline at its load", both, 9, 0, true, "The file could not be imported.", false},
        {"video only, not decodable", videoOnly, 0, 1, true, "The file could not be imported.", false},
        {"undecodable video beside sound", both, 0, 1, false, "The video stream is not supported", false},
        {"missing", missing, 0, 0, true, "The file could not be found at its location.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaSettingsDialog* dialog = OpenMedia(c.asset, c.status, c.problem);
        EXPECT_EQ(dialog->TitleBar()->TitleLabel()->text(), "MEDIA PROPERTIES");
        EXPECT_EQ(dialog->IsRelinkForm(), c.relink);
        EXPECT_EQ(dialog->NameField()->text(), QString::fromStdWString(c.asset->Name()));
        EXPECT_EQ(dialog->PathEdit()->text(), QString::fromStdWString(c.asset->Filename()));
        EXPECT_TRUE(dialog->PathEdit()->isReadOnly());
        if (c.message) {
            ASSERT_NE(dialog->MessageLabel(), nullptr);
            EXPECT_EQ(dialog->MessageLabel()->text(), QLatin1String(c.message));
        } else {
            EXPECT_EQ(dialog->MessageLabel(), nullptr);
        }
        // The button may not exist at all, so the pointer is tested first. isVisibleTo asks
        // whether the button would show within the dialog, whatever the state of the dialog
        // itself.
        EXPECT_EQ(dialog->RelinkButton() && dialog->RelinkButton()->isVisibleTo(dialog), c.relinkButton);
        EXPECT_EQ(dialog->Group("VIDEO") != nullptr, !c.relink);
        // Closes this row's window before the next one opens. The entry in opened becomes null by
        // itself.
        delete dialog;
    }
}

// A camera file's fields as its stream says they run, from a transport stream as ffmpeg writes an
// interlaced one: the full form's field type names them.
TEST_F(AssetDialogsTest, TheFieldTypeIsTheOrderTheFileGivesItsFields) {
    // The interlaced rows need both parts: setfield marks the frames with a field order, and the
    // two flags make the encoder code them as interlaced. The progressive row adds nothing to the
    // command.
    const struct {
        const char* name;
        std::vector<std::string> coding;
        const char* shown;
    } cases[] = {
        {"upper field first",
         {"-vf", "setfield=tff", "-flags", "+ildct+ilme"},
         "Interlaced (Upper Field First)"},
        {"lower field first",
         {"-vf", "setfield=bff", "-flags", "+ildct+ilme"},
         "Interlaced (Lower Field First)"},
        {"progressive", {}, "Non-interlaced (Progressive)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns the case name into a file name without spaces, such as "upper-field-first.m2t", so
        // the rows do not overwrite one another.
        const QString name = QStringLiteral("%1.m2t").arg(QString::fromLatin1(c.name).replace(' ', '-'));
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25", "-t", "1"};
        // ffmpeg applies options to the file named after them, so the coding options must come
        // after the input and before the output path, which is added last.
        args.insert(args.end(), c.coding.begin(), c.coding.end());
        for (const char* tail : {"-c:v", "mpeg2video", "-f", "mpegts"})
            args.emplace_back(tail);
        args.push_back(Path(name).toStdString());
        std::string errors;
        ASSERT_TRUE(mediatest::RunFfmpegTool(args, &errors)) << errors;
        const auto clip = Asset(name);
        ASSERT_EQ(clip->MediaFileStatus(), project::MediaAsset::Ok);
        MediaSettingsDialog* dialog = OpenMedia(clip);
        Label* field = dialog->ValueLabel(MediaSettingsDialog::FieldTypeText);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().toStdString(), c.shown);
        delete dialog;
    }
}

TEST_F(AssetDialogsTest, TheFullFormTellsWhatTheFileHolds) {
    // 750 frames at 25 a second last 30 seconds, hence the duration 00:00:30:00 below.
    const auto clip = Clip("long.avi", Movie(750, true));
    MediaSettingsDialog* dialog = OpenMedia(clip);
    const auto text = [&](int key) {
        Label* label = dialog->ValueLabel(key);
        return label ? label->text() : QStringLiteral("<none>");
    };
    // Movie sets no picture size, so this is the size the movie fixture has by default.
    EXPECT_EQ(text(MediaSettingsDialog::ResolutionText), "16 x 16");
    EXPECT_EQ(text(MediaSettingsDialog::BitDepthText), "24-bit");
    EXPECT_EQ(text(MediaSettingsDialog::FieldTypeText), "Non-interlaced (Progressive)");
    EXPECT_EQ(text(MediaSettingsDialog::DurationText), "00:00:30:00");
    EXPECT_EQ(text(MediaSettingsDialog::ContainerText), "AVI");
    EXPECT_EQ(text(MediaSettingsDialog::AudioFormatText), "16-bit Stereo");
    EXPECT_EQ(text(MediaSettingsDialog::SampleRateText), "48000 Hz");
    EXPECT_FALSE(text(MediaSettingsDialog::VideoCodecText).isEmpty());
    // The expected text is worked out from the file on disk, because the encoded size is not fixed
    // by the test.
    EXPECT_EQ(text(MediaSettingsDialog::FileSizeText),
              FormatFileSize(double(QFileInfo(Path("long.avi")).size())));
    EXPECT_EQ(dialog->ValueLabel(MediaSettingsDialog::ResolutionText)->styleSheet(), "margin-left:9px;");
    EXPECT_NE(dialog->Group("AUDIO"), nullptr);
    EXPECT_EQ(dialog->Group("ALPHA"), nullptr) << "24-bit video has no alpha";
    EXPECT_EQ(dialog->AlphaTypeList(), nullptr);
    EXPECT_EQ(dialog->OkButton()->text(), "OK");
    EXPECT_TRUE(dialog->OkButton()->isDefault());

    const auto alpha = Clip("alpha.avi", Movie(3, false, "bgra"));
    // Makes sure the bgra movie really came back with four channels of 8 bits. Without them the
    // window would have no reason to show the ALPHA group.
    ASSERT_EQ(alpha->VideoStream()->PixelBitCount(), 32);
    MediaSettingsDialog* withAlpha = OpenMedia(alpha);
    EXPECT_NE(withAlpha->Group("ALPHA"), nullptr);
    ASSERT_NE(withAlpha->AlphaTypeList(), nullptr);
    EXPECT_EQ(withAlpha->AlphaTypeList()->currentText(), "None / Ignore");
    EXPECT_EQ(withAlpha->AlphaColorSwatch()->CurrentColor(), QColor(0, 0, 0));
    EXPECT_EQ(withAlpha->ValueLabel(MediaSettingsDialog::BitDepthText)->text(), "32-bit");
    // Sends the pipette's signal directly in place of picking a colour off the screen. The swatch
    // has to follow it.
    emit withAlpha->AlphaPipette()->SignalCurrentColor(QColor(10, 20, 30));
    EXPECT_EQ(withAlpha->AlphaColorSwatch()->CurrentColor(), QColor(10, 20, 30));
    // The alpha choices are shown, not applied: the record has no place for them.
    QTest::mouseClick(withAlpha->OkButton(), Qt::LeftButton);
    // One record, although two windows were opened: the first was never accepted and stays open
    // until TearDown.
    ASSERT_EQ(media.records.size(), 1u);
    EXPECT_FALSE(media.records[0].overrideFrameRate);
}

TEST_F(AssetDialogsTest, TheFrameRateAndAspectOverridesAreHandedBack) {
    const auto clip = Clip("rate.avi", Movie(750, true));
    MediaSettingsDialog* dialog = OpenMedia(clip);
    ComboBox* rates = dialog->FrameRateList();
    EXPECT_TRUE(dialog->FrameRateFromFile()->isChecked());
    // While "From File" is checked the list shows the file's rate but cannot be edited. The aspect
    // list follows its own box in the same way.
    EXPECT_FALSE(rates->isEnabled());
    EXPECT_EQ(rates->currentText(), "25");
    EXPECT_FALSE(dialog->AspectList()->isEnabled());
    EXPECT_EQ(dialog->AspectList()->currentText(), "Square Pixels (1.0)");

    dialog->FrameRateFromFile()->click();
    EXPECT_TRUE(rates->isEnabled());
    // A typed rate settles on one the window accepts: 23.5 becomes 23.976, 24.2 falls to 24, 30.5
    // goes up to 31 and 150 is held to 100. The frame count stays the same, so the 30 seconds at
    // 25 shrink to 7.5 seconds at 100.
    const struct {
        const char* typed;
        const char* left;
        double rate;
    } cases[] = {
        {"23.5", "23.976", 23.976}, {"24.2", "24", 24.0}, {"30.5", "31", 31.0}, {"150", "100", 100.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(dialogtest::Type(*dialog, rates->lineEdit(), QString::fromLatin1(c.typed)));
        EXPECT_EQ(rates->currentText(), QLatin1String(c.left));
        EXPECT_DOUBLE_EQ(dialog->EditedFrameRate(), c.rate);
        // The duration follows the rate the frames are counted at.
        EXPECT_EQ(dialog->ValueLabel(MediaSettingsDialog::DurationText)->text(),
                  QString::fromStdString(project::TimeCode::FromFrame(750, c.rate).ToString()));
    }
    dialogtest::Choose(rates, 3);
    EXPECT_EQ(rates->currentText(), "25");
    EXPECT_DOUBLE_EQ(dialog->EditedFrameRate(), 25.0);
    // TypeOnly leaves the entry unfinished, unlike Type above. The field shows an alert for 29.9
    // until the entry is settled.
    ASSERT_TRUE(dialogtest::TypeOnly(*dialog, rates->lineEdit(), "29.9"));
    EXPECT_EQ(rates->DisplayMode(), LineEdit::AlertDisplay);

    dialog->AspectFromFile()->click();
    EXPECT_TRUE(dialog->AspectList()->isEnabled());
    dialogtest::Choose(dialog->AspectList(), 4);
    // Accepting finishes the rate still being typed.
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    ASSERT_EQ(media.records.size(), 1u);
    const MediaAssetInfo& info = media.records[0];
    // Type 0 marks a media record. The image window hands back 1.
    EXPECT_EQ(info.assetType, 0);
    EXPECT_EQ(info.name, clip->Name());
    EXPECT_TRUE(info.overrideFrameRate);
    // The 29.9 left in the field was settled to 29.97 by the click on OK.
    EXPECT_DOUBLE_EQ(info.frameRate, 29.97);
    EXPECT_TRUE(info.overridePixelAspectRatio);
    EXPECT_EQ(info.pixelAspectRatio, project::PAR_PALWide);
    EXPECT_EQ(media.ids[0], clip->ID());
    // The window is already hidden when it reports that it has finished.
    EXPECT_FALSE(media.dialogVisible[0]);

    // Checking "From File" again gives the file's own values back.
    MediaSettingsDialog* again = OpenMedia(clip);
    // The first window's overrides went into its record and not into the clip, so this window
    // opens on the file's own rate again. The first click frees the list for typing 50, and the
    // second brings back 25 and locks it.
    again->FrameRateFromFile()->click();
    ASSERT_TRUE(dialogtest::Type(*again, again->FrameRateList()->lineEdit(), "50"));
    again->FrameRateFromFile()->click();
    EXPECT_EQ(again->FrameRateList()->currentText(), "25");
    EXPECT_FALSE(again->FrameRateList()->isEnabled());
    QTest::keyClick(again, Qt::Key_Escape);
    EXPECT_EQ(media.records.size(), 1u) << "Escape hands back nothing";
}

TEST_F(AssetDialogsTest, ASoundFileAndAnUndecodableVideoKeepTheirOverridesAsTheyWere) {
    mediatest::WriteWav(Path("sound.wav").toStdString(), 44100, 1, 44100 * 2);
    const auto sound = Asset("sound.wav");
    MediaSettingsDialog* dialog = OpenMedia(sound);
    EXPECT_EQ(dialog->Group("VIDEO"), nullptr);
    EXPECT_NE(dialog->Group("AUDIO"), nullptr);
    // A sound file gets no frame rate list at all. With an undecodable video, further down, the
    // list exists but is hidden.
    EXPECT_EQ(dialog->FrameRateList(), nullptr);
    EXPECT_EQ(dialog->ValueLabel(MediaSettingsDialog::AudioFormatText)->text(), "16-bit Mono");
    EXPECT_EQ(dialog->ValueLabel(MediaSettingsDialog::SampleRateText)->text(), "44100 Hz");
    EXPECT_EQ(dialog->ValueLabel(MediaSettingsDialog::ContainerText)->text(),
              "Waveform Audio File Format (WAV)");
    EXPECT_EQ(dialog->ValueLabel(MediaSettingsDialog::DurationText)->text(),
              QString::fromStdString(sound->AudioStream()->DurationTimeCode()));
    ASSERT_TRUE(dialogtest::Type(*dialog, dialog->NameField(), "Voice"));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    ASSERT_EQ(media.records.size(), 1u);
    EXPECT_EQ(media.records[0].name, L"Voice");
    EXPECT_FALSE(media.records[0].overrideFrameRate);
    // With no controls for them, the rate and ratio are still filled in, as 30 and square pixels.
    // The cleared flags tell that neither is an override.
    EXPECT_EQ(media.records[0].frameRate, 30.0);
    EXPECT_FALSE(media.records[0].overridePixelAspectRatio);
    EXPECT_EQ(media.records[0].pixelAspectRatio, project::PAR_Square);

    const auto clip = Clip("broken.avi", Movie(3, true));
    {
        // The options are copied, changed and set back as a whole, which keeps the clip's other
        // overrides as they were.
        project::MediaAsset::OverrideOptions options = clip->Override();
        options.OverrideFrameRate = true;
        options.FrameRate = 12.0;
        clip->SetOverride(options);
    }
    // Problem 1 on a clip with sound gives the full form, with its video controls hidden.
    MediaSettingsDialog* undecodable = OpenMedia(clip, 0, 1);
    EXPECT_FALSE(undecodable->IsRelinkForm());
    EXPECT_FALSE(undecodable->FrameRateList()->isVisible());
    QTest::mouseClick(undecodable->OkButton(), Qt::LeftButton);
    ASSERT_EQ(media.records.size(), 2u);
    // The override of 12 set on the clip must come back unchanged although the user could not see
    // it. Were it dropped, accepting this window would lose the clip's rate.
    EXPECT_TRUE(media.records[1].overrideFrameRate);
    EXPECT_DOUBLE_EQ(media.records[1].frameRate, 12.0);
    EXPECT_FALSE(media.records[1].overridePixelAspectRatio);
}

TEST_F(AssetDialogsTest, AMissingFileIsRelinkedFromTheWindow) {
    // No such file has been written, so the window opens in its relink form.
    const auto clip = Asset("moved.avi");
    MediaSettingsDialog* dialog = OpenMedia(clip);
    ASSERT_TRUE(dialog->IsRelinkForm());
    mediafiles::WriteClip(Path("found.avi"));

    // Cancelling the chooser leaves the window open.
    QTest::mouseClick(dialog->RelinkButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(media.records.empty());
    // The chooser was really opened, once. Without this check, a button that did nothing would
    // pass as a cancel.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, apptest::ScriptedPrompts::Asked::File);

    prompts.files = {Path("found.avi")};
    QTest::mouseClick(dialog->RelinkButton(), Qt::LeftButton);
    // The relink changes the asset itself at once, both its path and its status. The overrides in
    // the other tests only travel in the record.
    EXPECT_EQ(clip->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_EQ(clip->Filename(), Path("found.avi").toStdWString());
    ASSERT_EQ(media.records.size(), 1u) << "a relink accepts the window";
    EXPECT_EQ(media.records[0].name, clip->Name());
    EXPECT_FALSE(media.records[0].overrideFrameRate);
}

TEST_F(AssetDialogsTest, TheImageWindowOverridesOnlyThePixelAspectRatio) {
    // Width and height differ, so a swapped resolution text would show.
    ASSERT_TRUE(mediafiles::WriteImage(Path("still.png"), Qt::red, 8, 6));
    const auto still = project::ImageAsset::Create(Path("still.png").toStdWString());
    project->Assets().AddAsset(still);
    ImageSettingsDialog* dialog = OpenImage(still);
    EXPECT_EQ(dialog->TitleBar()->TitleLabel()->text(), "IMAGE PROPERTIES");
    EXPECT_FALSE(dialog->IsRelinkForm());
    EXPECT_EQ(dialog->ResolutionLabel()->text(), "8 x 6");
    EXPECT_EQ(dialog->BitDepthLabel()->text(), QStringLiteral("%1-bit").arg(still->PixelBitCount()));
    EXPECT_EQ(dialog->FileSizeLabel()->text(), FormatFileSize(double(QFileInfo(Path("still.png")).size())));
    EXPECT_TRUE(dialog->AspectFromFile()->isChecked());
    EXPECT_FALSE(dialog->AspectList()->isEnabled());
    EXPECT_EQ(dialog->AspectList()->currentText(), "Square Pixels (1.0)");
    dialog->AspectFromFile()->click();
    EXPECT_TRUE(dialog->AspectList()->isEnabled());
    // Entry 5 of the list is the anamorphic 4 to 3 ratio checked in the record below.
    dialogtest::Choose(dialog->AspectList(), 5);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    ASSERT_EQ(image.records.size(), 1u);
    EXPECT_EQ(image.records[0].assetType, 1);
    EXPECT_TRUE(image.records[0].overridePixelAspectRatio);
    EXPECT_EQ(image.records[0].pixelAspectRatio, project::PAR_Anamorphic4to3);

    // An image with a ratio of its own opens overridden; "From File" goes back to square pixels.
    still->SetPixelAspectRatio(project::PAR_PAL);
    ImageSettingsDialog* overridden = OpenImage(still);
    EXPECT_FALSE(overridden->AspectFromFile()->isChecked());
    // The entry's data holds the ratio's enum value, so this check does not depend on the wording
    // of the list.
    EXPECT_EQ(overridden->AspectList()->currentData().toInt(), project::PAR_PAL);
    overridden->AspectFromFile()->click();
    EXPECT_EQ(overridden->AspectList()->currentData().toInt(), project::PAR_Square);
    // Accepting with "From File" checked hands back a cleared flag and square pixels, not the PAL
    // ratio still set on the image.
    QTest::mouseClick(overridden->OkButton(), Qt::LeftButton);
    ASSERT_EQ(image.records.size(), 2u);
    EXPECT_FALSE(image.records[1].overridePixelAspectRatio);
    EXPECT_EQ(image.records[1].pixelAspectRatio, project::PAR_Square);
}

TEST_F(AssetDialogsTest, TheImageRelinkFormFollowsTheLoadCodesAndHandsBackTheNameAlone) {
    ASSERT_TRUE(mediafiles::WriteImage(Path("there.png"), Qt::blue));
    const auto present = project::ImageAsset::Create(Path("there.png").toStdWString());
    // Gives the image a ratio of its own, so the end of the test can tell whether the relink form
    // carries it along.
    present->SetPixelAspectRatio(project::PAR_PAL);
    const auto missing = project::ImageAsset::Create(Path("gone.png").toStdWString());
    // Status 9 or problem 10 opens the relink form, while 10 as a status does not: the same number
    // means different things in the two places. In the two rows with status 9, the file's presence
    // on disk decides the message and whether the relink button is offered.
    const struct {
        const char* name;
        project::ImageAssetPtr asset;
        int status, problem;
        bool relink;
        const char* message;
        bool relinkButton;
    } cases[] = {
        {"read", present, 0, 0, false, nullptr, false},
        {"status 10 still reads", present, 10, 0, false, nullptr, false},
        {"not scaled", present, 0, 10, true, "The file could not be imported.", false},
        {"offline", present, 9, 0, true, "The file could not be imported.", false},
        // The image's own status plays no part in the choice: a missing file read fine earlier
        // shows the full form.
        {"missing but read", missing, 0, 0, false, nullptr, false},
        {"missing", missing, 9, 0, true, "The file could not be found at its location.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSettingsDialog* dialog = OpenImage(c.asset, c.status, c.problem);
        EXPECT_EQ(dialog->IsRelinkForm(), c.relink);
        if (c.message) {
            EXPECT_EQ(dialog->MessageLabel()->text(), QLatin1String(c.message));
        }
        EXPECT_EQ(dialog->RelinkButton() && dialog->RelinkButton()->isVisibleTo(dialog), c.relinkButton);
        delete dialog;
    }
    // Problem 10 opens the relink form although the file is there, and its name can still be
    // edited.
    ImageSettingsDialog* renamed = OpenImage(present, 0, 10);
    ASSERT_TRUE(dialogtest::Type(*renamed, renamed->NameField(), "Renamed"));
    QTest::mouseClick(renamed->OkButton(), Qt::LeftButton);
    ASSERT_EQ(image.records.size(), 1u);
    EXPECT_EQ(image.records[0].name, L"Renamed");
    // The image holds a PAL ratio, yet the record says square pixels and no override. Whoever
    // applies a record from the relink form must take the name from it and not read the ratio as a
    // choice of the user.
    EXPECT_FALSE(image.records[0].overridePixelAspectRatio);
    EXPECT_EQ(image.records[0].pixelAspectRatio, project::PAR_Square);
}

} // namespace
