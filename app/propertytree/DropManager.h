#pragma once
// The drag-and-drop engine of the editing views that take drops of media, effects, presets, 3D
// effects and composite-shot objects (the property trees and the composite shot's layer timeline).
// A view installs it as the event filter of its viewport with a Validator that says which formats
// it takes and where a drop may land, and a Delegate that performs the drop with undo commands.
// The manager reads the payloads, makes the new objects, and hands them to the delegate inside one
// "Drop Objects" undo step; the view draws its drop indicator from the three signals. GUI thread
// only.

#include <common/document/OxelDocument.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/CompositionAsset.h>

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

namespace oxel::ui::common {

class LORVEX_APP_API DropManager : public QObject {
    Q_OBJECT

public:
    // The record of the drag in progress, handed to the view with every move.
    struct DropData {
        QStringList Formats;      // the drag's formats that the view accepts, in the view's order
        QPoint GlobalPosition;    // the pointer, in screen coordinates
        QPoint IndicatorPosition; // where the view draws its indicator; its validator writes it
        int DropFrame = 0;
        int DropIndex = 0;
        kcore::KtID ObjectID; // the view's own; the manager never reads it
    };

    // The view's rules for drops; not owned, and never deleted through this interface.
    struct Validator {
        virtual QStringList AcceptedFormats() = 0;
        // Whether the pointer (GlobalPosition) is over a place where the drag may drop.
        virtual bool IsValidDrop(DropData& data) = 0;
        // The row or track of the drop place; may write IndicatorPosition.
        virtual int DropIndex(DropData& data) = 0;
        virtual int DropFrame(DropData& data) = 0;

    protected:
        ~Validator() = default;
    };

    // Performs drops with undo commands, which join the open "Drop Objects" step. The keys are the
    // object-type codes of DataType.h; Insert gets new objects as QVariants of their shared
    // pointers, Move and Copy the identifiers of existing objects that the dragging view wrote.
    struct LORVEX_APP_API Delegate {
        virtual void Insert(const QHash<int, QList<QVariant>>& objects, const DropData& data) = 0;
        virtual void Move(const QHash<int, QList<kcore::KtID>>& ids, const DropData& data);
        virtual void Copy(const QHash<int, QList<kcore::KtID>>& ids, const DropData& data);

    protected:
        ~Delegate() = default;
    };

    // A null owner accepts drags from anywhere; otherwise a drag whose text names another
    // identifier (another property tree's drag, or any other program's text) is left to the view.
    DropManager(const kcore::KtID& owner, Validator* validator, Delegate* delegate,
                QObject* parent = nullptr);
    ~DropManager() override;

    // The document gives the project, the plug-in manager and the main window.
    void SetDropTarget(const OxelDocumentPtr& document);
    // The composite shot that layers are dropped into; media, 3D effects and 3D presets need it.
    void SetComposition(const project::CompositionAssetPtr& composition);
    // Re-evaluates the drag under a pointer that stood still while the view scrolled.
    void UpdateDragPosition();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The (object type, identifier) pairs of a payload of the "composition-" object formats: one
    // block per object type, a 32-bit count and then (type, identifier text) pairs, read until the
    // data end. The data may come from another process: a count beyond the bytes left, a short
    // read or an identifier that does not parse gives an empty list and ok false.
    static QList<std::pair<int, kcore::KtID>> ReadObjectPayload(const QByteArray& bytes, bool* ok);
    // The effects browser's payloads: a 32-bit count and that many texts (effects, 2D presets),
    // or one text (a 3D effect, a 3D preset, a transition). Foreign data may claim any count:
    // reading stops where the data end; a payload without its text gives an empty one.
    static QStringList ReadTextsPayload(const QByteArray& bytes);
    static QString ReadTextPayload(const QByteArray& bytes);

signals:
    void SignalDragAccepted();
    void SignalDragMoved(const oxel::ui::common::DropManager::DropData& data);
    void SignalDragRejected();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::DropManager::DropData)
