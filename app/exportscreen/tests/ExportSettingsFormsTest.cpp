// The export settings forms in a real window, driven by typing and choosing: the image-sequence,
// AVI and MP4 video forms, the AVI and MP4 audio forms, their XML, the property manager that keeps
// one form per format, and the creation of the writers and encoders from the forms.

#include "ExportTestSupport.h"

#include <exportscreen/AVIVideoProperty.h>
#include <exportscreen/AudioProperties.h>
#include <exportscreen/EncoderCreation.h>
#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportPropertyManager.h>
#include <exportscreen/ImageSequenceVideoProperty.h>
#include <exportscreen/MP4VideoProperty.h>

#include <common/formats/ScreenXmlException.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/SliderControl.h>
#include <kit/ToolButton.h>

#include <media/KtEncoderAAC.h>
#include <media/KtEncoderAVI_DV.h>
#include <media/KtEncoderAVI_PCM.h>
#include <media/KtEncoderAVI_Uncompressed.h>
#include <media/KtEncoderH264.h>
#include <media/KtMediaFileWriterAVI.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMetaType>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

namespace ex = oxel::ui::exportscreen;
using oxel::ui::common::ComboBox;
using oxel::ui::common::LineEdit;

// Drives the settings forms as a user would and compares what they hold, show and report. Type,
// Finish and Choose act on the fields; after that a test reads the form, its marks and the signal
// that tells whether its settings are invalid. Xml and Element carry a form's settings to text and
// back into a constructor, and FailureOf turns a refused element into a comparable text. Formats,
// codecs and list entries are named by number codes, so lists are searched by code and not by row.
// The fixture supplies the timeline that the forms follow and the window that makes them visible.
constexpr int kNormal = LineEdit::NormalDisplay;
// Stands for a field or list marked because its value breaks a rule. The mark can appear during
// typing, before the value is corrected.
constexpr int kMarked = LineEdit::AlertDisplay;

// Replaces the field's text by typing.
void Type(QLineEdit* field, const QString& text) {
    // Leaves the text unfinished on purpose: a test can look at the marks first and call Finish
    // when it wants the value corrected.
    field->setFocus();
    field->selectAll();
    // Clearing is a key press of its own, so an empty text leaves the field empty, which the
    // prefix test uses.
    QTest::keyClick(field, Qt::Key_Delete);
    // QTest's key clicks know only ASCII; other letters come as the text of a key event.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, c.toLatin1());
        } else {
            // The letter travels in the event's text, since there is no key code for it here.
            // sendEvent handles the event before it returns, so a local event object is enough.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    }
}

// Return ends the editing, and this is the point where a form corrects or snaps the value: a typed
// "0" stays marked until here and then becomes "1".
void Finish(QLineEdit* field) {
    QTest::keyClick(field, Qt::Key_Return);
}

// A code that is missing from the list fails the test but returns only from this helper; the
// caller goes on with the old choice.
void Choose(QComboBox* list, int code) {
    const int index = list->findData(code);
    ASSERT_GE(index, 0) << code;
    // A combo box reports no change when the row is already current, so a test that waits for a
    // signal has to choose a different entry.
    list->setCurrentIndex(index);
}

// Collects what a form writes as a bare element, with no document header around it.
QString Xml(const std::function<void(QXmlStreamWriter&)>& write) {
    QString text;
    QXmlStreamWriter writer(&text);
    write(writer);
    // An empty element is closed only when the next token is written.
    writer.writeCharacters(QString());
    return text;
}

// A reader standing on the text's first element.
struct Element {
    // Moves the reader to the element first, because the forms' constructors read from the element
    // the reader stands on. The object must outlive the constructor call, which takes the reader
    // by reference.
    explicit Element(const QString& text) : reader(text) { reader.readNextStartElement(); }
    QXmlStreamReader reader;
};

// The failure text of a constructor run on the element, or "" when it succeeded.
template <typename Make> std::string FailureOf(Make make) {
    try {
        // Only the screen's own XML exception is turned into text; any other exception passes
        // through and fails the test.
        make();
        return "";
    } catch (const oxel::ui::common::ScreenXmlException& e) {
        return e.Text().toStdString();
    }
}

// Gives the tests a 1920 x 1080 timeline at 29.97 frames per second and one parent window. The
// window is declared after the project, so it is destroyed first, and the forms it owns go before
// the fixture's hold on the project.
class SettingsForms : public ::testing::Test {
protected:
    void SetUp() override {
        project = exporttest::MakeProject(29.97, 100);
        // A reference into the project, so the sizes set here are the ones the forms later compare
        // their own width and height with.
        auto& settings = project->Sequence()->Settings();
        settings.SetWidth(1920);
        settings.SetHeight(1080);
        window = std::make_unique<QWidget>();
        window->resize(500, 700);
    }
    // Shows a form inside the shared window and hands the same pointer back. The window owns the
    // form, so a test deletes it only to make room for another; isVisible() would be false for its
    // children without the exposed window.
    template <typename Form> Form* Show(Form* form) {
        form->resize(480, 680);
        window->show();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return form;
    }

    oxel::project::ProjectPtr project;
    std::unique_ptr<QWidget> window;
};

TEST_F(SettingsForms, TheImageSequenceFormKeepsSizesPositiveAndCappedAndFollowsTheSource) {
    auto* form = Show(new ex::ImageSequenceVideoProperty(1200, {}, project, window.get()));
    EXPECT_EQ(form->Prefix(), QStringLiteral("image"));
    EXPECT_EQ(form->PreviewText(), QStringLiteral("imageXXXX.png"));
    // Code 1003 is the PNG choice, as the preview name shows. The compression list stays hidden
    // until codec 1006 is chosen.
    EXPECT_EQ(form->Codec(), 1003);
    EXPECT_EQ(form->ScaleMode(), 2);
    EXPECT_EQ(form->ExrCompression(), 1004);
    EXPECT_EQ(form->WidthEdit()->DisplayMode(), kNormal);
    EXPECT_FALSE(form->CompressionList()->isVisible());

    // Typing marks the value without changing it, and finishing raises 0 to 1. The width then
    // differs from the source, so the scale mode becomes available.
    Type(form->WidthEdit(), QStringLiteral("0"));
    EXPECT_EQ(form->WidthEdit()->DisplayMode(), kMarked);
    Finish(form->WidthEdit());
    EXPECT_EQ(form->WidthEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(form->WidthEdit()->DisplayMode(), kNormal);
    EXPECT_TRUE(form->ScaleModeList()->isEnabled());
    // The upper limit works the same way: 20000 is marked while typed and becomes 16384 when
    // finished.
    Type(form->WidthEdit(), QStringLiteral("20000"));
    EXPECT_EQ(form->WidthEdit()->DisplayMode(), kMarked);
    Finish(form->WidthEdit());
    EXPECT_EQ(form->Width(), 16384);
    // Back at the source's own size there is nothing to scale, so the scale mode is locked again.
    Type(form->WidthEdit(), QStringLiteral("1920"));
    Finish(form->WidthEdit());
    EXPECT_FALSE(form->ScaleModeList()->isEnabled());

    QSignalSpy invalid(form, &ex::ImageSequenceVideoProperty::SignalPropertyIsInvalid);
    Choose(form->CodecList(), 1006);
    EXPECT_TRUE(form->CompressionList()->isVisible());
    // A new source rebuilds the codec list. Code 1006 is not offered for this timeline, so the
    // choice falls back to 1003 and the compression list hides with it.
    form->SetSource(project, 1200, {});
    EXPECT_EQ(form->Codec(), 1003);
    EXPECT_EQ(form->CodecList()->findData(1006), -1);
    EXPECT_FALSE(form->CompressionList()->isVisible());
    // The codec choice and the new source together give one report, and its false says that the
    // settings are in order.
    ASSERT_EQ(invalid.count(), 1);
    EXPECT_FALSE(invalid.front().front().toBool());
}

TEST_F(SettingsForms, ThePrefixTakesWordCharactersOfAnyScriptUpToTwenty) {
    auto* form = Show(new ex::ImageSequenceVideoProperty(1200, {}, project, window.get()));
    // The hyphen, the space and the dot are dropped one key at a time, and the letters after them
    // still arrive, leaving "abcd".
    Type(form->PrefixEdit(), QStringLiteral("a-b c.d"));
    EXPECT_EQ(form->Prefix(), QStringLiteral("abcd"));
    Type(form->PrefixEdit(), QStringLiteral("été_1"));
    EXPECT_EQ(form->Prefix(), QStringLiteral("été_1"));
    // The twenty-first character is ignored, and the first twenty stay.
    Type(form->PrefixEdit(), QString(21, QLatin1Char('x')));
    EXPECT_EQ(form->Prefix(), QString(20, QLatin1Char('x')));
    // An empty prefix is allowed; the file names then consist of the number and the extension.
    Type(form->PrefixEdit(), QString());
    EXPECT_EQ(form->PreviewText(), QStringLiteral("XXXX.png"));
}

TEST_F(SettingsForms, TheImageSequenceColourDepthFollowsTheCodec) {
    auto* form = Show(new ex::ImageSequenceVideoProperty(1200, {}, project, window.get()));
    Choose(form->ColorDepthList(), 1001);
    // Code 1004, the JPEG choice, has a single colour depth, so the earlier 1001 gives way to
    // 1000.
    Choose(form->CodecList(), 1004);
    EXPECT_EQ(form->ColorDepth(), 1000);
    EXPECT_EQ(form->ColorDepthList()->count(), 1);
    EXPECT_EQ(form->PreviewText(), QStringLiteral("imageXXXX.jpg"));
    // Going back brings the second depth into the list again, but the earlier choice of 1001 is
    // not restored.
    Choose(form->CodecList(), 1003);
    EXPECT_EQ(form->ColorDepthList()->count(), 2);
    EXPECT_EQ(form->ColorDepth(), 1000);
}

TEST_F(SettingsForms, TheImageSequenceElementIsWrittenAndReadBack) {
    auto* form = Show(new ex::ImageSequenceVideoProperty(1200, {}, project, window.get()));
    Type(form->PrefixEdit(), QStringLiteral("frame_"));
    Choose(form->CodecList(), 1006);
    Choose(form->ColorDepthList(), 1001);
    Choose(form->CompressionList(), 1002);
    // Only the height is changed, so the form read back has 1920 x 540 against a source of 1920 x
    // 1080 and must offer the scale mode.
    Type(form->HeightEdit(), QStringLiteral("540"));
    Finish(form->HeightEdit());
    const QString xml = Xml([&](QXmlStreamWriter& w) { form->WriteXml(w); });
    Element element(xml);
    ex::ImageSequenceVideoProperty back(1200, {}, project, element.reader, window.get());
    EXPECT_EQ(back.Prefix(), QStringLiteral("frame_"));
    EXPECT_EQ(back.Codec(), 1006);
    EXPECT_EQ(back.ColorDepth(), 1001);
    EXPECT_EQ(back.ExrCompression(), 1002);
    EXPECT_EQ(back.Width(), 1920);
    EXPECT_EQ(back.Height(), 540);
    EXPECT_TRUE(back.ScaleModeList()->isEnabled());
    // A valid element from which the cases below are made by small changes, so that a failure can
    // come only from the part that was changed.
    const QString good = QStringLiteral(
        "<Video Version=\"1\" Prefix=\"p\" Codec=\"1004\" Width=\"64\" Height=\"36\" ScaleMode=\"1\" "
        "ColorDepth=\"1001\" ExrCompression=\"1003\"/>");
    // The three numbers are compared only when the element was accepted, so the refused cases fill
    // them with zeros.
    struct Case {
        QString text;
        std::string failure;
        int codec, colorDepth, compression;
    };
    // Three cases are accepted with corrections. Codec 1004 lowers the stored depth 1001 to 1000;
    // version 0 leaves the compression at its default 1004 and ignores the stored 1003; codec 1001
    // is replaced by 1003 and keeps its depth.
    const Case cases[] = {
        {good, "", 1004, 1000, 1003},
        {QString(good).replace("Version=\"1\"", "Version=\"0\""), "", 1004, 1000, 1004},
        {QString(good).replace("Codec=\"1004\"", "Codec=\"1001\""), "", 1003, 1001, 1003},
        {QString(good).replace("Version=\"1\"", "Version=\"2\""), "Invalid version", 0, 0, 0},
        {QString(good).replace("<Video", "<Audio"), "Failed to load video encoder", 0, 0, 0},
        {QString(good).replace("ScaleMode=\"1\"", "ScaleMode=\"4\""), "Invalid attribute value", 0, 0, 0},
        {QString(good).replace(" Prefix=\"p\"", ""), "Missing attribute", 0, 0, 0},
        // A prefix becomes part of every image's name: no line break before or after it either.
        {QString(good).replace("Prefix=\"p\"", "Prefix=\"p&#10;\""), "Invalid attribute value", 0, 0, 0},
        {QString(good).replace("Prefix=\"p\"", "Prefix=\"&#10;p\""), "Invalid attribute value", 0, 0, 0},
        {QString(good).replace("Prefix=\"p\"", "Prefix=\"p&#13;&#10;\""), "Invalid attribute value", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Element e(c.text);
        // Declared outside the lambda so that the form survives the call. It stays null when the
        // constructor throws, and the value checks are then skipped.
        std::unique_ptr<ex::ImageSequenceVideoProperty> read;
        EXPECT_EQ(FailureOf([&] {
                      read = std::make_unique<ex::ImageSequenceVideoProperty>(1200, kcore::KtID(), project,
                                                                              e.reader, nullptr);
                  }),
                  c.failure);
        if (read) {
            EXPECT_EQ(read->Codec(), c.codec);
            EXPECT_EQ(read->ColorDepth(), c.colorDepth);
            EXPECT_EQ(read->ExrCompression(), c.compression);
        }
    }
}

TEST_F(SettingsForms, TheAviFrameRateIsMarkedWhileTypedAndSnappedWhenFinished) {
    auto* form = Show(new ex::AVIVideoProperty(1200, {}, project, window.get()));
    QLineEdit* rate = form->FrameRateBox()->lineEdit();
    // Whole numbers from the accepted range and the three fractional rates are left unmarked. The
    // text is not finished here, so nothing has been snapped yet.
    for (const char* usual : {"29.97", "59.94", "23.976", "1", "24", "100"}) {
        Type(rate, QString::fromLatin1(usual));
        EXPECT_EQ(form->FrameRateBox()->DisplayMode(), kNormal) << usual;
    }
    // These are marked for two reasons: 29.9 and 24.5 are not usual rates, while 0 and 101 lie
    // outside 1 to 100.
    for (const char* unusual : {"29.9", "24.5", "0", "101"}) {
        Type(rate, QString::fromLatin1(unusual));
        EXPECT_EQ(form->FrameRateBox()->DisplayMode(), kMarked) << unusual;
    }
    // Finishing picks the nearest usual rate. 23.5 is 0.476 from 23.976 but 0.5 from 23 and from
    // 24; 24.5 lies halfway and goes up to 25; values outside the range go to 1 or 100.
    const std::pair<const char*, const char*> snaps[] = {
        {"23.5", "23.976"}, {"24.2", "24"}, {"29.98", "29.97"}, {"24.5", "25"}, {"0.5", "1"}, {"250", "100"}};
    for (const auto& [typed, result] : snaps) {
        Type(rate, QString::fromLatin1(typed));
        Finish(rate);
        EXPECT_EQ(form->FrameRateBox()->currentText(), QString::fromLatin1(result)) << typed;
    }
    form->FrameRateBox()->setCurrentIndex(3);
    EXPECT_EQ(form->FrameRateBox()->currentText(), QStringLiteral("25"));
    EXPECT_DOUBLE_EQ(form->FrameRate(), 25.0);
}

TEST_F(SettingsForms, SwitchingTheAviCodecLocksAndFreesTheDvSettings) {
    auto* form = Show(new ex::AVIVideoProperty(1200, {}, project, window.get()));
    ASSERT_EQ(form->Codec(), 1002);
    // Depth 1001 means 32 bits per pixel. It is chosen first to show that the DV codec, which has
    // 24 bits only, takes it away.
    Choose(form->ColorDepthList(), 1001);
    EXPECT_EQ(form->BitsPerPixel(), 32);
    QSignalSpy invalid(form, &ex::AVIVideoProperty::SignalPropertyIsInvalid);
    // The DV codec sets the size and the rate itself and locks their fields. The width becomes 720
    // although the timeline is 1920 wide.
    Choose(form->CodecList(), 1001);
    EXPECT_EQ(form->Width(), 720);
    EXPECT_EQ(form->Height(), 480);
    EXPECT_DOUBLE_EQ(form->FrameRate(), 29.97);
    EXPECT_FALSE(form->WidthEdit()->isEnabled());
    EXPECT_FALSE(form->FrameRateBox()->isEnabled());
    EXPECT_EQ(form->ColorDepthList()->count(), 1);
    EXPECT_EQ(form->BitsPerPixel(), 24);
    EXPECT_TRUE(form->AspectRatioList()->isVisible());
    EXPECT_EQ(form->AspectRatioList()->currentText(), QStringLiteral("DV NTSC (0.91)"));
    EXPECT_FALSE(form->FieldTypeList()->isVisible());
    // The field order is set by the codec and its list is hidden, so the value is read from the
    // form.
    EXPECT_EQ(form->FieldType(), 2);
    EXPECT_EQ(form->DVType(), 1);
    ASSERT_EQ(invalid.count(), 1);
    EXPECT_FALSE(invalid.back().front().toBool());

    // Leaving DV unlocks the fields but keeps their values: the size stays 720 wide and the depth
    // stays at 1000. The field type goes back to 1.
    Choose(form->CodecList(), 1002);
    EXPECT_EQ(form->Width(), 720);
    EXPECT_DOUBLE_EQ(form->FrameRate(), 29.97);
    EXPECT_TRUE(form->WidthEdit()->isEnabled());
    EXPECT_EQ(form->ColorDepthList()->count(), 2);
    EXPECT_EQ(form->ColorDepth(), 1000);
    EXPECT_EQ(form->FieldType(), 1);
    EXPECT_TRUE(form->FieldTypeList()->isVisible());
}

TEST_F(SettingsForms, TheAviFormTakesDvFromATimelineWithTheDvGeometry) {
    struct Case {
        int width, height;
        double rate;
        oxel::project::VideoFields fields;
        oxel::project::PAR par;
        int codec, dvType, dvAspect;
        const char* aspectText;
    };
    using namespace oxel::project;
    // DV is chosen only when size, rate, field order and pixel aspect all match. The second, third
    // and fifth cases each change one of these in a matching timeline (square pixels, progressive,
    // 30 instead of 29.97), and the form falls back to uncompressed.
    const Case cases[] = {
        {720, 576, 25.0, VideoFields_LowerFieldFirst, PAR_PALWide, 1000, 0, 1, "DV PAL Wide (1.46)"},
        {720, 576, 25.0, VideoFields_LowerFieldFirst, PAR_Square, 1002, 0, 0, nullptr},
        {720, 576, 25.0, VideoFields_Progressive, PAR_PALWide, 1002, 0, 0, nullptr},
        {720, 480, 29.97, VideoFields_UpperFieldFirst, PAR_NTSC, 1001, 1, 0, "DV NTSC (0.91)"},
        {720, 480, 30.0, VideoFields_UpperFieldFirst, PAR_NTSC, 1002, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "@" << c.rate << " par " << c.par);
        auto timeline = exporttest::MakeProject(c.rate, 50);
        auto& s = timeline->Sequence()->Settings();
        s.SetWidth(c.width);
        s.SetHeight(c.height);
        s.SetFields(c.fields);
        s.SetPixelAspectRatio(c.par);
        ex::AVIVideoProperty form(1200, {}, timeline, window.get());
        // Set before the new source arrives, to show that SetSource keeps the scale mode while it
        // changes the codec.
        Choose(form.ScaleModeList(), 0);
        form.SetSource(timeline, 1200, {});
        EXPECT_EQ(form.Codec(), c.codec);
        EXPECT_EQ(form.ScaleMode(), 0);
        // The DV columns of the uncompressed cases are fillers, and their aspect text is null, so
        // they must not be read.
        if (c.codec != ex::AviCodecUncompressed) {
            EXPECT_EQ(form.DVType(), c.dvType);
            EXPECT_EQ(form.DVAspectRatio(), c.dvAspect);
            EXPECT_EQ(form.AspectRatioList()->currentText(), QString::fromLatin1(c.aspectText));
            // The form's field codes are the timeline's values plus one.
            EXPECT_EQ(form.FieldType(), static_cast<int>(c.fields) + 1);
        }
    }
}

TEST_F(SettingsForms, ABreachOfTheDvRulesIsMarkedAndReported) {
    auto timeline = exporttest::MakeProject(25.0, 50);
    auto& s = timeline->Sequence()->Settings();
    s.SetWidth(720);
    s.SetHeight(576);
    s.SetFields(oxel::project::VideoFields_LowerFieldFirst);
    // With this pixel aspect the timeline fulfils the PAL rules, so the form starts from a valid
    // DV choice and the later report comes from the width alone.
    s.SetPixelAspectRatio(oxel::project::PAR_PAL);
    auto* form = Show(new ex::AVIVideoProperty(1200, {}, timeline, window.get()));
    form->SetSource(timeline, 1200, {});
    ASSERT_EQ(form->Codec(), 1000);
    QSignalSpy invalid(form, &ex::AVIVideoProperty::SignalPropertyIsInvalid);
    // A size the DV lock keeps out can still arrive from a saved element.
    form->WidthEdit()->setEnabled(true);
    Type(form->WidthEdit(), QStringLiteral("700"));
    Finish(form->WidthEdit());
    // A width of 700 is kept and reported, not set back to 720. The mark and the warning belong to
    // the width only; the height and the second warning stay clear.
    ASSERT_EQ(invalid.count(), 1);
    EXPECT_TRUE(invalid.back().front().toBool());
    EXPECT_EQ(form->WidthEdit()->DisplayMode(), kMarked);
    EXPECT_EQ(form->HeightEdit()->DisplayMode(), kNormal);
    EXPECT_TRUE(form->WarningButton(0)->isVisible());
    EXPECT_FALSE(form->WarningButton(1)->isVisible());
}

TEST_F(SettingsForms, TheAviElementIsWrittenAndReadBack) {
    auto* form = Show(new ex::AVIVideoProperty(1200, {}, project, window.get()));
    Choose(form->ColorDepthList(), 1001);
    Type(form->FrameRateBox()->lineEdit(), QStringLiteral("23.976"));
    Finish(form->FrameRateBox()->lineEdit());
    const QString xml = Xml([&](QXmlStreamWriter& w) { form->WriteXml(w); });
    // The rate must be written with all its decimals, or reading it back would give another rate
    // than 23.976.
    EXPECT_TRUE(xml.contains(QStringLiteral("FrameRate=\"23.976\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("AspectRatio=\"0\""))) << xml.toStdString();
    Element element(xml);
    ex::AVIVideoProperty back(1200, {}, project, element.reader, window.get());
    EXPECT_EQ(back.Codec(), 1002);
    EXPECT_EQ(back.ColorDepth(), 1001);
    EXPECT_DOUBLE_EQ(back.FrameRate(), 23.976);
    EXPECT_EQ(back.Width(), 1920);
    // The size of 1 x 1 is wrong on purpose. For a DV codec the size comes from the codec, so the
    // form reads 720 x 576. The stored aspect code 4 becomes DV aspect 1.
    const QString dv = QStringLiteral(
        "<Video Version=\"1\" Codec=\"1000\" Width=\"1\" Height=\"1\" ScaleMode=\"2\" FrameRate=\"25\" "
        "FieldType=\"3\" AspectRatio=\"4\" ColorDepth=\"1000\"/>");
    {
        Element e(dv);
        ex::AVIVideoProperty read(1200, {}, project, e.reader, nullptr);
        EXPECT_EQ(read.Codec(), 1000);
        EXPECT_EQ(read.Width(), 720);
        EXPECT_EQ(read.Height(), 576);
        EXPECT_EQ(read.FieldType(), 3);
        EXPECT_EQ(read.DVAspectRatio(), 1);
    }
    // Both values are valid codes in themselves but not together with DV, so the element fails as
    // a whole instead of reporting an invalid attribute.
    for (const QString& refused : {QString(dv).replace("FieldType=\"3\"", "FieldType=\"1\""),
                                   QString(dv).replace("ColorDepth=\"1000\"", "ColorDepth=\"1001\"")}) {
        Element e(refused);
        EXPECT_EQ(FailureOf([&] { ex::AVIVideoProperty read(1200, {}, project, e.reader, nullptr); }),
                  "Failed to load video encoder");
    }
    // Here the codec code itself is unknown, which is reported as an invalid value.
    Element e(QString(dv).replace("Codec=\"1000\"", "Codec=\"1003\""));
    EXPECT_EQ(FailureOf([&] { ex::AVIVideoProperty read(1200, {}, project, e.reader, nullptr); }),
              "Invalid attribute value");
}

// Every entry of the forms' lists fits the list's text field: none is cut to "Non-interlaced
// (Progre...".
TEST_F(SettingsForms, EveryListEntryOfTheVideoFormsIsShownWhole) {
    // Selects every entry of the fixed lists in turn and collects the texts that are shown
    // shortened. An empty result means that all of them fit.
    const auto cut = [](QWidget* form) {
        QStringList entries;
        for (ComboBox* list : form->findChildren<ComboBox*>()) {
            // An editable list (the frame rate) shows its text in its own field.
            if (list->isEditable())
                continue;
            // The count is read again on each pass, because choosing an entry can change what the
            // lists of the form contain.
            for (int i = 0; i < list->count(); ++i) {
                list->setCurrentIndex(i);
                if (list->ShownText() != list->itemText(i))
                    entries << list->ShownText();
            }
        }
        return entries;
    };
    auto* mp4 = Show(new ex::MP4VideoProperty(1200, {}, project, window.get()));
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // shortened texts.
    EXPECT_EQ(cut(mp4), QStringList());
    delete mp4;
    auto* avi = Show(new ex::AVIVideoProperty(1200, {}, project, window.get()));
    EXPECT_EQ(cut(avi), QStringList());
    EXPECT_GE(avi->FieldTypeList()->count(), 1);
}

TEST_F(SettingsForms, TheMp4FormStartsFromTheTimelineAndChecksTheLevel) {
    auto* form = Show(new ex::MP4VideoProperty(1200, {}, project, window.get()));
    EXPECT_EQ(form->Width(), 1920);
    EXPECT_EQ(form->Height(), 1080);
    EXPECT_EQ(form->FrameRateBox()->currentText(), QStringLiteral("29.97"));
    EXPECT_EQ(form->AspectRatio(), 0);
    EXPECT_EQ(form->ScaleMode(), 2);
    EXPECT_EQ(form->Profile(), 1);
    EXPECT_EQ(form->Level(), 10);
    // In mode 1 the form shows the second and third rate controls, and the first one is hidden;
    // mode 0 turns this round.
    EXPECT_EQ(form->BitrateMode(), 1);
    EXPECT_FALSE(form->BitrateControl(0)->isVisible());
    EXPECT_TRUE(form->BitrateControl(1)->isVisible());
    EXPECT_EQ(form->Bitrate(), 10000000);
    EXPECT_EQ(form->MaxBitrate(), 15000000);
    QSignalSpy invalid(form, &ex::MP4VideoProperty::SignalPropertyIsInvalid);
    // Gives the first of the three reports counted below. The size equals the source's, so the
    // scale mode is locked.
    form->SetSource(project, 1200, {});
    EXPECT_FALSE(form->ScaleModeList()->isEnabled());
    EXPECT_FALSE(form->WarningButton(3)->isVisible());
    // Level 7 is too low for this size and rate, so the level is marked and the report is true.
    // Going back to level 10 clears it, which makes the sequence false, true, false.
    Choose(form->LevelList(), 7);
    EXPECT_TRUE(form->WarningButton(0)->isVisible());
    EXPECT_EQ(form->LevelList()->DisplayMode(), kMarked);
    Choose(form->LevelList(), 10);
    EXPECT_FALSE(form->WarningButton(3)->isVisible());
    ASSERT_EQ(invalid.count(), 3);
    EXPECT_EQ(invalid[0].front().toBool(), false);
    EXPECT_EQ(invalid[1].front().toBool(), true);
    EXPECT_EQ(invalid[2].front().toBool(), false);

    // One pixel of difference is enough to free the scale mode, and returning to 1920 locks it
    // again.
    Type(form->WidthEdit(), QStringLiteral("1921"));
    Finish(form->WidthEdit());
    EXPECT_TRUE(form->ScaleModeList()->isEnabled());
    Type(form->WidthEdit(), QStringLiteral("1920"));
    Finish(form->WidthEdit());
    EXPECT_FALSE(form->ScaleModeList()->isEnabled());
    Type(form->WidthEdit(), QStringLiteral("0"));
    Finish(form->WidthEdit());
    EXPECT_EQ(form->Width(), 1);

    QLineEdit* rate = form->FrameRateBox()->lineEdit();
    Type(rate, QStringLiteral("12.5"));
    EXPECT_EQ(form->FrameRateBox()->DisplayMode(), kMarked);
    // The nearest usual rate wins: 59.9 is 0.04 from 59.94 and 0.1 from 60, and 29.99 is closer to
    // 30 than to 29.97. Halves such as 12.5 and 25.5 go up.
    const std::pair<const char*, const char*> snaps[] = {
        {"12.5", "13"},      {"150", "100"},  {"0.5", "1"},   {"59.9", "59.94"}, {"60.2", "60"},
        {"23.98", "23.976"}, {"29.99", "30"}, {"25.4", "25"}, {"25.5", "26"}};
    for (const auto& [typed, result] : snaps) {
        Type(rate, QString::fromLatin1(typed));
        Finish(rate);
        EXPECT_EQ(form->FrameRateBox()->currentText(), QString::fromLatin1(result)) << typed;
    }
    form->FrameRateBox()->setCurrentIndex(4);
    EXPECT_EQ(form->FrameRateBox()->currentText(), QStringLiteral("29.97"));
}

TEST_F(SettingsForms, TheMp4BitRatesKeepToTheProfileAndLevel) {
    auto* form = Show(new ex::MP4VideoProperty(1200, {}, project, window.get()));
    // The lowest level allows so little that all three controls, the hidden one included, are
    // pushed down to 0.192.
    Choose(form->LevelList(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(form->BitrateControl(i)->Value().toDouble(), 0.192) << i;
    Choose(form->LevelList(), 10);
    // A higher level raises the limit but does not bring the earlier rate back.
    EXPECT_DOUBLE_EQ(form->BitrateControl(2)->Value().toDouble(), 0.192);
    // Asks for more than the form allows. Under profile 2 the value comes out at the limit of 25,
    // and profile 1 then lowers it to 20.
    form->BitrateControl(2)->SetValue(100.0);
    Choose(form->ProfileList(), 2);
    EXPECT_DOUBLE_EQ(form->BitrateControl(2)->Value().toDouble(), 25.0);
    Choose(form->ProfileList(), 1);
    EXPECT_DOUBLE_EQ(form->BitrateControl(2)->Value().toDouble(), 20.0);

    // Each shown rate reads its whole unit, as the rate's label paints it.
    QTest::qWait(0);
    // Starts at 1 because the first control is hidden in this mode.
    for (int i = 1; i < 3; ++i) {
        const auto labels = form->BitrateControl(i)->findChildren<oxel::ui::common::Label*>();
        const auto unit = std::find_if(labels.begin(), labels.end(),
                                       [](const oxel::ui::common::Label* l) { return l->text() == "Mbps"; });
        ASSERT_NE(unit, labels.end()) << i;
        // Eliding returns the text unchanged only when it fits the width, so equality means that
        // the unit is not cut.
        EXPECT_EQ((*unit)->fontMetrics().elidedText("Mbps", Qt::ElideMiddle, (*unit)->contentsRect().width()),
                  QStringLiteral("Mbps"))
            << i << ": " << (*unit)->contentsRect().width() << " pixels";
    }

    Choose(form->EncodingList(), 0);
    EXPECT_TRUE(form->BitrateControl(0)->isVisible());
    EXPECT_FALSE(form->BitrateControl(1)->isVisible());
    EXPECT_FALSE(form->BitrateControl(2)->isVisible());
    form->BitrateControl(0)->SetValue(12.3456789);
    // The rate in bits per second is cut to a whole number: 12.3456789 gives 12345678. The maximum
    // still comes from its own control, although that is hidden now.
    EXPECT_EQ(form->Bitrate(), 12345678);
    EXPECT_EQ(form->MaxBitrate(), 20000000);
    const QString xml = Xml([&](QXmlStreamWriter& w) { form->WriteXml(w); });
    // The element keeps six significant digits, so the form read back has 12345700 and not the
    // 12345678 of the form that wrote it.
    EXPECT_TRUE(xml.contains(QStringLiteral("Bitrate=\"12.3457\""))) << xml.toStdString();
    Element element(xml);
    ex::MP4VideoProperty back(1200, {}, project, element.reader, window.get());
    EXPECT_EQ(back.BitrateMode(), 0);
    EXPECT_EQ(back.Bitrate(), 12345700);
    EXPECT_EQ(back.MaxBitrate(), 20000000);
    EXPECT_EQ(back.Level(), 10);
    EXPECT_EQ(back.Width(), 1920);
    EXPECT_EQ(back.FrameRateBox()->currentText(), QStringLiteral("29.97"));
    // Each entry damages the valid element written above in one place and names the failure
    // expected for it.
    for (const auto& [edit, failure] : std::vector<std::pair<std::function<QString(QString)>, std::string>>{
             {[](QString t) { return t.replace("<Video", "<Audio"); }, "Failed to load video encoder"},
             {[](QString t) { return t.remove(QRegularExpression(" MaxBitrate=\"[^\"]*\"")); },
              "Missing attribute"},
             {[](QString t) { return t.replace("Level=\"10\"", "Level=\"15\""); }, "Invalid attribute value"},
             {[](QString t) { return t.replace("FieldType=\"1\"", "FieldType=\"0\""); },
              "Invalid attribute value"},
             {[](QString t) { return t.replace("Version=\"1\"", "Version=\"2\""); }, "Invalid version"}}) {
        Element e(edit(xml));
        EXPECT_EQ(FailureOf([&] { ex::MP4VideoProperty read(1200, {}, project, e.reader, nullptr); }),
                  failure);
    }
}

TEST_F(SettingsForms, AnMp4FormForACompositeShotUsesItsSettingsOrTheSequences) {
    auto shot = exporttest::AddComposition(project, 640, 360, 30);
    // A custom pixel aspect has no entry of its own in the form, which reports aspect code 0 for
    // it.
    shot->Settings().SetCustomPixelAspectRatio(1.7);
    shot->Settings().SetPixelAspectRatio(oxel::project::PAR_Custom);
    ex::MP4VideoProperty form(1404, shot->ID(), project, window.get());
    EXPECT_EQ(form.Width(), 640);
    EXPECT_EQ(form.AspectRatio(), 0);
    // The new id belongs to no shot in the project, so the form falls back to the sequence with
    // its 1920 pixels and 29.97 frames.
    form.SetSource(project, 1404, kcore::KtID::Generate());
    EXPECT_EQ(form.Width(), 1920);
    EXPECT_EQ(form.FrameRateBox()->currentText(), QStringLiteral("29.97"));
}

TEST_F(SettingsForms, TheAudioFormsShowTheProjectsRateAndCheckTheAacBitrate) {
    struct Rate {
        oxel::project::AudioSamplingRate hertz;
        const char* text;
        int code;
    };
    for (const Rate r : {Rate{oxel::project::SampleRate_44100, "44100 Hz", 7},
                         Rate{oxel::project::SampleRate_48000, "48000 Hz", 8},
                         Rate{oxel::project::SampleRate_12000, "12000 Hz", 2}}) {
        auto timeline = exporttest::MakeProject(25.0, 10, r.hertz);
        ex::AVIAudioProperty avi(timeline, window.get());
        EXPECT_EQ(avi.SampleRateText(), QString::fromLatin1(r.text));
        EXPECT_EQ(avi.SampleRateCode(), r.code);
        EXPECT_EQ(avi.SampleRate(), static_cast<int>(r.hertz));
        QSignalSpy valid(&avi, &ex::AVIAudioProperty::SignalPropertyIsInvalid);
        // The AVI audio form has nothing that can be wrong here: an update gives one report, and
        // it is false.
        avi.UpdateFromTimeline(timeline);
        ASSERT_EQ(valid.count(), 1);
        EXPECT_FALSE(valid.front().front().toBool());
    }
    // 22050 has no code of its own here and gets 7, the code of 44100. A bit-rate code past the
    // last one, 17, gives 0.
    EXPECT_EQ(ex::SampleRateCodeFromHz(22050), 7);
    EXPECT_EQ(ex::AacBitrateFromCode(16), 1024000);
    EXPECT_EQ(ex::AacBitrateFromCode(17), 0);

    struct Limit {
        oxel::project::AudioSamplingRate hertz;
        // The limit follows the sampling rate: at 8000 Hz the codes above 2 are too high, at 48000
        // Hz those above 12, and at 96000 Hz none.
        int highestValid; // bit-rate code; 16 when every entry is valid
    };
    for (const Limit l :
         {Limit{oxel::project::SampleRate_8000, 2}, Limit{oxel::project::SampleRate_48000, 12},
          Limit{oxel::project::SampleRate_96000, 16}}) {
        SCOPED_TRACE(static_cast<int>(l.hertz));
        auto timeline = exporttest::MakeProject(25.0, 10, l.hertz);
        auto* mp4 = Show(new ex::MP4AudioProperty(timeline, window.get()));
        EXPECT_EQ(mp4->BitrateCode(), 6);
        mp4->UpdateFromTimeline(timeline);
        // Created after the update, so that it records only the reports caused by the choices in
        // the loop.
        QSignalSpy invalid(mp4, &ex::MP4AudioProperty::SignalPropertyIsInvalid);
        for (int code = 0; code <= 16; ++code) {
            // The loop starts at 0 while the form starts at 6, so the first choice is a real
            // change and the spy has an entry before back() is read.
            Choose(mp4->BitrateList(), code);
            const bool bad = code > l.highestValid;
            EXPECT_EQ(invalid.back().front().toBool(), bad) << code;
            EXPECT_EQ(mp4->WarningButton()->isVisible(), bad) << code;
            EXPECT_EQ(mp4->BitrateList()->DisplayMode(), bad ? kMarked : kNormal) << code;
        }
        delete mp4;
    }
    // At 12000 Hz the form's starting bit rate is already too high, and the first update has to
    // report it although nobody has chosen anything.
    auto low = exporttest::MakeProject(25.0, 10, oxel::project::SampleRate_12000);
    ex::MP4AudioProperty fresh(low, window.get());
    QSignalSpy invalid(&fresh, &ex::MP4AudioProperty::SignalPropertyIsInvalid);
    fresh.UpdateFromTimeline(low);
    ASSERT_EQ(invalid.count(), 1);
    EXPECT_TRUE(invalid.front().front().toBool());
}

TEST_F(SettingsForms, TheAudioElementsAreWrittenAndRead) {
    const QString text =
        QStringLiteral("<Audio Version=\"1\" Codec=\"1002\" SampleRate=\"3\" Bitrate=\"4\"/>");
    {
        Element e(text);
        ex::MP4AudioProperty read(project, e.reader, nullptr);
        // The stored sample rate 3 is ignored. The form takes the project's rate, code 8, and
        // writes that one back.
        EXPECT_EQ(read.SampleRateCode(), 8);
        EXPECT_EQ(read.BitrateCode(), 4);
        const QString written = Xml([&](QXmlStreamWriter& w) { read.WriteXml(w); });
        EXPECT_EQ(written,
                  QStringLiteral("<Audio Version=\"1\" Codec=\"1002\" SampleRate=\"8\" Bitrate=\"4\"/>"));
    }
    // The number 17 can be read but is outside the list, while -1 already fails as a number, so
    // their messages differ. Codec 1003 is accepted as well as 1002.
    const std::pair<QString, std::string> cases[] = {
        {QString(text).replace("Bitrate=\"4\"", "Bitrate=\"17\""), "Invalid attribute value"},
        {QString(text).replace("Bitrate=\"4\"", "Bitrate=\"-1\""), "Attribute conversion error"},
        {QString(text).replace("Codec=\"1002\"", "Codec=\"1003\""), ""},
        {QString(text).replace("Version=\"1\"", "Version=\"2\""), "Invalid version"},
        {QString(text).replace("<Audio", "<Video"), "Failed to load audio encoder"},
    };
    for (const auto& [xml, failure] : cases) {
        Element e(xml);
        EXPECT_EQ(FailureOf([&] { ex::MP4AudioProperty read(project, e.reader, nullptr); }), failure)
            << xml.toStdString();
    }
    ex::AVIAudioProperty avi(project, nullptr);
    EXPECT_EQ(Xml([&](QXmlStreamWriter& w) { avi.WriteXml(w); }),
              QStringLiteral("<Audio Version=\"1\" Codec=\"1001\"/>"));
}

TEST_F(SettingsForms, TheManagerKeepsOneFormPerFormat) {
    // Declared before the manager so that it outlives it; the pane is the parent of the forms the
    // manager makes.
    QWidget pane;
    ex::ExportPropertyManager manager(&pane);
    for (const int format : {1000, 1001, 1002, 1003}) {
        EXPECT_FALSE(manager.HasVideoProperty(format));
        EXPECT_FALSE(manager.HasAudioProperty(format));
    }
    // Format 1002 has no video form and 1003 has no audio form. Asking for them returns null and
    // leaves no entry behind.
    EXPECT_EQ(manager.GetVideoProperty(1002, project, 1200, {}), nullptr);
    EXPECT_EQ(manager.GetAudioProperty(1003, project), nullptr);
    EXPECT_FALSE(manager.HasVideoProperty(1002));
    EXPECT_FALSE(manager.HasAudioProperty(1003));
    ex::AbstractVideoProperty* mp4 = manager.GetVideoProperty(1000, project, 1200, {});
    ASSERT_NE(mp4, nullptr);
    EXPECT_EQ(mp4->ExportFormat(), 1000);
    // The form made by the first request is returned again. The null project and the unknown
    // source are not used for it, so the caller has to update the form itself.
    EXPECT_EQ(manager.GetVideoProperty(1000, nullptr, 1404, kcore::KtID::Generate()), mp4);
    EXPECT_EQ(manager.GetAudioProperty(1001, project)->ExportFormat(), 1001);

    const QString image = QStringLiteral(
        "<Video Version=\"1\" Prefix=\"p\" Codec=\"1004\" Width=\"64\" Height=\"36\" ScaleMode=\"1\" "
        "ColorDepth=\"1000\" ExrCompression=\"1003\"/>");
    Element first(image);
    manager.LoadVideoProperty(1003, first.reader, project, 1200, {});
    ex::AbstractVideoProperty* loaded = manager.GetVideoProperty(1003, project, 1200, {});
    Element second(image);
    // Loading a second time replaces the form that is kept. The old one is not deleted but stays a
    // child of the pane, so pointers to it remain usable.
    manager.LoadVideoProperty(1003, second.reader, project, 1200, {});
    ex::AbstractVideoProperty* replacement =
        manager.GetVideoProperty(1003, project, 1404, kcore::KtID::Generate());
    EXPECT_NE(replacement, loaded);
    EXPECT_FALSE(replacement->isVisibleTo(&pane));
    EXPECT_EQ(loaded->parentWidget(), &pane);
    Element broken(QString(image).replace("Codec=\"1004\"", "Codec=\"99\""));
    // The new form is built before the old one is given up, so an element that is refused leaves
    // the earlier form in place.
    EXPECT_THROW(manager.LoadVideoProperty(1003, broken.reader, project, 1200, {}),
                 oxel::ui::common::ScreenXmlException);
    EXPECT_EQ(manager.GetVideoProperty(1003, project, 1200, {}), replacement);
    Element audio(QStringLiteral("<Audio Version=\"1\" Codec=\"1001\"/>"));
    // For a format without audio the element is passed over: there is no exception and no form is
    // kept.
    manager.LoadAudioProperty(1003, project, audio.reader);
    EXPECT_FALSE(manager.HasAudioProperty(1003));
}

TEST_F(SettingsForms, WritersAndEncodersAreMadeFromTheForms) {
    QTemporaryDir folder;
    int result = -1;
    auto low = exporttest::MakeProject(25.0, 10, oxel::project::SampleRate_8000);
    ex::MP4AudioProperty aac(low, window.get());
    // Bit-rate code 3 is above the limit of 2 that holds at 8000 Hz.
    Choose(aac.BitrateList(), 3);
    // An encoder comes back even though its settings were refused with 33, so success has to be
    // read from the result and not from the pointer.
    EXPECT_NE(ex::CreateAACEncoder(aac, &result), nullptr);
    EXPECT_EQ(result, 33);
    EXPECT_NE(ex::CreateUploadAACEncoder(8, &result), nullptr);
    EXPECT_EQ(result, 0);

    ex::MP4VideoProperty h264(1200, {}, project, window.get());
    EXPECT_NE(ex::CreateH264Encoder(h264, &result), nullptr);
    EXPECT_EQ(result, 0);

    ex::AVIVideoProperty aviVideo(1200, {}, project, window.get());
    ex::AVIAudioProperty aviAudio(project, window.get());
    // A writer that has no open file yet makes the encoder fail with 32. The same form works below
    // once the adapter has opened one.
    auto unopened = std::make_shared<kstw::media::KtMediaFileWriterAVI>();
    ex::CreateAVIUncompressedEncoder(unopened, aviVideo, &result);
    EXPECT_EQ(result, 32);
    const QString path = folder.filePath(QStringLiteral("film.avi"));
    QFile(path).open(QIODevice::WriteOnly);
    auto adapter = ex::CreateAVIWriterAdapter(path, &result);
    EXPECT_EQ(result, 0);
    // The factory returns the common base, and the encoders need the AVI writer inside. The cast
    // is unchecked and holds because this factory makes AVI adapters.
    auto writer = std::static_pointer_cast<ex::AVIWriterAdapter>(adapter)->Writer();
    Choose(aviVideo.ColorDepthList(), 1001);
    EXPECT_NE(ex::CreateAVIUncompressedEncoder(writer, aviVideo, &result), nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_NE(ex::CreatePCMEncoder(writer, aviAudio, &result), nullptr);
    EXPECT_EQ(result, 0);

    // A folder that does not exist must show up as a result other than 0 for both kinds of writer.
    ex::CreateMP4WriterAdapter(folder.filePath(QStringLiteral("no/such/folder/a.mp4")), &result);
    EXPECT_NE(result, 0);
    ex::CreateAVIWriterAdapter(folder.filePath(QStringLiteral("no/such/folder/a.avi")), &result);
    EXPECT_NE(result, 0);
    ex::MP4WriterAdapter wrongRecord;
    // The record travels in a QVariant, so the wrong type can only be noticed at run time. The MP4
    // adapter has to refuse an AVI record.
    EXPECT_NE(wrongRecord.Initialize(QVariant::fromValue(ex::AVIWriterData{path.toStdWString(), 0})), 0);
    // Looking a type up by name works only when it has been registered, so this checks the
    // registration of both records.
    EXPECT_TRUE(QMetaType::fromName("oxel::ui::exportscreen::AVIWriterData").isValid());
    EXPECT_TRUE(QMetaType::fromName("oxel::ui::exportscreen::MP4WriterData").isValid());
}

TEST(UploadLadder, TheFirstRungTheTimelineFillsIsChosen) {
    struct Case {
        int resolution;
        QSize source;
        double par, rate;
        ex::UploadVideoSettings expected;
    };
    // An odd size that is on no rung, so it is plain when the result was taken from the caller.
    const QSize caller(333, 222);
    // The width is multiplied by the pixel aspect before the comparison: 1440 at 4/3 fills 1920,
    // while 640 at 0.9998 gives 639.87 and drops to 480 x 360. With resolution 1 a source below
    // 1280 x 720 gets the caller's size; with 0 the last rung is 320 x 240. Higher frame rates
    // raise the level, as from 10 to 12 at 59.94.
    const Case cases[] = {
        {1, {1920, 1080}, 1.0, 59.94, {{1920, 1080}, 2, 12, 9000000, 12000000}},
        {1, {1920, 1080}, 1.0, 25.0, {{1920, 1080}, 2, 10, 9000000, 12000000}},
        {1, {1440, 1080}, 4.0 / 3.0, 25.0, {{1920, 1080}, 2, 10, 9000000, 12000000}},
        {1, {1280, 720}, 1.0, 29.97, {{1280, 720}, 2, 9, 6000000, 9000000}},
        {1, {1000, 700}, 1.0, 25.0, {caller, 1, 8, 3000000, 7000000}},
        {0, {640, 480}, 1.0, 25.0, {{640, 480}, 1, 8, 3000000, 6000000}},
        {0, {720, 576}, 1.0, 25.0, {{640, 480}, 1, 8, 3000000, 6000000}},
        {0, {640, 480}, 0.9998, 25.0, {{480, 360}, 1, 7, 2000000, 4000000}},
        {0, {480, 360}, 1.0, 50.0, {{480, 360}, 1, 8, 2000000, 4000000}},
        {0, {400, 300}, 1.0, 25.0, {{320, 240}, 1, 6, 1000000, 2000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.resolution << " " << c.source.width() << "x" << c.source.height());
        const ex::UploadVideoSettings got =
            ex::UploadH264Settings(c.resolution, c.source, c.par, c.rate, caller);
        EXPECT_EQ(got.size, c.expected.size);
        EXPECT_EQ(got.profile, c.expected.profile);
        EXPECT_EQ(got.level, c.expected.level);
        EXPECT_EQ(got.bitrate, c.expected.bitrate);
        EXPECT_EQ(got.maxBitrate, c.expected.maxBitrate);
    }
    // Starts at a size no rung has, so the check below proves that the call wrote the chosen size.
    QSize chosen(1, 1);
    int result = -1;
    EXPECT_NE(ex::CreateUploadH264Encoder(1, {1920, 1080}, 1.0, 59.94, &chosen, &result), nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(chosen, QSize(1920, 1080));
}

} // namespace
