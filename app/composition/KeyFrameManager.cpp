/*
 * Edits the selected key frames of a composition's timeline: dragging, scaling, changing
 * interpolation, stepping the playhead between them and shifting them along with a layer. A drag
 * runs BeginDrag, Drag, CommitDrag and shares a cache of the times at the press; live steps change
 * the key frames directly, and only the commit records undoable commands, from the cached times to
 * the current ones. A layer shift works the same way with its own map of start times, which
 * outlives single calls until it is committed or cleared. The drag methods and slots catch their
 * exceptions and log them, while the layer shift lets them through to its caller.
 */
#include <composition/KeyFrameManager.h>

#include <composition/GuardedStep.h>

#include <composition/CompositionActions.h>
#include <composition/KeyFrameCommands.h>
#include <composition/LayerTimelineHost.h>

#include <common/timeline/KeyFrameTimes.h>
#include <common/timeline/TimelineConversions.h>
#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/FieldIdentifiers.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KeyFrameUtilities.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/ParticleMetaTypes.h>

#include <project/AbstractPlugin.h>
#include <project/Effect3DLayer.h>
#include <project/KeyFrameList.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <pyrel/Particle3DEffect.h>

#include <QAction>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace oxel::ui::composition {
namespace {

using common::KeyFrameUtilities;

Q_LOGGING_CATEGORY(lcKeyFrameManager, "lorvex.composition.keyframes")

constexpr std::int32_t kRootItemKind = 1000;

} // namespace

// One object whose key frames a layer shift moves.
KeyFrameManager::KeyFrameManager(LayerTimelineHost& view)
    : m_view(view), m_modifiers([] { return QGuiApplication::keyboardModifiers(); }) {}

KeyFrameManager::~KeyFrameManager() = default;

// An empty query brings back the default, which asks the application for the keyboard modifiers at
// the moment of the call.
void KeyFrameManager::SetModifierQuery(ModifierQuery query) {
    m_modifiers =
        query ? std::move(query) : ModifierQuery([] { return QGuiApplication::keyboardModifiers(); });
}

// Never returns null, so callers use the result unchecked; those that must not throw wrap the call
// in a try block or ask the view themselves.
CompositionModelPtr KeyFrameManager::Model() const {
    const CompositionModelPtr model = m_view.TimelineModel();
    if (!model)
        throw std::domain_error("no composition model");
    return model;
}

// --- cache ---------------------------------------------------------------------------------------

void KeyFrameManager::BuildCache() {
    // Both containers are emptied before the early return, so an empty selection leaves an empty
    // cache and not the previous one. From here on they hold the same identifiers, m_order in the
    // order of discovery.
    m_cache.clear();
    m_order.clear();
    const CompositionModelPtr model = Model();
    const QList<kcore::KtID> keyFrames = model->SelectedIds({common::DataTypeKeyFrame});
    if (keyFrames.isEmpty())
        return;
    // A key frame is cached only when the row of its property is selected too. Its identifier
    // alone does not tell which property it belongs to, so each selected row's list is searched
    // for it.
    for (const kcore::KtID& rowId : model->SelectedIds({common::DataTypePropertyRow})) {
        const common::TreeItemPtr row = model->FindObjectInfo(rowId);
        const common::TreeItemPtr objectRow = row ? model->FindObjectInfo(row->OwnerID()) : nullptr;
        if (!objectRow)
            continue;
        const QVariant object = model->ObjectAsVariant(objectRow->ObjectID());
        const project::KeyFrameList& list =
            common::DataUtilities::GetKeyFrames(objectRow->ObjectType(), object, row->Key());
        const int layerStart = model->OwnerLayer(objectRow->ObjectType(), object)->StartFrame();
        for (const kcore::KtID& keyFrame : keyFrames) {
            int time = 0;
            // A key frame already found under an earlier row keeps that entry, so m_order holds no
            // duplicates.
            if (m_cache.contains(keyFrame) || !list.Exists(keyFrame, &time))
                continue;
            // The time is the layer-relative one at this moment and is the state a failed or
            // cancelled drag returns to. The offset 0 and the fraction 1.0 are placeholders until
            // BeginDrag computes them.
            m_cache.insert(keyFrame, Entry{row, objectRow, layerStart, time, 0, 1.0});
            m_order.append(keyFrame);
        }
    }
}

// Key frames of different layers can be compared only on the composition's time axis, so each is
// converted with the start of its own layer.
int KeyFrameManager::CompositionTime(const kcore::KtID& keyFrame, int time) const {
    return common::ToCompositionMs(time, m_cache.value(keyFrame).layerStart, m_frameRate);
}

// Reads the live list, since the cache keeps the time at the press while live steps move the key
// frame. The difference between the two is what CommitDrag records.
int KeyFrameManager::CurrentTime(const kcore::KtID& keyFrame) const {
    const Entry& entry = m_cache[keyFrame];
    const QVariant object = Model()->ObjectAsVariant(entry.objectRow->ObjectID());
    const project::KeyFrameList& list =
        common::DataUtilities::GetKeyFrames(entry.objectRow->ObjectType(), object, entry.row->Key());
    int time = entry.time;
    list.Exists(keyFrame, &time);
    return time;
}

// Chooses the fixed end for scaling. The pressed key frame must be the first or last in
// composition time; the pivot is then the opposite end. In all other cases the pivot stays null
// and BeginDrag falls back to moving. m_scaleOrder is only appended to, so Reset must have emptied
// it beforehand.
void KeyFrameManager::FindPivot() {
    m_pivot = kcore::KtID();
    m_scaleSide = SideNone;
    std::multimap<int, kcore::KtID> all;
    std::map<int, kcore::KtID> onePerTime;
    for (const kcore::KtID& keyFrame : m_order) {
        const int time = CompositionTime(keyFrame, m_cache[keyFrame].time);
        all.emplace(time, keyFrame);
        // Where several key frames share a time, the pressed one must represent it, or the
        // comparison with the two ends below would miss it. Otherwise the one cached last stands
        // for that time.
        const auto there = onePerTime.find(time);
        if (there == onePerTime.end())
            onePerTime.emplace(time, keyFrame);
        else if (there->second != m_clicked)
            there->second = keyFrame;
    }
    // Counts distinct times, not key frames: 0, 500, 500 and 1000 make three and can be scaled,
    // while 0, 0 and 1000 make two and are moved.
    if (onePerTime.size() <= 2)
        return;
    if (onePerTime.begin()->second == m_clicked) {
        m_pivot = onePerTime.rbegin()->second;
        m_scaleSide = SidePivotLast;
    } else if (onePerTime.rbegin()->second == m_clicked) {
        m_pivot = onePerTime.begin()->second;
        m_scaleSide = SidePivotFirst;
    }
    // Taken from the multimap, so key frames that share a time are all scaled, not just the one
    // that represents them.
    if (!m_pivot.IsNull())
        for (const auto& [time, keyFrame] : all)
            m_scaleOrder.append(keyFrame);
}

// Ends the drag: with EditNone, Drag and CommitDrag return at once. The start times of a layer
// shift are left alone, since that shift has a life of its own.
void KeyFrameManager::Reset() {
    m_editMode = EditNone;
    m_scaleSide = SideNone;
    m_layerStart = 0;
    m_clicked = kcore::KtID();
    m_pivot = kcore::KtID();
    m_cache.clear();
    m_order.clear();
    m_scaleOrder.clear();
    m_framesBefore = 0;
    m_framesAfter = 0;
    m_pivotDistance = 0;
}

// --- drags ---------------------------------------------------------------------------------------

void KeyFrameManager::BeginDrag(const kcore::KtID& keyFrame, const common::TreeItemPtr&) {
    try {
        Reset();
        const CompositionModelPtr model = Model();
        const project::AudioVideoSettings& settings = model->Composition()->Settings();
        m_frameCount = settings.FrameCount();
        m_frameRate = settings.FrameRate();
        m_clicked = keyFrame;
        BuildCache();
        if (!m_cache.contains(keyFrame)) {
            // The pressed key frame's row is not selected (a Ctrl-click that deselected it).
            qCInfo(lcKeyFrameManager) << "keyframe data not cached: the press starts no drag";
            Reset();
            return;
        }
        // This reference into the cache stays valid because the lookups below use only identifiers
        // from m_order, which are all cached, so operator[] inserts nothing.
        const Entry& clicked = m_cache[keyFrame];
        m_layerStart = clicked.layerStart;
        m_editMode = EditMoving;
        // Alt is read once, at the press; pressing or releasing it later does not change the mode
        // of the drag.
        if (m_modifiers() & Qt::AltModifier) {
            FindPivot();
            if (!m_pivot.IsNull())
                m_editMode = EditScaling;
        }
        if (m_editMode == EditMoving) {
            // Each offset is the distance to the pressed key frame in layer-relative time. With
            // the pressed one at 200 and another at 500 the offset is 300, so a step to 260 puts
            // the other at 560. As every key frame thus moves by the same amount, differing layer
            // starts do not matter.
            for (const kcore::KtID& other : m_order)
                m_cache[other].offset = m_cache[other].time - clicked.time;
            // The room on both sides of the pressed key frame, in frames: at frame 30 of 100 it
            // has 30 before it and 70 after it.
            const int a = common::KeyFrameTimeToFrame(clicked.time, m_layerStart, m_frameRate);
            m_framesBefore = a;
            m_framesAfter = m_frameCount - a;
            return;
        }
        const Entry& pivot = m_cache[m_pivot];
        const int a = common::KeyFrameTimeToFrame(clicked.time, clicked.layerStart, m_frameRate);
        const int b = common::KeyFrameTimeToFrame(pivot.time, pivot.layerStart, m_frameRate);
        // On the pivot's side the room ends at the pivot, on the other at the edge of the
        // composition. Pressed at 10 with the pivot at 50 gives 10 before and 40 after; pressed at
        // 50 with the pivot at 10, in 100 frames, gives 40 before and 50 after.
        if (m_scaleSide == SidePivotLast) {
            m_framesBefore = a;
            m_framesAfter = b - a;
        } else {
            m_framesBefore = a - b;
            m_framesAfter = m_frameCount - a;
        }
        const int pivotTime = CompositionTime(m_pivot, pivot.time);
        m_pivotDistance = std::abs(CompositionTime(m_clicked, clicked.time) - pivotTime);
        // The fraction is the distance from the pivot relative to that of the pressed key frame.
        // With the pivot at 1000 and the pressed one at 0, a key frame at 750 gets 250 / 1000 =
        // 0.25.
        for (const kcore::KtID& other : m_scaleOrder)
            m_cache[other].fraction =
                m_pivotDistance == 0 ? 0.0
                                     : std::abs(CompositionTime(other, m_cache[other].time) - pivotTime) /
                                           double(m_pivotDistance);
        m_cache[m_pivot].fraction = 0.0;
    } catch (const std::exception& e) {
        qCWarning(lcKeyFrameManager) << "key-frame drag not started:" << e.what();
        Reset();
    }
}

// A live step: it changes the property directly, without a command, so nothing reaches the undo
// history until CommitDrag. The mode is only handed on to the observers in the notification.
void KeyFrameManager::MoveKeyFrame(const kcore::KtID& keyFrame, int time, int mode) {
    const CompositionModelPtr model = Model();
    const Entry& entry = m_cache[keyFrame];
    const DataType type = entry.objectRow->ObjectType();
    const QVariant object = model->ObjectAsVariant(entry.objectRow->ObjectID());
    project::PropertyManager& manager =
        common::DataUtilities::GetPropertyManagerWithKey(type, object, entry.row->Key());
    const char* key = entry.row->Key().c_str();
    // The key frame may have left the list since the press; it is then skipped and the others
    // still move.
    if (!manager.KeyFrames(key).Exists(keyFrame))
        return;
    manager.MoveKeyFrame(key, keyFrame, time);
    // Must follow the move, because the neighbours around the key frame depend on where it now
    // stands.
    KeyFrameUtilities::RecalculateControlPointsAround(manager, key, keyFrame);
    model->NotifyPropertyChanged(type, entry.objectRow->ObjectID(), entry.row->Key(), keyFrame,
                                 common::DataFieldKeyFrameTime, mode);
}

void KeyFrameManager::RestoreCachedTimes() {
    // Key frames still at their cached time are passed over, which spares them a needless
    // recalculation and notification.
    for (const kcore::KtID& keyFrame : m_order)
        if (CurrentTime(keyFrame) != m_cache[keyFrame].time)
            MoveKeyFrame(keyFrame, m_cache[keyFrame].time, 1);
}

void KeyFrameManager::Drag(const kcore::KtID&, const common::TreeItemPtr&, int frame, int, int mode) {
    if (m_editMode == EditNone)
        return;
    try {
        // The frame under the pointer becomes a time relative to the pressed key frame's layer,
        // the unit in which key frames are stored.
        const int base = common::FrameOffsetToMs(frame, m_layerStart, m_frameRate);
        MoveKeyFrame(m_clicked, base, mode);
        if (m_editMode == EditMoving) {
            for (const kcore::KtID& other : m_order)
                if (other != m_clicked)
                    MoveKeyFrame(other, base + m_cache[other].offset, mode);
            return;
        }
        // The pivot never moves, so its cached time remains right for the whole drag. All targets
        // derive from the fractions of the press and not from the previous step, so rounding does
        // not add up over many steps.
        const int pivotTime = CompositionTime(m_pivot, m_cache[m_pivot].time);
        const int clickedTime = common::ToCompositionMs(base, m_layerStart, m_frameRate);
        const double distance = std::abs(clickedTime - pivotTime);
        for (const kcore::KtID& other : m_scaleOrder) {
            if (other == m_clicked || other == m_pivot)
                continue;
            const double fraction = m_cache[other].fraction;
            // Continues the example at BeginDrag: dragging the pressed key frame from 0 to 200
            // leaves a distance of 800, so the one with fraction 0.25 goes from 750 to 1000 - 200
            // = 800. The conversion to int drops any part of a millisecond.
            const int target = int(m_scaleSide == SidePivotLast ? pivotTime - distance * fraction
                                                                : pivotTime + distance * fraction);
            MoveKeyFrame(other, common::ToLayerMs(target, m_cache[other].layerStart, m_frameRate), mode);
        }
    } catch (const std::exception& e) {
        qCWarning(lcKeyFrameManager) << "key-frame drag abandoned:" << e.what();
        try {
            // Restoring can throw as well, for instance when the model is gone. That is swallowed
            // so that Reset still runs and later steps of this drag are ignored.
            RestoreCachedTimes();
        } catch (const std::exception&) {
        }
        Reset();
    }
}

void KeyFrameManager::CommitDrag(const kcore::KtID&, const common::TreeItemPtr&, int frame, int pressFrame) {
    if (m_editMode == EditNone)
        return;
    try {
        if (frame == pressFrame) {
            // Nothing is recorded, so nothing may stay changed: a live step put the key frames on
            // the frame grid and may have truncated the scaled ones.
            RestoreCachedTimes();
            Reset();
            return;
        }
        const CompositionModelPtr model = Model();
        const QString label = m_editMode == EditScaling ? QObject::tr("Scale") : QObject::tr("Move");
        const int d = frame - pressFrame;
        // The sign is written into the text and the number passed as positive: from frame 20 to 14
        // while moving reads "Move KeyFrame(s) (-6)".
        const QString text = d < 0 ? QObject::tr("%1 KeyFrame(s) (-%2)").arg(label).arg(-d)
                                   : QObject::tr("%1 KeyFrame(s) (+%2)").arg(label).arg(d);
        common::ScopedTransaction transaction(text);
        try {
            // The pressed key frame is recorded first, the others follow in cache order.
            QList<kcore::KtID> recorded{m_clicked};
            for (const kcore::KtID& other : m_order)
                if (other != m_clicked)
                    recorded.append(other);
            for (const kcore::KtID& keyFrame : recorded) {
                const Entry& entry = m_cache[keyFrame];
                // The live steps have already brought the key frame to its destination. The
                // command gets that as its target and the cached time as its origin, so undo
                // returns to the press and not to the last live step. Unmoved ones, such as the
                // pivot, get no command.
                const int now = CurrentTime(keyFrame);
                if (now == entry.time)
                    continue;
                const QVariant object = model->ObjectAsVariant(entry.objectRow->ObjectID());
                auto* command = new MoveKeyFrameCmd(model, entry.objectRow->ObjectType(), object,
                                                    entry.row->Key(), keyFrame, now, entry.time);
                // Lives for one pass of the loop, so it covers the push of a move but not the
                // removals made by ResolveCollisions.
                common::ObserverBlocker blocked(m_view.TimelineObserver());
                common::CommandProcessor::Instance().Push(command);
            }
            // Several moved key frames can belong to one property, which needs checking only once.
            // This waits until all moves are recorded, so undo first brings back the removed key
            // frames and then moves the others away.
            QSet<QString> resolved;
            for (const kcore::KtID& keyFrame : m_order) {
                const Entry& entry = m_cache[keyFrame];
                const QString property =
                    common::DataUtilities::FieldIdentifier(entry.objectRow->ObjectID(), entry.row->Key());
                if (resolved.contains(property))
                    continue;
                resolved.insert(property);
                ResolveCollisions(model->PropertyItem(entry.objectRow->ObjectID(), entry.row->Key()));
            }
        } catch (...) {
            // The inner handler abandons the transaction, the outer one then puts the key frames
            // back to their cached times. Without the rethrow the live changes would stay without
            // an undo step.
            transaction.Abort();
            throw;
        }
        // Not earlier, because ResolveCollisions still needs m_clicked to know which key frame
        // must survive.
        Reset();
    } catch (const std::exception& e) {
        qCWarning(lcKeyFrameManager) << "key-frame drag not recorded:" << e.what();
        try {
            RestoreCachedTimes();
        } catch (const std::exception&) {
        }
        Reset();
    }
}

// Leaves one key frame at each time of a property by removing the surplus through commands, which
// join the transaction opened by CommitDrag.
void KeyFrameManager::ResolveCollisions(const common::TreeItemPtr& row) {
    const CompositionModelPtr model = Model();
    if (!row || row->ItemKind() == kRootItemKind)
        return;
    const common::TreeItemPtr objectRow = model->FindObjectInfo(row->OwnerID());
    if (!objectRow)
        return;
    const DataType type = objectRow->ObjectType();
    const QVariant object = model->ObjectAsVariant(objectRow->ObjectID());
    const project::KeyFrameList& list = common::DataUtilities::GetKeyFrames(type, object, row->Key());
    std::vector<int> times = list.Locations();
    std::sort(times.begin(), times.end());
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
        // Acts only on the first of a run of equal times. In 100, 200, 200, 200, 300 that is index
        // 1; index 2 is skipped because its predecessor is equal, so each shared time is handled
        // once.
        if (times[i] != times[i + 1] || (i > 0 && times[i - 1] == times[i]))
            continue;
        for (const kcore::KtID& keyFrame : list.IdentifiersAt(times[i])) {
            // Counted anew on each pass, as every push takes a key frame out of the list. Of three
            // without the pressed one, the first two go and the last stays; with the pressed one
            // among them, the other two go.
            if (list.CountAt(times[i]) < 2)
                break;
            if (keyFrame == m_clicked)
                continue;
            common::CommandProcessor::Instance().Push(
                new RemoveKeyFrameCmd(model, type, object, row->Key(), list.GetByID(keyFrame)));
        }
    }
}

// --- type, toggle, navigation --------------------------------------------------------------------

void KeyFrameManager::SetKeyFrameType(int type) {
    if (type < project::KeyFrame::Linear || type > 6)
        return;
    // A drag under way keeps its own cache.
    struct KeepDrag {
        KeyFrameManager& manager;
        QHash<kcore::KtID, Entry> cache;
        QList<kcore::KtID> order;
        // Runs on every way out, exceptions included. The copies are made before BuildCache
        // overwrites the members, so a drag in progress finds its press times and order again.
        ~KeepDrag() {
            manager.m_cache = std::move(cache);
            manager.m_order = std::move(order);
        }
    } keep{*this, m_cache, m_order};
    BuildCache();
    const CompositionModelPtr model = Model();
    common::ScopedTransaction transaction(tr("Set KeyFrame Type"));
    for (const kcore::KtID& keyFrame : m_order) {
        const Entry& entry = m_cache[keyFrame];
        const int control = entry.row->ControlType();
        // Switch rows hold on/off values, which have no interpolation to choose, so their key
        // frames are left as they are.
        if (control == common::TreeItem::ControlHiddenSwitch || control == common::TreeItem::ControlSwitch)
            continue;
        const DataType objectType = entry.objectRow->ObjectType();
        const QVariant object = model->ObjectAsVariant(entry.objectRow->ObjectID());
        const project::KeyFrameList& list =
            common::DataUtilities::GetKeyFrames(objectType, object, entry.row->Key());
        // Read before the push, so that the command receives the type to return to on undo.
        const auto current = project::KeyFrame::KeyFrameType(list.GetByID(keyFrame).Type());
        common::CommandProcessor::Instance().Push(new SetKeyFrameDataCmd(
            model, common::TreeItem::ControlVector2D, entry.row->Key(), entry.row->Name(), keyFrame,
            objectType, object, common::DataFieldKeyFrameType,
            QVariant::fromValue(project::KeyFrame::KeyFrameType(type)), QVariant::fromValue(current)));
    }
}

// Looks for the nearest key frame before or after the playhead in all selected property rows,
// selects it and moves the playhead there. Without a selected row or a match, selection and
// playhead stay as they are.
void KeyFrameManager::Navigate(bool forwards) {
    const CompositionModelPtr model = Model();
    const QList<kcore::KtID> rows = model->SelectedIds({common::DataTypePropertyRow});
    if (rows.isEmpty())
        return;
    const project::ProjectPtr project = model->Project();
    const project::CompositionAssetPtr composition = model->Composition();
    const double rate = composition->Settings().FrameRate();
    const int cti = composition->CurrentTimeIndicator();
    // Sorted by distance in frames, so the first entry is the nearest. With the playhead at 40 and
    // candidates at 55 and 48, the distances are 15 and 8 and the step goes to 48. At equal
    // distance the row visited last replaces the earlier one.
    QMap<int, std::pair<int, kcore::KtID>> byDistance;
    for (const kcore::KtID& rowId : rows) {
        const common::TreeItemPtr row = model->FindObjectInfo(rowId);
        const common::TreeItemPtr objectRow = row ? model->FindObjectInfo(row->OwnerID()) : nullptr;
        if (!objectRow)
            continue;
        const DataType type = objectRow->ObjectType();
        const QVariant object = model->ObjectAsVariant(objectRow->ObjectID());
        project::PropertyManager& manager = common::DataUtilities::GetPropertyManager(type, object);
        const std::string& key = row->Key();
        // The existence check comes first because not every row's key has to be a property of this
        // manager. A static property has no key frames to step to.
        if (!manager.HasProperty(key.c_str()) || manager.IsStatic(key.c_str()))
            continue;
        const project::LayerPtr layer = model->OwnerLayer(type, object);
        // The search runs in the layer's own time, so the playhead is converted for each row; the
        // result is turned back into a composition frame below.
        const int t = layer->PlayheadRelativeTime(project->Assets());
        const project::KeyFrameList& list = manager.KeyFrames(key.c_str());
        const project::KeyFrame* found = forwards ? KeyFrameUtilities::NextKeyFrameOnGrid(list, t, rate)
                                                  : KeyFrameUtilities::PreviousKeyFrameOnGrid(list, t, rate);
        if (!found)
            continue;
        const int f = common::KeyFrameTimeToFrame(found->Time(), layer->StartFrame(), rate);
        byDistance.insert(forwards ? f - cti : cti - f, {f, found->ID()});
    }
    if (byDistance.isEmpty())
        return;
    const auto [frame, keyFrame] = byDistance.first();
    CommonModel::SelectionByType selection;
    // The rows stay selected because the next step searches the selected rows again; only the
    // key-frame selection is replaced by the one found.
    selection.insert(common::DataTypePropertyRow, rows);
    selection.insert(common::DataTypeKeyFrame, {keyFrame});
    model->Select(selection, common::DataTypeNone, kcore::KtID());
    // Held until the function returns, so it spans both the change of the playhead and the
    // notification about it.
    FollowPlayheadGuard following(*model);
    // A layer can reach beyond the composition and so can its key frames: one at frame 130 of 100
    // puts the playhead at 100, one before the start at 0.
    composition->SetCurrentTimeIndicator(std::clamp(frame, 0, composition->Settings().FrameCount()));
    model->NotifyDataChanged(common::DataTypeCompositionAsset, composition->ID(),
                             common::DataFieldCompositionCti, 1, QVariant());
}

void KeyFrameManager::SlotSetKeyFrameType(QAction* action) {
    try {
        const QVariant data = action ? action->data() : QVariant();
        // A null action gives an invalid QVariant, which fails this test as well.
        if (data.metaType() != QMetaType::fromType<project::KeyFrame::KeyFrameType>())
            return; // only the interpolation actions' own type is a type
        SetKeyFrameType(int(data.value<project::KeyFrame::KeyFrameType>()));
    } catch (const std::exception& e) {
        qCWarning(lcKeyFrameManager) << "key-frame type not set:" << e.what();
    }
}

void KeyFrameManager::SlotToggleKeyFrames() {
    // Asks the view directly instead of using Model(), so a missing model ends the slot quietly
    // and not with an exception.
    const CompositionModelPtr model = m_view.TimelineModel();
    if (!model)
        return;
    RunGuardedStep(QObject::tr("Toggle KeyFrame(s) On/Off"), [&] {
        if (const std::shared_ptr<CompositionActions> actions = model->Actions())
            actions->ToggleKeyFrames();
    });
}

void KeyFrameManager::SlotNavigatePrevKeyFrame() {
    try {
        Navigate(false);
    } catch (const std::exception& e) {
        qCWarning(lcKeyFrameManager) << "no previous key frame:" << e.what();
    }
}

void KeyFrameManager::SlotNavigateNextKeyFrame() {
    try {
        Navigate(true);
    } catch (const std::exception& e) {
        qCWarning(lcKeyFrameManager) << "no next key frame:" << e.what();
    }
}

// --- layer shift ---------------------------------------------------------------------------------

std::vector<KeyFrameManager::Walked> KeyFrameManager::WalkLayer(const project::LayerPtr& layer) {
    // Collects every object of the layer that can hold animated properties, the layer itself
    // first, each with the identifier by which Shift finds its property rows.
    std::vector<Walked> walked;
    const auto add = [&walked](DataType type, const QVariant& object) {
        walked.push_back(Walked{type, object, common::DataUtilities::GetObjectId(type, object)});
    };
    add(common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())), QVariant::fromValue(layer));
    const project::LayerType kind = layer->Type();
    if (kind == project::LayerType::AssetLayer)
        for (const project::TrackerPtr& tracker : common::DataUtilities::GetLayerTrackers(layer)) {
            add(common::DataTypeTrackingPoint, QVariant::fromValue(tracker->PrimaryTrackingPoint()));
            add(common::DataTypeTrackingPoint, QVariant::fromValue(tracker->SecondaryTrackingPoint()));
        }
    if (kind == project::LayerType::AssetLayer || kind == project::LayerType::GradeLayer ||
        kind == project::LayerType::TextLayer) {
        for (const project::MaskPtr& mask : common::DataUtilities::GetLayerMasks(layer))
            add(common::DataTypeMask, QVariant::fromValue(mask));
        for (const project::EffectInstancePtr& effect : common::DataUtilities::GetLayerEffects(layer))
            add(common::DataUtilities::SequenceEffectObjectType(std::uint32_t(effect->Plugin()->Type())),
                QVariant::fromValue(effect));
    }
    if (kind == project::LayerType::Effect3DLayer) {
        const project::Effect3DPtr effect = std::static_pointer_cast<project::Effect3DLayer>(layer)->Effect();
        // A 3D effect layer may have no effect yet; the layer's own properties are still returned.
        if (!effect)
            return walked;
        add(common::DataTypeEffect3D, QVariant::fromValue(effect));
        const auto particles = std::dynamic_pointer_cast<pyrel::Particle3DEffect>(effect);
        if (!particles)
            return walked;
        // A lambda cannot name itself, so it receives itself as self for the recursion. The nested
        // call passes withFree as false, which ends it after one level: a free emitter's own
        // system is walked, but not that system's free emitters.
        const auto addSystem = [&](const pyrel::EmitterSystemPtr& system, bool withFree, auto& self) -> void {
            add(common::DataTypeEmitterSystem, QVariant::fromValue(system));
            add(common::DataTypeEmitterShape, QVariant::fromValue(system->Shape()));
            add(common::DataTypeDirectionStrategy, QVariant::fromValue(system->DirectionStrategy()));
            for (const pyrel::ParticleSystemPtr& ps : system->ParticleSystems())
                add(common::DataTypeParticleSystem, QVariant::fromValue(ps));
            if (!withFree)
                return;
            for (const pyrel::ParticleSystemPtr& ps : system->FreeEmitters()) {
                add(common::DataTypeFreeParticleSystem, QVariant::fromValue(ps));
                if (ps->FreeEmitterSystem())
                    self(ps->FreeEmitterSystem(), false, self);
            }
        };
        for (const pyrel::EmitterSystemPtr& system : particles->EmitterSystems())
            addSystem(system, true, addSystem);
        for (const pyrel::DeflectorPtr& deflector : particles->Deflectors()) {
            add(common::DataTypeDeflector, QVariant::fromValue(deflector));
            add(common::DataTypeDeflectorCollider, QVariant::fromValue(deflector->Shape()));
        }
        for (const pyrel::ForcePtr& force : particles->Forces()) {
            add(common::DataTypeForce, QVariant::fromValue(force));
            add(common::DataTypeForceCollider, QVariant::fromValue(force->Shape()));
            add(common::DataTypeForceStrategy, QVariant::fromValue(force->Strategy()));
        }
    }
    return walked;
}

// Serves both the preview and the commit. The offset is always the total since the shift began,
// never the step since the last call. No transaction is opened here, so grouping the pushed
// commands is up to the caller.
void KeyFrameManager::Shift(const project::LayerPtr& layer, int offsetMs, bool commit) {
    const CompositionModelPtr model = Model();
    // Moves every key frame of one property from where its shift started.
    const auto shiftProperty = [this](project::PropertyManager& manager, const char* key, int offset,
                                      bool dropEntries) {
        const project::KeyFrameList& list = manager.KeyFrames(key);
        for (const kcore::KtID& keyFrame : list.Identifiers()) {
            int time = 0;
            list.Exists(keyFrame, &time);
            // The start time is stored once, at the first preview. A key frame at 400 previewed
            // with 50 and then 80 goes to 450 and 480, not to 530.
            if (!m_shiftStartTimes.contains(keyFrame))
                m_shiftStartTimes.insert(keyFrame, time);
            manager.MoveKeyFrame(key, keyFrame, m_shiftStartTimes.value(keyFrame) + offset);
            if (dropEntries)
                m_shiftStartTimes.remove(keyFrame);
        }
    };
    for (const Walked& object : WalkLayer(layer)) {
        project::PropertyManager& manager =
            common::DataUtilities::GetPropertyManager(object.type, object.object);
        for (const std::string& name : manager.PropertyNames()) {
            if (name == project::keys::kMotionPath && object.type == common::DataTypeMask) {
                const project::MaskPtr mask = object.object.value<project::MaskPtr>();
                // On commit the points' key frames first return to their start, because the
                // command pushed below for the motion path moves them itself as child commands.
                // Left at the preview position, they would not be where that command expects them.
                const int pointOffset = commit ? 0 : offsetMs;
                for (const project::PathPointPtr& point : mask->PathPoints()) {
                    project::PropertyManager& pointManager = point->Animation();
                    // At offset 0 the key frames are back at their start, so their entries can be
                    // dropped; a later preview stores the same times again.
                    for (const std::string& pointKey : pointManager.PropertyNames())
                        shiftProperty(pointManager, pointKey.c_str(), pointOffset, pointOffset == 0);
                }
            }
            const common::TreeItemPtr row = model->PropertyItem(object.id, name);
            if (!row || row->ItemKind() == kRootItemKind)
                continue; // no row, no shift: the particles' over-life curves count in particle life
            if (!commit) {
                shiftProperty(manager, name.c_str(), offsetMs, false);
                continue;
            }
            const project::KeyFrameList& list = manager.KeyFrames(name.c_str());
            for (const kcore::KtID& keyFrame : list.Identifiers()) {
                int now = 0;
                list.Exists(keyFrame, &now);
                // Without a preceding preview there is no stored start, and the current time takes
                // its place. After one, a key frame begun at 400 and now at 480 is recorded with
                // offset 80 as going from 400 to 480, so undo skips the preview.
                const int start = m_shiftStartTimes.value(keyFrame, now);
                common::CommandProcessor::Instance().Push(new MoveKeyFrameCmd(
                    model, object.type, object.object, name, keyFrame, start + offsetMs, start));
                // A later shift of this key frame must begin from its new place and not from this
                // one's start.
                m_shiftStartTimes.remove(keyFrame);
            }
        }
    }
}

// Can be called repeatedly while the layer is dragged; an offset of 0 puts the key frames back
// where they started.
void KeyFrameManager::ShiftLayerKeyFrames(const project::LayerPtr& layer, int offsetMs) {
    Shift(layer, offsetMs, false);
}

void KeyFrameManager::CommitLayerKeyFrameShift(const project::LayerPtr& layer, int offsetMs) {
    Shift(layer, offsetMs, true);
}

// Forgets the starts without moving anything. Needed when a shift ends without a commit, or the
// next one would calculate from outdated times.
void KeyFrameManager::ClearShiftStartTimes() {
    m_shiftStartTimes.clear();
}

} // namespace oxel::ui::composition
