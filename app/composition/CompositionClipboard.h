#pragma once
// The composition clipboard: the formats of composition objects and properties, the one stream
// every payload is written and read with, and copy and cut of a shot's selection. A payload is a
// count and then one record per object, in the order the property tree shows them; a property
// payload holds one entry per copied property row, its selected key frames or its static value.

#include <composition/CompositionModel.h>

#include <common/TreeItem.h>

#include <project/KeyFrame.h>

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMimeData>
#include <QSet>
#include <QString>

namespace oxel::ui::composition {

QString CompositionFreeParticleSystemMimeType();
QString CompositionPropertyMimeType();

// The stream of every clipboard payload, whoever writes or reads it: Qt 4.6's encoding,
// big-endian, floats written as 8-byte doubles.
class ClipboardStream : public QDataStream {
public:
    explicit ClipboardStream(QByteArray* bytes);       // writes
    explicit ClipboardStream(const QByteArray& bytes); // reads
};

// Puts the selected objects of the types into target under mime, in tree order; false (target
// unchanged) when none is selected. The types name one kind: layers, masks, visual or audio
// effects, forces, deflectors, emitter systems, particle systems or free particle systems.
bool CopySelectedToMimeData(const CompositionModelPtr& model, const QSet<int>& types, const QString& mime,
                            QMimeData* target);
bool CopySelectedToMimeData(const CompositionModelPtr& model, int type, const QString& mime,
                            QMimeData* target);

// Orders rows as the property tree shows them, by the numbers the last numbering gave them.
void SortByTreeOrder(const CompositionModelPtr& model, QList<common::TreeItemPtr>& rows);

// Whether a property row's value can go to the clipboard.
bool IsClipboardControl(const common::TreeItemPtr& row);
// The key frames of a copied mask path's points at the times of the path's copied key frames.
void WritePathPointKeyFrames(const QVariant& mask, const QList<project::KeyFrame>& keyFrames,
                             QDataStream& stream);

// Copies the first kind of the selection that has anything (layers, masks, effects, forces,
// deflectors, emitter systems, particle systems, free particle systems), or else the selected
// property rows. The codes of what was written, empty when nothing was.
QSet<int> CopySelection(const CompositionModelPtr& model);
// Copies, then removes exactly what was copied, as one undo step; nothing when nothing was copied.
void CutSelection(const CompositionModelPtr& model);
bool CanCut(const CompositionModelPtr& model);

} // namespace oxel::ui::composition
