#pragma once
// What the docking drags carry and how their drop targets read them: the tab and container
// payloads, the drag's source, the panel-type test of drop targets and the shared cursor picture.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QByteArray>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <optional>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QObject;
class QWidget;

namespace oxel::ui {

LORVEX_APP_API QString TabMimeType();
LORVEX_APP_API QString ContainerMimeType();

struct TabDragData {
    kcore::KtID sourceContainerId;
    qint32 width = 0;
    qint32 panelType = 0;
};

// The source container's identifier as text, the tab's width and the panel type bit.
LORVEX_APP_API QByteArray WriteTabDragData(const kcore::KtID& sourceContainerId, qint32 width,
                                           qint32 panelType);
// Nothing for a short stream or an identifier text that is not one.
LORVEX_APP_API std::optional<TabDragData> ReadTabDragData(const QMimeData* mime);

LORVEX_APP_API QByteArray WriteContainerDragData(const kcore::KtID& containerId);
LORVEX_APP_API std::optional<kcore::KtID> ReadContainerDragData(const QMimeData* mime);

// The object that started the running drag. Synthetic drop events cannot carry one, so tests set
// it here (active false goes back to the real source).
QObject* DragSource(const QDropEvent* event);
LORVEX_APP_API void SetDragSourceForTesting(QObject* source, bool active);

// A panel type is accepted when all its bits are in the mask, type 0 only by mask 0.
LORVEX_APP_API bool AcceptsPanelType(int mask, int panelType);
// Accepts a tab's drag entering a target that takes the panel types of the mask, ignores any
// other; whether it was accepted.
bool AcceptTabDragEnter(QDragEnterEvent* drag, int mask);

// A left press on a tab or a bar that becomes a drag once the pointer has gone past the drag
// distance. After a refused drag the press position is (-1, -1): no second drag starts from that
// press.
struct DragPress {
    QPoint position;
    bool pressed = false;

    void Press(const QPoint& at) {
        position = at;
        pressed = true;
    }
    void Release() { pressed = false; }
    void Refuse() { position = QPoint(-1, -1); }
    bool StartsDragAt(const QPoint& at) const;
};

// The picture of a dragged tab, when the source widget is a tab; a null picture otherwise.
QPixmap DragCursorPixmap(QWidget* source);

// The source widget's class is the panel tab.
LORVEX_APP_API bool IsTab(const QObject* object);
LORVEX_APP_API bool IsTabSpacer(const QObject* object);

} // namespace oxel::ui

namespace oxel::ui::common {
class SignalSlotController;
}

#include <memory>

namespace oxel::ui {
// The application's signal hub, through which docking requests go; null without an application.
LORVEX_APP_API std::shared_ptr<common::SignalSlotController> DockingHub();

class WindowSystemModel;
// Tells the window system that a docking drag ended (nothing without a model).
void PostDockingDragEnd(const std::shared_ptr<WindowSystemModel>& model);
} // namespace oxel::ui
