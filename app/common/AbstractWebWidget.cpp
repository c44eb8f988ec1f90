/*
 * Shows text, Base64 or raw bytes in the web page that Page() returns. The SetContent variants
 * differ only in how they turn their input into bytes; they meet in SetContentByteArray, which
 * hands small content to the page directly and larger content by way of a temporary file.
 * WebViewWrapper forwards its slots to an AbstractWebWidget and does nothing while m_widget is
 * null.
 */
#include <common/AbstractWebWidget.h>

#include <QDir>
#include <QMimeDatabase>
#include <QWebEnginePage>

namespace oxel::ui::common {

namespace {
// 2 * 1048576 - 4096 = 2093056 bytes, counted on the raw content; one byte more takes the
// temporary file.
constexpr qsizetype kLargestDataContent = 2 * 1024 * 1024 - 4096;
}

AbstractWebWidget::AbstractWebWidget(QWidget* parent) : QWidget(parent) {}

AbstractWebWidget::~AbstractWebWidget() = default;

void AbstractWebWidget::SetContent(const QString& content, const QString& mimeType, const QString& baseUrl) {
    SetContentByteArray(content.toUtf8(), mimeType, baseUrl);
}

void AbstractWebWidget::SetContentAscii(const QString& content, const QString& mimeType, const QString& baseUrl) {
    // Characters beyond Latin-1 do not survive this conversion; such text belongs in SetContent.
    SetContentByteArray(content.toLatin1(), mimeType, baseUrl);
}

void AbstractWebWidget::SetContentBase64ByteArray(const QByteArray& content, const QString& mimeType,
                                                  const QString& baseUrl) {
    // By default fromBase64 skips characters outside its alphabet, so malformed input gives
    // different bytes, not an error.
    SetContentByteArray(QByteArray::fromBase64(content), mimeType, baseUrl);
}

void AbstractWebWidget::SetContentBase64(const QString& content, const QString& mimeType, const QString& baseUrl) {
    SetContentByteArray(QByteArray::fromBase64(content.toUtf8()), mimeType, baseUrl);
}

void AbstractWebWidget::SetContentByteArray(const QByteArray& content, const QString& mimeType,
                                            const QString& baseUrl) {
    QWebEnginePage* page = Page();
    if (page == nullptr)
        return;
    if (content.size() <= kLargestDataContent) {
        m_largeContent.reset();
        page->setContent(content, mimeType, QUrl(baseUrl));
        return;
    }
    // load() takes no MIME type, so the file's suffix has to convey it: image/png gives "png", and
    // a type the database does not know gives "html".
    QString suffix = QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix();
    if (suffix.isEmpty())
        suffix = QStringLiteral("html");
    auto file =
        std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lorvex-web-XXXXXX.") + suffix);
    // On failure the page keeps what it showed, and the unfinished file is removed as the local
    // pointer goes out of scope.
    if (!file->open() || file->write(content) != content.size())
        return;
    // The page opens the file by name, so bytes still buffered here must be written out before the
    // load.
    file->flush();
    page->load(QUrl::fromLocalFile(file->fileName()));
    // Loading goes on after this method returns, and a QTemporaryFile deletes its file when
    // destroyed, so the member must keep it alive. The assignment also drops the file of the
    // previous large content.
    m_largeContent = std::move(file);
}

WebViewWrapper::WebViewWrapper(const QString& name, AbstractWebWidget* widget) : m_name(name), m_widget(widget) {
    setObjectName(QStringLiteral("WebViewWrapper"));
}

WebViewWrapper::~WebViewWrapper() = default;

QString WebViewWrapper::SlotGetName() {
    return m_name;
}

QObject* WebViewWrapper::SlotCreateDialog(QString wrapperName, QString title, bool isModal) {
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
    SlotTriggerPageAction(action, false);
}

void WebViewWrapper::SlotLoadUrl(QString link) {
    if (m_widget)
        m_widget->LoadUrl(QUrl(link), QUrl(), 0);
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
