/*
 * Nudges the positions of the selected layers in fixed steps and records the steps together as one
 * undo transaction. The constructor reduces the selection to layers and keeps their starting
 * positions; Move changes the model directly and notifies; Commit pushes one command per moved
 * layer, from the starting position to the current one. The destructor commits if that has not
 * been done yet. The time of a layer's first move is kept, and its later moves and the commit work
 * at that time.
 */
#include <composition/LayerMover.h>

#include <composition/KeyFrameCommands.h>
#include <composition/PropertyDataCommands.h>

#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/PropertyValues.h>
#include <model/ValueMetaTypes.h>

#include <project/KeyFrameList.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <QLoggingCategory>
#include <QObject>

namespace oxel::ui::composition {
namespace {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

Q_LOGGING_CATEGORY(lcLayerMover, "lorvex.composition.layermover")

using project::keys::kPosition;

DataType LayerType(const project::LayerPtr& layer) {
    return common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type()));
}

// Without a project, the empty pointer gives the engine reference something to bind to. boost::get
// throws if the value is not a KtPoint3_32f.
KtPoint3_32f PositionAt(const CompositionModelPtr& model, const project::LayerPtr& layer, int time) {
    const project::ProjectPtr project = model->Project();
    std::shared_ptr<project::AbstractExpressionEngine> none;
    std::shared_ptr<project::AbstractExpressionEngine>& engine = project ? project->ExpressionEngine() : none;
    return boost::get<KtPoint3_32f>(
        layer->Animation().ValueAtTime(kPosition, time, engine, model->Composition()));
}

int PlayheadTime(const CompositionModelPtr& model, const project::LayerPtr& layer) {
    return layer->PlayheadRelativeTime(model->Project()->Assets());
}

} // namespace

// Steps are 1 or 10 units, with y growing upwards. A code without a case of its own moves one unit
// to the left.
KtVector3_32f LayerMover::Offset(int code) {
    switch (code) {
    case MoveRight:
        return KtVector3_32f(1.0f, 0.0f, 0.0f);
    case MoveUp:
        return KtVector3_32f(0.0f, 1.0f, 0.0f);
    case MoveDown:
        return KtVector3_32f(0.0f, -1.0f, 0.0f);
    case MoveLeftFar:
        return KtVector3_32f(-10.0f, 0.0f, 0.0f);
    case MoveRightFar:
        return KtVector3_32f(10.0f, 0.0f, 0.0f);
    case MoveUpFar:
        return KtVector3_32f(0.0f, 10.0f, 0.0f);
    case MoveDownFar:
        return KtVector3_32f(0.0f, -10.0f, 0.0f);
    default:
        return KtVector3_32f(-1.0f, 0.0f, 0.0f);
    }
}

LayerMover::LayerMover(const CompositionModelPtr& model) : m_model(model) {
    const CommonModel::DataRecord selection = model->Selection();
    for (auto it = selection.selection.cbegin(); it != selection.selection.cend(); ++it)
        for (const kcore::KtID& id : it.value()) {
            if (!model->ObjectIndex().Contains(id))
                continue;
            // The selected object may be a row below a layer, so it is traced up to its top-level
            // item, which must itself be in the index.
            const common::TreeItemPtr top = model->FindObjectInfo(id)->TopLevelItem().lock();
            if (!top || !model->ObjectIndex().Contains(top->ObjectID()))
                continue;
            const project::LayerPtr layer = model->GetLayer(top->ObjectID());
            // m_startPositions doubles as the set of layers already taken. Without this test, two
            // selected rows of one layer would move it twice per step.
            if (m_startPositions.contains(layer->ID()) || !layer->Animation().HasProperty(kPosition))
                continue;
            m_layers.append(layer->ID());
            m_startPositions.insert(layer->ID(), PositionAt(model, layer, PlayheadTime(model, layer)));
        }
}

// An exception leaving a noexcept destructor would end the program, so failures are logged and
// swallowed here.
LayerMover::~LayerMover() noexcept {
    if (m_committed)
        return;
    try {
        Commit();
    } catch (const std::exception& e) {
        qCWarning(lcLayerMover) << "Move Layer(s) could not be recorded:" << e.what();
    } catch (...) {
        qCWarning(lcLayerMover) << "Move Layer(s) could not be recorded";
    }
}

// A layer can leave the model between construction and commit, so ids are kept and checked before
// each lookup.
bool LayerMover::Holds(const kcore::KtID& layer) const {
    return m_model->ObjectIndex().Contains(layer);
}

void LayerMover::Move(int code) {
    const KtVector3_32f d = Offset(code);
    for (const kcore::KtID& id : m_layers) {
        if (!Holds(id))
            continue;
        const project::LayerPtr layer = m_model->GetLayer(id);
        project::PropertyManager& manager = layer->Animation();
        // Fixed at the first move, so later steps edit the same key frame even if the playhead has
        // gone on.
        if (!m_moveTimes.contains(id))
            m_moveTimes.insert(id, PlayheadTime(m_model, layer));
        const int t = m_moveTimes.value(id);
        // Reads the current value, so steps add up: from x = 5, three MoveRight steps give 8.
        const KtPoint3_32f p = PositionAt(m_model, layer, t);
        const KtPoint3_32f moved(p.x + d.x, p.y + d.y, p.z + d.z);
        const DataType type = LayerType(layer);
        if (manager.IsStatic(kPosition)) {
            manager.SetStaticValue(kPosition, moved);
            m_model->NotifyPropertyChanged(type, id, kPosition, kcore::KtID(), common::DataFieldNone, 0);
            continue;
        }
        const project::KeyFrameList& keys = manager.KeyFrames(kPosition);
        // A key frame inserted by an earlier step is found here too, so repeated steps do not pile
        // up key frames.
        if (keys.Exists(t)) {
            const kcore::KtID keyFrame = keys.At(t).ID();
            manager.EditKeyFrame(kPosition, keyFrame, [&moved](project::KeyFrame& k) { k.SetValue(moved); });
            m_model->NotifyPropertyChanged(type, id, kPosition, keyFrame, common::DataFieldKeyFrameData, 1);
            continue;
        }
        const project::KeyFrame keyFrame(t, moved);
        manager.AddKeyFrame(kPosition, keyFrame);
        m_model->NotifyKeyFrameInserted(type, id, kPosition, keyFrame.ID());
        // Lets Commit tell a key frame made by this move, which undo has to remove, from an older
        // one, which gets its former value back.
        m_createdKeyFrames.insert(id, keyFrame.ID());
    }
}

void LayerMover::Commit() {
    if (m_committed)
        return;
    // Set before the work starts, so the destructor does not repeat a commit that threw. Moves
    // made after this point are not recorded.
    m_committed = true;
    common::ScopedTransaction transaction(QObject::tr("Move Layer(s)"));
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    for (const kcore::KtID& id : m_layers) {
        // A layer that was never moved has nothing to record.
        if (!Holds(id) || !m_moveTimes.contains(id))
            continue;
        const project::LayerPtr layer = m_model->GetLayer(id);
        project::PropertyManager& manager = layer->Animation();
        const int t = m_moveTimes.value(id);
        const DataType type = LayerType(layer);
        const QVariant object = QVariant::fromValue(layer);
        // Holds the sum of the steps, while the start position dates from the constructor: three
        // MoveRight steps from x = 5 become one change from 5 to 8.
        const KtPoint3_32f p = PositionAt(m_model, layer, t);
        const KtPoint3_32f s = m_startPositions.value(id);
        // A null ID when no key frame was inserted for this layer.
        const kcore::KtID created = m_createdKeyFrames.value(id);
        if (manager.IsStatic(kPosition)) {
            processor.Push(new SetStaticPropertyDataCmd(m_model, type, object,
                                                        common::TreeItem::ControlPoint3D, kPosition,
                                                        QVariant::fromValue(p), QVariant::fromValue(s)));
        } else if (created.IsNull()) {
            processor.Push(new SetKeyFrameDataCmd(
                m_model, common::TreeItem::ControlPoint3D, kPosition, QObject::tr("Layer"), t, type, object,
                common::DataFieldKeyFrameData,
                common::DataUtilities::PropertyValueToVariant(common::TreeItem::ControlPoint3D, p),
                common::DataUtilities::PropertyValueToVariant(common::TreeItem::ControlPoint3D, s)));
        } else {
            const project::KeyFrameList& keys = manager.KeyFrames(kPosition);
            // If the inserted key frame has been deleted since, there is nothing left to record.
            if (!keys.Exists(created))
                continue;
            // The copy carries the final value and is taken before the original goes. The live key
            // frame is removed first so that the insert command starts from the list as it was
            // before the move, with no key frame at that time.
            const project::KeyFrame copy = keys.GetByID(created);
            manager.RemoveKeyFrame(kPosition, created);
            m_model->NotifyKeyFrameRemoved(type, id, kPosition, created);
            processor.Push(new InsertKeyFrameCmd(m_model, type, object, kPosition, copy));
        }
    }
}

} // namespace oxel::ui::composition
