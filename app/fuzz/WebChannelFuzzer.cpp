// Delivers arbitrary messages of the web channel's protocol to the objects the program publishes
// to its control page, as a hostile page would send them: the input is a JSON array of message
// objects (or one object). The page sees the assistant's facade ("OxelApplication") and one pane's
// wrapper ("WebControlWrapper") over a pane without a browser engine, and the assistant's main
// window is a stand-in that records what it is asked. Besides memory errors it stops when a
// message ends the life of a published object, when the page opens a project that is not one of
// the recent projects, and when it reaches a browser for anything but a web address.
#include "AppFuzzSupport.h"

#include <settings/ApplicationSettings.h>
#include <web/AbstractWebWidget.h>
#include <web/OxelWebAssistant.h>

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QWebChannel>
#include <QWebChannelAbstractTransport>

#include <cstdint>
#include <memory>
#include <vector>

namespace common = oxel::ui::common;

namespace {

class Transport : public QWebChannelAbstractTransport {
public:
    void sendMessage(const QJsonObject&) override {}
    void Deliver(const QJsonObject& message) { emit messageReceived(message, this); }
};

// The main window's side of the page's requests.
class MainWindowStandIn : public QWidget {
    Q_OBJECT

public:
    QStringList opened;

public slots:
    void SlotNewProject() {}
    void SlotLoadProject(QString fileName) { opened.append(fileName); }
    void SlotShowAboutDialog() {}
};

// Opens web addresses in place of the desktop's browser.
class Browser : public QObject {
    Q_OBJECT

public:
    QList<QUrl> asked;

public slots:
    void Open(const QUrl& url) { asked.append(url); }
};

// A pane that does what the wrapper asks of it without a browser engine; dialogs it makes are
// wrappers of their own, published to the page as the program's are.
class Pane : public common::AbstractWebWidget {
public:
    Pane() : AbstractWebWidget(nullptr) {}
    QObject* GetWebViewWrapper() override { return nullptr; }
    void LoadUrl(const QUrl&, const QUrl&, int) override {}
    QObject* CreateDialog(const QString& wrapperName, const QString&, bool) override {
        if (dialogs.size() >= 4)
            return nullptr;
        dialogs.push_back(std::make_unique<common::WebViewWrapper>(wrapperName, this));
        return dialogs.back().get();
    }
    void TriggerPageAction(int, bool) override {}
    void UpdatePositionDependentActions(int, int) override {}
    void ShowWebControl() override {}

protected:
    QWebEnginePage* Page() override { return nullptr; }

private:
    std::vector<std::unique_ptr<common::WebViewWrapper>> dialogs;
};

QList<QJsonObject> Messages(const std::uint8_t* data, std::size_t size) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QList<QJsonObject> messages;
    if (document.isObject())
        messages.append(document.object());
    for (const QJsonValue& value : document.array())
        if (value.isObject())
            messages.append(value.toObject());
    return messages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    appfuzz::Application();
    static Browser browser;
    static const QString recent = [] {
        // At a fixed place, so that the seeds can name it.
        const QString path = appfuzz::RecentProjectFile();
        oxel::ui::SetSettingsStringList(QStringLiteral("MRU"), QStringLiteral("Project"), {path});
        for (const char* scheme : {"http", "https", "file", "mailto", "ftp", "data", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "Open");
        return path;
    }();
    const QList<QJsonObject> messages = Messages(data, size);
    if (messages.isEmpty())
        return 0;

    MainWindowStandIn window;
    auto* assistant = new common::OxelWebAssistant(&window);
    assistant->SetMainWindow(&window);
    QPointer<common::WebAssistantFacade> facade = new common::WebAssistantFacade(assistant, &window);
    Pane pane;
    // Owned here: a wrapper has no parent, and the page must not be able to end it.
    auto owned = std::make_unique<common::WebViewWrapper>(QStringLiteral("pane"), &pane);
    QPointer<common::WebViewWrapper> wrapper = owned.get();
    browser.asked.clear();
    {
        Transport transport;
        QWebChannel channel;
        channel.registerObject(QStringLiteral("OxelApplication"), facade);
        channel.registerObject(QStringLiteral("WebControlWrapper"), wrapper);
        channel.connectTo(&transport);
        for (const QJsonObject& message : messages) {
            transport.Deliver(message);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            APPFUZZ_REQUIRE(!facade.isNull() && !wrapper.isNull());
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        APPFUZZ_REQUIRE(!facade.isNull() && !wrapper.isNull());
    }
    for (const QString& opened : window.opened)
        APPFUZZ_REQUIRE(opened.isEmpty() || opened == recent);
    for (const QUrl& url : browser.asked)
        APPFUZZ_REQUIRE(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    return 0;
}

#include "WebChannelFuzzer.moc"
