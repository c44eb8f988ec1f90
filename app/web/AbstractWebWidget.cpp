/*
 * Reduces the text, Latin-1 and base64 forms of content to bytes and passes them to the pane's
 * page in one of two ways. Small content with a web base goes straight to the engine; the rest is
 * published by the scheme handler of the page's profile and loaded from the address it returns.
 * One published item is remembered at a time and withdrawn before the next or on destruction. The
 * script wrapper forwards its slots to the pane through a guarded pointer, so a script that
 * outlasts the pane gets no effect or a null object.
 */
#include <web/AbstractWebWidget.h>

#include <web/WebContentScheme.h>
#include <web/WebSupport.h>

#include <QWebEnginePage>

namespace oxel::ui::common {

namespace {
// 2,097,152 - 4,096 = 2,093,056 bytes: content of exactly this size still goes direct, and one
// byte more goes through the content scheme.
constexpr qsizetype kLargestDataContent = 2 * 1024 * 1024 - 4096;
}

AbstractWebWidget::AbstractWebWidget(QWidget* parent) : QWidget(parent) {}

AbstractWebWidget::~AbstractWebWidget() {
    ReleaseContent();
}

void AbstractWebWidget::SetContent(const QString& content, const QString& mimeType, const QString& baseUrl) {
    SetContentByteArray(content.toUtf8(), mimeType, baseUrl);
}

void AbstractWebWidget::SetContentAscii(const QString& content, const QString& mimeType,
                                        const QString& baseUrl) {
    // Characters outside Latin-1 do not survive this conversion, so such text belongs in
    // SetContent.
    SetContentByteArray(content.toLatin1(), mimeType, baseUrl);
}

void AbstractWebWidget::SetContentBase64ByteArray(const QByteArray& content, const QString& mimeType,
                                                  const QString& baseUrl) {
    SetContentByteArray(QByteArray::fromBase64(content), mimeType, baseUrl);
}

void AbstractWebWidget::SetContentBase64(const QString& content, const QString& mimeType,
                                         const QString& baseUrl) {
    // The base64 alphabet is plain ASCII, so the conversion to UTF-8 leaves the encoded text as it
    // is.
    SetContentByteArray(QByteArray::fromBase64(content.toUtf8()), mimeType, baseUrl);
}

void AbstractWebWidget::SetContentByteArray(const QByteArray& content, const QString& mimeType,
                                            const QString& baseUrl) {
    // A pane without a page returns before the release, so content published earlier stays as it
    // was.
    QWebEnginePage* page = Page();
    if (page == nullptr)
        return;
    // Only one address is remembered; publishing first would overwrite it and leave the old
    // content with no one to release it.
    ReleaseContent();
    const QUrl base(baseUrl);
    if (IsWebAddress(base) && content.size() <= kLargestDataContent) {
        page->setContent(content, mimeType, base);
        return;
    }
    // A page hands content over with any base address it likes: a file base would let the content
    // read every file the user can, and send it away.
    WebContentSchemeHandler* handler = WebContentSchemeHandler::Of(page->profile());
    // An empty type is taken as HTML on this path only; the direct path above passes the type on
    // as given.
    m_contentAddress =
        handler->Publish(content, mimeType.isEmpty() ? QByteArrayLiteral("text/html") : mimeType.toUtf8());
    m_contentHandler = handler;
    page->load(m_contentAddress);
}

// Harmless to call twice: the handler pointer is cleared here, and it also turns null by itself if
// the handler is destroyed first.
void AbstractWebWidget::ReleaseContent() {
    if (auto* handler = qobject_cast<WebContentSchemeHandler*>(m_contentHandler.data()))
        handler->Release(m_contentAddress);
    m_contentHandler.clear();
    m_contentAddress.clear();
}

WebViewWrapper::WebViewWrapper(const QString& name, AbstractWebWidget* widget)
    : m_name(name), m_widget(widget) {
    setObjectName(QStringLiteral("WebViewWrapper"));
}

WebViewWrapper::~WebViewWrapper() = default;

QString WebViewWrapper::SlotGetName() {
    return m_name;
}

QObject* WebViewWrapper::SlotCreateDialog(QString wrapperName, QString title, bool isModal) {
    // A null object is the script's sign that the pane has gone.
    return m_widget ? m_widget->CreateDialog(wrapperName, title, isModal) : nullptr;
}

void WebViewWrapper::SlotSetContent(QString content, QString mimeType, QString baseUrl) {
    if (m_widget)
        m_widget->SetContent(content, mimeType, baseUrl);
}

void WebViewWrapper::SlotSetContentAscii(QString content, QString mimeType, QString baseUrl) {
    if (m_widget)
        m_widget->SetContentAscii(content, mimeType, baseUrl);
}

void WebViewWrapper::SlotSetContentBase64ByteArray(QByteArray content, QString mimeType, QString baseUrl) {
    if (m_widget)
        m_widget->SetContentBase64ByteArray(content, mimeType, baseUrl);
}

void WebViewWrapper::SlotSetContentBase64(QString content, QString mimeType, QString baseUrl) {
    if (m_widget)
        m_widget->SetContentBase64(content, mimeType, baseUrl);
}

void WebViewWrapper::SlotSetContentByteArray(QByteArray content, QString mimeType, QString baseUrl) {
    if (m_widget)
        m_widget->SetContentByteArray(content, mimeType, baseUrl);
}

void WebViewWrapper::SlotTriggerPageAction(int action, bool checked) {
    if (m_widget)
        m_widget->TriggerPageAction(action, checked);
}

void WebViewWrapper::SlotTriggerPageAction(int action) {
    // Scripts may leave out the checked state, which then counts as false.
    SlotTriggerPageAction(action, false);
}

void WebViewWrapper::SlotLoadUrl(QString link) {
    const QUrl url(link);
    // Pages name addresses of the web and of the installed web content only: a file elsewhere, once
    // loaded, could read every other file.
    if (m_widget && IsPaneAddress(url))
        m_widget->LoadUrl(url, QUrl(), 0);
}

void WebViewWrapper::SlotUpdatePositionDependentActions(int x, int y) {
    if (m_widget)
        m_widget->UpdatePositionDependentActions(x, y);
}

void WebViewWrapper::SlotShowWebControl() {
    if (m_widget)
        m_widget->ShowWebControl();
}

} // namespace oxel::ui::common
