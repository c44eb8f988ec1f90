/*
 * Checks the result codes from three sides: the text of a code, the code of a network error, and
 * the result of real HTTP replies from the loopback server. The expected numbers and sentences are
 * written out by hand, so a shift in the implementation's tables shows up as a mismatch. In the
 * last test client and server share one thread, so each wait has to run the event loop through
 * SpinUntil; a blocking wait would stop the server as well.
 */
#include <servicestatus/ServiceStatus.h>

#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

using namespace servicestatus;

// The English sentences are expected because no translator is installed, and translate() then
// returns its source text. The six texts with a line break are all listed: 13 has no blank after
// the break, while 19, 21, 22, 26 and 27 do. 34 and -1 lie just outside the table at either end.
TEST(ServiceStatus, TextsFollowTheTableWithTheirLineBreaks) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "No error."},
        {1, "Dump file doesn't exist."},
        {8, "Upload failed, content length missing"},
        {10, "Upload failed, unknown response."},
        {11, "An unknown error related to the remote content was detected."},
        {13, "The remote server closed the connection prematurely,\nbefore the entire reply was received and "
             "processed."},
        {16, "The operation was canceled by the user."},
        {19, "The proxy server closed the connection prematurely,\n before the entire reply was received and "
             "processed."},
        {21,
         "The connection to the proxy timed out or the proxy did not reply in time\n to the request sent."},
        {22, "The proxy requires authentication in order to honour the request but did not\n accept any "
             "credentials offered (if any)."},
        {26, "The remote server requires authentication to serve the content but the\n credentials provided "
             "were not accepted."},
        {27,
         "The request needed to be sent again, but this failed for example because\n the upload data could "
         "not be read a second time."},
        {32, "A breakdown in protocol was detected (parsing error, invalid or unexpected responses, etc.)."},
        {33, "Upload network error"},
        {34, "Unknown Lorvex error."},
        {-1, "Unknown Lorvex error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(UploadErrorText(c.code), QString::fromUtf8(c.text));
        // The two inline names are compared with UploadErrorText, not with the literal, so these
        // lines fail when a name stops forwarding and not when a text changes.
        EXPECT_EQ(UploadResultText(c.code), UploadErrorText(c.code));
        EXPECT_EQ(ServiceUploadErrorText(c.code), UploadErrorText(c.code));
    }
}

// Each error that ToUploadError names has a row. The rows expecting 33 take the default branch:
// three are real Qt errors without a text of their own, while 100 and -1 are no enumerators at
// all, which is why the field is an int.
TEST(ServiceStatus, NetworkErrorsMapOntoResultCodes) {
    struct Case {
        int error;
        int code;
    } cases[] = {
        {QNetworkReply::NoError, 0},
        {QNetworkReply::ConnectionRefusedError, 12},
        {QNetworkReply::RemoteHostClosedError, 13},
        {QNetworkReply::HostNotFoundError, 14},
        {QNetworkReply::TimeoutError, 15},
        {QNetworkReply::OperationCanceledError, 16},
        {QNetworkReply::SslHandshakeFailedError, 17},
        {QNetworkReply::TemporaryNetworkFailureError, 33},
        {QNetworkReply::UnknownNetworkError, 30},
        {QNetworkReply::ProxyConnectionRefusedError, 18},
        {QNetworkReply::ProxyConnectionClosedError, 19},
        {QNetworkReply::ProxyNotFoundError, 20},
        {QNetworkReply::ProxyTimeoutError, 21},
        {QNetworkReply::ProxyAuthenticationRequiredError, 22},
        {QNetworkReply::UnknownProxyError, 31},
        {QNetworkReply::ContentAccessDenied, 23},
        {QNetworkReply::ContentOperationNotPermittedError, 24},
        {QNetworkReply::ContentNotFoundError, 25},
        {QNetworkReply::AuthenticationRequiredError, 26},
        {QNetworkReply::ContentReSendError, 27},
        {QNetworkReply::ContentConflictError, 33},
        {QNetworkReply::UnknownContentError, 11},
        {QNetworkReply::ProtocolUnknownError, 28},
        {QNetworkReply::ProtocolInvalidOperationError, 29},
        {QNetworkReply::ProtocolFailure, 32},
        {QNetworkReply::InternalServerError, 33},
        {100, 33},
        {-1, 33},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUploadError(c.error), c.code) << c.error;
        EXPECT_EQ(ServiceUploadErrorFromNetworkError(c.error), c.code) << c.error;
    }
}

// Real replies of a loopback server: HTTP statuses reach the table as the errors it was made for,
// and a reply without error is judged by its status header, compared exactly.
TEST(ServiceStatus, RepliesAreJudgedByStatusThenByTheStatusHeader) {
    // One server and one manager serve the whole table; just the reply changes from row to row.
    // Listening comes first, because the port that goes into the URLs is not known before.
    loopback::LoopbackServer server;
    ASSERT_TRUE(server.Start());
    QNetworkAccessManager manager;
    // The rows with 200 are decided by the header, down to the capital letter that turns "Success"
    // into 9. From 401 on the status decides: the 401 and the 503 both carry "success" and still
    // give 26 and 28, so a header cannot hide a failed request. 500 and 503 lie on either side of
    // the boundary between 11 and 28.
    struct Case {
        int status;
        const char* header; // nullptr: no status header
        int result;
    } cases[] = {
        {200, "success", 0},
        {200, "failed", 4},
        {200, "invalid-data", 5},
        {200, "unauthorized", 6},
        {200, "dump-file-too-large", 7},
        {200, "content-length-missing", 8},
        {200, "Success", 9},
        {200, nullptr, 10},
        {401, "success", 26},
        {403, nullptr, 24},
        {404, nullptr, 25},
        {405, nullptr, 24},
        {407, nullptr, 22},
        {418, nullptr, 11},
        {500, nullptr, 11},
        {503, "success", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + (c.header ? c.header : "(none)"));
        loopback::HttpReply reply;
        reply.status = c.status;
        // Leaving the header out is a case of its own: it gives 10, where an unknown value gives
        // 9.
        if (c.header)
            reply.headers.append(qMakePair(QByteArray("X-Oxel-Status"), QByteArray(c.header)));
        // Has to precede the request, since the server takes its copy of the reply when the
        // request arrives.
        server.SetReply(reply);
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/status").arg(server.Port())));
        // Released at the end of the row; by default the manager would keep a finished reply until
        // its own destruction.
        std::unique_ptr<QNetworkReply> answer(manager.get(request));
        // Status, headers and error are settled once the reply has finished, so the test stops
        // here if that does not happen within SpinUntil's default of ten seconds.
        ASSERT_TRUE(loopback::SpinUntil([&] { return answer->isFinished(); }));
        EXPECT_EQ(ReplyResult(answer.get()), c.result);
    }
    // A reply that never reached a server keeps its own error.
    loopback::LoopbackServer closed;
    // Listening once and closing again yields a port that was free a moment ago, so a connection
    // to it is refused unless another process takes it in between.
    ASSERT_TRUE(closed.Start());
    // Read before close(), because a server that no longer listens reports port 0.
    const quint16 port = closed.Port();
    closed.close();
    std::unique_ptr<QNetworkReply> refused(
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)))));
    ASSERT_TRUE(loopback::SpinUntil([&] { return refused->isFinished(); }));
    // No response means no status attribute, so LegacyHttpError hands on Qt's own error.
    // ReplyResult then gives 12; had it gone on to the missing header, the result would be 10.
    EXPECT_EQ(LegacyHttpError(refused.get()), QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(ReplyResult(refused.get()), 12);
}
