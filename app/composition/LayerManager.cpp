/*
 * Carries one drag of a layer bar through its phases. BeginDrag stores the selection, the offsets
 * between layers, their starting values and the allowed range; ResizeStart, ResizeEnd and Move
 * then change the model live; the matching commit call pushes the undo commands. m_editMode ties
 * the phases together: a live or commit call for another mode is ignored, so a commit has to
 * arrive before EndDrag, which sets the mode to none. When a live step or a commit throws a
 * std::exception, Abandon puts back the values in m_saved. The allowed range is handed out through
 * getters; live steps do not clamp to it.
 */
#include <composition/LayerManager.h>

#include <composition/KeyFrameManager.h>
#include <composition/LayerCommands.h>
#include <composition/LayerTimelineHost.h>
#include <composition/PropertyDataCommands.h>

#include <common/timeline/TimelineConversions.h>
#include <model/CommandProcessor.h>
#include <model/ObjectTypeCodes.h>

#include <project/AssetLayer.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

#include <QLoggingCategory>
#include <QObject>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace oxel::ui::composition {
namespace {

Q_LOGGING_CATEGORY(lcLayerManager, "lorvex.composition.layers")

DataType LayerType(const project::LayerPtr& layer) {
    return common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type()));
}

// The asset layer whose source is media or a composite shot, else empty.
std::shared_ptr<project::AssetLayer> SourceLayer(const project::LayerPtr& layer) {
    // The type test makes the static cast below valid. Callers take the empty result as a sign
    // that the layer has no source start to save or shift.
    if (layer->Type() != project::LayerType::AssetLayer)
        return {};
    auto assetLayer = std::static_pointer_cast<project::AssetLayer>(layer);
    const project::AssetType type = assetLayer->AssetType();
    return type == project::AssetType::MediaAsset || type == project::AssetType::CompositionAsset ? assetLayer
                                                                                                  : nullptr;
}

// The source's length in frames of the shot's rate; 0 for media with neither stream.
int SourceLength(const project::AssetPtr& asset, double frameRate) {
    // A missing asset counts as length 0. Prepare then locks an edge drag, since a source start of
    // 0 or more is already at or past the end.
    if (!asset)
        return 0;
    if (asset->Type() == project::AssetType::CompositionAsset)
        return std::static_pointer_cast<project::CompositionAsset>(asset)->Settings().FrameCount(frameRate);
    const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
    if (!media)
        return 0;
    // Video decides the length when media has both streams; audio is asked only when there is no
    // video stream to use.
    if (media->HasVideo() && media->VideoStream())
        return media->VideoStream()->FrameCount(frameRate);
    if (media->HasAudio() && media->AudioStream())
        return media->AudioStream()->FrameCount(frameRate);
    return 0;
}

} // namespace

LayerManager::LayerManager(LayerTimelineHost& view) : m_view(view) {}

LayerManager::~LayerManager() = default;

// Throws instead of returning null, so callers use the result unchecked. In the gesture methods
// the throw lands in their catch blocks, which log it and end the drag.
CompositionModelPtr LayerManager::Model() const {
    const CompositionModelPtr model = m_view.TimelineModel();
    if (!model)
        throw std::domain_error("no composition model");
    return model;
}

// Leaves m_saved, m_span and m_committed alone. EndDrag still reads m_committed after Record has
// reset the rest.
void LayerManager::Reset() {
    m_selected.clear();
    m_offsets.clear();
    m_editMode = EditNone;
    m_range = {0, 0};
}

void LayerManager::BeginDrag(const project::LayerPtr& layer, int handle) {
    try {
        Prepare(layer, handle);
    } catch (const std::exception& e) {
        qCWarning(lcLayerManager) << "layer drag not started:" << e.what();
        // Prepare sets the edit mode before the steps that can throw, so this reset is what makes
        // later live and commit calls of the same drag do nothing.
        Reset();
    }
}

void LayerManager::Prepare(const project::LayerPtr& layer, int handle) {
    Reset();
    m_committed = false;
    // Start times of an earlier drag that recorded nothing must not steer this one.
    m_view.TimelineKeyFrameManager().ClearShiftStartTimes();
    // Handle and EditMode reuse the same numbers with different meanings (1003 is HandleEnd but
    // also EditMove), so the handle must be mapped and cannot be cast. An unknown handle leaves
    // the mode at none and the range at 0.
    switch (handle) {
    case HandleStart:
        m_editMode = EditStart;
        break;
    case HandleBody:
        m_editMode = EditMove;
        break;
    case HandleEnd:
        m_editMode = EditEnd;
        break;
    default:
        return;
    }
    const CompositionModelPtr model = Model();
    const project::CompositionAssetPtr composition = model->Composition();
    m_frameCount = composition->Settings().FrameCount();
    m_frameRate = composition->Settings().FrameRate();

    m_selected = model->SelectedIds({common::DataTypeAssetLayer, common::DataType3DEffectLayer,
                                     common::DataTypeCameraLayer, common::DataTypeLightLayer,
                                     common::DataTypeGradeLayer, common::DataTypePointLayer,
                                     common::DataTypeTextLayer});
    std::vector<project::LayerPtr> layers;
    for (const kcore::KtID& id : m_selected) {
        const project::LayerPtr selected = model->GetLayer(id);
        layers.push_back(selected);
        if (selected == layer)
            continue;
        // Offsets are taken between the edges that follow the drag: end to end for the end handle,
        // start to start otherwise. If the dragged layer starts at 10 and another at 25, the
        // offset is 15, and a new start of 12 puts the other at 27.
        m_offsets.insert(id, handle == HandleEnd ? selected->EndFrame() - layer->EndFrame()
                                                 : selected->StartFrame() - layer->StartFrame());
    }
    // The span covers the selection alone, so it is worked out before the dragged layer joins the
    // list below. An empty selection gives 0 to 0.
    m_span = {0, 0};
    if (!layers.empty()) {
        m_span.first = INT_MAX;
        m_span.second = INT_MIN;
        for (const project::LayerPtr& selected : layers) {
            m_span.first = std::min(m_span.first, selected->StartFrame());
            m_span.second = std::max(m_span.second, selected->EndFrame());
        }
    }
    // The dragged layer always moves, selected or not.
    if (std::find(layers.begin(), layers.end(), layer) == layers.end())
        layers.push_back(layer);
    // Filled before the limits are worked out, because that loop can return early with the edit
    // mode still set, and Abandon needs these values then too.
    m_saved.clear();
    for (const project::LayerPtr& s : layers) {
        const auto source = SourceLayer(s);
        m_saved.insert(s->ID(),
                       Saved{s->StartFrame(), s->EndFrame(), source ? source->AssetInstanceStart() : 0});
    }

    const int n = m_frameCount;
    std::optional<int> before;
    std::optional<int> after;
    // Both limits are distances in frames from where the drag began. The smallest wins, since all
    // layers move by the same amount: with 5 free frames before one layer and 12 before another,
    // the drag may go back 5.
    const auto addBefore = [&before](int value) { before = before ? std::min(*before, value) : value; };
    const auto addAfter = [&after](int value) { after = after ? std::min(*after, value) : value; };
    const project::ProjectPtr project = model->Project();
    for (const project::LayerPtr& s : layers) {
        const int start = s->StartFrame();
        const int end = s->EndFrame();
        if (handle == HandleStart)
            addBefore(start);
        if (handle == HandleEnd)
            addAfter(n - end);
        if (const auto source = SourceLayer(s); source && handle != HandleBody) {
            const project::AssetPtr asset = project ? source->Asset(project->Assets()) : nullptr;
            const int a = source->AssetInstanceStart();
            // The length of offline media is not consulted. Its start can go back as far as the
            // source start and the shot allow, and its end is held by the shot alone.
            const bool offline =
                asset && asset->Type() == project::AssetType::MediaAsset && asset->IsOffline();
            if (offline) {
                if (handle == HandleStart)
                    addBefore(a);
            } else {
                const int length = SourceLength(asset, m_frameRate);
                // A layer whose source start lies at or past the end of its source locks the whole
                // drag, for the other layers too.
                if (a >= length) {
                    m_range = {0, 0};
                    return;
                }
                // A layer at frame 12 that begins 5 frames into its source can go back 5. At the
                // other edge, AssetInstanceEnd counts as the last frame used, hence the extra 1:
                // with a length of 100 and a last frame of 79, the end can grow by 20.
                if (handle == HandleStart)
                    addBefore(std::min(start, a));
                else
                    addAfter(std::min(n - end, length - source->AssetInstanceEnd() - 1));
            }
        }
        // The layer's end frame is exclusive, so a bar from 10 to 30 can lose 19 frames at either
        // edge and keep one.
        if (handle == HandleStart)
            addAfter(end - start - 1);
        else if (handle == HandleEnd)
            addBefore(end - start - 1);
        else {
            // A moved bar may hang over the edge of the shot as long as one frame stays inside. In
            // a shot of 100 frames, a bar from 10 to 30 can go back 29, to -19 and 1, or forward
            // 89, to 99 and 119.
            addBefore(end - 1);
            addAfter(n - start - 1);
        }
    }
    m_range = {before.value_or(0), after.value_or(0)};
}

// Called from catch blocks, so it has its own try and logs a second failure. Layers deleted since
// the drag began are skipped. Reset comes last because the loop still reads m_editMode.
void LayerManager::Abandon() {
    // A failed gesture leaves the layers and their key frames as the drag found them.
    try {
        const CompositionModelPtr model = Model();
        KeyFrameManager& keyFrames = m_view.TimelineKeyFrameManager();
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (!model->ObjectIndex().Contains(it.key()))
                continue;
            const project::LayerPtr layer = model->GetLayer(it.key());
            // Only a start drag shifts key frames. An offset of 0 from the beginning of the drag
            // takes that shift back.
            if (m_editMode == EditStart)
                keyFrames.ShiftLayerKeyFrames(layer, 0);
            layer->SetStartFrame(it->start);
            layer->SetEndFrame(it->end);
            if (const auto source = SourceLayer(layer))
                source->SetAssetInstanceStart(it->sourceStart);
            const DataType type = LayerType(layer);
            model->NotifyDataChanged(type, layer->ID(), common::DataFieldLayerStart, 1, QVariant());
            model->NotifyDataChanged(type, layer->ID(), common::DataFieldLayerEnd, 1, QVariant());
        }
        keyFrames.ClearShiftStartTimes();
    } catch (const std::exception& e) {
        qCWarning(lcLayerManager) << "layers not restored:" << e.what();
    }
    Reset();
}

void LayerManager::EndDrag(const project::LayerPtr&, int) {
    m_view.ShowStartSnap(0, 0);
    m_view.ShowEndSnap(0, 0);
    m_editMode = EditNone;
    if (!m_committed)
        m_view.TimelineKeyFrameManager().ClearShiftStartTimes();
}

// Ids that have left the model since the drag began are dropped here, before GetLayer is asked for
// them.
QList<std::pair<project::LayerPtr, int>> LayerManager::Targets(const project::LayerPtr& layer) const {
    const CompositionModelPtr model = Model();
    QList<std::pair<project::LayerPtr, int>> targets{{layer, 0}};
    for (const kcore::KtID& id : m_selected)
        if (id != layer->ID() && m_offsets.contains(id) && model->ObjectIndex().Contains(id))
            targets.append({model->GetLayer(id), m_offsets.value(id)});
    return targets;
}

// The key-frame shift is passed as the total since the drag began, not as the step since the last
// call. The source start is instead adjusted step by step, so the layer's old start has to be read
// before SetStartFrame replaces it.
void LayerManager::LiveStart(const project::LayerPtr& layer, int newStart, int dragStart, int mode) {
    // Positive when the start moves back. Going from 20 to 15 gives 5, and a source start of 8
    // becomes 3, so the frames already in the bar keep showing the same source frames.
    const int d = layer->StartFrame() - newStart;
    if (d == 0)
        return;
    // The key frames keep their composite-shot times while the start moves.
    m_view.TimelineKeyFrameManager().ShiftLayerKeyFrames(
        layer, common::FrameOffsetToMs(dragStart, newStart, m_frameRate));
    const CompositionModelPtr model = Model();
    layer->SetStartFrame(newStart);
    model->NotifyDataChanged(LayerType(layer), layer->ID(), common::DataFieldLayerStart, mode, QVariant());
    if (const auto source = SourceLayer(layer)) {
        source->SetAssetInstanceStart(source->AssetInstanceStart() - d);
        model->NotifyDataChanged(LayerType(layer), layer->ID(), common::DataFieldAssetLayerAssetStart, mode,
                                 QVariant());
    }
}

void LayerManager::ResizeStart(const project::LayerPtr& layer, int newStart, int dragStart, int mode) {
    if (m_editMode != EditStart)
        return;
    try {
        // The offset goes onto both values, so their difference, and with it the key-frame shift,
        // is the same for all targets.
        for (const auto& [target, offset] : Targets(layer))
            LiveStart(target, newStart + offset, dragStart + offset, mode);
    } catch (const std::exception& e) {
        qCWarning(lcLayerManager) << "layer start drag abandoned:" << e.what();
        Abandon();
    }
}

void LayerManager::ResizeEnd(const project::LayerPtr& layer, int newEnd, int mode) {
    if (m_editMode != EditEnd)
        return;
    try {
        const CompositionModelPtr model = Model();
        for (const auto& [target, offset] : Targets(layer)) {
            target->SetEndFrame(newEnd + offset);
            model->NotifyDataChanged(LayerType(target), target->ID(), common::DataFieldLayerEnd, mode,
                                     QVariant());
        }
    } catch (const std::exception& e) {
        qCWarning(lcLayerManager) << "layer end drag abandoned:" << e.what();
        Abandon();
    }
}

// The new start is absolute, so repeated steps do not add up. Both edges are notified because the
// whole bar moves.
void LayerManager::Move(const project::LayerPtr& layer, int newStart, int mode) {
    if (m_editMode != EditMove)
        return;
    try {
        const CompositionModelPtr model = Model();
        for (const auto& [target, offset] : Targets(layer)) {
            target->MoveLayer(newStart + offset);
            model->NotifyDataChanged(LayerType(target), target->ID(), common::DataFieldLayerStart, mode,
                                     QVariant());
            model->NotifyDataChanged(LayerType(target), target->ID(), common::DataFieldLayerEnd, mode,
                                     QVariant());
        }
    } catch (const std::exception& e) {
        qCWarning(lcLayerManager) << "layer move abandoned:" << e.what();
        Abandon();
    }
}

// The live steps have already changed the source start in the layer, so the caller must pass the
// value the dragged layer had before the drag.
void LayerManager::CommitResizeStart(const project::LayerPtr& layer, int newStart, int dragStart,
                                     int dragSourceStart) {
    if (m_editMode == EditStart)
        Record(Commit::Start, layer, newStart, dragStart, dragSourceStart);
}

void LayerManager::CommitResizeEnd(const project::LayerPtr& layer, int newEnd, int dragEnd) {
    if (m_editMode == EditEnd)
        Record(Commit::End, layer, newEnd, dragEnd, 0);
}

void LayerManager::CommitMove(const project::LayerPtr& layer, int newStart, int dragStart) {
    if (m_editMode == EditMove)
        Record(Commit::Move, layer, newStart, dragStart, 0);
}

void LayerManager::Record(Commit kind, const project::LayerPtr& layer, int newValue, int oldValue,
                          int dragSourceStart) {
    try {
        const CompositionModelPtr model = Model();
        // The sign picks the text and the number is shown without it: 20 to 15 reads "(-5)". No
        // change takes the plus form.
        const int delta = newValue - oldValue;
        QString text;
        switch (kind) {
        case Commit::Start:
            text = delta < 0 ? QObject::tr("Resize Layer Start(s) (-%1)")
                             : QObject::tr("Resize Layer Start(s) (+%1)");
            break;
        case Commit::End:
            text = delta < 0 ? QObject::tr("Resize Layer End(s) (-%1)")
                             : QObject::tr("Resize Layer End(s) (+%1)");
            break;
        case Commit::Move:
            text = delta < 0 ? QObject::tr("Move Layer(s) (-%1)") : QObject::tr("Move Layer(s) (+%1)");
            break;
        }
        text = text.arg(std::abs(delta));
        // The view already shows every change: it must not place its items again.
        common::ObserverBlocker blocked(m_view.TimelineObserver());
        // Declared after the blocker and so destroyed before it: the transaction closes while the
        // observer is still blocked. On a failure both are gone before the outer catch runs, so
        // this blocker does not hold back the notifications from Abandon.
        common::ScopedTransaction transaction(text);
        common::CommandProcessor& processor = common::CommandProcessor::Instance();
        try {
            for (const auto& [target, offset] : Targets(layer)) {
                const DataType type = LayerType(target);
                const int to = newValue + offset;
                const int from = oldValue + offset;
                switch (kind) {
                case Commit::Start: {
                    processor.Push(new SetDataCmd(model, type, target->ID(), common::DataFieldLayerStart,
                                                  QVariant(to), QVariant(from), 0));
                    if (const auto source = SourceLayer(target)) {
                        const int current = source->AssetInstanceStart();
                        // The layer already holds the new source start. For the other layers the
                        // old one is worked back from it: a delta of -5 and a current value of 3
                        // give 8.
                        const int before = target == layer ? dragSourceStart : current - delta;
                        processor.Push(new SetDataCmd(model, type, target->ID(),
                                                      common::DataFieldAssetLayerAssetStart,
                                                      QVariant(current), QVariant(before), 0));
                    }
                    m_view.TimelineKeyFrameManager().CommitLayerKeyFrameShift(
                        target, common::FrameOffsetToMs(from, to, m_frameRate));
                    break;
                }
                case Commit::End:
                    processor.Push(new SetDataCmd(model, type, target->ID(), common::DataFieldLayerEnd,
                                                  QVariant(to), QVariant(from), 0));
                    break;
                case Commit::Move:
                    processor.Push(new OffsetLayerCmd(model, target, to, from));
                    break;
                }
            }
        } catch (...) {
            // Rethrown after the abort so that the outer handler also restores the layers.
            transaction.Abort();
            throw;
        }
        // Set once all commands are pushed, which tells EndDrag to leave the shift start times
        // alone. The reset also turns a second commit of the same drag into a no-op.
        m_committed = true;
        Reset();
    } catch (const std::exception& e) {
        qCWarning(lcLayerManager) << "layer drag not recorded:" << e.what();
        Abandon();
    }
}

} // namespace oxel::ui::composition
