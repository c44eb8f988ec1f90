#include <composition/LayerTimelineGpxView.h>

#include <composition/KeyFrameManager.h>
#include <composition/LayerManager.h>
#include <composition/LayerTimelineItems.h>

#include <common/KeyFrameTimes.h>
#include <common/Snapping.h>
#include <common/TimelineConversions.h>

#include <project/CompositionAsset.h>

#include <QGraphicsScene>

namespace oxel::ui::composition {

// The rubber band's style is the auto-scrolling base's. Destroyed in reverse: managers before caches.
struct LayerTimelineGpxView::Private {
    TrackCache tracks;
    KeyFrameCache keyFrames;
    std::unique_ptr<LayerManager> layerManager;
    std::unique_ptr<KeyFrameManager> keyFrameManager;
};

LayerTimelineGpxView::LayerTimelineGpxView(QWidget* parent)
    : AbstractTimelineGpxView(ViewLayerTimeline, Margins | RubberBandSelection, parent),
      m_d(std::make_unique<Private>()) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    SetRootItem(nullptr);
    m_d->layerManager = std::make_unique<LayerManager>(*this);
    m_d->keyFrameManager = std::make_unique<KeyFrameManager>(*this);
}

LayerTimelineGpxView::~LayerTimelineGpxView() = default;

LayerManager& LayerTimelineGpxView::GetLayerManager() {
    return *m_d->layerManager;
}

KeyFrameManager& LayerTimelineGpxView::GetKeyFrameManager() {
    return *m_d->keyFrameManager;
}

LayerTimelineGpxView::TrackCache& LayerTimelineGpxView::TrackItems() {
    return m_d->tracks;
}

LayerTimelineGpxView::KeyFrameCache& LayerTimelineGpxView::KeyFrameItems() {
    return m_d->keyFrames;
}

TrackGpxItem* LayerTimelineGpxView::FindTrackItem(const kcore::KtID& id) const {
    return FindItem(m_d->tracks, id, false);
}

int LayerTimelineGpxView::SnapStart(int frame, int start, int end, int& snapped, bool resize) {
    return Snap(true, frame, start, end, snapped, resize);
}

int LayerTimelineGpxView::SnapEnd(int frame, int start, int end, int& snapped, bool resize) {
    return Snap(false, frame, start, end, snapped, resize);
}

int LayerTimelineGpxView::Snap(bool atStart, int frame, int start, int end, int& snapped, bool resize) {
    // The edge being snapped ("this") and the opposite edge of the edited range ("other").
    const auto showThis = [&](int flags, int at) { atStart ? ShowStartSnap(flags, at) : ShowEndSnap(flags, at); };
    const auto showOther = [&](int flags, int at) { atStart ? ShowEndSnap(flags, at) : ShowStartSnap(flags, at); };
    SnapState& thisRecord = atStart ? StartSnapFlags() : EndSnapFlags();
    SnapState& otherRecord = atStart ? EndSnapFlags() : StartSnapFlags();

    showOther(0, 0);
    const CompositionModelPtr model = TimelineModel();
    const project::CompositionAssetPtr shot = model ? model->Composition() : nullptr;
    if (!shot || shot->TimelineSnapMode() == project::SnapMode_Off) {
        showThis(0, 0);
        return 0;
    }
    const double scale = RootItem() != nullptr ? RootItem()->transform().m11() : 1.0;
    QList<project::LayerPtr> layers;
    int found = frame;
    const int flags = common::FindCompositionSnap(shot, scale > 0 ? 1.0 / scale : 1.0, frame, found, layers,
                                                  GetLayerManager().SelectedLayerIds());
    if (flags == 0) {
        showThis(0, 0);
        return 0;
    }
    if (resize && found == (atStart ? end : start)) {
        // The edge would meet the other one: the object would have no frames left.
        showThis(0, 0);
        showOther(0, 0);
        return 0;
    }
    snapped = found;
    thisRecord.frame = found;
    thisRecord.ids.clear();
    for (const project::LayerPtr& layer : layers)
        thisRecord.ids << layer->ID();
    showThis(flags, found);

    if (flags & common::SnapLayer) {
        const int other = resize ? (atStart ? end : start) : (atStart ? found + (end - start) : found - (end - start));
        const int length = resize ? (atStart ? end - found : found - start) : end - start;
        int otherFlags = 0;
        QList<kcore::KtID> coinciding;
        for (const project::LayerPtr& layer : layers) {
            const int edge = atStart ? layer->StartFrame() : layer->EndFrame();
            if (edge == found && layer->EndFrame() - layer->StartFrame() == length)
                coinciding << layer->ID();
        }
        if (!coinciding.isEmpty())
            otherFlags |= common::SnapLayer;
        if (other == shot->CurrentTimeIndicator())
            otherFlags |= common::SnapCurrentTime;
        if (other == shot->InPoint())
            otherFlags |= common::SnapInPoint;
        if (other == shot->OutPoint())
            otherFlags |= common::SnapOutPoint;
        if (otherFlags != 0) {
            otherRecord.frame = other;
            otherRecord.ids = coinciding;
            showOther(otherFlags, other);
        }
    }
    return flags;
}

// ---------------------------------------------------------------------------------------------

UpdateKeyFrameFlyweightFunctor::UpdateKeyFrameFlyweightFunctor(const LayerTimelineGpxView::KeyFrameCache& cache,
                                                               int layerStartFrame, double frameRate)
    : m_cache(&cache), m_startFrame(layerStartFrame), m_frameRate(frameRate) {}

void UpdateKeyFrameFlyweightFunctor::operator()(const project::KeyFrame& keyFrame) const {
    KeyFrameGpxItem* item = LayerTimelineGpxView::FindItem(*m_cache, keyFrame.ID(), false);
    if (item == nullptr)
        return;
    item->setX(common::KeyFrameTimeToPixels(keyFrame.Time(), m_startFrame, m_frameRate, common::kPixelsPerFrame));
    item->SetInterpolation(int(keyFrame.Type()));
}

} // namespace oxel::ui::composition
