#include <window/EventFilter.h>

#include <common/application/OxelApplication.h>
#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/WorkspacesWidget.h>
#include <common/document/OxelDocument.h>
#include <docking/AbstractPanel.h>
#include <model/ScreenType.h>
#include <model/SignalSlotController.h>
#include <window/MainAppWindow.h>

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace oxel::ui {
namespace {

std::shared_ptr<common::SignalSlotController> Hub() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    return app != nullptr ? app->GetDocument()->GetSignalSlotController() : nullptr;
}

} // namespace

EventFilter::EventFilter() : QObject(nullptr) {}

EventFilter::~EventFilter() = default;

bool EventFilter::FilterPopupPress(QWidget* popup, const QString& buttonName, QObject* watched,
                                   QEvent* event) {
    if (popup == nullptr || !popup->isVisible() || !watched->isWidgetType())
        return false;
    if (watched->objectName() == buttonName) {
        popup->hide();
        return true;
    }
    const QWidget* mainWindow = common::OxelApplication::Instance()->GetMainWindow();
    const QPoint origin = mainWindow != nullptr ? mainWindow->pos() : QPoint();
    const int x = origin.x() + popup->x();
    const int y = origin.y() + popup->y();
    // The 10 pixels along the pop-up's left and bottom edges count as outside.
    const QRect area(QPoint(x + 10, y), QPoint(x + popup->width() - 1, y + popup->height() - 11));
    if (!area.contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
        popup->hide();
    return false;
}

bool EventFilter::eventFilter(QObject* watched, QEvent* event) {
    common::OxelApplication* app = common::OxelApplication::Instance();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (app != nullptr &&
            (FilterPopupPress(app->GetFileMenuWidget(), QStringLiteral("FileButton"), watched, event) ||
             FilterPopupPress(app->GetWorkspacesWidget(), QStringLiteral("PanelDockButton"), watched, event)))
            return true;
        break;
    case QEvent::KeyPress:
        if (app != nullptr && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            for (QWidget* popup : {static_cast<QWidget*>(app->GetFileMenuWidget()),
                                   static_cast<QWidget*>(app->GetWorkspacesWidget())})
                if (popup != nullptr && popup->isVisible()) {
                    popup->hide();
                    return true;
                }
        }
        break;
    case QEvent::FocusIn:
        if (watched->isWidgetType())
            if (AbstractPanel* panel = EnclosingPanel(watched);
                panel != nullptr && !panel->IsActivePanel() && !panel->IsActivationRequested()) {
                panel->SetActivationRequested(true);
                if (const auto hub = Hub())
                    hub->EmitSetPanelActive(panel);
            }
        break;
    case QEvent::DragEnter:
        if (app != nullptr)
            if (const auto* window = qobject_cast<MainAppWindow*>(app->GetMainWindow());
                window != nullptr && window->Model()->CurrentScreen() == common::ScreenTypeEffects) {
                const QMimeData* data = static_cast<QDragEnterEvent*>(event)->mimeData();
                if (data != nullptr && data->hasUrls())
                    if (const auto hub = Hub())
                        hub->EmitSetCurrentPanel(common::PanelTypeMedia);
            }
        break;
    case QEvent::ApplicationActivate:
    case QEvent::ApplicationDeactivate:
        if (const auto hub = Hub())
            hub->EmitApplicationActivated(event->type() == QEvent::ApplicationActivate);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace oxel::ui
