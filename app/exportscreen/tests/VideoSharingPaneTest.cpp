// The video-sharing pane in a real window over a real project and the loopback server: the field
// checks and limits, the length limit, the resolutions offered, privacy and the banner, the
// timeline list, the whole export through login, render, upload and notice, and its options
// record, which never holds the account or the password.

#include "ExportTestSupport.h"
#include "PaneTestFixture.h"
#include "RenderEngine.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"

#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/Exporter.h>
#include <exportscreen/VideoSharingPane.h>
#include <exportscreen/VideoSharingStatus.h>
#include <exportscreen/VideoSharingUploader.h>
#include <model/MetadataKeys.h>
#include <settings/ApplicationSettings.h>

#include <common/formats/ScreenXmlException.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/CheckBoxBanner.h>
#include <kit/ComboBox.h>
#include <kit/ImageButton.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/TextEdit.h>
#include <kit/TextEditWrapper.h>
#include <kit/ToolButton.h>

#include <LoopbackServer.h>

#include <project/AssetList.h>
#include <project/ProjectMetadata.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace {

using namespace exporttest;
using loopback::HttpReply;
using loopback::LoopbackServer;
using oxel::ui::exportscreen::VideoSharingPane;

// Fixture for tests that drive the pane with simulated input and judge it by three things: which
// markers show, which prompts were recorded, and what the loopback servers received. One server
// each stands in for login, upload and notice, so a test can tell how far an export got by looking
// at which server has requests.
class VideoSharingPaneTest : public PaneTest<VideoSharingPane> {
public:
    VideoSharingPaneTest() : PaneTest(QStringLiteral("VideoSharingPane")) {}

    // Every setting is written before a pane exists. The defaults made here describe a run in
    // which login, upload and notice all succeed; a test that needs a failure replaces a single
    // reply or setting afterwards.
    void SetUp() override {
        PaneTest::SetUp();
        // The servers must be running before the addresses below are built, because each address
        // contains the port its server listens on.
        for (LoopbackServer* server : {&login, &upload, &notice})
            ASSERT_TRUE(server->Start());
        const auto base = [](const LoopbackServer& server) {
            return QStringLiteral("http://127.0.0.1:%1").arg(server.Port());
        };
        settings.WriteUser(QStringLiteral("VideoSharing/LoginAddress"),
                           base(login) + QStringLiteral("/login"));
        settings.WriteUser(QStringLiteral("VideoSharing/UploadAddress"),
                           base(upload) + QStringLiteral("/uploads"));
        settings.WriteUser(QStringLiteral("VideoSharing/WatchAddress"),
                           QStringLiteral("https://watch.crash.test"));
        settings.WriteUser(QStringLiteral("VideoSharing/DeveloperKey"), QStringLiteral("developer-key"));
        // Short timeouts keep a reply that never comes from stalling the test run.
        settings.WriteUser(QStringLiteral("VideoSharing/TimeoutSeconds"), 2);
        settings.WriteUser(QStringLiteral("SharingNotice/Scheme"), QStringLiteral("http"));
        settings.WriteUser(QStringLiteral("SharingNotice/HostPrefix"), QStringLiteral("share"));
        settings.WriteUser(QStringLiteral("SharingNotice/HostRemainder"),
                           QStringLiteral(".crash.test/lorvex/"));
        settings.WriteUser(QStringLiteral("SharingNotice/Port"), notice.Port());
        // The notice host is a name under the .test domain, which is reserved for testing and does
        // not resolve publicly. The connection is therefore directed to the loopback address, on
        // the notice server's port.
        settings.WriteUser(QStringLiteral("SharingNotice/ConnectAddress"), QStringLiteral("127.0.0.1"));
        settings.WriteUser(QStringLiteral("SharingNotice/UploadKey"),
                           QStringLiteral("0123456789abcdefghijklmnopqrstuv"));
        settings.WriteUser(QStringLiteral("SharingNotice/TimeoutSeconds"), 2);
        // The token in this reply has to reappear in the Authorization header of the upload, which
        // is how the export test proves that the two steps are linked.
        login.SetReply(HttpReply{200, {}, "Auth=session-token\n"});
        // The video id is read from this reply: vid-7 must later turn up in the notice, both alone
        // and at the end of the watch address.
        upload.SetReply(
            HttpReply{201, {}, "<entry><media:group><vs:videoid>vid-7</vs:videoid></media:group></entry>"});
        // Success is reported in a header here and the body stays empty.
        notice.SetReply(HttpReply{200, {{"X-Oxel-Status", "success"}}, ""});
    }

    // The pane in a window of its own, attached to the screen model with the screen's defaults.
    VideoSharingPane& Open(int area = 1002) {
        // The window has no parent, and it owns the pane as its child. A test that opens a second
        // pane first calls SetModel(nullptr) on the old one and then deletes its window, which
        // deletes the pane too.
        auto* window = new QWidget;
        window->resize(700, 900);
        pane = new VideoSharingPane(window);
        pane->resize(700, 900);
        // The model is attached before the options are applied, so the export area passed in is
        // set on a pane that already knows the project.
        pane->SetModel(model, {oxel::ui::common::DataTypeSequence});
        pane->ApplyOptions(area);
        window->show();
        // Input is simulated right after this, so the window has to be on screen first. EXPECT is
        // used because gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *pane;
    }
    // Every field filled in as the user would, with valid values.
    void Fill(VideoSharingPane& p) {
        // Key clicks add to whatever a field already holds, so this expects a newly opened pane.
        // Tags are not typed: the pane opens with some, which is why an export after Fill alone
        // shows no tags marker while the "no tags" case has to clear them.
        QTest::keyClicks(p.AccountField(), QStringLiteral("ann@crash.test"));
        QTest::keyClicks(p.PasswordField(), QStringLiteral("secret-pw"));
        QTest::keyClicks(p.TitleField(), QStringLiteral("My film"));
        p.DescriptionField()->EditWidget()->setPlainText(QStringLiteral("About it"));
        Choose(p.CategoryList(), QStringLiteral("Film"));
    }
    // Picks the entry whose user-role data equals the given value, not its visible text, so the
    // value must have the type stored in the list: an int for areas, a string for categories, a
    // wrapped id for timelines. With duplicates the last match wins. If nothing matches, the
    // assertion records a failure and leaves this helper only; the calling test goes on with the
    // old choice.
    void Choose(oxel::ui::common::ComboBox* list, const QVariant& data) {
        int index = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemData(i, Qt::UserRole) == data)
                index = i;
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
    }
    // On its indicator: the box is as wide as the form, its text is not.
    static void ClickBox(QWidget* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // Collects the visible markers in enum order, so the result can be compared directly with a
    // literal list. The loop runs from 0 to TagsMarker and relies on that being the last marker;
    // one added after it would not be looked at. Visibility is asked relative to the window, so it
    // does not depend on the window itself being shown.
    std::vector<VideoSharingPane::Marker> Shown(const VideoSharingPane& p) const {
        std::vector<VideoSharingPane::Marker> shown;
        for (int m = 0; m <= VideoSharingPane::TagsMarker; ++m)
            if (p.MarkerOf(VideoSharingPane::Marker(m))->isVisibleTo(p.window()))
                shown.push_back(VideoSharingPane::Marker(m));
        return shown;
    }
    // SaveXml writes its record into an element that the caller has opened, so the helper supplies
    // the enclosing element and closes it. Load expects the same wrapping.
    QString Saved(const VideoSharingPane& p) const {
        QString text;
        QXmlStreamWriter writer(&text);
        writer.writeStartElement(QStringLiteral("YouTube"));
        p.SaveXml(writer);
        writer.writeEndElement();
        return text;
    }
    // Moves the reader onto the enclosing start element, which is where LoadXml begins. Without
    // such an element the reader stops at the end of the text and LoadXml is called there.
    // Exceptions from LoadXml pass through to the caller.
    void Load(VideoSharingPane& p, const QString& text) {
        QXmlStreamReader reader(text);
        while (!reader.atEnd() && !(reader.isStartElement() && reader.name() == QLatin1String("YouTube")))
            reader.readNext();
        p.LoadXml(reader);
    }
    oxel::project::ProjectMetadata& Metadata() { return project->Metadata(); }

    LoopbackServer login;
    LoopbackServer upload;
    LoopbackServer notice;
};

// Each case starts from a valid form and spoils one field, so the single expected marker can only
// come from that change. Limits are counted in bytes, not characters: 100 for the title, 5000 for
// the description and 500 for the tags, each tested one byte above.
TEST_F(VideoSharingPaneTest, EachFieldIsCheckedBeforeAnythingIsSent) {
    using M = VideoSharingPane;
    struct Case {
        const char* name;
        std::function<void(VideoSharingPane&)> change;
        std::vector<VideoSharingPane::Marker> marked;
        const char* tooltip; // of the marker, when one is marked
    };
    // Each of these letters takes three bytes in UTF-8, so 34 of them make 102 bytes and break the
    // 100-byte limit, although 34 characters would be far below it.
    const QString euro = QString(34, QChar(0x20AC)); // 102 bytes in 34 characters
    const std::vector<Case> cases = {
        {"no account", [](M& p) { p.AccountField()->clear(); }, {M::AccountMarker}, "must be filled out"},
        {"no password", [](M& p) { p.PasswordField()->clear(); }, {M::PasswordMarker}, "must be filled out"},
        {"a title of angle brackets only",
         [](M& p) { p.TitleField()->setText(QStringLiteral("<<>>")); },
         {M::TitleMarker},
         "must be filled out"},
        {"a title of 101 bytes",
         [](M& p) { p.TitleField()->setText(QString(101, QLatin1Char('t'))); },
         {M::TitleMarker},
         "exceeded its maximum length"},
        {"a title of 34 three-byte letters",
         [&](M& p) { p.TitleField()->setText(euro); },
         {M::TitleMarker},
         "exceeded its maximum length"},
        {"a description of 5001 bytes",
         [](M& p) { p.DescriptionField()->EditWidget()->setPlainText(QString(5001, QLatin1Char('d'))); },
         {M::DescriptionMarker},
         "exceeded its maximum length"},
        {"no category",
         [this](M& p) { Choose(p.CategoryList(), QStringLiteral("None")); },
         {M::CategoryMarker},
         "must be filled out"},
        {"no tags",
         [](M& p) { p.TagsField()->EditWidget()->clear(); },
         {M::TagsMarker},
         "must be filled out"},
        {"tags of 501 bytes",
         [](M& p) { p.TagsField()->EditWidget()->setPlainText(QString(501, QLatin1Char('g'))); },
         {M::TagsMarker},
         "exceeded its maximum length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pane for each case keeps marks and text from the previous one out. The model
        // outlives the pane, so the pane is detached from it before its window is deleted.
        if (pane) {
            pane->SetModel(nullptr);
            delete pane->window();
        }
        // Area 1000 counts the frames of a timeline even when it has no content. With the default
        // area an empty timeline has length zero and Export stops with a warning about that
        // instead.
        VideoSharingPane& p = Open(1000);
        Fill(p);
        c.change(p);
        QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
        EXPECT_EQ(Shown(p), c.marked);
        EXPECT_TRUE(prompts.Lines().empty()) << "a marked field shows no message box";
        EXPECT_TRUE(p.MarkerOf(c.marked.front())->TooltipText().contains(QString::fromLatin1(c.tooltip)));
        EXPECT_EQ(p.CurrentUploader(), nullptr);
    }
    // The login server is shared by all the cases, so one check after the loop covers every click
    // made in it.
    EXPECT_TRUE(login.Requests().isEmpty());
    EXPECT_EQ(pane->TitleField()->DisplayMode(), 1000) << "only the marked field changes";

    // Typing into a marked field clears its mark at once, though it is still too long.
    pane->TagsField()->EditWidget()->setPlainText(QStringLiteral("tags"));
    pane->TitleField()->setText(QString(101, QLatin1Char('t')));
    QTest::mouseClick(pane->ExportButton(), Qt::LeftButton);
    // A marked field has display mode 1001 and an unmarked one 1000.
    ASSERT_EQ(pane->TitleField()->DisplayMode(), 1001);
    QTest::keyClicks(pane->TitleField(), QStringLiteral("x"));
    EXPECT_EQ(pane->TitleField()->DisplayMode(), 1000);
    EXPECT_TRUE(Shown(*pane).empty());
}

TEST_F(VideoSharingPaneTest, ValidFieldsLogInAndAFailedLoginIsShownWithoutRendering) {
    VideoSharingPane& p = Open(1000);
    Fill(p);
    // The text is 102 bytes as entered. Export strips the angle brackets first and measures what
    // is left, exactly 100 bytes, and the stripped title is also put back into the field.
    p.TitleField()->setText(QString(100, QLatin1Char('t')) + QStringLiteral("<>"));
    login.SetReply(HttpReply{403, {}, "Error=BadAuthentication\n"});
    QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
    EXPECT_TRUE(Shown(p).empty()) << "100 bytes pass once the brackets are gone";
    EXPECT_EQ(p.TitleField()->text(), QString(100, QLatin1Char('t')));
    ASSERT_EQ(login.Requests().size(), 1);
    // The form body is percent-encoded, so the @ of the account arrives as %40.
    EXPECT_TRUE(login.Requests().front().body.startsWith("Email=ann%40crash.test&Passwd=secret-pw&"));
    ASSERT_EQ(prompts.Lines().size(), 1u);
    EXPECT_EQ(prompts.Lines()[0],
              "critical|Export|" + oxel::ui::exportscreen::videosharing::UploadErrorText(26).toStdString());
    EXPECT_TRUE(p.ExportButton()->isEnabled());
    // A refused login ends the attempt before an exporter is created, so the button is usable
    // again and the document never enters its exporting state.
    EXPECT_EQ(p.CurrentExporter(), nullptr);
    EXPECT_FALSE(Document()->IsExporting());

    // A CAPTCHA address reaches the rich text escaped.
    prompts.Clear();
    // The address holds a quote and both angle brackets, the characters that could end the link's
    // attribute or open a tag. Each must arrive as an entity, in the href and in the visible text
    // alike. This reply also gives an information prompt where the plain login failure gave a
    // critical one.
    login.SetReply(HttpReply{403, {}, "Error=CaptchaRequired\nUrl=https://c.crash.test/?a='><b>x\n"});
    QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.Lines().size(), 1u);
    EXPECT_EQ(prompts.Lines()[0],
              "information|Export|CaptchaRequired: \n<a href='https://c.crash.test/?a=&#39;&gt;&lt;"
              "b&gt;x'>https://c.crash.test/?a=&#39;&gt;&lt;b&gt;x</a>");
    EXPECT_EQ(p.CurrentExporter(), nullptr);
}

// A program with no service set up says so, and where to set one, instead of a network error.
TEST_F(VideoSharingPaneTest, WithoutAServiceExportSaysWhereToSetOneAndSendsNothing) {
    VideoSharingPane& p = Open(1000);
    Fill(p);
    // Each address is blanked in turn while the other stays valid. Both are needed before anything
    // is sent: with only the upload address missing, the login server must still receive no
    // request.
    for (const char* key : {"VideoSharing/LoginAddress", "VideoSharing/UploadAddress"}) {
        SCOPED_TRACE(key);
        const QVariant address = settings.ReadUser(QString::fromLatin1(key));
        // A blank is written after the pane was opened, so this also shows that the address is
        // looked up when Export is clicked and that white space counts as not set. The old value
        // goes back straight after the click to leave the next round one missing address.
        settings.WriteUser(QString::fromLatin1(key), QStringLiteral(" "));
        prompts.Clear();
        QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
        settings.WriteUser(QString::fromLatin1(key), address);
        ASSERT_EQ(prompts.Lines().size(), 1u);
        const QString text = QString::fromStdString(prompts.Lines()[0]);
        EXPECT_TRUE(text.startsWith("critical|Export|No video-sharing service is configured"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("\"VideoSharing\" group of the settings file " +
                                  QDir::toNativeSeparators(oxel::ui::UserSettingsFile())))
            << text.toStdString();
        EXPECT_TRUE(login.Requests().empty());
        EXPECT_EQ(p.CurrentExporter(), nullptr);
        EXPECT_TRUE(p.ExportButton()->isEnabled());
    }
}

TEST_F(VideoSharingPaneTest, AMovieThatCannotBeMadeIsReportedAndNothingStarts) {
    VideoSharingPane& p = Open(1000);
    Fill(p);
    // A temporary folder that is a file: even root cannot make the private folder in it.
    QTemporaryFile notAFolder;
    // The file gets its name when it is opened, so this must come before fileName() is used below.
    ASSERT_TRUE(notAFolder.open());
    // The variable belongs to the whole process, so it is changed for the click only and restored
    // before any check. A null result means it was not set, and it is then removed again instead
    // of being set to an empty text.
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder.fileName()));
    QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
    if (previousTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTemp);
    EXPECT_EQ(login.Requests().size(), 1) << "the login comes first";
    EXPECT_EQ(prompts.Lines(),
              std::vector<std::string>{"critical|Export|" +
                                       oxel::ui::exportscreen::ExportErrorText(1).toStdString()});
    EXPECT_TRUE(p.ExportButton()->isEnabled());
    EXPECT_FALSE(Document()->IsExporting());
    // Here the login has succeeded, so unlike after a refused login an exporter exists. It failed
    // before it made a progress dialog.
    ASSERT_NE(p.CurrentExporter(), nullptr);
    EXPECT_EQ(p.CurrentExporter()->ProgressDialog(), nullptr);
}

TEST_F(VideoSharingPaneTest, FifteenMinutesAreTheLimitAndTheSourceSizeChoosesTheOffers) {
    // At 25 frames a second, 15 * 60 * 25 is 22500 frames, shown as 00:15:00:00 and still allowed.
    // One frame more, 22501, disables Export and shows the length marker after a refresh.
    project->Sequence()->Settings().SetFrameCount(15 * 60 * 25);
    VideoSharingPane& p = Open(1000);
    EXPECT_EQ(p.LengthLabel()->text(), QStringLiteral("00:15:00:00"));
    EXPECT_TRUE(p.ExportButton()->isEnabled());
    EXPECT_TRUE(Shown(p).empty());
    project->Sequence()->Settings().SetFrameCount(15 * 60 * 25 + 1);
    p.Refresh();
    EXPECT_FALSE(p.ExportButton()->isEnabled());
    EXPECT_EQ(Shown(p), std::vector<VideoSharingPane::Marker>{VideoSharingPane::LengthMarker});

    struct Case {
        int width;
        int height;
        bool highDefinition;
        bool scaleStandard; // the scale-mode list with Standard chosen
        bool scaleHigh;     // and with High Definition
    };
    // High Definition needs at least 1280 by 720, so one pixel less in either direction withdraws
    // it. The scale-mode list is disabled when the source already has the size of the chosen
    // resolution: 1280 x 720 for High Definition, 640 x 360 for Standard. A matching shape is not
    // enough, since 1280 x 720 with Standard still offers scaling. The scaleHigh value is compared
    // only where High Definition is offered.
    const std::vector<Case> cases = {
        {1280, 720, true, true, false}, {1279, 720, false, true, true}, {1280, 719, false, true, true},
        {640, 360, false, false, true}, {1920, 1080, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto sized = AddComposition(project, c.width, c.height, 5, L"Sized");
        p.Refresh();
        // The list is rebuilt by the refresh before the new composition can be found in it by its
        // id.
        Choose(p.TimelineList(), QVariant::fromValue(sized->ID()));
        EXPECT_EQ(p.HighDefinitionButton()->isEnabled(), c.highDefinition);
        if (c.highDefinition) {
            QTest::mouseClick(p.HighDefinitionButton(), Qt::LeftButton);
            EXPECT_EQ(p.ResolutionType(), 1);
            EXPECT_EQ(p.ScaleModeList()->isEnabled(), c.scaleHigh);
        } else {
            EXPECT_TRUE(p.StandardButton()->isChecked());
            EXPECT_EQ(p.ResolutionType(), 0);
        }
        QTest::mouseClick(p.StandardButton(), Qt::LeftButton);
        EXPECT_EQ(p.ResolutionType(), 0);
        EXPECT_EQ(p.ScaleModeList()->isEnabled(), c.scaleStandard);
        // Removing the composition leaves the next round's as the only sized one in the project.
        project->Assets().RemoveAsset(sized);
    }
}

TEST_F(VideoSharingPaneTest, PrivacyHidesTheBannerWhichKeepsItsChoice) {
    VideoSharingPane& p = Open();
    ASSERT_TRUE(p.BroadcastBanner()->isVisibleTo(p.window()));
    // The banner starts checked, so one click unchecks it. Using the choice that differs from the
    // start makes the last check meaningful: a banner that was reset while hidden would come back
    // checked.
    QTest::mouseClick(p.BroadcastBanner(), Qt::LeftButton);
    ASSERT_FALSE(p.BroadcastBanner()->isChecked());
    ClickBox(p.PrivacyBox());
    EXPECT_TRUE(p.PrivacyBox()->isChecked());
    EXPECT_FALSE(p.BroadcastBanner()->isVisibleTo(p.window()));
    ClickBox(p.PrivacyBox());
    EXPECT_TRUE(p.BroadcastBanner()->isVisibleTo(p.window()));
    EXPECT_FALSE(p.BroadcastBanner()->isChecked());
}

TEST_F(VideoSharingPaneTest, TheTimelineListFollowsTheProjectAndEmptyRangesAreNotExported) {
    auto second = AddComposition(project, 64, 36, 5, L"Second");
    // These metadata values ask for a timeline before the pane opens: the kind says it is a
    // composition and the id says which one. The pane should then start on "Second" and not on the
    // editor.
    Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                               oxel::ui::common::DataTypeCompositionAsset);
    Metadata().SetKtIDValue(project->ID(), 4702, second->ID());
    VideoSharingPane& p = Open(1002);
    ASSERT_EQ(p.TimelineList()->count(), 3);
    EXPECT_EQ(p.TimelineList()->itemText(0), QStringLiteral("Editor"));
    EXPECT_EQ(p.TimelineList()->itemText(1), QStringLiteral("Shot"));
    EXPECT_EQ(p.TimelineList()->itemText(2), QStringLiteral("Second"));
    // Each list entry carries two values, the timeline's id in the user role and its type in the
    // role after it. Type 1404 is a composition and 1200 the editor's own sequence.
    EXPECT_EQ(p.TimelineList()->itemData(2, Qt::UserRole + 1).toInt(), 1404);
    EXPECT_EQ(p.TimelineType(), 1404) << "the timeline asked for is adopted once";
    EXPECT_EQ(p.TimelineId(), second->ID());
    EXPECT_FALSE(Metadata().GetOrSetBooleanValue(project->ID(), 5203, true));

    // A shot without layers has no content: its length is zero and Export only warns.
    EXPECT_EQ(p.LengthLabel()->text(), QStringLiteral("00:00:00:00"));
    // With valid fields, the empty timeline is the only thing left that can stop the export.
    Fill(p);
    QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.Lines(),
              std::vector<std::string>{"warning|" + oxel::ui::common::PromptTitle().toStdString() +
                                       "|The timeline you have chosen is empty."});
    EXPECT_TRUE(login.Requests().isEmpty());
    // The same shot has a length of five frames once the area no longer depends on its content.
    Choose(p.ExportAreaList(), 1000);
    EXPECT_EQ(p.LengthLabel()->text(), QStringLiteral("00:00:00:05"));

    // The chosen shot deleted: the next refresh falls back to the editor.
    project->Assets().RemoveAsset(second);
    p.Refresh();
    EXPECT_EQ(p.TimelineList()->count(), 2);
    EXPECT_EQ(p.TimelineType(), 1200);
    EXPECT_EQ(p.TimelineId(), project->Sequence()->ID());
    EXPECT_EQ(p.TimelineList()->currentIndex(), 0);
}

// Runs the whole export twice on one project, public and private. Both upload the movie; only the
// public one sends a notice. The second round also shows that the first left the document ready
// for another export.
TEST_F(VideoSharingPaneTest, AnExportRendersUploadsAndAnnouncesThenLeavesNothingBehind) {
    apptest::UseEngine(Document(), project);
    // The shot needs a layer, so that there is something to render.
    AddSolid(project, shot, {0.0f, 0.0f, 1.0f, 1.0f});
    struct Case {
        const char* name;
        bool isPrivate;
        int notices;
    };
    for (const Case& c : {Case{"public", false, 1}, Case{"private", true, 0}}) {
        SCOPED_TRACE(c.name);
        if (pane) {
            pane->SetModel(nullptr);
            delete pane->window();
        }
        // Adopting a requested timeline leaves this flag false, so it is set again, with the kind
        // and id, to have each new pane start on the shot.
        Metadata().SetBooleanValue(project->ID(), 5203, true);
        Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                   oxel::ui::common::DataTypeCompositionAsset);
        Metadata().SetKtIDValue(project->ID(), 4702, shot->ID());
        VideoSharingPane& p = Open(1000);
        Fill(p);
        if (c.isPrivate)
            ClickBox(p.PrivacyBox());
        // The folders are compared before and after instead of expecting none, since others with
        // the same prefix may already be in the temporary folder.
        const QStringList before =
            QDir(QDir::tempPath()).entryList({QStringLiteral("lorvex-export-*")}, QDir::Dirs);
        // The servers keep their requests from round to round, so each round checks the increase
        // and not the total.
        const qsizetype uploads = upload.Requests().size();
        const qsizetype notices = notice.Requests().size();
        QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
        ASSERT_NE(p.CurrentExporter(), nullptr) << ::testing::PrintToString(prompts.Lines());
        EXPECT_FALSE(p.ExportButton()->isEnabled());
        EXPECT_FALSE(p.CanLeave()) << "the screen cannot be left while the export runs";
        // The exporter is created by the click, so the spy can be attached only now. The export
        // goes on while events are processed, and the signal must come exactly once.
        QSignalSpy finished(p.CurrentExporter(), &oxel::ui::exportscreen::Exporter::SignalExportFinished);
        ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
        EXPECT_TRUE(p.ExportButton()->isEnabled());
        EXPECT_TRUE(prompts.Lines().empty()) << ::testing::PrintToString(prompts.Lines());
        const auto* dialog = p.CurrentExporter()->ProgressDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetState(), 3);

        ASSERT_EQ(upload.Requests().size(), uploads + 1);
        const loopback::HttpRequest& sent = upload.Requests().back();
        const QString slug = QString::fromUtf8(sent.Header("Slug"));
        // The quotes are part of the header value. The name has eight letters or digits between
        // the fixed prefix and the extension, for example "lorvexAb3dE9xZ.mp4".
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\"lorvex[A-Za-z0-9]{8}\\.mp4\"$")).match(slug).hasMatch())
            << slug.toStdString();
        // An MP4 file carries this type code in its first box, so its presence shows that movie
        // data was sent along with the description.
        EXPECT_TRUE(sent.body.contains("ftyp")) << "the movie travels in the body";
        EXPECT_EQ(sent.body.contains("<vs:private />"), c.isPrivate);
        EXPECT_EQ(sent.Header("Authorization"), "ServiceLogin auth=session-token");
        // The private folder and the movie in it are gone.
        const QStringList after =
            QDir(QDir::tempPath()).entryList({QStringLiteral("lorvex-export-*")}, QDir::Dirs);
        EXPECT_EQ(after, before);

        ASSERT_EQ(notice.Requests().size(), notices + c.notices);
        if (c.notices == 1) {
            // The address and the account are percent-encoded in the form, so they are fully
            // decoded before they are compared. The watch address is the configured one followed
            // by /watch?v= and the id from the upload reply.
            const QUrlQuery form(QString::fromLatin1(notice.Requests().back().body));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("VideoID")), QStringLiteral("vid-7"));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("VideoURL"), QUrl::FullyDecoded),
                      QStringLiteral("https://watch.crash.test/watch?v=vid-7"));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("VideoAuthorUsername"), QUrl::FullyDecoded),
                      QStringLiteral("ann@crash.test"));
        }
        // The dialog stays after the export has finished. It is closed, and the document is given
        // time to leave its exporting state, before the next round deletes the window.
        if (auto* open = p.CurrentExporter()->ProgressDialog())
            open->close();
        ASSERT_TRUE(ProcessUntil([&] { return !Document()->IsExporting(); }));
    }

    // Neither the account nor the password is kept anywhere.
    const QString saved = Saved(*pane);
    QFile userSettings(settings.UserFile());
    ASSERT_TRUE(userSettings.open(QIODevice::ReadOnly));
    const QByteArray stored = userSettings.readAll();
    for (const char* secret : {"ann@crash.test", "secret-pw", "session-token"}) {
        EXPECT_FALSE(saved.contains(QString::fromLatin1(secret))) << secret;
        EXPECT_FALSE(stored.contains(secret)) << secret;
    }
}

TEST_F(VideoSharingPaneTest, ItsOptionsAreWrittenAndReadBack) {
    auto second = AddComposition(project, 1280, 720, 5, L"Second");
    VideoSharingPane& p = Open(1000);
    Fill(p);
    ClickBox(p.PrivacyBox());
    Choose(p.TimelineList(), QVariant::fromValue(second->ID()));
    Choose(p.ExportAreaList(), 1001);
    Choose(p.ScaleModeList(), 3);
    Choose(p.CategoryList(), QStringLiteral("Music"));
    p.TagsField()->EditWidget()->setPlainText(QStringLiteral("a, b"));
    QTest::mouseClick(p.StandardButton(), Qt::LeftButton);
    // Privacy hides the banner here, so its state is set in code instead of by a click. It must
    // still be saved and come back unchecked.
    p.BroadcastBanner()->setChecked(false);
    const QString saved = Saved(p);

    pane->SetModel(nullptr);
    delete pane->window();
    // This pane opens with another area than the saved one, so the 1001 checked below can only
    // come from the record.
    VideoSharingPane& again = Open(1002);
    Load(again, saved);
    EXPECT_TRUE(again.PrivacyBox()->isChecked());
    EXPECT_FALSE(again.BroadcastBanner()->isVisibleTo(again.window()));
    EXPECT_FALSE(again.BroadcastBanner()->isChecked());
    EXPECT_EQ(again.TitleField()->text(), QStringLiteral("My film"));
    EXPECT_EQ(again.TimelineType(), 1404);
    EXPECT_EQ(again.TimelineList()->currentData(Qt::UserRole).value<kcore::KtID>(), second->ID());
    EXPECT_EQ(again.ExportArea(), 1001);
    EXPECT_EQ(again.ScaleMode(), 3);
    EXPECT_EQ(again.DescriptionField()->EditWidget()->toPlainText(), QStringLiteral("About it"));
    EXPECT_EQ(again.Category(), QStringLiteral("Music"));
    EXPECT_EQ(again.TagsField()->EditWidget()->toPlainText(), QStringLiteral("a, b"));
    EXPECT_EQ(again.ResolutionType(), 0);
    EXPECT_TRUE(again.StandardButton()->isChecked());
    // The account is not part of the record, so the field stays empty after loading.
    EXPECT_TRUE(again.AccountField()->text().isEmpty());
    EXPECT_FALSE(saved.contains(QStringLiteral("ann@crash.test")) ||
                 saved.contains(QStringLiteral("secret-pw")));
}

TEST_F(VideoSharingPaneTest, BrokenOptionsAreRefusedWithTheirReason) {
    // A valid record from which the cases are made by changing one attribute or cutting the end.
    // Its timeline id is a default-constructed one, which is accepted and must not count as an
    // error.
    const QString good =
        QStringLiteral(
            R"(<YouTube><YouTubeOptions Version="1" PrivacyEnabled="0" Title="T" TimelineType="1200" TimelineId="%1" )"
            R"(ExportArea="1001" ScaleMode="1" Description="D" Category="Music" Tags="x" ResolutionType="1" )"
            R"(BroadcastEnabled="1"/></YouTube>)")
            .arg(QString::fromStdString(kcore::KtID().ToStdString()));
    struct Case {
        const char* name;
        QString text;
        std::string message; // empty: read without error
        std::string detail;
    };
    // A missing version is accepted, but a version other than the known one is refused with its
    // number as the detail. For a missing or bad attribute the detail is the attribute's name.
    // Cutting the text before the closing tag leaves the record itself whole, yet the early end of
    // the XML is still an error.
    const std::vector<Case> cases = {
        {"a good record with a null timeline", good, "", ""},
        {"no version", QString(good).remove(QStringLiteral(R"(Version="1" )")), "", ""},
        {"a newer version",
         QString(good).replace(QStringLiteral(R"(Version="1")"), QStringLiteral(R"(Version="2")")),
         "Invalid version", "2"},
        {"no category", QString(good).remove(QStringLiteral(R"(Category="Music" )")), "Missing attribute",
         "Category"},
        {"an unknown timeline type",
         QString(good).replace(QStringLiteral(R"(TimelineType="1200")"),
                               QStringLiteral(R"(TimelineType="1300")")),
         "Invalid attribute value", "TimelineType"},
        {"an unknown export area",
         QString(good).replace(QStringLiteral(R"(ExportArea="1001")"),
                               QStringLiteral(R"(ExportArea="1003")")),
         "Invalid attribute value", "ExportArea"},
        {"a text that ends early", good.left(good.indexOf(QStringLiteral("</YouTube>"))),
         "Failed to load video sharing pane", ""},
    };
    VideoSharingPane& p = Open(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Load(p, c.text);
            // Reaching this line means that nothing was thrown, so it fails for a case that
            // expects a message. In the other direction, an unexpected exception fails below
            // because its text is compared with an empty one.
            EXPECT_TRUE(c.message.empty());
            EXPECT_EQ(p.ExportArea(), 1001);
        } catch (const oxel::ui::common::ScreenXmlException& error) {
            EXPECT_EQ(error.Text().toStdString(), c.message);
            EXPECT_EQ(error.Detail().toStdString(), c.detail);
        }
    }

    // An unknown category keeps the current one; no record applies Content Area.
    Choose(p.CategoryList(), QStringLiteral("Comedy"));
    // Categories are matched with regard to case, so "music" is unknown although "Music" is in the
    // list.
    Load(p,
         QString(good).replace(QStringLiteral(R"(Category="Music")"), QStringLiteral(R"(Category="music")")));
    EXPECT_EQ(p.Category(), QStringLiteral("Comedy"));
    Load(p, QStringLiteral("<YouTube></YouTube>"));
    EXPECT_EQ(p.ExportArea(), 1002);
}

} // namespace
