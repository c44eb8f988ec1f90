/*
 * Draws the timeline's clips and keeps them in step with their project objects. Changes come in
 * through RefreshField, which copies one value from the object into the item or has the asset's
 * length worked out again; RefreshAll sends the basic fields the same way. Pictures come in
 * through the setters, which store them and ask for a repaint. Painting lays down a background,
 * adds the pictures that suit the asset type, and ends with the base class on top. A film strip or
 * waveform has no place of its own until the first paint with previews after it was set, which
 * records the exposed area for it.
 */
#include <sequence/ObjectGpxItems.h>

#include <sequence/SequenceTools.h>
#include <sequence/TimelineGpxView.h>

#include <kit/Theme.h>

#include <project/AssetList.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/SolidAsset.h>

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace oxel::ui::sequence {

namespace {

// Looks the asset up in the project's list; null when the model has no project. A free function,
// because the constructors need the result for their base class, before the item itself exists.
project::AssetPtr AssetOf(const project::SequenceObjectPtr& object, const SequenceModelPtr& model) {
    const project::ProjectPtr project = model->GetProject();
    return project ? object->Asset(project->Assets()) : nullptr;
}

QColor PreviewBackground() {
    return QColor(97, 97, 97);
}

// Takes edges, not a size: Span(2, 25, 200, 80) is 198 wide and 55 high.
QRectF Span(double left, double top, double right, double bottom) {
    return QRectF(left, top, right - left, bottom - top);
}

// The image for the preview size: the Medium size draws a copy 25 pixels high, made once.
const QPixmap& Sized(const QPixmap& image, QPixmap& scaled, project::SequencePreviewSize size) {
    // The large size draws the picture as it came and drops the small copy, which is made again
    // when the medium size returns.
    if (size == project::SequencePreviewSize_Large) {
        scaled = QPixmap();
        return image;
    }
    // A null copy is the sign that it must be made, so whoever replaces the image has to reset the
    // copy too, or the old picture would go on being drawn.
    if (scaled.isNull())
        scaled = image.scaledToHeight(25, Qt::SmoothTransformation);
    return scaled;
}

// Media and composite shots follow their online state; the others are always shown.
bool RefreshOnline(SequenceTrackObjGpxItem& item) {
    // False means that the asset is of neither kind (or null); the item's online flag is then left
    // as it was.
    const project::AssetPtr asset = item.Asset();
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset)) {
        item.SetOnline(media->MediaFileStatus() == project::MediaAsset::Ok);
        return true;
    }
    if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset)) {
        item.SetOnline(image->Status() == project::ImageAsset::Ok);
        return true;
    }
    return false;
}

// A strip or waveform, made for the part of the clip visible when it came, up to the media's end.
void DrawPlaced(QPainter* painter, const QPixmap& image, const QRectF& placed, int contentEndX, double top,
                double bottom) {
    // Keeps clear of the two pixels at the left edge and stops at the end of the content. A place
    // at x 0 with width 300 and content ending at 200 gives x0 = 2 and width = min(299, 198) =
    // 198, so the image covers 2 to 200. The whole image is scaled into that rectangle.
    const int x0 = std::max(2, int(placed.x()));
    const int width = std::min(int(placed.width()) - 1, contentEndX - x0);
    painter->drawPixmap(Span(x0, top, x0 + width, bottom).toRect(), image);
}

} // namespace

// --- visual clips --------------------------------------------------------------------------------

struct VisualObjGpxItem::Private {
    QColor solidColor;
    QPixmap startThumbnail;
    QPixmap endThumbnail;
    QPixmap scaledStartThumbnail;
    QPixmap scaledEndThumbnail;
    QPixmap filmStrip;
    // Set when a strip arrives and cleared by the next paint that shows previews, which takes its
    // exposed rectangle as the strip's place.
    bool filmStripFresh = false;
    QRectF filmStripRect;
    // The clip's width and source range when the strip was set.
    double stripClipWidth = -1.0;
    int stripInFrame = 0;
    int stripOutFrame = 0;
};

VisualObjGpxItem::VisualObjGpxItem(const project::VisualObjectPtr& object, const SequenceModelPtr& model,
                                   TimelineGpxView* view, QGraphicsItem* parent)
    : SequenceTrackObjGpxItem(model, AssetOf(object, model), object, view, common::DataTypeVisualObject,
                              parent),
      SequenceFlyweight<project::VisualObject>(object, model), m_d(std::make_unique<Private>()) {}

// Defined here, where Private is complete; the unique_ptr could not delete it from the header.
VisualObjGpxItem::~VisualObjGpxItem() = default;

void VisualObjGpxItem::SetStartThumbnail(const QPixmap& image) {
    m_d->startThumbnail = image;
    // The medium copy belongs to the old picture; Sized makes a new one at the next paint that
    // needs it.
    m_d->scaledStartThumbnail = QPixmap();
    update();
}

void VisualObjGpxItem::SetEndThumbnail(const QPixmap& image) {
    m_d->endThumbnail = image;
    m_d->scaledEndThumbnail = QPixmap();
    update();
}

// Notes the clip's width and source range along with the strip, so that FilmStripFits can tell
// later whether they still hold. A strip set at width 400 no longer fits once a zoom makes the
// clip 800 wide, and stays undrawn until a new one is set.
void VisualObjGpxItem::SetFilmStrip(const QPixmap& image) {
    m_d->filmStrip = image;
    m_d->filmStripFresh = true;
    m_d->stripClipWidth = boundingRect().width();
    m_d->stripInFrame = Object()->AssetInstanceStart();
    m_d->stripOutFrame = Object()->AssetInstanceEnd();
    update();
}

bool VisualObjGpxItem::FilmStripFits() const {
    return !m_d->filmStrip.isNull() && m_d->stripClipWidth == boundingRect().width() &&
           m_d->stripInFrame == Object()->AssetInstanceStart() &&
           m_d->stripOutFrame == Object()->AssetInstanceEnd();
}

const QPixmap& VisualObjGpxItem::StartThumbnail() const {
    return m_d->startThumbnail;
}

const QPixmap& VisualObjGpxItem::EndThumbnail() const {
    return m_d->endThumbnail;
}

const QPixmap& VisualObjGpxItem::FilmStrip() const {
    return m_d->filmStrip;
}

// Goes through RefreshField so that a full and a single refresh do the same work. The asset field
// is not among these, so the online state is not read again here.
void VisualObjGpxItem::RefreshAll() {
    RefreshField(common::DataFieldVisualObjectStart);
    RefreshField(common::DataFieldVisualObjectEnd);
    RefreshField(common::DataFieldVisualObjectName);
    if (AssetTypeCode() == int(project::AssetType::SolidAsset))
        RefreshField(common::DataFieldPlaneColor);
}

void VisualObjGpxItem::RefreshField(common::DataField field) {
    const project::VisualObjectPtr& object = Data();
    switch (field) {
    case common::DataFieldVisualObjectName:
        SetTitle(QString::fromStdWString(object->Name()));
        break;
    case common::DataFieldVisualObjectStart:
        SetStartFrame(object->StartFrame());
        break;
    case common::DataFieldVisualObjectEnd:
        SetEndFrame(object->EndFrame());
        break;
    case common::DataFieldAsset:
        // A clip made while its media was offline learnt no length: previews end where the
        // media does, and would otherwise stay hidden once the file is found again.
        RefreshOnline(*this);
        UpdateAssetLength();
        update();
        break;
    case common::DataFieldPlaneColor:
        // The colour is copied into the item so that painting needs no asset look-up. Any other
        // kind of asset leaves it unchanged.
        if (const auto solid = std::dynamic_pointer_cast<project::SolidAsset>(Asset())) {
            m_d->solidColor = common::ToQColor(solid->Color());
            update();
        }
        break;
    // These change how long the asset is on the timeline, not whether its file is there, so the
    // online state is left alone.
    case common::DataFieldSequenceFrameRate:
    case common::DataFieldCompositionDuration:
    case common::DataFieldMediaFrameRate:
        UpdateAssetLength();
        update();
        break;
    default:
        break;
    }
}

void VisualObjGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    const project::EditorSequencePtr sequence = Model()->GetEditorSequence();
    const project::SequencePreviewSize size = sequence->SequenceTrackPreviewSize();
    const project::SequencePreviewMode mode = sequence->SequenceTrackPreviewMode();
    const QRectF bounds = boundingRect();
    const double w = bounds.width();
    const double h = bounds.height();
    // Without previews the base class paints alone. A strip that has just arrived stays marked as
    // fresh and gets its place at a later paint.
    if (size == project::SequencePreviewSize_None || w < 2) {
        SequenceTrackObjGpxItem::paint(painter, option, widget);
        return;
    }
    painter->setClipRect(option->exposedRect, Qt::ReplaceClip);
    if (m_d->filmStripFresh) {
        m_d->filmStripRect = option->exposedRect;
        m_d->filmStripFresh = false;
    }
    painter->setPen(Qt::NoPen);
    const auto assetType = project::AssetType(AssetTypeCode());
    painter->setBrush(assetType == project::AssetType::SolidAsset ? m_d->solidColor : PreviewBackground());
    // Starts 25 pixels down and 2 in from the left, as the thumbnails do. Solids show their colour
    // here, the others plain grey, which is also what remains while a picture is missing or the
    // media is offline.
    painter->drawRect(Span(2, 25, w, h));
    if (assetType == project::AssetType::MediaAsset && IsOnline()) {
        if (mode == project::SequencePreviewMode_StartAndEnd) {
            // The end picture goes first so that the start picture covers it where a short clip
            // makes them overlap.
            if (!m_d->endThumbnail.isNull()) {
                const QPixmap& image = Sized(m_d->endThumbnail, m_d->scaledEndThumbnail, size);
                // Right-aligned to where the media ends, which need not be the clip's edge. With
                // the content ending at 150, a picture 98 wide lands at 52; ending at 90 it would
                // land at -8 and is left out.
                const int x = ContentEndX() - image.width();
                if (x > 2)
                    painter->drawPixmap(x, 25, image);
            }
            if (!m_d->startThumbnail.isNull())
                painter->drawPixmap(2, 25, Sized(m_d->startThumbnail, m_d->scaledStartThumbnail, size));
        } else if (mode == project::SequencePreviewMode_Continuous && FilmStripFits() &&
                   !(View() && View()->IsScaling())) {
            DrawPlaced(painter, m_d->filmStrip, m_d->filmStripRect, ContentEndX(), 24, h);
        }
    } else if (assetType == project::AssetType::ImageAsset && mode != project::SequencePreviewMode_None &&
               IsOnline() && !m_d->startThumbnail.isNull()) {
        // A still has one picture, so both preview modes show it at the start.
        painter->drawPixmap(2, 25, Sized(m_d->startThumbnail, m_d->scaledStartThumbnail, size));
    }
    // Last, so that what the base class draws lies over the previews.
    SequenceTrackObjGpxItem::paint(painter, option, widget);
}

// --- audio clips ---------------------------------------------------------------------------------

struct AudioObjGpxItem::Private {
    QPixmap waveform;
    // Works as filmStripFresh does for visual clips: the next paint with previews fixes
    // waveformRect and clears it.
    bool waveformFresh = false;
    QRectF waveformRect;
};

AudioObjGpxItem::AudioObjGpxItem(const project::AudioObjectPtr& object, const SequenceModelPtr& model,
                                 TimelineGpxView* view, QGraphicsItem* parent)
    : SequenceTrackObjGpxItem(model, AssetOf(object, model), object, view, common::DataTypeAudioObject,
                              parent),
      SequenceFlyweight<project::AudioObject>(object, model), m_d(std::make_unique<Private>()) {
    // With this flag Qt fills exposedRect with just the part that needs painting; without it,
    // paint would get the whole bounding rectangle and record that as the waveform's place.
    setFlag(ItemUsesExtendedStyleOption, true);
}

AudioObjGpxItem::~AudioObjGpxItem() = default;

void AudioObjGpxItem::SetWaveform(const QPixmap& image) {
    m_d->waveform = image;
    m_d->waveformFresh = true;
    update();
}

const QPixmap& AudioObjGpxItem::Waveform() const {
    return m_d->waveform;
}

void AudioObjGpxItem::RefreshAll() {
    RefreshField(common::DataFieldAudioObjectStart);
    RefreshField(common::DataFieldAudioObjectEnd);
    RefreshField(common::DataFieldAudioObjectName);
}

void AudioObjGpxItem::RefreshField(common::DataField field) {
    const project::AudioObjectPtr& object = Data();
    switch (field) {
    case common::DataFieldAudioObjectName:
        SetTitle(QString::fromStdWString(object->Name()));
        break;
    case common::DataFieldAudioObjectStart:
        SetStartFrame(object->StartFrame());
        break;
    case common::DataFieldAudioObjectEnd:
        SetEndFrame(object->EndFrame());
        break;
    case common::DataFieldAsset:
        // Audio clips of other asset kinds ignore this field; they have no media file whose state
        // could change.
        if (std::dynamic_pointer_cast<project::MediaAsset>(Asset())) {
            RefreshOnline(*this);
            UpdateAssetLength();
            update();
        }
        break;
    case common::DataFieldSequenceFrameRate:
    case common::DataFieldCompositionDuration:
    case common::DataFieldMediaFrameRate:
        UpdateAssetLength();
        update();
        break;
    default:
        break;
    }
}

void AudioObjGpxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    const project::EditorSequencePtr sequence = Model()->GetEditorSequence();
    const project::SequencePreviewSize size = sequence->SequenceTrackPreviewSize();
    const project::SequencePreviewMode mode = sequence->SequenceTrackPreviewMode();
    const QRectF bounds = boundingRect();
    const double w = bounds.width();
    const double h = bounds.height();
    if (size == project::SequencePreviewSize_None || w < 2) {
        SequenceTrackObjGpxItem::paint(painter, option, widget);
        return;
    }
    painter->setClipRect(option->exposedRect, Qt::ReplaceClip);
    // The waveform was made for the visible part of the clip, so the area exposed at its first
    // paint is where it belongs. Later paints keep that place even when they expose less.
    if (m_d->waveformFresh) {
        m_d->waveformRect = option->exposedRect;
        m_d->waveformFresh = false;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(PreviewBackground());
    painter->drawRect(Span(2, 24, w, h - 1));
    const auto assetType = project::AssetType(AssetTypeCode());
    // Compositions have a waveform as well, while the visual item draws no preview for them.
    // During scaling the picture is held back and just the background shows.
    if ((assetType == project::AssetType::MediaAsset || assetType == project::AssetType::CompositionAsset) &&
        mode != project::SequencePreviewMode_None && IsOnline() && !m_d->waveform.isNull() &&
        !(View() && View()->IsScaling()))
        DrawPlaced(painter, m_d->waveform, m_d->waveformRect, ContentEndX(), 24, h);
    SequenceTrackObjGpxItem::paint(painter, option, widget);
}

} // namespace oxel::ui::sequence
