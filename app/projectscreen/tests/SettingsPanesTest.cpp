// The project screen's two settings panes on the X server, driven by key clicks into their fields:
// marks while typing and corrections when editing ends, the frame-rate rules, the template box
// (order, matching, saving and deleting through the real dialog), the values a pane gives, the
// notifications it follows and passes on, and the measured widths.

#include "RecordingMainWindow.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <model/SettingsNames.h>
#include <projectscreen/EditorSettingsPane.h>
#include <projectscreen/ProjectScreenModel.h>
#include <projectscreen/ProjectSettingsPane.h>

#include <common/application/OxelApplication.h>
#include <common/dialogs/TemplateDialog.h>
#include <common/document/OxelDocument.h>
#include <common/formats/CompositionTemplates.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ToolButton.h>
#include <kit/UiTheme.h>

#include <project/EditorSequence.h>
#include <project/Project.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace oxel;
using namespace oxel::ui::common;
using namespace oxel::ui::projectscreen;

namespace {

// A built-in template file of the installation (type "0").
void WriteShippedTemplate(const QString& folder, const QString& file, const QString& name, int width,
                          int height, double rate, double aspect, int sampleRate) {
    // QFile makes no folders, so SetUp creates the path beforehand. A failed assertion here
    // returns from this helper only and the test goes on, though it is marked as failed.
    QFile out(folder + "/" + file + ".lvkw");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Each arg call fills the lowest marker still open, so the order of the calls must follow %1
    // to %6. The name is put in unescaped and must not hold characters that mean something in XML.
    // The file is closed, and so fully written, when the helper returns.
    out.write(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><templates><template version=\"1.0.0\" "
                       "type=\"0\"><name>%1</name><video width=\"%2\" height=\"%3\" framerate=\"%4\" "
                       "pixelaspectratio=\"%5\"/><audio samplerate=\"%6\"/></template></templates>")
            .arg(name)
            .arg(width)
            .arg(height)
            .arg(rate)
            .arg(aspect)
            .arg(sampleRate)
            .toUtf8());
}

// The panes are tested without the screen around them, so no render engine is needed. Each test
// builds its own pane over the fixture's sequence, and notices travel from the model to the pane
// and on to the recording window.
class SettingsPanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder lies inside the sandbox's installation, so the template list holds only what
        // a test has written there itself.
        templates = sandbox.InstallFolder("Templates") + "/AV";
        QDir().mkpath(templates);
        project::AudioVideoSettings& settings = sequence->Settings();
        settings.SetWidth(1280);
        settings.SetHeight(720);
        settings.SetFrameRate(25.0);
        settings.SetPixelAspectRatio(project::PAR_Square);
        settings.SetAudioSampleRate(project::SampleRate_48000);
        project->SetSequence(sequence);
        document->SetProject(project);
        document->SetMainWindow(&window);
        // Gives the sequence's generated ID a fixed name, so that the recorded lines can be
        // compared as plain text.
        window.Name(sequence->ID(), "sequence");
    }
    // The document belongs to the application and outlives the fixture, so it must let go of the
    // window and the project here.
    void TearDown() override {
        document->SetMainWindow(nullptr);
        document->SetProject(nullptr);
    }
    // The pane fills its template box while it is being built, so template files are written
    // before this call; templates saved later need RefreshTemplates. The model is attached for the
    // sequence's notices only.
    std::unique_ptr<EditorSettingsPane> MakePane() {
        auto pane = std::make_unique<EditorSettingsPane>(sequence->Settings(), nullptr);
        pane->SetModel(model, {DataTypeSequence});
        pane->resize(700, 500);
        return pane;
    }
    // Replaces the text as a user would, then ends the editing with Return when asked.
    static void Type(QLineEdit* edit, const QString& text, bool finish) {
        // With an empty text only the Backspace acts, which is how the tests reach an emptied
        // field.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        if (finish)
            QTest::keyClick(edit, Qt::Key_Return);
    }
    static QStringList Entries(ComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        return texts;
    }

    apptest::SettingsSandbox sandbox;
    QString templates;
    recording::RecordingMainWindow window;
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 250);
    // Members are built in the order of declaration, so the model must stay below the document it
    // takes. It is made before SetUp gives that document its project.
    ProjectScreenModelPtr model = std::make_shared<ProjectScreenModel>(document);
};

TEST_F(SettingsPanesTest, SizesAreMarkedWhileTypedAndBroughtIntoRangeWhenEditingEnds) {
    const auto pane = MakePane();
    ASSERT_TRUE(kittest::ShowExposed(*pane));
    // Each row holds the field, the typed text, whether it is marked while typing, and the text
    // after Return. The rows sit on both sides of the limits, 1 to 4096 for a width and 1 to 3112
    // for a height: 4096 passes unmarked, while 4097 is marked and becomes 4096.
    struct Case {
        bool width;
        const char* typed;
        bool marked;
        const char* finished;
    } cases[] = {
        {true, "4096", false, "4096"}, {true, "4097", true, "4096"}, {true, "5000", true, "4096"},
        {true, "0", true, "1"},        {true, "720", false, "720"},  {false, "3112", false, "3112"},
        {false, "3113", true, "3112"}, {false, "0", true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width ? "width " : "height ") + c.typed);
        LineEdit* edit = c.width ? pane->WidthEdit() : pane->HeightEdit();
        // Return is held back so that the mark can be read while the value is still out of range;
        // it is pressed only after that check.
        Type(edit, c.typed, false);
        EXPECT_EQ(edit->DisplayMode(), c.marked ? LineEdit::AlertDisplay : LineEdit::NormalDisplay);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), c.finished);
        EXPECT_EQ(edit->DisplayMode(), LineEdit::NormalDisplay);
    }
    // An empty field is marked and never finishes editing; ending the editing for the screen
    // gives it the smallest size rather than none.
    Type(pane->WidthEdit(), "", true);
    EXPECT_EQ(pane->WidthEdit()->DisplayMode(), LineEdit::AlertDisplay);
    // GetSettings reads the fields as they stand, so an emptied width comes out as 0. Code that
    // wants a usable size must call FinishEditing first, as the screen does on leaving.
    EXPECT_EQ(pane->GetSettings().Width(), 0);
    pane->FinishEditing();
    EXPECT_EQ(pane->WidthEdit()->text(), "1");
    EXPECT_EQ(pane->GetSettings().Width(), 1);
}

TEST_F(SettingsPanesTest, TheFrameRateFollowsItsTypingAndEditingRules) {
    const auto pane = MakePane();
    ASSERT_TRUE(kittest::ShowExposed(*pane));
    QLineEdit* rate = pane->FrameRateBox()->lineEdit();
    // Ending the editing limits the rate to 1 to 100, so 150 becomes 100. Near a broadcast rate
    // the fraction snaps to it, as 29.5 does to 29.97, while other fractions go to a whole number,
    // as 12.345 does to 12. A whole rate such as 30 is left alone and not pulled to 29.97.
    const std::pair<const char*, const char*> finished[] = {
        {"23.9", "23.976"}, {"24.4", "24"}, {"29.5", "29.97"}, {"59.9", "59.94"},
        {"12.345", "12"},   {"0.5", "1"},   {"150", "100"},    {"30", "30"},
    };
    for (const auto& [typed, result] : finished) {
        SCOPED_TRACE(typed);
        Type(rate, typed, true);
        EXPECT_EQ(rate->text(), result);
        // The text and the stored number are checked apart, since the pane could correct one and
        // leave the other behind.
        EXPECT_DOUBLE_EQ(pane->FrameRate(), QString(result).toDouble());
        EXPECT_EQ(pane->FrameRateBox()->DisplayMode(), LineEdit::NormalDisplay);
    }
    // While typing: an unusual rate is marked but stored; a broadcast rate is not marked.
    Type(rate, "12.5", false);
    EXPECT_EQ(pane->FrameRateBox()->DisplayMode(), LineEdit::AlertDisplay);
    // The rate is stored before the editing ends, so a reader in the middle of typing can meet a
    // fraction that Return would have rounded away.
    EXPECT_DOUBLE_EQ(pane->FrameRate(), 12.5);
    Type(rate, "29.97", false);
    EXPECT_EQ(pane->FrameRateBox()->DisplayMode(), LineEdit::NormalDisplay);
    EXPECT_DOUBLE_EQ(pane->FrameRate(), 29.97);
    // Emptied, the box is marked and the last rate stays.
    Type(rate, "", false);
    EXPECT_EQ(pane->FrameRateBox()->DisplayMode(), LineEdit::AlertDisplay);
    // An empty text holds no number, so unlike an emptied size, which reads as 0, the rate falls
    // back on the last one stored.
    EXPECT_DOUBLE_EQ(pane->FrameRate(), 29.97);
    // A chosen name leaves its number.
    for (const auto& [code, number] : {std::pair{3, 25.0}, std::pair{4, 29.97}, std::pair{0, 15.0}}) {
        // The index in the list serves as the rate's code, so the order of the entries matters:
        // entry 3 is 25, entry 4 is 29.97 and entry 0 is 15.
        pane->FrameRateBox()->setCurrentIndex(code);
        EXPECT_DOUBLE_EQ(pane->FrameRate(), number) << code;
        // The edit line shows the bare number and not the entry's name; the 'g' format gives "25"
        // without trailing zeros.
        EXPECT_EQ(rate->text(), QString::number(number, 'g', 6)) << code;
    }
}

TEST_F(SettingsPanesTest, TheTemplateBoxListsShippedCustomAndUserTemplatesAndFollowsTheValues) {
    // The files are written out of order, b before a, so the listing cannot simply repeat the
    // order of writing.
    WriteShippedTemplate(templates, "b", "PAL", 720, 576, 25, 1.0936, 48000);
    WriteShippedTemplate(templates, "a", "HD 1080", 1920, 1080, 29.97, 1.0, 48000);
    // A second template named PAL that differs only in its sample rate. The box is expected to
    // show the name once.
    WriteShippedTemplate(templates, "c", "PAL", 720, 576, 25, 1.0936, 44100);
    CompositionTemplate mine;
    mine.Width = 640;
    mine.Height = 360;
    mine.FrameRate = 23.9761;
    mine.SampleRate = project::SampleRate_44100;
    // The ID is kept so that the later save, with another rate, goes to the same template.
    const kcore::KtID mineId = kcore::KtID::Generate();
    ASSERT_TRUE(SaveCompositionTemplate(mineId, "Mine", mine));

    const auto pane = MakePane();
    // Shipped templates come first, then the Custom entry, then the user's own.
    EXPECT_EQ(Entries(pane->TemplateBox()), (QStringList{"HD 1080", "PAL", "Custom", "Mine"}));
    // The sequence's 1280 x 720 at 25 fits none of the templates, so the box falls back on Custom.
    EXPECT_EQ(pane->TemplateBox()->currentText(), "Custom");
    EXPECT_EQ(pane->CurrentTemplateId(), pane->CustomTemplateId());

    // Matching a shipped template selects it, and it cannot be deleted.
    pane->SetSize(1920, 1080);
    // Setting the edit text is enough to change the rate; the editing does not have to be ended
    // for the match to see it.
    pane->FrameRateBox()->setEditText("29.97");
    pane->RefreshTemplates();
    EXPECT_EQ(pane->TemplateBox()->currentText(), "HD 1080");
    EXPECT_FALSE(pane->DeleteButton()->isEnabled());
    // A user template within three decimals of the rate: selected, and it can be deleted.
    pane->SetSize(640, 360);
    // The sample rate is part of the match, and this template was saved with 44100 while the
    // sequence starts at 48000.
    pane->SampleRateBox()->setCurrentIndex(pane->SampleRateBox()->FindData(44100));
    // The template holds 23.9761; both rates read 23.976 at three decimals and so count as equal.
    pane->FrameRateBox()->setEditText("23.9759");
    pane->UpdateTemplateSelection();
    EXPECT_EQ(pane->TemplateBox()->currentText(), "Mine");
    EXPECT_TRUE(pane->DeleteButton()->isEnabled());
    // 23.9764 reads 23.976 and 23.9766 reads 23.977: no match.
    mine.FrameRate = 23.9764;
    ASSERT_TRUE(SaveCompositionTemplate(mineId, "Mine", mine));
    pane->RefreshTemplates();
    // This pair is 0.0002 apart, just like the pair that matched above, yet it falls on two sides
    // of a rounding step. The rounded values are compared, not the distance between the rates.
    pane->FrameRateBox()->setEditText("23.9766");
    pane->UpdateTemplateSelection();
    EXPECT_EQ(pane->TemplateBox()->currentText(), "Custom");
    EXPECT_FALSE(pane->DeleteButton()->isEnabled());

    // Choosing a template writes its values into the pane.
    pane->TemplateBox()->setCurrentIndex(pane->TemplateBox()->findText("HD 1080"));
    // These values come from the shipped file, so they also show that its attributes were read
    // into the right fields.
    EXPECT_EQ(pane->WidthEdit()->text(), "1920");
    EXPECT_EQ(pane->HeightEdit()->text(), "1080");
    EXPECT_DOUBLE_EQ(pane->FrameRate(), 29.97);
    EXPECT_EQ(pane->PixelAspectRatio(), project::PAR_Square);
}

TEST_F(SettingsPanesTest, SavingATemplateWritesItAtOnceAndDeletingAsksFirst) {
    const auto pane = MakePane();
    ASSERT_TRUE(kittest::ShowExposed(*pane));
    // Without templates in the sandbox no entry can match, so the pane stands on Custom before the
    // save.
    pane->SetSize(800, 600);
    pane->UpdateTemplateSelection();
    QTest::mouseClick(pane->SaveButton(), Qt::LeftButton);
    // The click returns while the dialog is still open, so the test can work its controls. The
    // QPointer turns null if the dialog deletes itself after saving, and the wait further down
    // accepts a deleted dialog as well as a hidden one.
    QPointer<TemplateDialog> dialog = pane->findChild<TemplateDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY(dialog->isVisible());
    QLineEdit* name = dialog->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "Mine");
    Button* save = nullptr;
    // The button is found by its text, so the test depends on the word "Save" and not on the order
    // of the dialog's children.
    for (Button* button : dialog->findChildren<Button*>())
        if (button->text() == "Save")
            save = button;
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());

    EXPECT_EQ(pane->TemplateBox()->currentText(), "Mine");
    // User templates come after Custom, so the only one stands at the end of the list.
    EXPECT_EQ(pane->TemplateBox()->currentIndex(), pane->TemplateBox()->count() - 1);
    EXPECT_TRUE(pane->DeleteButton()->isEnabled());
    // The list is read afresh and not taken from the pane, which shows that the template was
    // stored when the dialog was confirmed. No apply has taken place.
    const QList<CompositionTemplate> listed = ListCompositionTemplates();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].Name, L"Mine");
    EXPECT_EQ(listed[0].Width, 800);
    EXPECT_EQ(listed[0].ID, pane->CurrentTemplateId());

    apptest::ScriptedPrompts prompts;
    // No must leave both the box and the stored list untouched, so each of them is checked after
    // the click.
    prompts.buttons = {QMessageBox::No};
    QTest::mouseClick(pane->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(pane->TemplateBox()->currentText(), "Mine");
    EXPECT_EQ(ListCompositionTemplates().size(), 1);
    prompts.buttons = {QMessageBox::Yes};
    QTest::mouseClick(pane->DeleteButton(), Qt::LeftButton);
    EXPECT_TRUE(ListCompositionTemplates().isEmpty());
    // With no shipped templates and the user's one deleted, Custom is all that remains; this entry
    // is not a stored template and cannot be deleted.
    EXPECT_EQ(Entries(pane->TemplateBox()), QStringList{"Custom"});
    EXPECT_EQ(pane->TemplateBox()->currentText(), "Custom");
    EXPECT_FALSE(pane->DeleteButton()->isEnabled());
    EXPECT_EQ(pane->WidthEdit()->text(), "800") << "the values stay";
}

TEST_F(SettingsPanesTest, APaneGivesItsValuesFollowsTheSequenceAndPassesItsNoticesOn) {
    sequence->Settings().SetFrameCount(250);
    sequence->Settings().SetPixelAspectRatio(project::PAR_Custom);
    const auto pane = MakePane();
    EXPECT_EQ(pane->PixelAspectBox()->currentIndex(), -1) << "a custom ratio has no entry";
    // The box has no selection for a custom ratio, and that must count as unchanged. Otherwise
    // such a sequence would look edited as soon as its pane is opened.
    EXPECT_FALSE(pane->IsModified());

    Type(pane->WidthEdit(), "1920", true);
    // The entry is looked up by the ratio's value, which need not be equal to its index in the
    // box.
    pane->PixelAspectBox()->setCurrentIndex(pane->PixelAspectBox()->FindData(int(project::PAR_PAL)));
    EXPECT_TRUE(pane->IsModified());
    // The pane gives a full set of settings: the edited width and ratio, and the sequence's own
    // values for whatever was not touched, such as the height of 720.
    const project::AudioVideoSettings wanted = pane->GetSettings();
    EXPECT_EQ(wanted.Width(), 1920);
    EXPECT_EQ(wanted.Height(), 720);
    EXPECT_EQ(wanted.PixelAspectRatio(), project::PAR_PAL);
    EXPECT_EQ(wanted.FrameCount(), 250) << "the length is the sequence's";
    pane->ResetFromProject();
    EXPECT_FALSE(pane->IsModified());

    // A template with a custom ratio is shown with square pixels.
    CompositionTemplate odd;
    odd.Width = 100;
    odd.Height = 100;
    odd.PixelAspectRatio = project::PAR_Custom;
    pane->ApplyTemplate(odd);
    EXPECT_EQ(pane->PixelAspectBox()->currentData().toInt(), int(project::PAR_Square));

    // The sequence's changes come back as notices; each is passed on to the sequence model.
    window.lines.clear();
    // The sequence is changed directly, so the pane learns of it only through the notice sent
    // next.
    sequence->Settings().SetWidth(5000);
    // A typed 5000 would be cut to 4096, but a value arriving by notice is the sequence's own, and
    // the pane must not alter it.
    model->NotifyDataChanged(DataTypeSequence, sequence->ID(), DataFieldSequenceWidth, 1, QVariant());
    EXPECT_EQ(pane->WidthEdit()->text(), "5000") << "shown as it is";
    sequence->Settings().SetFrameCount(300);
    model->NotifyDataChanged(DataTypeSequence, sequence->ID(), DataFieldSequenceLength, 1, QVariant());
    sequence->Settings().SetAudioSampleRate(project::SampleRate_96000);
    model->NotifyDataChanged(DataTypeSequence, sequence->ID(), DataFieldSequenceAudioSampleRate, 1,
                             QVariant());
    EXPECT_EQ(pane->SampleRate(), 96000);
    // One line per notice, in the order sent: width, length, sample rate. A pane that passed a
    // notice on twice, or only for fields it shows, would fail here.
    EXPECT_EQ(window.lines, (std::vector<std::string>{"sequence 1200 sequence field 1206",
                                                      "sequence 1200 sequence field 1205",
                                                      "sequence 1200 sequence field 1209"}));
    // The observer is looked up by name through Qt's meta-object system, so inheriting from it in
    // C++ alone would not satisfy this check.
    EXPECT_NE(pane->qt_metacast("ProjectScreenModelObserver"), nullptr);
    pane->SetModel(nullptr);
}

TEST_F(SettingsPanesTest, TheBoxesAreAsWideAsTheirLongestNames) {
    WriteShippedTemplate(templates, "long", "A Template With A Rather Long Name Indeed", 720, 576, 25, 1.0,
                         48000);
    const auto pane = MakePane();
    // The expected widths are right only if this is the font the boxes draw with, so the two must
    // change together.
    const QFontMetrics metrics(oxel::ui::HeadingFont(12));
    const auto width = [&](const QString& text) { return metrics.size(Qt::TextShowMnemonic, text).width(); };
    // The template's name and the pixel aspect names compete for the widest text.
    int widest = width("A Template With A Rather Long Name Indeed");
    for (int code = 0; code < 8; ++code)
        widest = std::max(widest, width(PixelAspectRatioName(code)));
    // The common width is the widest text plus 50 pixels, held at 400 at most so that a long
    // template name cannot stretch the pane without limit.
    EXPECT_EQ(pane->ComboWidth(), std::min(widest + 50, 400));
    for (ComboBox* box :
         {pane->TemplateBox(), pane->FrameRateBox(), pane->PixelAspectBox(), pane->SampleRateBox()})
        EXPECT_EQ(box->width(), pane->ComboWidth());
    EXPECT_EQ(pane->WidthEdit()->width(), 60);
    EXPECT_EQ(pane->FieldTypeLabel()->text(), "Non-interlaced (Progressive)");
    EXPECT_EQ(Entries(pane->SampleRateBox()).first(), "8000 Hz");
    // The data of an entry is the rate itself and not its index: entry 5 stands for 44100.
    EXPECT_EQ(pane->SampleRateBox()->itemData(5).toInt(), 44100);

    ProjectSettingsPane depth(project->Settings(), nullptr);
    // This pane measures its own two names and does not share the editor pane's width.
    EXPECT_EQ(depth.BitDepthBox()->width(), std::max(width("8-bit Integer"), width("16-bit Float")) + 50);
    // The entries carry the stored codes 1000 and 1001, so a reader must take the data and not the
    // index.
    EXPECT_EQ(depth.BitDepthBox()->itemData(0).toInt(), 1000);
    EXPECT_EQ(depth.BitDepthBox()->itemData(1).toInt(), 1001);
    EXPECT_FALSE(depth.IsModified());
    depth.BitDepthBox()->setCurrentIndex(1);
    EXPECT_EQ(depth.ColorBitDepth(), project::BPC_16BitFloat);
    EXPECT_TRUE(depth.IsModified());
    // The choice was never applied to the project, so a reset finds 8-bit there and puts it back.
    depth.ResetFromProject();
    EXPECT_EQ(depth.ColorBitDepth(), project::BPC_8BitInteger);
}

} // namespace
