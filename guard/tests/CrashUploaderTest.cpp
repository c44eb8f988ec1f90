// The crash-report upload against a loopback HTTP(S) server on 127.0.0.1: the request, the
// verdicts, local failures, certificates, cancellation and destruction.

#include "LoopbackServer.h"
#include "ProcessHarness.h"

#include <guard/CrashUploader.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSettings>
#include <QSslConfiguration>

#include <fstream>
#include <memory>
#include <optional>

using loopback::Certificate;
using loopback::HttpReply;
using loopback::LoopbackServer;
using oxel::ui::crash::CrashUploader;

namespace {

// ServiceSettings stores this as the UploadKey and the first test appends it to its own hash
// input, so both sides of the hash comparison come from one constant.
constexpr char kKey[] = "0123456789abcdefghijklmnopqrstuv";

// The service settings of one test, pointing at the loopback server.
struct ServiceSettings {
    // Writes through a default QSettings, so the group lands in the store of the running
    // application's organization and name. The tests build it after the server has started,
    // because it needs the server's port, and before the upload that depends on it.
    explicit ServiceSettings(quint16 port, const QString& scheme = QStringLiteral("http"),
                             const QString& connectAddress = QStringLiteral("127.0.0.1"),
                             const QString& domain = QStringLiteral("crash.test")) {
        QSettings s;
        s.beginGroup(QStringLiteral("CrashReport"));
        s.setValue(QStringLiteral("Scheme"), scheme);
        s.setValue(QStringLiteral("HostPrefix"), QStringLiteral("lvx"));
        s.setValue(QStringLiteral("Domain"), domain);
        s.setValue(QStringLiteral("Port"), port);
        s.setValue(QStringLiteral("ConnectAddress"), connectAddress);
        s.setValue(QStringLiteral("UploadKey"), QString::fromLatin1(kKey));
    }
    // Removing the group name deletes the keys below it, so the next case starts without them. Two
    // of these objects must not overlap: the first one destroyed would take the other's settings
    // with it.
    ~ServiceSettings() { QSettings().remove(QStringLiteral("CrashReport")); }
};

// A null status gives a reply with no X-Oxel-Status header at all, which is a different case from
// a header with an unknown value.
HttpReply Verdict(const char* status) {
    HttpReply reply;
    if (status)
        reply.headers.append(qMakePair(QByteArray("X-Oxel-Status"), QByteArray(status)));
    return reply;
}

// An uploader whose callbacks record what they were given.
struct Recorder {
    // Empty until the finished callback runs, so a result of 0 can be told from an upload that has
    // not finished.
    std::optional<int> result;
    unsigned fullySent = 0; // the total of a progress call that reported everything sent
    int progressCalls = 0;
    // Both callbacks capture this Recorder by pointer, so it must outlive the uploader and must
    // not move. The tests declare the recorder first; locals are destroyed in reverse order, so
    // the uploader goes before it.
    std::unique_ptr<CrashUploader> Make(const QString& productId = QStringLiteral("lorvex"),
                                        qint64 version = 1234567) {
        return std::make_unique<CrashUploader>(
            productId, version,
            [this](unsigned sent, unsigned total) {
                ++progressCalls;
                // A report of 0 out of 0 also has sent equal to total. Without the first condition
                // it would overwrite a recorded 300000 with 0.
                if (total > 0 && sent == total)
                    fullySent = total;
            },
            [this](int r) { result = r; });
    }
    // Waits for the finished callback, not for Upload(): a return of 0 from Upload() means only
    // that the transfer began, and its outcome arrives here later.
    bool Wait(int timeoutMs = 10000) {
        return loopback::SpinUntil([&] { return result.has_value(); }, timeoutMs);
    }
};

// Fills the file with a repeatable pattern: byte 0 is 3, byte 1 is 10, and byte 37 wraps from 262
// to 6. As 7 is odd, a run of 256 bytes holds all 256 values, including zero and line ends, so a
// body cut or converted as text would not match.
std::string DumpFile(const guardtest::ScratchFolder& folder, std::size_t size, const char* name = "up.dmp") {
    const std::string path = folder.File(name);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Writing the same name again replaces the old content.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

// Sends one dump twice, with and without a reporter, and checks the request as the server received
// it, not the uploader's own state.
TEST(CrashUploader, APutCarriesTheDumpTheReporterAndTheAuthenticationHash) {
    LoopbackServer server;
    ASSERT_TRUE(server.Start());
    server.SetReply(Verdict("success"));
    ServiceSettings settings(server.Port());
    guardtest::ScratchFolder folder;
    const std::string path = DumpFile(folder, 300000);

    // The non-ASCII letter in the first name shows whether the header and the hash both use UTF-8.
    // The null strings of the second case require the two reporter headers to be left out, not
    // sent empty.
    struct Case {
        QString name, email;
    } cases[] = {{QStringLiteral("Zoë Reporter"), QStringLiteral("zoe@example.org")}, {QString(), QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Recorder recorder;
        // The blanks and the tab around the product id must be gone from the request path, which
        // is expected to begin with /lorvex/.
        auto uploader = recorder.Make(QStringLiteral("  lorvex \t"), 1234567);
        uploader->SetReporterName(c.name);
        uploader->SetReporterEmail(c.email);
        // Taken before the upload starts, so it is the lower bound for the reported time.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        ASSERT_EQ(uploader->Upload(QString::fromStdString(path)), 0);
        ASSERT_TRUE(recorder.Wait());
        EXPECT_EQ(*recorder.result, 0);
        EXPECT_GE(recorder.progressCalls, 1);
        EXPECT_EQ(recorder.fullySent, 300000u);

        // The server keeps the requests of both cases, so the last one belongs to this case.
        const loopback::HttpRequest& request = server.Requests().back();
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.target, "/lorvex/1234567/crash-report");
        // The ten digits are checked for their form alone. The Host header must carry the service
        // name and port although the connection goes to 127.0.0.1.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^lvx[0-9]{10}\\.crash\\.test:%1$").arg(server.Port()))
                        .match(QString::fromLatin1(request.Header("Host")))
                        .hasMatch())
            << request.Header("Host").toStdString();
        EXPECT_EQ(request.Header("Content-Length"), "300000");
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(request.body.toStdString(), std::string(std::istreambuf_iterator<char>(in), {}));

        // Keeps the headers with our prefix in the order received. Comparing whole lists makes a
        // missing, extra or reordered header fail.
        QList<QByteArray> ours;
        for (const QByteArray& name : request.HeaderNames())
            if (name.startsWith("X-Oxel-"))
                ours.append(name);
        const QList<QByteArray> expected =
            c.name.isEmpty() ? QList<QByteArray>{"X-Oxel-TimeReported", "X-Oxel-AuthHash"}
                             : QList<QByteArray>{"X-Oxel-ReporterName", "X-Oxel-ReporterEmail",
                                                 "X-Oxel-TimeReported", "X-Oxel-AuthHash"};
        EXPECT_EQ(ours, expected);
        EXPECT_EQ(request.Header("X-Oxel-ReporterName"), c.name.toUtf8());
        EXPECT_EQ(request.Header("X-Oxel-ReporterEmail"), c.email.toUtf8());
        const QByteArray time = request.Header("X-Oxel-TimeReported");
        // Whole Unix seconds, so both bounds are inclusive: an upload within one second gives
        // three equal values.
        EXPECT_GE(time.toLongLong(), before);
        EXPECT_LE(time.toLongLong(), QDateTime::currentSecsSinceEpoch());
        // The hash covers name, email, time and key joined with no separator, as lower-case hex.
        // With no reporter that leaves just time and key. The time is taken from the received
        // header, so the test need not guess the second the uploader used.
        const QByteArray hash = QCryptographicHash::hash(c.name.toUtf8() + c.email.toUtf8() + time + kKey,
                                                         QCryptographicHash::Md5)
                                    .toHex();
        EXPECT_EQ(request.Header("X-Oxel-AuthHash"), hash);
        EXPECT_EQ(request.body.indexOf(kKey), -1);
    }
}

// Failures found before sending come back as the return value of Upload(), and the finished
// callback must stay silent for them.
TEST(CrashUploader, LocalFailuresReturnAtOnceAndSendNothing) {
    LoopbackServer server;
    ASSERT_TRUE(server.Start());
    guardtest::ScratchFolder folder;
    // 10 * 1024 * 1024 + 1 is 10485761 bytes. The end of the test sends 10485760, so the two
    // uploads pin the limit from both sides.
    const std::string tooLarge = DumpFile(folder, 10 * 1024 * 1024 + 1, "large.dmp");
    const std::string small = DumpFile(folder, 100);
    // The folder's own path stands for a file that exists but cannot be read, which separates
    // result 2 from result 1. The last three rows use a good dump, so just the scheme and address
    // can cause 28: plain http needs the loopback address, and ftp fails even with it.
    struct Case {
        const char* what;
        std::string path;
        QString scheme, connectAddress;
        int result;
    } cases[] = {
        {"missing file", folder.File("none.dmp"), "http", "127.0.0.1", 1},
        {"unreadable file", folder.Path(), "http", "127.0.0.1", 2},
        {"one byte over 10 MiB", tooLarge, "http", "127.0.0.1", 3},
        {"plain http to the service itself", small, "http", "", 28},
        {"plain http to another machine", small, "http", "192.0.2.1", 28},
        {"an unknown scheme", small, "ftp", "127.0.0.1", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceSettings settings(server.Port(), c.scheme, c.connectAddress);
        Recorder recorder;
        auto uploader = recorder.Make();
        EXPECT_EQ(uploader->Upload(QString::fromStdString(c.path)), c.result);
        // The condition is never true, so events run for the full 50 ms and a late callback has
        // time to show itself.
        loopback::SpinUntil([] { return false; }, 50);
        EXPECT_FALSE(recorder.result.has_value());
    }
    // Counts connections, not requests, so even a connection that sent nothing would fail. It must
    // come before the upload below, which does connect.
    EXPECT_EQ(server.Connections(), 0);

    // Exactly 10 MiB is still sent.
    ServiceSettings settings(server.Port());
    server.SetReply(Verdict("success"));
    const std::string limit = DumpFile(folder, 10 * 1024 * 1024, "limit.dmp");
    Recorder recorder;
    auto uploader = recorder.Make();
    ASSERT_EQ(uploader->Upload(QString::fromStdString(limit)), 0);
    ASSERT_TRUE(recorder.Wait(30000));
    EXPECT_EQ(*recorder.result, 0);
    EXPECT_EQ(server.Requests().back().body.size(), 10 * 1024 * 1024);
}

TEST(CrashUploader, TheVerdictTheStatusAndAnUnfollowedRedirectGiveTheirResults) {
    LoopbackServer server;
    ASSERT_TRUE(server.Start());
    ServiceSettings settings(server.Port());
    guardtest::ScratchFolder folder;
    const std::string path = DumpFile(folder, 1000);
    // Has no verdict header and points back at this same server, so following it would show up as
    // a second request.
    HttpReply redirect = Verdict(nullptr);
    redirect.status = 302;
    redirect.headers.append(
        qMakePair(QByteArray("Location"),
                  QByteArray("http://127.0.0.1:" + QByteArray::number(server.Port()) + "/elsewhere")));
    // Carries "success" together with 404, to show that the HTTP status outranks the verdict: the
    // result is 25, not 0.
    HttpReply notFound = Verdict("success");
    notFound.status = 404;
    // The verdict is compared with regard to case, so "Success" gives 9 like an unknown word,
    // while a missing header gives 10.
    struct Case {
        const char* what;
        HttpReply reply;
        int result;
    } cases[] = {
        {"failed", Verdict("failed"), 4},
        {"other case", Verdict("Success"), 9},
        {"no status header", Verdict(nullptr), 10},
        {"not found", notFound, 25},
        {"redirect", redirect, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.SetReply(c.reply);
        // One server serves all the cases and its list keeps growing, so the check compares
        // against the count before this upload.
        const qsizetype before = server.Requests().size();
        Recorder recorder;
        auto uploader = recorder.Make();
        ASSERT_EQ(uploader->Upload(QString::fromStdString(path)), 0);
        ASSERT_TRUE(recorder.Wait());
        EXPECT_EQ(*recorder.result, c.result);
        EXPECT_EQ(server.Requests().size(), before + 1); // a redirect is never followed
    }
}

TEST(CrashUploader, OverHttpsTheCertificateMustBeValidForTheServiceHost) {
    guardtest::ScratchFolder folder;
    const std::string path = DumpFile(folder, 1000);
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    // Each failing row has one fault. The expired and self-signed rows trust the test authority,
    // so missing trust in it cannot explain the 17; the next two rows use the valid certificate
    // and change just the trust or the requested host.
    struct Case {
        const char* what;
        Certificate certificate;
        bool trustTestCa;
        const char* domain;
        int result;
    } cases[] = {
        {"expired", Certificate::Expired, true, "crash.test", 17},
        {"self-signed", Certificate::SelfSigned, true, "crash.test", 17},
        {"unknown authority", Certificate::Valid, false, "crash.test", 17},
        {"issued for another host", Certificate::Valid, true, "other.test", 17},
        {"valid", Certificate::Valid, true, "crash.test", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the saved configuration each time. Otherwise the authority added by the
        // first row would still be trusted in the "unknown authority" row.
        QSslConfiguration configuration = original;
        if (c.trustTestCa)
            configuration.addCaCertificates(loopback::TestCaCertificates());
        QSslConfiguration::setDefaultConfiguration(configuration);
        LoopbackServer server(c.certificate);
        ASSERT_TRUE(server.Start());
        server.SetReply(Verdict("success"));
        ServiceSettings settings(server.Port(), QStringLiteral("https"), QStringLiteral("127.0.0.1"),
                                 QString::fromLatin1(c.domain));
        Recorder recorder;
        auto uploader = recorder.Make();
        ASSERT_EQ(uploader->Upload(QString::fromStdString(path)), 0);
        ASSERT_TRUE(recorder.Wait());
        EXPECT_EQ(*recorder.result, c.result);
        // A refused certificate must stop the upload before any HTTP request, and so before the
        // dump or the reporter's data leaves.
        EXPECT_EQ(server.Requests().size(), c.result == 0 ? 1 : 0);
    }
    // The default configuration belongs to the whole process; left changed, it would make later
    // tests trust the test authority.
    QSslConfiguration::setDefaultConfiguration(original);
}

TEST(CrashUploader, CancelFinishesWith16AndDestructionCallsNeitherCallback) {
    LoopbackServer server;
    ASSERT_TRUE(server.Start());
    HttpReply slow = Verdict("success");
    // Longer than any wait in this test, so both uploads are still unanswered when they are
    // cancelled or destroyed.
    slow.delayMs = 20000;
    server.SetReply(slow);
    ServiceSettings settings(server.Port());
    guardtest::ScratchFolder folder;
    const std::string path = DumpFile(folder, 1000);

    Recorder recorder;
    auto uploader = recorder.Make();
    ASSERT_EQ(uploader->Upload(QString::fromStdString(path)), 0);
    // Makes sure the request has reached the server, so Cancel() meets a transfer in progress and
    // not one that has yet to connect.
    ASSERT_TRUE(server.WaitForRequests(1));
    uploader->Cancel();
    ASSERT_TRUE(recorder.Wait(2000));
    EXPECT_EQ(*recorder.result, 16);
    uploader->Cancel(); // idle: nothing happens

    // The finished callback fails the test if it runs at all, whether inside reset() or in the 200
    // ms of events after it.
    auto doomed = std::make_unique<CrashUploader>(
        QStringLiteral("lorvex"), 1, [](unsigned, unsigned) {},
        [](int result) { ADD_FAILURE() << "finished callback after destruction: " << result; });
    ASSERT_EQ(doomed->Upload(QString::fromStdString(path)), 0);
    // Two, because the server's count includes the cancelled upload.
    ASSERT_TRUE(server.WaitForRequests(2));
    doomed.reset();
    loopback::SpinUntil([] { return false; }, 200);
}
