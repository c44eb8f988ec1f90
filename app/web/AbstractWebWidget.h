#pragma once
// The interface every web pane offers (the hidden control and the visible panes), and the object
// through which page scripts drive one pane. Scripts only ever see wrappers, never widgets.

#include <settings/LorvexAppApi.h>
#include <web/WebScriptObject.h>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QWebEnginePage;

namespace oxel::ui::common {

class LORVEX_APP_API AbstractWebWidget : public QWidget {
    Q_OBJECT

public:
    explicit AbstractWebWidget(QWidget* parent);
    ~AbstractWebWidget() override;

    virtual QObject* GetWebViewWrapper() = 0;
    virtual void LoadUrl(const QUrl& url, const QUrl& fallbackUrl, int timeoutSeconds) = 0;
    virtual QObject* CreateDialog(const QString& wrapperName, const QString& title, bool isModal) = 0;
    virtual void TriggerPageAction(int action, bool checked) = 0;
    virtual void UpdatePositionDependentActions(int x, int y) = 0;
    virtual void ShowWebControl() = 0;

    // The content operations: the text as UTF-8, as 8-bit (Latin-1), decoded from base64 (bytes
    // or UTF-8 text) or the bytes as they are. Content keeps a web base address (http or https) as
    // its origin; with any other base, a file one above all, it gets the origin of the program's
    // content scheme, which can read no local file.
    void SetContent(const QString& content, const QString& mimeType, const QString& baseUrl);
    void SetContentAscii(const QString& content, const QString& mimeType, const QString& baseUrl);
    void SetContentBase64ByteArray(const QByteArray& content, const QString& mimeType,
                                   const QString& baseUrl);
    void SetContentBase64(const QString& content, const QString& mimeType, const QString& baseUrl);
    void SetContentByteArray(const QByteArray& content, const QString& mimeType, const QString& baseUrl);

protected:
    virtual QWebEnginePage* Page() = 0;

private:
    void ReleaseContent();

    // The content served from memory, until the next content: the engine takes content through a
    // data address of at most 2 MB, and larger content comes from the content scheme as well.
    QPointer<QObject> m_contentHandler;
    QUrl m_contentAddress;
};

class WebViewWrapper : public WebScriptObject {
    Q_OBJECT

public:
    LORVEX_APP_API WebViewWrapper(const QString& name, AbstractWebWidget* widget);
    ~WebViewWrapper() override;

signals:
    void SignalJavaScriptWindowObjectCleared();
    void SignalFinishedLoading(bool ok);

public slots:
    QString SlotGetName();
    QObject* SlotCreateDialog(QString wrapperName, QString title, bool isModal);
    void SlotSetContent(QString content, QString mimeType, QString baseUrl);
    void SlotSetContentAscii(QString content, QString mimeType, QString baseUrl);
    void SlotSetContentBase64ByteArray(QByteArray content, QString mimeType, QString baseUrl);
    void SlotSetContentBase64(QString content, QString mimeType, QString baseUrl);
    void SlotSetContentByteArray(QByteArray content, QString mimeType, QString baseUrl);
    void SlotTriggerPageAction(int action, bool checked);
    void SlotTriggerPageAction(int action);
    void SlotLoadUrl(QString link);
    void SlotUpdatePositionDependentActions(int x, int y);
    void SlotShowWebControl();

private:
    QString m_name;
    QPointer<AbstractWebWidget> m_widget;
};

} // namespace oxel::ui::common
