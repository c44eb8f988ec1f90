// The video-sharing login, upload and coordinator, and the notice to the sharing site, against the
// loopback server only: the requests byte for byte, every kind of answer and its code, the address
// rules, silence and cancelling.

#include "SettingsSandbox.h"

#include <exportscreen/LoginAssistant.h>
#include <exportscreen/LorvexBroadcastAssistant.h>
#include <exportscreen/UploadAssistant.h>
#include <exportscreen/VideoSharingStatus.h>
#include <exportscreen/VideoSharingUploader.h>

#include <LoopbackServer.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace oxel::ui::exportscreen;
using loopback::HttpReply;
using loopback::LoopbackServer;

// The service's settings of one test: every address on the loopback server.
class VideoSharingServices : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.Port());
        sandbox.WriteUser(QStringLiteral("VideoSharing/LoginAddress"),
                          base + QStringLiteral("/accounts/login"));
        sandbox.WriteUser(QStringLiteral("VideoSharing/UploadAddress"),
                          base + QStringLiteral("/feeds/uploads"));
        // One-second limits keep the tests of silence short. The replies that are held back for
        // 5000 or 30000 outlast them by far, and the lower bound of 900 ms in the login time-out
        // test rests on this value.
        sandbox.WriteUser(QStringLiteral("VideoSharing/TimeoutSeconds"), 1);
        sandbox.WriteUser(QStringLiteral("VideoSharing/UploadTimeoutSeconds"), 1);
        ASSERT_TRUE(folder.isValid());
    }

    // Puts bytes into the test's temporary folder and returns the full path. Opening with
    // WriteOnly truncates, so a name used again holds just the new bytes, and the QFile destructor
    // flushes and closes the file before the caller sees the path. The open is checked with EXPECT
    // because the fatal ASSERT macros cannot be used in a function that returns a value.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // What the callbacks of one upload have reported. A code of -1 means that the finishing
    // callback has not run yet, and the tests wait for it to change. The callbacks hold a
    // reference to this object, so it must live for as long as they can still be called.
    struct Outcome {
        int code = -1;
        QString text;
        // The pairs of bytes sent and total bytes, in the order the progress callback delivered
        // them.
        std::vector<std::pair<unsigned, unsigned>> progress;
    };
    // Starts an upload of path and waits for its callback.
    int Upload(videosharing::UploadAssistant*& assistant, const QString& path, Outcome& outcome,
               bool isPrivate = false, const std::wstring& category = L"Film") {
        // This only starts the upload: the tests that expect a finish turn the event loop
        // themselves until outcome.code is no longer -1. Assigning to owned destroys the assistant
        // of the previous call, so a pointer obtained from an earlier Upload must not be used
        // after this.
        owned = std::make_unique<videosharing::UploadAssistant>(
            L"token-1", L"developer-key",
            [&outcome](unsigned sent, unsigned total) { outcome.progress.emplace_back(sent, total); },
            [&outcome](int code, const std::wstring& text) {
                outcome.code = code;
                outcome.text = QString::fromStdWString(text);
            });
        assistant = owned.get();
        // The ampersand and the line break are there for the byte-for-byte test, which expects "A
        // &amp; B" in the title and a bare line feed in the description.
        EXPECT_EQ(assistant->SetVideoDetails(L"A & B", L"Line one\nline two", category, L"Lorvex, test"), 0);
        assistant->SetPrivate(isPrivate);
        // The returned code covers starting alone. A refusal such as 20, 38, 39 or 40 comes back
        // here, while the result of a started upload arrives through the callback.
        return assistant->Upload(path.toStdWString());
    }

    apptest::SettingsSandbox sandbox;
    LoopbackServer server;
    QTemporaryDir folder;
    // Keeps the assistant alive after Upload returns, while the event loop drives the transfer.
    // Being declared last, it is destroyed first, before the folder with its file and before the
    // server.
    std::unique_ptr<videosharing::UploadAssistant> owned;
};

// Login returns its final code directly, so there is no callback to wait for. Each case uses a new
// assistant, so a token or CAPTCHA address cannot be left over from the case before it.
TEST_F(VideoSharingServices, TheLoginPostsItsFormAndReadsEveryKindOfAnswer) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        int code;
        std::wstring token;
        std::wstring captcha;
    };
    // The token counts only when white space follows it: "Auth=tok-123 \n" gives "tok-123", but
    // the same text at the very end of the body gives code 2. A CAPTCHA address must come from a
    // line that begins with "Url=", so "CaptchaUrl=" is passed over and, with no other line, the
    // address stays empty. For a 403 the Error word selects 29, 26 or 32, and an unknown or absent
    // word gives 16.
    const std::vector<Case> cases = {
        {"a token among other lines", 200, "Session=s1\nUser=l1\nAuth=tok-123 \nExpires=1\n", 0, L"tok-123",
         L""},
        {"a token without white space after it", 200, "Session=s1\nAuth=tok-123", 2, L"", L""},
        {"no token", 200, "Session=s1\n", 2, L"", L""},
        {"a CAPTCHA with its address", 403,
         "Error=CaptchaRequired\nCaptchaToken=ct\nCaptchaUrl=Captcha?ctoken=q\nUrl=https://"
         "captcha.crash.test/u\n",
         29, L"", L"https://captcha.crash.test/u"},
        {"a CAPTCHA whose Url= follows other letters", 403, "Error=CaptchaRequired\nCaptchaUrl=Captcha?x\n",
         29, L"", L""},
        {"a wrong password", 403, "Error=BadAuthentication\n", 26, L"", L""},
        {"a refused account", 403, "Error=AccountDisabled\n", 32, L"", L""},
        {"an unknown refusal", 403, "Error=SomethingElse\n", 16, L"", L""},
        {"a refusal without a body", 403, "", 16, L"", L""},
        {"a missing page", 404, "", 17, L"", L""},
        {"a proxy wanting credentials", 407, "", 14, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetReply(HttpReply{c.status, {}, c.body});
        videosharing::LoginAssistant assistant(L"Lorvex");
        EXPECT_EQ(assistant.Login(L"ann+1@crash.test", L"p&ss=wörd"), c.code);
        EXPECT_EQ(assistant.AuthToken(), c.token);
        EXPECT_EQ(assistant.CaptchaUrl(), c.captcha);
    }
    // One request per case shows that no answer, not even a refusal, makes the login try again.
    ASSERT_EQ(server.Requests().size(), qsizetype(cases.size()));
    const loopback::HttpRequest& request = server.Requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/accounts/login");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    // Each reserved character in the values must be escaped, or the form would be split in the
    // wrong place: "p&ss=wörd" becomes "p%26ss%3Dw%C3%B6rd", with ö as its two UTF-8 bytes. The
    // plus sign becomes %2B because a bare one reads as a space in a form.
    EXPECT_EQ(request.body,
              "Email=ann%2B1%40crash.test&Passwd=p%26ss%3Dw%C3%B6rd&service=videosharing&source=Lorvex");
}

TEST_F(VideoSharingServices, AnAddressThatMayNotBeUsedSendsNothing) {
    struct Case {
        const char* name;
        QString address;
        QString connectAddress;
    };
    const QString port = QString::number(server.Port());
    const std::vector<Case> cases = {
        {"no address", QString(), QString()},
        {"plain http to another machine",
         QStringLiteral("http://login.crash.test:") + port + QStringLiteral("/l"),
         QStringLiteral("192.0.2.1")},
        {"plain http to a name", QStringLiteral("http://login.crash.test:") + port + QStringLiteral("/l"),
         QString()},
        {"another scheme", QStringLiteral("ftp://127.0.0.1:") + port + QStringLiteral("/l"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three settings are written in each pass, so nothing carries over from the case
        // before. Login and upload get the same address because both must apply the same rules and
        // answer 20.
        sandbox.WriteUser(QStringLiteral("VideoSharing/LoginAddress"), c.address);
        sandbox.WriteUser(QStringLiteral("VideoSharing/UploadAddress"), c.address);
        sandbox.WriteUser(QStringLiteral("VideoSharing/ConnectAddress"), c.connectAddress);
        videosharing::LoginAssistant login(L"Lorvex");
        EXPECT_EQ(login.Login(L"a", L"b"), 20);
        videosharing::UploadAssistant* assistant = nullptr;
        Outcome outcome;
        EXPECT_EQ(Upload(assistant, WriteFile(QStringLiteral("m.mp4"), "abc"), outcome), 20);
    }
    // Turns the event loop for a moment, so that a connection started in the background has time
    // to reach the server before the count is read.
    QTest::qWait(50);
    // Connections are counted rather than requests, so opening a socket without sending anything
    // would fail the test too.
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(VideoSharingServices, OverTlsTheConnectAddressCarriesTheConfiguredNameAndCertificatesAreChecked) {
    // The default configuration applies to the whole process, so it is kept here and put back
    // after the last case. Otherwise later tests would go on accepting the test authority.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    // With the test authority added, the Valid certificate passes. The self-signed and the expired
    // ones must still fail with 9.
    trusting.addCaCertificates(loopback::TestCaCertificates());
    QSslConfiguration::setDefaultConfiguration(trusting);
    struct Case {
        loopback::Certificate certificate;
        int code;
    };
    for (const Case& c : {Case{loopback::Certificate::Valid, 0}, Case{loopback::Certificate::SelfSigned, 9},
                          Case{loopback::Certificate::Expired, 9}}) {
        SCOPED_TRACE(int(c.certificate));
        LoopbackServer tls(c.certificate);
        ASSERT_TRUE(tls.Start());
        tls.SetReply(HttpReply{200, {}, "Auth=secure-token\n"});
        const QString host = QStringLiteral("login.crash.test:%1").arg(tls.Port());
        sandbox.WriteUser(QStringLiteral("VideoSharing/LoginAddress"),
                          QStringLiteral("https://") + host + QStringLiteral("/accounts/login"));
        sandbox.WriteUser(QStringLiteral("VideoSharing/ConnectAddress"), QStringLiteral("127.0.0.1"));
        videosharing::LoginAssistant assistant(L"Lorvex");
        EXPECT_EQ(assistant.Login(L"a", L"b"), c.code);
        if (c.code == 0) {
            ASSERT_EQ(tls.Requests().size(), 1);
            EXPECT_EQ(tls.Requests().front().Header("Host"), host.toUtf8());
        } else {
            EXPECT_TRUE(tls.Requests().isEmpty()) << "nothing is sent to a peer that failed its check";
        }
    }
    QSslConfiguration::setDefaultConfiguration(original);
}

TEST_F(VideoSharingServices, ASilentServerEndsInATimeOutWhileTheProgramKeepsRunning) {
    // The answer is held back far beyond the one-second limit, so the login must end through its
    // own time-out, with code 7.
    server.SetReply(HttpReply{200, {}, "Auth=late\n", 30000});
    int probes = 0;
    QTimer probe;
    // Counts how often a 50 ms timer fires while Login has not yet returned. About twenty times
    // would fit into the one-second wait. More than five is enough to show that the event loop
    // kept running, and it leaves room for a slow machine.
    QObject::connect(&probe, &QTimer::timeout, [&] { ++probes; });
    probe.start(50);
    videosharing::LoginAssistant assistant(L"Lorvex");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(assistant.Login(L"a", L"b"), 7);
    // The lower bound shows that the limit was waited for, with some slack for timer accuracy. The
    // upper bound is well below the 30 seconds of the held-back answer, so the login cannot have
    // waited for that.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_GT(probes, 5) << "timers ran while the login waited";
    EXPECT_TRUE(assistant.AuthToken().empty());
}

TEST_F(VideoSharingServices, TheUploadBodyAndHeadersAreSentByteForByte) {
    struct Case {
        const char* name;
        QByteArray file;
        bool isPrivate;
        std::wstring category;
    };
    // The lines of the entry end in CRLF, but the line break inside the description is the user's
    // own and stays a single LF. The category text starts directly after the ">" and a CRLF
    // follows it before the closing tag.
    const QByteArray entryHead =
        "<?xml version=\"1.0\"?>\r\n"
        "<entry xmlns=\"http://www.w3.org/2005/Atom\"\r\n"
        "xmlns:media=\"urn:lorvex:video-sharing:media\"\r\n"
        "xmlns:vs=\"urn:lorvex:video-sharing:2007\">\r\n"
        "<media:group>\r\n"
        "<media:title type=\"plain\">A &amp; B</media:title>\r\n"
        "<media:description type=\"plain\">Line one\nline two</media:description>\r\n"
        "<media:category\r\n"
        "scheme=\"urn:lorvex:video-sharing:categories\">";
    const QByteArray entryTail = "\r\n</media:category>\r\n"
                                 "<media:keywords type=\"plain\">Lorvex, test</media:keywords>\r\n";
    // The length 3 has to be given because the first byte is zero, and a plain C string would end
    // there. The last byte is a carriage return directly before the CRLF of the closing boundary,
    // so trimming or converting line ends in the file would show in the comparison.
    const std::vector<Case> cases = {
        {"an empty public file", QByteArray(), false, L"Film"},
        {"a private file of three bytes and a category with an ampersand", QByteArray("\x00\xff\r", 3), true,
         L"Film&Co"},
    };
    server.SetReply(HttpReply{
        201, {}, "<entry><id>x</id><media:group><vs:videoid>vid-42</vs:videoid></media:group></entry>"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps the requests of earlier cases, so the check is for exactly one more
        // than before and the newest one is examined.
        const int before = int(server.Requests().size());
        const QString path = WriteFile(QStringLiteral("my movie.mp4"), c.file);
        videosharing::UploadAssistant* assistant = nullptr;
        Outcome outcome;
        ASSERT_EQ(Upload(assistant, path, outcome, c.isPrivate, c.category), 0);
        // The callback needs a running event loop, which SpinUntil provides until the code leaves
        // its starting value of -1.
        ASSERT_TRUE(loopback::SpinUntil([&] { return outcome.code != -1; }));
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.text, QStringLiteral("vid-42"));
        ASSERT_EQ(server.Requests().size(), before + 1);
        const loopback::HttpRequest& request = server.Requests().back();

        // The private mark is a line of its own after the keywords and is left out altogether for
        // a public file.
        const QByteArray entry = entryHead + QString::fromStdWString(c.category).toUtf8() + entryTail +
                                 (c.isPrivate ? "<vs:private />\r\n" : "") + "</media:group>\r\n</entry>\r\n";
        // Each part has its headers, a blank line and its content, and the CRLF before the next
        // boundary belongs to the boundary. An empty file therefore still leaves its part in
        // place: the blank line is followed directly by "\r\n--f93dcbA3--".
        const QByteArray expected =
            "--f93dcbA3\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n" + entry +
            "\r\n--f93dcbA3\r\nContent-Type: video/mp4\r\nContent-Transfer-Encoding: "
            "binary\r\n\r\n" +
            c.file + "\r\n--f93dcbA3--\r\n";
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/feeds/uploads");
        EXPECT_EQ(request.body, expected);

        const QList<QByteArray> ours = {"Host",       "Authorization", "X-Service-Version", "X-Service-Key",
                                        "Connection", "Slug",          "Content-Type",      "Content-Length"};
        QList<QByteArray> order;
        // Other headers may be present, so just the listed names are kept, in the order received.
        // The comparison then fixes their relative order as well as their presence.
        for (const QByteArray& name : request.HeaderNames())
            if (ours.contains(name))
                order.append(name);
        EXPECT_EQ(order, ours);
        EXPECT_EQ(request.Header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(server.Port()));
        EXPECT_EQ(request.Header("Authorization"), "ServiceLogin auth=token-1");
        EXPECT_EQ(request.Header("X-Service-Version"), "2");
        EXPECT_EQ(request.Header("X-Service-Key"), "key=developer-key");
        EXPECT_EQ(request.Header("Connection"), "close");
        EXPECT_EQ(request.Header("Slug"), "\"my movie.mp4\"");
        EXPECT_EQ(request.Header("Content-Type"), "multipart/related; boundary=\"f93dcbA3\"");
        // The length covers the whole multipart body, including the entry and the boundaries, not
        // just the movie.
        EXPECT_EQ(request.Header("Content-Length"), QByteArray::number(expected.size()));
        ASSERT_FALSE(outcome.progress.empty());
        // Pairs compare by their first member and then by the second, so the maximum is the report
        // with the most bytes sent. Both numbers must reach the size of the whole body, which also
        // holds for the empty file.
        EXPECT_EQ(*std::max_element(outcome.progress.begin(), outcome.progress.end()),
                  std::make_pair(unsigned(expected.size()), unsigned(expected.size())));
    }
}

TEST_F(VideoSharingServices, EveryAnswerToAnUploadHasItsCode) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        int code;
        QString text;
    };
    // A 201 counts as success even if no identifier can be read; the text is then empty. An
    // identifier is taken only from inside media:group. In the error format, internalReason serves
    // as the description where there is one, and location does otherwise. The order matters: the
    // checks after the loop use the error-format case as cases[3].
    const std::vector<Case> cases = {
        {"an answer without an identifier", 201, "<entry><media:group><id>1</id></media:group></entry>", 0,
         ""},
        {"an identifier outside the group", 201, "<entry><vs:videoid>no</vs:videoid></entry>", 0, ""},
        {"an answer that is not XML", 201, "Thanks!", 0, ""},
        {"a refusal in the service's error format", 400,
         "<errors><error><domain>media</domain><code>too_long</code><location>title</location></error>"
         "<error><domain>auth</domain><code>expired</code><location>x</location>"
         "<internalReason>Token expired</internalReason></error></errors>",
         24,
         "Video Sharing Upload Error:\n\nType: media\nReason: too_long\nDescription: title"
         "\n\nType: auth\nReason: expired\nDescription: Token expired"},
        {"a refusal", 403, "", 16, ""},
        {"a missing page", 404, "", 17, ""},
    };
    const QString path = WriteFile(QStringLiteral("m.mp4"), "movie");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetReply(HttpReply{c.status, {}, c.body});
        videosharing::UploadAssistant* assistant = nullptr;
        Outcome outcome;
        ASSERT_EQ(Upload(assistant, path, outcome), 0);
        ASSERT_TRUE(loopback::SpinUntil([&] { return outcome.code != -1; }));
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.text, c.text);
        // By the time the finishing callback has run, the assistant must already count as idle.
        EXPECT_FALSE(assistant->IsUploading());
    }
    // The service's own text is shown for code 24 only if there is some; an empty one falls back
    // to the fixed text for 24. For 16 the text passed in is ignored.
    EXPECT_EQ(videosharing::UploadErrorMessage(24, cases[3].text), cases[3].text);
    EXPECT_EQ(videosharing::UploadErrorMessage(24, QString()), videosharing::UploadErrorText(24));
    EXPECT_EQ(videosharing::UploadErrorMessage(16, QStringLiteral("ignored")),
              videosharing::UploadErrorText(16));
    // Codes outside the known ones, below as well as above, get the general text.
    for (const int code : {-1, 43})
        EXPECT_EQ(videosharing::UploadErrorText(code), QStringLiteral("Unknown video-sharing error."));
}

TEST_F(VideoSharingServices, FilesThatCannotBeSentAreRefusedBeforeAnythingIsSent) {
    // Sparse: the size check must not need two gigabytes of disk.
    const QString huge = folder.filePath(QStringLiteral("huge.mp4"));
    {
        // The inner block closes the file before the upload opens it.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(::ftruncate(file.handle(), videosharing::UploadAssistant::kMaximumFileSize + 1), 0);
    }
    struct Case {
        const char* name;
        QString path;
        int code;
    };
    // The folder's own path exists but cannot be read as a file, which separates code 39 from the
    // 38 of a missing file. The huge file exceeds the limit by a single byte, so a limit that let
    // even one byte more through would be noticed.
    const std::vector<Case> cases = {
        {"a missing file", folder.filePath(QStringLiteral("missing.mp4")), 38},
        {"a path that cannot be read as a file", folder.path(), 39},
        {"a file one byte over the limit", huge, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        videosharing::UploadAssistant* assistant = nullptr;
        Outcome outcome;
        EXPECT_EQ(Upload(assistant, c.path, outcome), c.code);
        EXPECT_FALSE(assistant->IsUploading());
    }
    QTest::qWait(50);
    EXPECT_EQ(server.Connections(), 0);

    // Both callbacks are null here, and the upload further down must start all the same.
    videosharing::UploadAssistant details(L"t", L"k", nullptr, nullptr);
    EXPECT_EQ(details.SetVideoDetails(L"Title", L"Text", L"Film", L"tags"), 0);
    // Each row leaves exactly one of the four details empty, so every one of them is shown to be
    // required on its own.
    for (const auto& empty : std::vector<std::array<std::wstring, 4>>{{L"", L"d", L"c", L"t"},
                                                                      {L"x", L"", L"c", L"t"},
                                                                      {L"x", L"d", L"", L"t"},
                                                                      {L"x", L"d", L"c", L""}})
        EXPECT_EQ(details.SetVideoDetails(empty[0], empty[1], empty[2], empty[3]), 37);
    ASSERT_EQ(details.Upload(WriteFile(QStringLiteral("d.mp4"), "x").toStdWString()), 0);
    // Without a callback there is nothing to watch on the assistant's side, so the test waits
    // until the request has arrived at the server.
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_TRUE(server.Requests().front().body.contains("<media:title type=\"plain\">Title</media:title>"))
        << "a refused set of details leaves the earlier one";
}

TEST_F(VideoSharingServices, CancellingAnUploadReportsEightAndIdleCancelDoesNothing) {
    // The held-back answer leaves the upload unfinished after its request has arrived, so Cancel
    // meets a running transfer.
    server.SetReply(HttpReply{201, {}, "<entry/>", 5000});
    videosharing::UploadAssistant* assistant = nullptr;
    Outcome outcome;
    ASSERT_EQ(Upload(assistant, WriteFile(QStringLiteral("m.mp4"), QByteArray(256 * 1024, 'm')), outcome), 0);
    ASSERT_TRUE(server.WaitForRequests(1));
    assistant->Cancel();
    ASSERT_TRUE(loopback::SpinUntil([&] { return outcome.code != -1; }));
    EXPECT_EQ(outcome.code, 8);
    // Setting the code back to -1 makes a second report visible. Cancelling when nothing is
    // running must leave it untouched, even after the event loop has turned for a while.
    outcome.code = -1;
    assistant->Cancel();
    QTest::qWait(50);
    EXPECT_EQ(outcome.code, -1);
}

TEST_F(VideoSharingServices, TheUploaderNeedsALoginAndKeepsOnlyTheLastAttempt) {
    VideoSharingUploader uploader(L"Lorvex");
    uploader.SetDeveloperKey(L"developer-key");
    uploader.SetTitle(L"T");
    uploader.SetDescription(L"D");
    uploader.SetCategory(L"Film");
    uploader.SetTags(L"Lorvex");
    int finished = -1;
    // The code is never reset between the attempts below. If a refused Upload also reported
    // through this callback, its code would stay here and the check for 0 at the end would fail.
    const auto done = [&](int code, const std::wstring&) { finished = code; };
    const QString path = WriteFile(QStringLiteral("m.mp4"), "movie");

    // Without a login the upload is refused with 36 before an assistant is created, so
    // CurrentAssistant stays null.
    EXPECT_EQ(uploader.Upload(path.toStdWString(), nullptr, done), 36);
    EXPECT_EQ(uploader.CurrentAssistant(), nullptr);

    // A login that asks for a CAPTCHA keeps the address for the user but does not count as logged
    // in, so an upload still gives 36. The successful login that follows clears the address.
    server.SetReply(HttpReply{403, {}, "Error=CaptchaRequired\nUrl=https://captcha.crash.test/c\n"});
    EXPECT_EQ(uploader.Login(L"ann", L"pw"), 29);
    EXPECT_FALSE(uploader.IsLoggedIn());
    EXPECT_EQ(uploader.CaptchaUrl(), L"https://captcha.crash.test/c");
    EXPECT_EQ(uploader.Upload(path.toStdWString(), nullptr, done), 36);

    server.SetReply(HttpReply{200, {}, "Auth=good-token\n"});
    EXPECT_EQ(uploader.Login(L"ann", L"pw"), 0);
    EXPECT_TRUE(uploader.IsLoggedIn());
    EXPECT_TRUE(uploader.CaptchaUrl().empty());

    // The empty category is noticed only when Upload hands the details to a new assistant. That is
    // why 37 comes back from Upload, not from the setter, and an assistant exists afterwards.
    uploader.SetCategory(L"");
    // Taken after the logins, so the final count of one more covers the uploads alone.
    const qsizetype requests = server.Requests().size();
    EXPECT_EQ(uploader.Upload(path.toStdWString(), nullptr, done), 37);
    const videosharing::UploadAssistant* refused = uploader.CurrentAssistant();
    EXPECT_NE(refused, nullptr);

    uploader.SetCategory(L"Film");
    server.SetReply(
        HttpReply{201, {}, "<entry><media:group><vs:videoid>v1</vs:videoid></media:group></entry>"});
    ASSERT_EQ(uploader.Upload(path.toStdWString(), nullptr, done), 0);
    EXPECT_NE(uploader.CurrentAssistant(), refused) << "a second upload replaces the first assistant";
    ASSERT_TRUE(loopback::SpinUntil([&] { return finished != -1; }));
    EXPECT_EQ(finished, 0);
    ASSERT_EQ(server.Requests().size(), requests + 1) << "the refused details sent nothing";
    // The token from the last login must be the one the upload presents.
    EXPECT_EQ(server.Requests().back().Header("Authorization"), "ServiceLogin auth=good-token");
}

// The sharing site's settings: a host with ten random digits in it reached through 127.0.0.1.
class SharingNotice : public VideoSharingServices {
public:
    // The base class goes first because it starts the server whose port is written here. The
    // address is put together from the prefix, ten digits and the remainder, which already
    // contains the start of the path. Since the digits change, the name could not be looked up,
    // and the connect address leads it to the loopback server.
    void SetUp() override {
        VideoSharingServices::SetUp();
        sandbox.WriteUser(QStringLiteral("SharingNotice/Scheme"), QStringLiteral("http"));
        sandbox.WriteUser(QStringLiteral("SharingNotice/HostPrefix"), QStringLiteral("share"));
        sandbox.WriteUser(QStringLiteral("SharingNotice/HostRemainder"),
                          QStringLiteral(".crash.test/lorvex/"));
        sandbox.WriteUser(QStringLiteral("SharingNotice/Port"), server.Port());
        sandbox.WriteUser(QStringLiteral("SharingNotice/ConnectAddress"), QStringLiteral("127.0.0.1"));
        sandbox.WriteUser(QStringLiteral("SharingNotice/UploadKey"),
                          QStringLiteral("0123456789abcdefghijklmnopqrstuv"));
        sandbox.WriteUser(QStringLiteral("SharingNotice/TimeoutSeconds"), 1);
    }
    // Posts one notice with a new assistant and returns its code once the exchange is over. The
    // default title has an ampersand and letters outside ASCII, and the default description would
    // add a second VideoURL field if it went out unescaped.
    int Post(const QString& title = QStringLiteral("Tom & Jerry – Été"),
             const QString& description = QStringLiteral("x&VideoURL=evil")) {
        LorvexBroadcastAssistant notice(QStringLiteral("1234"), nullptr);
        return notice.PostNotice(QStringLiteral("https://watch.crash.test/watch?v=abc"),
                                 QStringLiteral("abc"), title, description, QStringLiteral("ann@crash.test"),
                                 QStringLiteral("Lorvex, fun"), QStringLiteral("Film"));
    }
};

TEST_F(SharingNotice, TheFormIsEncodedAndHashedOverTheRawValues) {
    // The site's verdict is read from this header, so the body can be empty.
    server.SetReply(HttpReply{200, {{"X-Oxel-Status", "success"}}, ""});
    ASSERT_EQ(Post(), 0);
    ASSERT_EQ(server.Requests().size(), 1);
    const loopback::HttpRequest& request = server.Requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/lorvex/1234/broadcast-video-export");
    const QByteArray host = request.Header("Host");
    // The digits vary from one notice to the next, so the host is matched by its shape, anchored
    // at both ends: "share", ten digits, the domain and the port.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^share[0-9]{10}\\.crash\\.test:%1$").arg(server.Port()))
                    .match(QString::fromLatin1(host))
                    .hasMatch())
        << host.constData();
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    // Spaces go out as %20 rather than as a plus sign, and the dash and the accented letters as
    // their UTF-8 bytes, so É becomes %C3%89.
    EXPECT_TRUE(request.body.startsWith("VideoName=Tom%20%26%20Jerry%20%E2%80%93%20%C3%89t%C3%A9&"));
    // The encoded body is plain ASCII, so reading it as Latin-1 loses nothing. The values are then
    // asked for fully decoded, because QUrlQuery by default leaves some escapes in place.
    const QUrlQuery form(QString::fromLatin1(request.body));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("VideoURL"), QUrl::FullyDecoded),
              QStringLiteral("https://watch.crash.test/watch?v=abc"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("VideoDescription"), QUrl::FullyDecoded),
              QStringLiteral("x&VideoURL=evil"));
    // One VideoURL field shows that the text inside the description did not become a field of its
    // own.
    EXPECT_EQ(form.allQueryItemValues(QStringLiteral("VideoURL")).size(), 1);
    EXPECT_EQ(form.queryItemValue(QStringLiteral("VideoAuthorUsername"), QUrl::FullyDecoded),
              QStringLiteral("ann@crash.test"));
    // MD5 of the raw UTF-8 values and the key, worked out apart from this code.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("AuthHash")),
              QStringLiteral("ce1179af9c8d314d65866a4b0e9a8be1"));
    EXPECT_FALSE(request.body.contains("0123456789abcdefghijklmnopqrstuv")) << "the key itself is never sent";
}

TEST_F(SharingNotice, TheSitesVerdictAndFailuresHaveTheirCodes) {
    struct Case {
        const char* name;
        HttpReply reply;
        int code;
    };
    // The verdict is compared exactly, so "Success" gives 9 and not 0. A missing header has its
    // own code, 10. The HTTP status comes before the verdict: a 403 gives 24 even though its
    // header says success.
    const std::vector<Case> cases = {
        {"taken", {200, {{"X-Oxel-Status", "success"}}, ""}, 0},
        {"a verdict in other letters", {200, {{"X-Oxel-Status", "Success"}}, ""}, 9},
        {"refused as unauthorised", {200, {{"X-Oxel-Status", "unauthorized"}}, ""}, 6},
        {"no verdict", {200, {}, ""}, 10},
        {"an HTTP refusal carrying a verdict", {403, {{"X-Oxel-Status", "success"}}, ""}, 24},
        {"silence", {200, {{"X-Oxel-Status", "success"}}, "", 30000}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetReply(c.reply);
        EXPECT_EQ(Post(), c.code);
    }
    // An empty prefix leaves no usable host. The notice must be refused with 28, and the unchanged
    // request count shows that nothing was sent.
    sandbox.WriteUser(QStringLiteral("SharingNotice/HostPrefix"), QString());
    const qsizetype sent = server.Requests().size();
    EXPECT_EQ(Post(), 28);
    QTest::qWait(50);
    EXPECT_EQ(server.Requests().size(), sent);
}

TEST(SharingNoticeHash, ChangesWithWhatItCoversOnly) {
    // The reference for the comparisons below, each of which changes the case of a single letter
    // in one value. Each of those five values must therefore enter the hash by itself.
    const QByteArray base = NoticeAuthHash("t", "d", "u", "i", "a", "k");
    EXPECT_NE(NoticeAuthHash("T", "d", "u", "i", "a", "k"), base);
    EXPECT_NE(NoticeAuthHash("t", "D", "u", "i", "a", "k"), base);
    EXPECT_NE(NoticeAuthHash("t", "d", "U", "i", "a", "k"), base);
    EXPECT_NE(NoticeAuthHash("t", "d", "u", "I", "a", "k"), base);
    EXPECT_NE(NoticeAuthHash("t", "d", "u", "i", "A", "k"), base);
    // The form takes the finished hash as an argument, so different tags and categories leave it
    // as it is. It must be the last field of the form.
    const QByteArray tagsA = NoticeForm("t", "d", "u", "i", "a", "one", "Film", base);
    const QByteArray tagsB = NoticeForm("t", "d", "u", "i", "a", "two", "Music", base);
    EXPECT_TRUE(tagsA.endsWith("&AuthHash=" + base) && tagsB.endsWith("&AuthHash=" + base));

    // The digits depend on the given time in milliseconds alone: the same value gives the same ten
    // digits, and one millisecond more gives others.
    const QString digits = RandomDigits(1700000000123);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{10}$")).match(digits).hasMatch());
    EXPECT_EQ(RandomDigits(1700000000123), digits) << "two notices in one millisecond share their digits";
    EXPECT_NE(RandomDigits(1700000000124), digits);
}

} // namespace
