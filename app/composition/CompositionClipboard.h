#pragma once
// The composition clipboard: the formats of composition objects and properties, the one stream
// every payload is written and read with, copy and cut of a shot's selection, and the reading of
// each object kind back from the clipboard. A payload is a count and then one record per object,
// in the order the property tree shows them; a property payload holds one entry per copied
// property row, its selected key frames or its static value.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <model/TreeItem.h>

#include <project/EffectInstance.h>
#include <project/KeyFrame.h>
#include <project/LayerReferences.h>
#include <project/Mask.h>
#include <pyrel/Deflector.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/ParticleSystem.h>

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMimeData>
#include <QSet>
#include <QString>

namespace oxel::ui::composition {

LORVEX_APP_API QString CompositionFreeParticleSystemMimeType();
LORVEX_APP_API QString CompositionPropertyMimeType();
// The texts of the context "CompositionTools".
QString CompositionToolsTr(const char* text, const char* comment = nullptr);

// The stream of every clipboard payload, whoever writes or reads it: Qt 4.6's encoding,
// big-endian, floats written as 8-byte doubles.
class ClipboardStream : public QDataStream {
public:
    LORVEX_APP_API explicit ClipboardStream(QByteArray* bytes);       // writes
    LORVEX_APP_API explicit ClipboardStream(const QByteArray& bytes); // reads
};

// Puts the selected objects of the types into target under mime, in tree order; false (target
// unchanged) when none is selected. The types name one kind: layers, masks, visual or audio
// effects, forces, deflectors, emitter systems, particle systems or free particle systems.
bool CopySelectedToMimeData(const CompositionModelPtr& model, const QSet<int>& types, const QString& mime,
                            QMimeData* target);
bool CopySelectedToMimeData(const CompositionModelPtr& model, int type, const QString& mime,
                            QMimeData* target);

// Orders objects as the property tree shows them, by the numbers the last numbering gave their
// rows. Every object must have a row (std::domain_error "item id not cached").
void SortByTreeOrder(const CompositionModelPtr& model, QList<project::LayerPtr>& objects);
void SortByTreeOrder(const CompositionModelPtr& model, QList<project::MaskPtr>& objects);
void SortByTreeOrder(const CompositionModelPtr& model, QList<project::EffectInstancePtr>& objects);
void SortByTreeOrder(const CompositionModelPtr& model, QList<pyrel::ForcePtr>& objects);
void SortByTreeOrder(const CompositionModelPtr& model, QList<pyrel::DeflectorPtr>& objects);
void SortByTreeOrder(const CompositionModelPtr& model, QList<pyrel::EmitterSystemPtr>& objects);
void SortByTreeOrder(const CompositionModelPtr& model, QList<pyrel::ParticleSystemPtr>& objects);
void SortByTreeOrder(const CompositionModelPtr& model, QList<common::TreeItemPtr>& rows);

// Whether a property row's value can go to the clipboard.
bool IsClipboardControl(const common::TreeItemPtr& row);
// The key-frame lists every path point of a copied mask path carries, in their order on the
// clipboard, with their control kinds.
struct PathPointPart {
    const char* key;
    int control;
};
extern const PathPointPart kPathPointParts[3];

// The key frames of a copied mask path's points at the times of the path's copied key frames.
void WritePathPointKeyFrames(const QVariant& mask, const QList<project::KeyFrame>& keyFrames,
                             QDataStream& stream);

// Copies the first kind of the selection that has anything (layers, masks, effects, forces,
// deflectors, emitter systems, particle systems, free particle systems), or else the selected
// property rows. The codes of what was written, empty when nothing was.
LORVEX_APP_API QSet<int> CopySelection(const CompositionModelPtr& model);
// Copies, then removes exactly what was copied, as one undo step; nothing when nothing was copied.
LORVEX_APP_API void CutSelection(const CompositionModelPtr& model);
LORVEX_APP_API bool CanCut(const CompositionModelPtr& model);

// The identifier texts of the shot's layers: what pasted objects may keep referring to.
project::LayerValidSet ValidLayerIds(const CompositionModelPtr& model);

// Reads the objects of one kind (Ptr: a layer, mask, effect instance, force, deflector, emitter
// system or particle system pointer) from the clipboard's data under mime and hands them to the
// kind's paste operation, also when there are none. False when the clipboard holds no such data.
// Data that cannot be read pastes nothing and says so; objects over an asset or a plug-in the
// project lacks are left out, the others pasted, and a warning follows.
template <class Ptr>
LORVEX_APP_API bool PasteFromClipboard(const CompositionModelPtr& model, const QString& mime);
// The same from data that is not on the clipboard.
template <class Ptr>
bool PasteFromMimeData(const CompositionModelPtr& model, const QMimeData* data, const QString& mime);

// Appends a copy of each effect instance (mask) it is called with to the layer it was made on.
class CopyEffectInstanceInto {
public:
    explicit CopyEffectInstanceInto(project::LayerPtr target) : m_target(std::move(target)) {}
    void operator()(const project::EffectInstancePtr& effect) const;

private:
    project::LayerPtr m_target;
};

class CopyMaskInto {
public:
    explicit CopyMaskInto(project::LayerPtr target) : m_target(std::move(target)) {}
    void operator()(const project::MaskPtr& mask) const;

private:
    project::LayerPtr m_target;
};

} // namespace oxel::ui::composition
