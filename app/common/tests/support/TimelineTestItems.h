/*
 * Gives timeline tests concrete classes to work on and the mouse input to drive them. The view,
 * track object and time bar override the hooks of the abstract classes and turn each recorded call
 * into a list entry, while the base classes do the real work of dragging and stepping. A handle
 * writes into the list of the object that owns it, so one list shows handle and object hooks in
 * the order they ran. A drag is simulated by Press, one or more MoveTo and a Release on the same
 * widget, with the modifiers passed to each of them.
 */
#pragma once
// Small timeline fixtures: a view that records the selections it is asked to apply, a track
// object and a time bar that record the hooks they are called with, and mouse input for graphics
// views as the window system delivers it (with modifiers kept for the whole drag).

#include "WidgetTestSupport.h"

#include <common/timeline/AbstractTimebarGpxView.h>
#include <common/timeline/AbstractTimelineGpxView.h>
#include <common/timeline/AbstractTrackObject.h>
#include <model/KtIDMetaType.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>

#include <ostream>

// Lists of recorded calls read as text when a check fails.
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace timelinetest {

// A widget deleted under the pointer never restores the cursor it set on hover.
inline void ClearOverrideCursors() {
    // Override cursors form a stack and each restore takes off one, so a single call would not do:
    // with two left behind, the loop runs twice. Leftovers would otherwise carry over into the
    // next test of the same process.
    while (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

using namespace oxel::ui::common;

// The comparison covers the IDs in their order as well as the flags, so the same IDs in another
// order are a different selection.
struct Selection {
    QList<kcore::KtID> ids;
    int flags = 0;
    bool operator==(const Selection&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Selection& s) {
    return out << s.ids.size() << " ids, flags " << s.flags;
}

class RecordingView : public AbstractTimelineGpxView {
public:
    explicit RecordingView(int viewType = ViewLayerTimeline, int flags = Margins | RubberBandSelection)
        : AbstractTimelineGpxView(viewType, flags) {
        SetRootItem(nullptr);
    }
    // The cast is unchecked: a test that sets its own root must use a QGraphicsRectItem before it
    // calls this.
    QGraphicsRectItem* Root() const { return static_cast<QGraphicsRectItem*>(RootItem()); }
    void ApplySelection(const QList<kcore::KtID>& ids, int flags) override {
        // Only stores the request and selects nothing in the scene, so a test sees what was asked
        // for, one entry per call.
        selections.append({ids, flags});
    }
    // Decides what the base view's IsEmptyAt() treats as occupied: track objects do count, plain
    // items such as the root rectangle do not.
    bool IsSelectableObject(QGraphicsItem* item) const override {
        return dynamic_cast<AbstractTrackObject*>(item) != nullptr;
    }
    QList<Selection> selections;
};

class RecordingObject : public AbstractTrackObject {
public:
    RecordingObject(AbstractTimelineGpxView* view, int flags, QGraphicsItem* parent, const kcore::KtID& id)
        : AbstractTrackObject(view, flags, parent) {
        // The ID is stored as item data, where code that knows only QGraphicsItem can read it back
        // with the same key.
        setData(kItemIdDataKey, QVariant::fromValue(id));
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->fillRect(boundingRect(), QColor(120, 120, 120));
    }
    // Handles 8 pixels wide and as tall as the object, each recording its own hooks.
    void CreateHandles() override;
    void HandleDragStarted(int kind) override { calls << QStringLiteral("HandleDragStarted %1").arg(kind); }
    void HandleDragFinished(int kind) override { calls << QStringLiteral("HandleDragFinished %1").arg(kind); }
    void StartChanged(int state) override { calls << QStringLiteral("StartChanged %1").arg(state); }
    // The commit hooks log the object's own frame at the time of the call, not an argument, so the
    // entry shows whether the new position was already in place when the commit came.
    void StartCommitted() override { calls << QStringLiteral("StartCommitted %1").arg(StartFrame()); }
    void EndChanged(int state) override { calls << QStringLiteral("EndChanged %1").arg(state); }
    void EndCommitted() override { calls << QStringLiteral("EndCommitted %1").arg(EndFrame()); }
    void Moved(int state) override { calls << QStringLiteral("Moved %1").arg(state); }
    void MoveCommitted() override { calls << QStringLiteral("MoveCommitted %1").arg(StartFrame()); }
    QStringList calls;
};

// Entries from here have no number and no "Handle" in front: "DragStarted" comes from the handle,
// "HandleDragStarted 1" from the object.
class RecordingHandle : public TrackObjectHandleItem {
public:
    RecordingHandle(AbstractTimelineGpxView* view, int kind, RecordingObject* owner, QGraphicsItem* parent)
        : TrackObjectHandleItem(view, kind, owner, parent), m_owner(owner) {
        SetSize(QSizeF(8, 20));
        // The edges above the body, as the real timelines stack them.
        setZValue(kind == KindBody ? 1 : 2);
    }
    void DragStarted() override { m_owner->calls << QStringLiteral("DragStarted"); }
    void DragFinished() override { m_owner->calls << QStringLiteral("DragFinished"); }
    void Committed() override { m_owner->calls << QStringLiteral("Committed"); }

private:
    RecordingObject* m_owner;
};

// Defined down here because it needs the complete RecordingHandle. The handles get the object's
// parent, not the object itself, so they are its siblings: give the object its parent before
// calling this, and do not expect the handles to move along as children.
inline void RecordingObject::CreateHandles() {
    SetStartHandle(new RecordingHandle(View(), TrackObjectHandleItem::KindStart, this, parentItem()));
    SetBodyHandle(new RecordingHandle(View(), TrackObjectHandleItem::KindBody, this, parentItem()));
    SetEndHandle(new RecordingHandle(View(), TrackObjectHandleItem::KindEnd, this, parentItem()));
}

class RecordingTimebar : public AbstractTimebarGpxView {
public:
    RecordingTimebar(ShortcutsController* shortcuts, PlayheadOverlayWidget* overlay, int frames = 100)
        : AbstractTimebarGpxView(shortcuts, kcore::KtID(), overlay), frameCount(frames) {
        SetFrameRate(25);
        // Runs after the base constructor has made the ruler the root item, so the ruler gets its
        // width here. Changing frameCount later moves the limit for the playhead but leaves this
        // length as it is.
        SetLength(frames);
    }
    int FrameCount() const override { return frameCount; }
    void ApplyPlayheadFrame(int frame, bool final) override {
        // The flag is logged as 1 or 0, so a final move to frame 12 reads "ApplyPlayheadFrame 12
        // 1".
        calls << QStringLiteral("ApplyPlayheadFrame %1 %2").arg(frame).arg(final);
    }
    void CommitPlayheadFrame(int frame) override {
        calls << QStringLiteral("CommitPlayheadFrame %1").arg(frame);
    }
    void ApplyInOut(int in, int out, bool final) override {
        calls << QStringLiteral("ApplyInOut %1 %2 %3").arg(in).arg(out).arg(final);
    }
    void CommitInOut(int newIn, int newOut, int oldIn, int oldOut) override {
        calls << QStringLiteral("CommitInOut %1 %2 %3 %4").arg(newIn).arg(newOut).arg(oldIn).arg(oldOut);
    }
    void PlayForwardsPause() override { calls << QStringLiteral("PlayForwardsPause"); }
    void ViewerTransport(int shortcutId) override {
        calls << QStringLiteral("ViewerTransport %1").arg(shortcutId);
    }
    void SetInOutToContents() override { calls << QStringLiteral("SetInOutToContents"); }
    void SetInOutToView() override { calls << QStringLiteral("SetInOutToView"); }
    int frameCount;
    QStringList calls;
};

// A mouse event delivered as the window system would: spontaneous, so that the application's
// pointer buttons and keyboard modifiers follow it.
inline void SendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, modifiers);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // The event goes to notify() directly because QCoreApplication::sendEvent() would clear the
    // spontaneous flag that was just set.
    qApp->notify(target, &event);
}

inline void Press(QWidget* target, const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton) {
    // The button appears twice, as the one that caused the event and as the one now held, since Qt
    // counts a pressed button among the held ones.
    SendMouse(target, QEvent::MouseButtonPress, pos, button, button, modifiers);
}

inline void MoveTo(QWidget* target, const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   Qt::MouseButtons buttons = Qt::LeftButton) {
    // A move has no causing button. The held buttons default to the left one, so a plain hover
    // must pass Qt::NoButton.
    SendMouse(target, QEvent::MouseMove, pos, Qt::NoButton, buttons, modifiers);
}

inline void Release(QWidget* target, const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    Qt::MouseButton button = Qt::LeftButton) {
    // The held set is empty because Qt reports the state after the release. These helpers
    // therefore describe drags with one button at a time.
    SendMouse(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
}

inline void Wheel(QWidget* target, const QPoint& pos, int delta, Qt::KeyboardModifiers modifiers) {
    kittest::Wheel(target, pos, delta, modifiers);
}

} // namespace timelinetest
