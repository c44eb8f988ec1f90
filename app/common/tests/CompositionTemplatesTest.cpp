// Composition templates as files (the listing of both folders with what it skips, the written
// format, saving, deleting after the question) and the naming dialog on a real window.

#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <common/dialogs/TemplateDialog.h>
#include <common/formats/CompositionTemplates.h>
#include <kit/Button.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <model/UserPrompts.h>

#include <project/XmlHelpers.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <string>
#include <vector>

using namespace oxel::ui::common;
namespace project = oxel::project;

namespace {

// Nested this deep inside a file's element, a text lies deeper than the readers take.
constexpr int kDeeperThanTheLimit = oxel::project::xml::kMaxElementDepth;

// The form of arg() with two arguments fills both places in one pass, so a percent sign inside the
// attributes would not be taken for another place to fill.
QByteArray TemplateElement(const QString& attributes, const QString& body) {
    return QStringLiteral("<template %1>%2</template>").arg(attributes, body).toUtf8();
}

// The bytes go in unchecked between the root tags, which lets a test put foreign elements or bad
// values there.
QByteArray File(const QByteArray& templates) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<templates>" + templates + "</templates>\n";
}

const QString kVideo = QStringLiteral(
    "<video width=\"1280\" height=\"720\" framerate=\"25\" pixelaspectratio=\"1.000000000000\"/>");
const QString kAudio = QStringLiteral("<audio samplerate=\"44100\"/>");

class TemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        installed = sandbox.InstallFolder("Templates") + "/AV";
        QDir().mkpath(installed);
        user = UserTemplatesFolder();
    }
    // ASSERT_TRUE returns from this helper only. The calling test records the failure and goes on,
    // with the file missing.
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    // Puts each template on one line, so a whole listing can be compared at once and a mismatch
    // prints readably. A star marks a built-in template, and the enums are shown as numbers: "HD*
    // 1280x720 25 par0 44100" is built in, has pixel ratio enum 0 and a sample rate of 44100.
    static std::vector<std::string> Describe(const QList<CompositionTemplate>& templates) {
        std::vector<std::string> lines;
        for (const CompositionTemplate& t : templates)
            lines.push_back(QStringLiteral("%1%2 %3x%4 %5 par%6 %7")
                                .arg(QString::fromStdWString(t.Name), t.BuiltIn ? "*" : "")
                                .arg(t.Width)
                                .arg(t.Height)
                                .arg(t.FrameRate)
                                .arg(int(t.PixelAspectRatio))
                                .arg(int(t.SampleRate))
                                .toStdString());
        return lines;
    }

    // Declared before the two paths and so constructed before them. SetUp() takes the installation
    // folder from it.
    apptest::SettingsSandbox sandbox;
    QString installed;
    QString user;
};

TEST_F(TemplatesTest, TheListingReadsBothFoldersAndSkipsWhatItCannotRead) {
    // IDs whose file names sort before the other files of the user's folder.
    const kcore::KtID mine(std::string("10000000-0000-4000-8000-000000000001"));
    const kcore::KtID twice(std::string("20000000-0000-4000-8000-000000000002"));
    const QString mineText = QString::fromStdString(mine.ToStdString());
    const QString twiceText = QString::fromStdString(twice.ToStdString());
    // The %1 stays open here, and each use below fills in its own name.
    const QString full = "<name>%1</name>" + kVideo + kAudio;
    // Built in, in the installation's folder.
    Write(installed + "/a.lvkw", File(TemplateElement("version=\"1.0.0\" type=\"0\"", full.arg("HD")) +
                                      TemplateElement("version=\"1.0.1\" type=\"0\"", full.arg("Newer"))));
    // The content is valid, so only the upper-case extension keeps "Upper" out of the listing.
    Write(installed + "/b.LVKW", File(TemplateElement("version=\"1.0.0\" type=\"0\"", full.arg("Upper"))));
    Write(installed + "/c.lvkw", "not xml at all <");
    // The template starts with valid settings, but the nested elements go past the depth the
    // readers take, so "Deep" is not listed at all.
    Write(installed + "/d.lvkw",
          File(TemplateElement("version=\"1.0.0\" type=\"0\"",
                               full.arg("Deep") + QString("<x>").repeated(kDeeperThanTheLimit) +
                                   QString("</x>").repeated(kDeeperThanTheLimit))));
    // The user's.
    Write(user + "/" + mineText + ".lvkw",
          File(TemplateElement("version=\"1.0.0\" type=\"1\"", "<name>Mine</name>" + kVideo)));
    // The foreign element between the two templates is passed over, and so is the unknown one
    // inside "Two". "Two" has neither video nor audio and comes out with defaults: 0x0, 15 frames
    // per second, 32000.
    Write(user + "/" + twiceText + ".lvkw",
          File(TemplateElement("version=\"1.0.0\" type=\"1\"", full.arg("One")) + "<other/>" +
               TemplateElement("version=\"1.0.0\" type=\"1\"", "<name>Two</name><unknown a=\"b\"/>")));
    // All these templates share one file, so the last one proves that a bad template drops out
    // alone and reading goes on. "Not an ID" fails for another reason than the numbers: it has
    // type 1, and the file name z-bad gives no ID. "Survivor" has type 0, which makes it count as
    // built in although it lies in the user's folder.
    Write(user + "/z-bad.lvkw",
          File(TemplateElement("version=\"1.0.0\" type=\"0\"",
                               "<name>Width</name><video width=\"abc\" height=\"1\" framerate=\"1\" "
                               "pixelaspectratio=\"1\"/>") +
               TemplateElement("version=\"1.0.0\" type=\"0\"",
                               "<name>Rate</name><video width=\"1\" height=\"1\" framerate=\"25fps\" "
                               "pixelaspectratio=\"1\"/>") +
               // Numbers the settings dialog does not take.
               TemplateElement("version=\"1.0.0\" type=\"0\"",
                               "<name>Negative</name><video width=\"-1920\" height=\"1080\" framerate=\"25\" "
                               "pixelaspectratio=\"1\"/>") +
               TemplateElement("version=\"1.0.0\" type=\"0\"",
                               "<name>Tall</name><video width=\"1920\" height=\"3113\" framerate=\"25\" "
                               "pixelaspectratio=\"1\"/>") +
               TemplateElement("version=\"1.0.0\" type=\"0\"",
                               "<name>NaN</name><video width=\"1920\" height=\"1080\" framerate=\"nan\" "
                               "pixelaspectratio=\"1\"/>") +
               TemplateElement("version=\"1.0.0\" type=\"0\"",
                               "<name>Fast</name><video width=\"1920\" height=\"1080\" framerate=\"1e300\" "
                               "pixelaspectratio=\"1\"/>") +
               TemplateElement("version=\"1.0.0\" type=\"0\"",
                               "<name>Flat</name><video width=\"1920\" height=\"1080\" framerate=\"25\" "
                               "pixelaspectratio=\"0\"/>") +
               TemplateElement(
                   "version=\"1.0.0\" type=\"0\"",
                   "<name>Missing</name><video width=\"1\" framerate=\"1\" pixelaspectratio=\"1\"/>") +
               TemplateElement("version=\"1.0.0\" type=\"2\"", "<name>Type</name>") +
               TemplateElement("version=\"1.0.0\" type=\"1\"", "<name>Not an ID</name>") +
               TemplateElement("version=\"1.0.0\" type=\"0\"", "<name>Survivor</name>")));
    // The second root element makes the document malformed. The template before it is complete,
    // but it is not listed either: a file that does not parse gives nothing.
    Write(user + "/broken.lvkw",
          File(TemplateElement("version=\"1.0.0\" type=\"0\"", "<name>Before the break</name>")) +
              "<templates>");

    const QList<CompositionTemplate> first = ListCompositionTemplates();
    // The installation's folder comes first, then the user's in order of file name: 1000...,
    // 2000..., broken, z-bad. The digits sort ahead of the letters, which is why the IDs above
    // were chosen by hand and not generated.
    EXPECT_EQ(Describe(first), (std::vector<std::string>{
                                   "HD* 1280x720 25 par0 44100",
                                   "Mine 1280x720 25 par0 32000",
                                   "One 1280x720 25 par0 44100",
                                   "Two 0x0 15 par0 32000",
                                   "Survivor* 0x0 15 par0 32000",
                               }));
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first.at(1).ID, mine);
    EXPECT_EQ(first.at(2).ID, twice);
    EXPECT_EQ(first.at(3).ID, twice) << "two templates of one file share its ID";
    EXPECT_FALSE(first.at(0).ID.IsNull());
    // The files have not changed, so this shows which IDs last. The user's come from file names
    // and stay the same. A built-in one is good only for the listing that returned it.
    const QList<CompositionTemplate> second = ListCompositionTemplates();
    ASSERT_EQ(second.size(), 5);
    EXPECT_NE(second.at(0).ID, first.at(0).ID) << "a built-in template gets a fresh ID at every listing";
    EXPECT_EQ(second.at(1).ID, mine);
}

TEST_F(TemplatesTest, ASavedTemplateIsWrittenInTheFileFormatAndListedAgain) {
    const struct {
        double rate;
        project::PAR par;
        project::AudioSamplingRate sampleRate;
        // The text expected in the file, which may hold less than the number saved: 30000/1001 is
        // 29.97002997... and is written as 29.97.
        const char* framerate;
        QString ratio;
        // Used by the custom ratio alone, so the other rows leave it out and get 0.
        double customValue = 0.0;
    } cases[] = {
        {30000.0 / 1001.0, project::PAR_Square, project::SampleRate_48000, "29.97", "1.000000000000"},
        {25.0, project::PAR_NTSC, project::SampleRate_8000, "25",
         QString::number(project::AudioVideoSettings::PARValue(project::PAR_NTSC), 'f', 12)},
        {23.976, project::PAR_Anamorphic4to3, project::SampleRate_96000, "23.976",
         QString::number(project::AudioVideoSettings::PARValue(project::PAR_Anamorphic4to3), 'f', 12)},
        {25.0, project::PAR_Custom, project::SampleRate_48000, "25", "1.250000000000", 1.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.framerate);
        CompositionTemplate settings;
        settings.Width = 720;
        settings.Height = 480;
        settings.FrameRate = c.rate;
        settings.PixelAspectRatio = c.par;
        settings.PixelAspectValue = c.customValue;
        settings.SampleRate = c.sampleRate;
        const kcore::KtID id = kcore::KtID::Generate();
        // The umlaut, the ampersand and the angle brackets need correct encoding and escaping, or
        // the name would come back changed or the file would not parse.
        ASSERT_TRUE(SaveCompositionTemplate(id, QStringLiteral("K\u00e4se & <Brot>"), settings));

        QFile file(user + "/" + QString::fromStdString(id.ToStdString()) + ".lvkw");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Checked on the raw bytes, because the declaration and the indentation of one space can
        // no longer be seen in the parsed document.
        EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<templates>\n <template"))
            << text.toStdString();
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(text));
        const QDomElement root = doc.documentElement();
        EXPECT_EQ(root.tagName(), "templates");
        const QDomElement element = root.firstChildElement();
        EXPECT_EQ(element.tagName(), "template");
        EXPECT_EQ(element.attribute("version"), "1.0.0");
        EXPECT_EQ(element.attribute("type"), "1");
        EXPECT_EQ(element.firstChildElement().tagName(), "name");
        EXPECT_EQ(element.firstChildElement("name").text(), QStringLiteral("K\u00e4se & <Brot>"));
        // The siblings are followed step by step because the order is part of the format: name,
        // then video, then audio. Looking the elements up by tag alone would accept any order.
        EXPECT_EQ(element.firstChildElement("name").nextSiblingElement().tagName(), "video");
        const QDomElement video = element.firstChildElement("video");
        EXPECT_EQ(video.attribute("width"), "720");
        EXPECT_EQ(video.attribute("height"), "480");
        EXPECT_EQ(video.attribute("framerate"), c.framerate);
        EXPECT_EQ(video.attribute("pixelaspectratio"), c.ratio);
        EXPECT_EQ(video.nextSiblingElement().tagName(), "audio");
        EXPECT_EQ(element.firstChildElement("audio").attribute("samplerate"),
                  QString::number(int(c.sampleRate)));

        bool found = false;
        // The files of the earlier cases are still in the folder, so the template is picked out by
        // its ID. The found flag keeps the loop from passing when nothing matches.
        for (const CompositionTemplate& listed : ListCompositionTemplates()) {
            if (listed.ID != id)
                continue;
            found = true;
            EXPECT_FALSE(listed.BuiltIn);
            EXPECT_EQ(listed.Name, L"K\u00e4se & <Brot>");
            EXPECT_EQ(listed.Width, 720);
            EXPECT_EQ(listed.Height, 480);
            // Compared with the written text and not with c.rate: the first case comes back as
            // 29.97, not 29.97002997, so exact equality holds.
            EXPECT_EQ(listed.FrameRate, QString::fromLatin1(c.framerate).toDouble());
            EXPECT_EQ(listed.PixelAspectRatio, c.par);
            if (c.par == project::PAR_Custom) {
                EXPECT_DOUBLE_EQ(listed.PixelAspectValue, c.customValue);
            }
            EXPECT_EQ(listed.SampleRate, c.sampleRate);
        }
        EXPECT_TRUE(found);
    }

    // A file that cannot be written is reported.
    const kcore::KtID blocked = kcore::KtID::Generate();
    // A folder with the very name of the template's file makes opening it for writing fail.
    ASSERT_TRUE(QDir().mkpath(user + "/" + QString::fromStdString(blocked.ToStdString()) + ".lvkw"));
    EXPECT_FALSE(SaveCompositionTemplate(blocked, "Blocked", CompositionTemplate()));
    EXPECT_FALSE(SaveCompositionTemplate(kcore::KtID(), "No ID", CompositionTemplate()));
    // So is a custom ratio the listing would not take: it is not written at all.
    CompositionTemplate unlisted;
    unlisted.PixelAspectRatio = project::PAR_Custom;
    const kcore::KtID noRatio = kcore::KtID::Generate();
    EXPECT_FALSE(SaveCompositionTemplate(noRatio, "No ratio", unlisted));
    // The refusal has to come before the file is opened, or an empty file would stay behind.
    EXPECT_FALSE(QFile::exists(user + "/" + QString::fromStdString(noRatio.ToStdString()) + ".lvkw"));
}

TEST_F(TemplatesTest, DeletingAsksFirstAndReportsWhetherTheFileIsGone) {
    const kcore::KtID id = kcore::KtID::Generate();
    ASSERT_TRUE(SaveCompositionTemplate(id, "Mine", CompositionTemplate()));
    const QString path = user + "/" + QString::fromStdString(id.ToStdString()) + ".lvkw";
    apptest::ScriptedPrompts prompts;
    QWidget parent;

    prompts.buttons = {QMessageBox::No};
    EXPECT_FALSE(DeleteCompositionTemplate(id, &parent));
    EXPECT_TRUE(QFile::exists(path));
    // An assertion and not an expectation, because the lines below read the first request.
    ASSERT_EQ(prompts.asked.size(), 1u);
    const MessageBoxRequest& asked = prompts.asked.at(0).box;
    EXPECT_EQ(asked.icon, QMessageBox::Question);
    EXPECT_EQ(asked.title, PromptTitle());
    EXPECT_EQ(asked.text, "Are you sure you want to permanently remove this custom template?\n\n"
                          "This cannot be undone.");
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    // With No as the default, pressing Enter by habit does not delete a file that cannot be
    // brought back.
    EXPECT_EQ(asked.defaultButton, QMessageBox::No);
    EXPECT_EQ(prompts.asked.at(0).parent, &parent);

    // No new answer has been scripted for this call, which stands for a box closed without a
    // choice. Anything but an explicit Yes keeps the file.
    EXPECT_FALSE(DeleteCompositionTemplate(id, &parent)) << "a closed box is no yes";
    EXPECT_TRUE(QFile::exists(path));

    prompts.buttons = {QMessageBox::Yes};
    EXPECT_TRUE(DeleteCompositionTemplate(id, &parent));
    EXPECT_FALSE(QFile::exists(path));
    // Nothing of that ID any more, or a built-in template: the user said yes but nothing went.
    prompts.buttons = {QMessageBox::Yes};
    // The answer was Yes, but the file went with the call before. The result is true only if a
    // file was removed, so a caller cannot read false as "the user said no".
    EXPECT_FALSE(DeleteCompositionTemplate(id, &parent));
    Write(installed + "/builtin.lvkw",
          File(TemplateElement("version=\"1.0.0\" type=\"0\"", "<name>B</name>")));
    const QList<CompositionTemplate> listed = ListCompositionTemplates();
    // The user's only template has been deleted above, so the one left in the listing is the
    // built-in one, and at(0) is sure to be it.
    ASSERT_EQ(listed.size(), 1);
    prompts.buttons = {QMessageBox::Yes};
    // The ID was made up by the listing and names no file, so even a confirmed deletion finds
    // nothing to remove.
    EXPECT_FALSE(DeleteCompositionTemplate(listed.at(0).ID, &parent));
    EXPECT_TRUE(QFile::exists(installed + "/builtin.lvkw")) << "built-in templates stay";
}

TEST(TemplateDialog, NamesATemplateWithinTheFileNameRule) {
    QWidget parent;
    parent.move(300, 200);
    // The dialog deletes itself after it closes. The QPointer turns null at that moment, which
    // lets the test wait for it without touching a dead object.
    QPointer<TemplateDialog> dialog = new TemplateDialog(&parent);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->TitleBar()->TitleLabel()->text(), "NEW TEMPLATE");
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    LineEdit* name = dialog->NameField();
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_GE(name->width(), 200);
    EXPECT_EQ(name->maxLength(), 100);
    EXPECT_TRUE(dialog->SaveButton()->isEnabled()) << "opened empty, Save is enabled until a change";
    EXPECT_TRUE(dialog->SaveButton()->isDefault());
    EXPECT_EQ(dialog->SaveButton()->text(), "Save");
    EXPECT_EQ(dialog->CancelButton()->text(), "Cancel");
    EXPECT_EQ(dialog->SaveButton()->OptionFlags(), 3);
    // Tab leads from the name straight to Save, so the dialog can be finished from the keyboard.
    EXPECT_EQ(name->nextInFocusChain(), dialog->SaveButton());

    QSignalSpy finished(dialog.data(), &TemplateDialog::SignalFinished);
    // Typed key by key, as a user would, so a refused character drops out alone and the typing
    // goes on after it: "a/b" gives "ab".
    QTest::keyClicks(name, "a/b:c*d?e\"f<g>h|i\\j");
    EXPECT_EQ(name->text(), "abcdefghi\\j") << "the characters of no file name are refused";
    // The field is as empty as when the dialog opened, but now by a change. That is what raises
    // the alert and disables Save.
    name->clear();
    EXPECT_EQ(name->DisplayMode(), LineEdit::AlertDisplay);
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
    // Of the 120 characters typed the field takes 100 and ignores the rest. The valid name also
    // ends the alert and enables Save again.
    QTest::keyClicks(name, QString(120, QLatin1Char('x')));
    EXPECT_EQ(name->text().size(), 100);
    EXPECT_EQ(name->DisplayMode(), LineEdit::NormalDisplay);
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    name->setText("Broadcast");
    QTest::mouseClick(dialog->SaveButton(), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toString(), "Broadcast");
    // The dialog may outlive the click by a turn of the event loop, so this polls until it is
    // gone. From here on the name pointer is dangling, and the second dialog has to be asked for
    // its own field.
    QTRY_VERIFY(dialog.isNull());

    dialog = new TemplateDialog(&parent);
    dialog->show();
    QSignalSpy cancelled(dialog.data(), &TemplateDialog::SignalFinished);
    dialog->NameField()->setText("Unused");
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull());
    // Checked once the dialog is gone, so that a signal sent while it was closing would be counted
    // too. Cancel reports nothing, even with a name filled in.
    EXPECT_EQ(cancelled.count(), 0);
}

} // namespace
