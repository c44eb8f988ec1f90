/*
 * Declares the window and its script-facing wrapper as two objects with separate lifetimes. The
 * dialog owns the wrapper, while the wrapper refers back without owning, so neither keeps the
 * other alive in a cycle. The closed signal exists on both, and passes from the dialog to the
 * wrapper with the same id.
 */
#pragma once
// A floating window around its own web pane, opened by a page script, and the object through
// which scripts move, size, style and close it. Scripts never see the window itself.

#include <kit/FloatingWindow.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>
#include <web/WebScriptObject.h>

#include <QObject>
#include <QPointer>

#include <memory>

namespace oxel::ui::common {

class OxelWebControl;
class WebDialogWrapper;
class WebViewWidget;

class LORVEX_APP_API WebDialog : public FloatingWindow {
    Q_OBJECT

public:
    WebDialog(const std::shared_ptr<OxelWebControl>& control, const QString& wrapperName,
              const QString& title, bool isModal, WebViewWidget* parent);
    ~WebDialog() override;

    kcore::KtID Id() const;
    WebDialogWrapper* Wrapper() const;
    QObject* WebViewWrapper() const;
    WebViewWidget* Pane() const;

signals:
    // Emitted at most once, possibly from the destructor, so receivers should identify the dialog
    // by the id and not call into it.
    void SignalWebDialogClosed(kcore::KtID id);

private slots:
    void SlotDialogFinished(int result);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void EmitClosedOnce();

    kcore::KtID m_id;
    // Owned by the widget tree, so this pointer must not be deleted by hand.
    WebViewWidget* m_pane;
    std::shared_ptr<WebDialogWrapper> m_wrapper;
    // Never reset: a dialog shown again after closing does not report a second close.
    bool m_closedEmitted = false;
};

class LORVEX_APP_API WebDialogWrapper : public WebScriptObject {
    Q_OBJECT

public:
    explicit WebDialogWrapper(WebDialog* dialog);
    ~WebDialogWrapper() override;

signals:
    void SignalWebDialogClosed(kcore::KtID id);

public slots:
    // Returns null once the dialog is gone.
    QObject* SlotWebViewWrapper();
    // Many of these slots are defined by macros in WebDialog.cpp, so a new one needs its
    // declaration here and a matching macro line there.
    bool SlotIsVisible();
    void SlotSetVisible(bool visible);
    bool SlotIsModal();
    void SlotSetModal(bool modal);
    int SlotMaximumHeight();
    void SlotSetMaximumHeight(int maxh);
    int SlotMaximumWidth();
    void SlotSetMaximumWidth(int maxw);
    int SlotMinimumHeight();
    void SlotSetMinimumHeight(int minh);
    int SlotMinimumWidth();
    void SlotSetMinimumWidth(int minw);
    bool SlotIsMaximized();
    bool SlotIsMinimized();
    bool SlotIsFullScreen();
    bool SlotIsEnabled();
    void SlotSetEnabled(bool enable);
    int SlotXPos();
    int SlotYPos();
    int SlotWidth();
    int SlotHeight();
    int SlotTopMargin(bool includeShadow);
    int SlotRightMargin(bool includeShadow);
    int SlotBottomMargin(bool includeShadow);
    int SlotLeftMargin(bool includeShadow);
    void SlotSetGeometry(int x, int y, int w, int h);
    void SlotShowFullScreen();
    void SlotShowMaximized();
    void SlotShowMinimized();
    void SlotShowNormal();
    void SlotClose();
    void SlotSetBorderless(bool isBorderless);
    void SlotSetResizable(bool canResize);
    void SlotEnableBackgroundPainting(bool enable);
    void SlotEnableFadeEffects(bool enable);
    void SlotEnableShadow(bool enable);
    void SlotSetShadowOpacity(qreal shadowOpacity);
    // Taken by value because the setter macro declares its parameter with exactly the type it is
    // given.
    void SlotSetTitle(QString title);
    void SlotSetWindowOpacity(qreal opacity);

private:
    // Becomes null by itself when the dialog is destroyed; slots test it before use.
    QPointer<WebDialog> m_dialog;
};

} // namespace oxel::ui::common
