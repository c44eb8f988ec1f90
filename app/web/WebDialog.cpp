/*
 * Builds a dialog around a web pane and carries script calls to it through a wrapper object.
 * Finishing, closing while hidden and destruction all lead to EmitClosedOnce, which lets a single
 * closed signal out per dialog. The wrapper forwards that signal to its own listeners and turns
 * slot calls into calls on the window. It watches the dialog through a guarded pointer, so calls
 * that arrive after the window is gone do nothing or return a default value.
 */
#include <web/WebDialog.h>

#include <web/WebViewWidget.h>

#include <QCloseEvent>
#include <QVBoxLayout>

namespace oxel::ui::common {

namespace {
constexpr int kWebDialogTitleLook = 1001;
}

// The wrapper's constructor connects to this dialog while it is still being built, which works
// because the base class is complete by then.
WebDialog::WebDialog(const std::shared_ptr<OxelWebControl>& control, const QString& wrapperName,
                     const QString& title, bool isModal, WebViewWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, title, parent, kWebDialogTitleLook, true, false),
      m_id(kcore::KtID::Generate()), m_pane(new WebViewWidget(control, wrapperName, this)),
      m_wrapper(std::make_shared<WebDialogWrapper>(this)) {
    setObjectName(QStringLiteral("WebDialog"));
    // Window modality blocks the dialog's parent window and that window's ancestors, not the whole
    // program.
    if (isModal)
        setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(ContentWidget());
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the pane to the layout moves it from the dialog to the content widget, which then
    // deletes it.
    layout->addWidget(m_pane);
    connect(this, &QDialog::finished, this, &WebDialog::SlotDialogFinished);
}

WebDialog::~WebDialog() {
    // Covers a dialog destroyed without being closed. It must run before the disconnect below, or
    // the wrapper would never forward the signal.
    EmitClosedOnce();
    // Only the dialog's own link to its wrapper goes: the script channel still has to hear that the
    // wrapper, which a page may hold, is destroyed.
    disconnect(this, nullptr, m_wrapper.get(), nullptr);
}

kcore::KtID WebDialog::Id() const {
    return m_id;
}

WebDialogWrapper* WebDialog::Wrapper() const {
    return m_wrapper.get();
}

QObject* WebDialog::WebViewWrapper() const {
    // This wrapper drives the page inside the dialog; Wrapper() drives the window around it.
    return m_pane->GetWebViewWrapper();
}

WebViewWidget* WebDialog::Pane() const {
    return m_pane;
}

void WebDialog::SlotDialogFinished(int) {
    // The result code is ignored: accepting and rejecting both count as closing.
    EmitClosedOnce();
}

void WebDialog::closeEvent(QCloseEvent* event) {
    // A dialog closed before a script showed it never finishes: it is closed all the same.
    const bool wasVisible = isVisible();
    // The base handler may hide the window, so visibility has to be read before this call.
    FloatingWindow::closeEvent(event);
    // A visible dialog reports through finished instead. An ignored event leaves the dialog open,
    // so nothing is reported.
    if (!wasVisible && event->isAccepted())
        EmitClosedOnce();
}

void WebDialog::EmitClosedOnce() {
    if (m_closedEmitted)
        return;
    // Set before emitting, so a slot that closes or deletes the dialog in response cannot trigger
    // a second signal. Closing a visible dialog emits here through finished; the later destructor
    // call finds the flag true and returns.
    m_closedEmitted = true;
    emit SignalWebDialogClosed(m_id);
}

// The wrapper gets no QObject parent because the dialog's shared pointer owns it; a parent would
// delete it a second time.
WebDialogWrapper::WebDialogWrapper(WebDialog* dialog) : m_dialog(dialog) {
    setObjectName(QStringLiteral("WebDialogWrapper"));
    connect(dialog, &WebDialog::SignalWebDialogClosed, this, &WebDialogWrapper::SignalWebDialogClosed);
}

WebDialogWrapper::~WebDialogWrapper() = default;

QObject* WebDialogWrapper::SlotWebViewWrapper() {
    return m_dialog ? m_dialog->WebViewWrapper() : nullptr;
}

// Here expr is a complete call. SlotWidth becomes m_dialog ? int(m_dialog->width()) : int(), which
// gives 0 once the dialog is gone; the bool getters give false.
#define OXEL_DIALOG_GET(name, type, expr)                                                                    \
    type WebDialogWrapper::name() {                                                                          \
        return m_dialog ? type(m_dialog->expr) : type();                                                     \
    }
// Here expr is a bare method name, to which the macro adds the argument.
#define OXEL_DIALOG_SET(name, type, expr)                                                                    \
    void WebDialogWrapper::name(type value) {                                                                \
        if (m_dialog)                                                                                        \
            m_dialog->expr(value);                                                                           \
    }

// SlotSetModal(true) makes the dialog application-modal, which is wider than the constructor's
// window modality; SlotIsModal returns true for both.
OXEL_DIALOG_GET(SlotIsVisible, bool, isVisible())
OXEL_DIALOG_SET(SlotSetVisible, bool, setVisible)
OXEL_DIALOG_GET(SlotIsModal, bool, isModal())
OXEL_DIALOG_SET(SlotSetModal, bool, setModal)
OXEL_DIALOG_GET(SlotMaximumHeight, int, maximumHeight())
OXEL_DIALOG_SET(SlotSetMaximumHeight, int, setMaximumHeight)
OXEL_DIALOG_GET(SlotMaximumWidth, int, maximumWidth())
OXEL_DIALOG_SET(SlotSetMaximumWidth, int, setMaximumWidth)
OXEL_DIALOG_GET(SlotMinimumHeight, int, minimumHeight())
OXEL_DIALOG_SET(SlotSetMinimumHeight, int, setMinimumHeight)
OXEL_DIALOG_GET(SlotMinimumWidth, int, minimumWidth())
OXEL_DIALOG_SET(SlotSetMinimumWidth, int, setMinimumWidth)
OXEL_DIALOG_GET(SlotIsMaximized, bool, isMaximized())
OXEL_DIALOG_GET(SlotIsMinimized, bool, isMinimized())
OXEL_DIALOG_GET(SlotIsFullScreen, bool, isFullScreen())
OXEL_DIALOG_GET(SlotIsEnabled, bool, isEnabled())
OXEL_DIALOG_SET(SlotSetEnabled, bool, setEnabled)
OXEL_DIALOG_GET(SlotXPos, int, x())
OXEL_DIALOG_GET(SlotYPos, int, y())
OXEL_DIALOG_GET(SlotWidth, int, width())
OXEL_DIALOG_GET(SlotHeight, int, height())
OXEL_DIALOG_SET(SlotSetResizable, bool, SetResizable)
OXEL_DIALOG_SET(SlotEnableBackgroundPainting, bool, EnableBackgroundPainting)
OXEL_DIALOG_SET(SlotEnableFadeEffects, bool, EnableFadeEffects)
OXEL_DIALOG_SET(SlotEnableShadow, bool, EnableShadow)
OXEL_DIALOG_SET(SlotSetShadowOpacity, qreal, SetShadowOpacity)
OXEL_DIALOG_SET(SlotSetTitle, QString, SetTitle)
OXEL_DIALOG_SET(SlotSetWindowOpacity, qreal, SetWindowOpacity)

#undef OXEL_DIALOG_GET
#undef OXEL_DIALOG_SET

int WebDialogWrapper::SlotTopMargin(bool includeShadow) {
    // The margin slots are written out because the getter macro has no room for a parameter.
    return m_dialog ? m_dialog->TopMargin(includeShadow) : 0;
}

int WebDialogWrapper::SlotRightMargin(bool includeShadow) {
    return m_dialog ? m_dialog->RightMargin(includeShadow) : 0;
}

int WebDialogWrapper::SlotBottomMargin(bool includeShadow) {
    return m_dialog ? m_dialog->BottomMargin(includeShadow) : 0;
}

int WebDialogWrapper::SlotLeftMargin(bool includeShadow) {
    return m_dialog ? m_dialog->LeftMargin(includeShadow) : 0;
}

void WebDialogWrapper::SlotSetGeometry(int x, int y, int w, int h) {
    // Qt keeps the size within the minimum and maximum: with a minimum width of 400, a w of 300
    // still gives at least 400.
    if (m_dialog)
        m_dialog->setGeometry(QRect(x, y, w, h));
}

void WebDialogWrapper::SlotShowFullScreen() {
    // Like the other show slots below, this also makes a hidden dialog visible, so a later close
    // reports through finished.
    if (m_dialog)
        m_dialog->showFullScreen();
}

void WebDialogWrapper::SlotShowMaximized() {
    if (m_dialog)
        m_dialog->showMaximized();
}

void WebDialogWrapper::SlotShowMinimized() {
    if (m_dialog)
        m_dialog->showMinimized();
}

void WebDialogWrapper::SlotShowNormal() {
    if (m_dialog)
        m_dialog->showNormal();
}

void WebDialogWrapper::SlotClose() {
    // Goes through closeEvent, so a dialog that was never shown still reports its closing.
    if (m_dialog)
        m_dialog->close();
}

void WebDialogWrapper::SlotSetBorderless(bool isBorderless) {
    // The flag is inverted: true hides the title bar.
    if (m_dialog)
        m_dialog->SetTitleBarVisible(!isBorderless);
}

} // namespace oxel::ui::common
