/*
 * Cuts layers in two at a frame and inserts layers, effects and masks dropped on the shot. Layers
 * already in the shot are changed through pushed commands, while a new or dropped object is
 * adjusted directly before the command that inserts it. Dropped effects and masks go to the target
 * layer themselves, and further selected layers get copies, so that no two layers share one
 * object. No function here opens a transaction, so a caller that wants a single undo step has to
 * put one around the call.
 */
#include <composition/SlicingAndDrops.h>

#include <composition/CompositionSelectionQueries.h>
#include <composition/KeyFrameManager.h>
#include <composition/LayerCommands.h>
#include <composition/ObjectListCommands.h>
#include <composition/PropertyDataCommands.h>

#include <common/timeline/TimelineConversions.h>
#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/ObjectTypeCodes.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>

#include <stdexcept>

namespace oxel::ui::composition {

using kcore::KtID;

namespace {

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// False for no layer and for any layer that is not an asset layer, which makes the cast below
// valid.
bool IsAssetOfType(const project::LayerPtr& layer, std::initializer_list<project::AssetType> types) {
    if (!layer || layer->Type() != project::LayerType::AssetLayer)
        return false;
    const project::AssetType type = static_cast<const project::AssetLayer&>(*layer).AssetType();
    for (project::AssetType wanted : types)
        if (type == wanted)
            return true;
    return false;
}

// A still, a plane, a 3D effect or a camera is made as long as the shot, not as long as a source:
// moved to a later frame it would run past the shot's end for nothing.
bool HasNoLengthOfItsOwn(const project::LayerPtr& layer) {
    // The first test tolerates a null layer but the other two do not, so callers check for null
    // beforehand.
    return IsAssetOfType(layer, {project::AssetType::ImageAsset, project::AssetType::SolidAsset}) ||
           layer->Type() == project::LayerType::Effect3DLayer ||
           layer->Type() == project::LayerType::CameraLayer;
}

// Works on its own copy of the list; without a layer the ids come back unchanged.
QList<KtID> Without(QList<KtID> ids, const project::LayerPtr& layer) {
    if (layer)
        ids.removeAll(layer->ID());
    return ids;
}

} // namespace

// Returns the new second part, or null when the cut does not fall strictly inside the layer. For a
// layer from 10 to 50, frames 11 to 49 cut it, while 10 and 50 do nothing.
project::LayerPtr SliceLayer(const CompositionModelPtr& model, KeyFrameManager& keyFrames,
                             const project::LayerPtr& layer, int frame) {
    const int start = layer->StartFrame();
    const int end = layer->EndFrame();
    if (frame <= start || frame >= end)
        return nullptr;
    const project::CompositionAssetPtr composition = model->Composition();
    // Looked up before the first push, so a layer outside the list throws with nothing changed.
    std::size_t position = 0;
    if (!composition->Layers().IndexOf(layer, position))
        throw std::logic_error("Index invalid");
    // The original layer becomes the first part and is shortened before it is cloned: the clone's
    // source range then ends where the first part stops, which the code below builds on.
    Push(new SetDataCmd(model, common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())),
                        layer->ID(), common::DataFieldLayerEnd, frame));
    const project::LayerPtr second = layer->Clone(KtID());
    // The picture of a clip or a shot goes on where the first part stops; a still has none to go on with.
    if (IsAssetOfType(second, {project::AssetType::MediaAsset, project::AssetType::CompositionAsset})) {
        auto& asset = static_cast<project::AssetLayer&>(*second);
        // If the first part ends on source frame 29, the second begins on 30.
        asset.SetAssetInstanceStart(asset.AssetInstanceEnd() + 1);
    }
    // The end is set before the start. Cut at 30, the clone of a layer from 10 to 50 first spans
    // 10 to 30; setting the start first would leave it no length.
    second->SetEndFrame(end);
    second->SetStartFrame(frame);
    Push(new InsertLayerCmd(model, second, unsigned(position + 1)));
    // Animation time counts from the layer's start: the second part's key frames move back by the
    // frames it lost, to stay where they were on the shot's timeline.
    const int offset = common::FrameOffsetToMs(start, frame, composition->Settings().FrameRate());
    keyFrames.ShiftLayerKeyFrames(second, offset);
    keyFrames.CommitLayerKeyFrameShift(second, offset);
    return second;
}

void SliceAllLayers(const CompositionModelPtr& model, KeyFrameManager& keyFrames, int frame) {
    // SliceLayer inserts into the shot's list, so the loop runs over a copy. Layers that the frame
    // does not cut are left alone.
    const std::vector<project::LayerPtr> layers(model->Composition()->Layers().begin(),
                                                model->Composition()->Layers().end());
    for (const project::LayerPtr& layer : layers)
        SliceLayer(model, keyFrames, layer, frame);
}

// Each layer goes in at the same index, ahead of the one inserted before it: A, then B at index 2
// leaves B at 2 and A at 3.
void InsertDroppedLayers(const CompositionModelPtr& model, const QList<QVariant>& layers, int index,
                         int frame, bool clampToShot) {
    const int frameCount = model->Composition()->Settings().FrameCount();
    for (const QVariant& value : layers) {
        const project::LayerPtr layer = value.value<project::LayerPtr>();
        if (layer) {
            // At frame 0 a layer keeps the start it came with.
            if (frame != 0)
                layer->MoveLayer(frame);
            // In a shot of 100 frames, a still from 0 to 100 dropped at 40 would run to 140 and is
            // cut back to 100. A drop at or past frame 100 is not trimmed, since the end would not
            // lie after the start.
            if (clampToShot && HasNoLengthOfItsOwn(layer) && layer->EndFrame() >= frameCount &&
                frame < frameCount)
                layer->SetEndFrame(frameCount);
        }
        Push(new InsertLayerCmd(model, layer, unsigned(index)));
    }
}

void InsertEffects(const CompositionModelPtr& model, const QList<QVariant>& effects,
                   const project::LayerPtr& target, const QList<KtID>& selectedLayers, int index) {
    QList<project::EffectInstancePtr> list;
    for (const QVariant& value : effects)
        list.append(value.value<project::EffectInstancePtr>());
    // The index advances only for effects the layer takes, so a refused one leaves no gap: of
    // three dropped at 1 with the second refused, the others land at 1 and 2.
    if (target)
        for (const project::EffectInstancePtr& effect : list)
            if (LayerTakesEffect(target, EffectKind(model, effect)))
                Push(new InsertEffect2DCmd(model, target, effect, unsigned(index++)));
    // A drop on a layer outside the selection concerns that layer alone. Without a target, all
    // selected layers get copies.
    if (target && !selectedLayers.contains(target->ID()))
        return;
    for (const KtID& id : Without(selectedLayers, target)) {
        const project::LayerPtr layer = model->GetLayer(id);
        for (const project::EffectInstancePtr& effect : list)
            if (LayerTakesEffect(layer, EffectKind(model, effect)))
                Push(new InsertEffect2DCmd(model, layer, project::EffectInstance::Copy(effect),
                                           unsigned(common::DataUtilities::GetLayerEffects(layer).Count())));
    }
}

void InsertDroppedMasks(const CompositionModelPtr& model, const QList<QVariant>& masks,
                        const project::LayerPtr& target, int index) {
    // Only layers of these types receive copies; others in the selection are passed over.
    const QList<KtID> selected = model->SelectedIds(
        {common::DataTypeAssetLayer, common::DataTypeGradeLayer, common::DataTypeTextLayer});
    QList<project::MaskPtr> list;
    for (const QVariant& value : masks)
        list.append(value.value<project::MaskPtr>());
    for (const project::MaskPtr& mask : list)
        Push(new InsertMaskCmd(model, target, mask, unsigned(index++)));
    // Copies are made only when the target is itself one of the selected layers.
    if (!target || !selected.contains(target->ID()))
        return;
    for (const KtID& id : Without(selected, target)) {
        const project::LayerPtr layer = model->GetLayer(id);
        // An asset layer without video has no picture to mask.
        if (layer->Type() == project::LayerType::AssetLayer && !layer->HasVideo())
            continue;
        // Each layer gets its own copies, appended behind the masks it already has.
        for (const project::MaskPtr& mask : list)
            Push(new InsertMaskCmd(model, layer, project::Mask::Copy(mask),
                                   unsigned(common::DataUtilities::GetLayerMasks(layer).Count())));
    }
}

} // namespace oxel::ui::composition
