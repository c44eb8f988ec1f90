#include <media/EditAssetCommands.h>

#include <media/BinCommands.h>
#include <media/SetDataCmd.h>

#include <common/document/NotifyUtilities.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/DataFields.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/SettingsMetaTypes.h>
#include <model/WindowMessages.h>

#include <project/AssetList.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

#include <QtNumeric>

#include <cmath>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// The ratio a composite shot uses when its pixel aspect is custom; the settings keep it apart from
// the index and answer it only while the index is custom.
double StoredCustomAspect(project::AudioVideoSettings& settings) {
    const project::PAR par = settings.PixelAspectRatio();
    if (par == project::PAR_Custom)
        return settings.PixelAspectRatioValue();
    settings.SetPixelAspectRatio(project::PAR_Custom);
    const double ratio = settings.PixelAspectRatioValue();
    settings.SetPixelAspectRatio(par);
    return ratio;
}

// Sets a composite shot's custom pixel aspect and tells its views as a pixel aspect change.
class SetCustomPixelAspectCmd : public MediaModelCmd {
public:
    SetCustomPixelAspectCmd(const MediaModelPtr& model, const project::CompositionAssetPtr& composition,
                            double ratio, QUndoCommand* parent)
        : MediaModelCmd(model, parent), m_composition(composition), m_new(ratio),
          m_old(StoredCustomAspect(composition->Settings())) {
        setText(tr("Set Composite Shot Pixel Aspect (%1)").arg(ratio));
    }

protected:
    void Apply() override { Set(m_new); }
    void Revert() override { Set(m_old); }

private:
    void Set(double ratio) {
        m_composition->Settings().SetCustomPixelAspectRatio(ratio);
        Model()->NotifyDataChanged(DataTypeCompositionAsset, m_composition->ID(),
                                   DataFieldCompositionPixelAspectRatio, 1, QVariant());
    }

    project::CompositionAssetPtr m_composition;
    double m_new;
    double m_old;
};

void Add(std::vector<FieldChange>& changes, DataField field, const QVariant& value) {
    changes.push_back(FieldChange{field, value, false});
}

int Scaled(int frame, double ratio) {
    return static_cast<int>(std::trunc(static_cast<double>(frame) * ratio));
}

} // namespace

// --- EditAssetCmd ----------------------------------------------------------------------------------------

EditAssetCmd::EditAssetCmd(const MediaModelPtr& model, const project::AssetPtr& asset, DataType type,
                           const std::vector<FieldChange>& changes)
    : MediaModelCmd(model, ValidatedParent(
                               [&] {
                                   const QVariant object = SetDataCmd::LookUpObject(model, type, asset->ID());
                                   for (const FieldChange& change : changes)
                                       if (!change.customAspect)
                                           DataUtilities::GetFieldValue(type, object, change.field);
                               },
                               nullptr)),
      m_asset(asset), m_type(type) {}

EditAssetCmd::~EditAssetCmd() = default;

void EditAssetCmd::AddFieldChildren(const std::vector<FieldChange>& changes) {
    for (const FieldChange& change : changes) {
        if (change.customAspect)
            new SetCustomPixelAspectCmd(Model(), std::static_pointer_cast<project::CompositionAsset>(m_asset),
                                        change.value.toDouble(), this);
        else
            new SetDataCmd(Model(), m_type, m_asset->ID(), change.field, change.value, this);
        if (!m_changed.contains(change.field))
            m_changed.append(change.field);
    }
}

void EditAssetCmd::AfterRedo() {
    TellOtherScreens();
}

void EditAssetCmd::AfterUndo() {
    TellOtherScreens();
}

void EditAssetCmd::TellOtherScreens() {
    CommandProcessor& processor = CommandProcessor::Instance();
    // Inside an open transaction the flag is already set, and only the transaction may clear it.
    const bool outer = processor.IsInTransaction();
    if (!outer)
        processor.NotifyTransactionBegin();
    struct End {
        CommandProcessor& processor;
        bool outer;
        ~End() {
            if (!outer)
                processor.NotifyTransactionEnd();
        }
    } end{processor, outer};
    const std::shared_ptr<OxelDocument> document = Model()->Document();
    const WindowHandle window = document ? document->GetMainWindowHandle() : 0;
    SendOwnMessages(window);
    NotifyUtilities::NotifyAssetInstances(window, Assets(), m_asset, m_changed);
}

// --- EditCompositionAssetCmd
// --------------------------------------------------------------------------------

std::vector<FieldChange> EditCompositionAssetCmd::Changes(const project::CompositionAsset& shot,
                                                          const CompositionAssetInfo& info) {
    std::vector<FieldChange> changes;
    const project::AudioVideoSettings& settings = shot.Settings();
    if (shot.Name() != info.name)
        Add(changes, DataFieldCompositionName, Text(info.name));
    if (settings.FrameCount() != info.duration)
        Add(changes, DataFieldCompositionDuration, info.duration);
    if (shot.Width() != info.width)
        Add(changes, DataFieldCompositionWidth, info.width);
    if (shot.Height() != info.height)
        Add(changes, DataFieldCompositionHeight, info.height);
    if (!qFuzzyCompare(settings.FrameRate(), info.frameRate))
        Add(changes, DataFieldCompositionFrameRate, info.frameRate);
    if (settings.PixelAspectRatio() != info.pixelAspectRatio)
        Add(changes, DataFieldCompositionPixelAspectRatio, QVariant::fromValue(info.pixelAspectRatio));
    if (info.pixelAspectRatio == project::PAR_Custom &&
        StoredCustomAspect(const_cast<project::AudioVideoSettings&>(settings)) != info.pixelAspectValue)
        changes.push_back(FieldChange{DataFieldCompositionPixelAspectRatio, info.pixelAspectValue, true});
    const project::CompositionRenderSettings& render = shot.RenderSettings();
    if (render.FogEnabled() != info.fogEnabled)
        Add(changes, DataFieldCompositionFogEnabled, info.fogEnabled);
    if (!qFuzzyCompare(render.FogNearDistance(), info.fogNearDistance))
        Add(changes, DataFieldCompositionFogNear, info.fogNearDistance);
    if (!qFuzzyCompare(render.FogFarDistance(), info.fogFarDistance))
        Add(changes, DataFieldCompositionFogFar, info.fogFarDistance);
    if (!qFuzzyCompare(render.FogDensity(), info.fogDensity))
        Add(changes, DataFieldCompositionFogDensity, info.fogDensity);
    if (render.FogFalloff() != info.fogFalloff)
        Add(changes, DataFieldCompositionFogFalloff, QVariant::fromValue(info.fogFalloff));
    if (!(render.FogColor() == info.fogColor))
        Add(changes, DataFieldCompositionFogColor, QVariant::fromValue(info.fogColor));
    if (render.MotionBlurEnabled() != info.motionBlurEnabled)
        Add(changes, DataFieldCompositionMotionBlur, info.motionBlurEnabled);
    if (!qFuzzyCompare(render.ShutterAngle(), info.shutterAngle))
        Add(changes, DataFieldCompositionShutterAngle, info.shutterAngle);
    if (!qFuzzyCompare(render.ShutterPhase(), info.shutterPhase))
        Add(changes, DataFieldCompositionShutterPhase, info.shutterPhase);
    return changes;
}

namespace {

bool Rescales(const std::vector<FieldChange>& changes) {
    for (const FieldChange& change : changes)
        if (change.field == DataFieldCompositionDuration || change.field == DataFieldCompositionFrameRate)
            return true;
    return false;
}

} // namespace

EditCompositionAssetCmd::EditCompositionAssetCmd(const MediaModelPtr& model,
                                                 const project::CompositionAssetPtr& composition,
                                                 const CompositionAssetInfo& info)
    : EditAssetCmd(
          model,
          [&]() -> project::AssetPtr {
              // The rescaling children post into the composite shot's model: it must exist.
              if (Rescales(Changes(*composition, info)))
                  model->GetCompositionModel(composition->ID());
              return composition;
          }(),
          DataTypeCompositionAsset, Changes(*composition, info)) {
    setText(tr("Edit Composite Shot ('%1')").arg(Text(info.name)));
    const std::vector<FieldChange> changes = Changes(*composition, info);
    std::vector<FieldChange> head;
    std::vector<FieldChange> tail;
    for (const FieldChange& change : changes)
        (change.field <= DataFieldCompositionFrameRate ? head : tail).push_back(change);
    const double oldRate = composition->Settings().FrameRate();
    AddFieldChildren(head);
    if (Rescales(head))
        AddRescaleChildren(composition, info.frameRate / oldRate, info.duration);
    AddFieldChildren(tail);
}

EditCompositionAssetCmd::~EditCompositionAssetCmd() = default;

void EditCompositionAssetCmd::AddRescaleChildren(const project::CompositionAssetPtr& composition,
                                                 double ratio, int frameCount) {
    const MediaModelPtr model = Model();
    composition->Layers().ForEach([&](const project::LayerPtr& layer) {
        new MoveLayerCmd(model, composition, layer, Scaled(layer->StartFrame(), ratio),
                         Scaled(layer->EndFrame(), ratio), this);
    });
    int cti = Scaled(composition->CurrentTimeIndicator(), ratio);
    if (cti > frameCount)
        cti = frameCount;
    new SetCompositionDataCmd(model, composition, DataFieldCompositionCti, cti,
                              composition->CurrentTimeIndicator(), this);
    int in = Scaled(composition->InPoint(), ratio);
    if (in > frameCount)
        in = 0;
    new SetCompositionDataCmd(model, composition, DataFieldCompositionInPoint, in, composition->InPoint(),
                              this);
    int out = Scaled(composition->OutPoint(), ratio);
    if (out > frameCount)
        out = frameCount;
    new SetCompositionDataCmd(model, composition, DataFieldCompositionOutPoint, out, composition->OutPoint(),
                              this);
}

void EditCompositionAssetCmd::SendOwnMessages(WindowHandle window) {
    const kcore::KtID id = m_asset->ID();
    for (const int code : m_changed) {
        const std::int32_t field = code;
        SendCompositionModelChangeMessage(window, &id, ModelChangeDataChanged, DataTypeCompositionAsset, &id,
                                          &field);
    }
}

// --- EditSolidAssetCmd ------------------------------------------------------------------------------------

std::vector<FieldChange> EditSolidAssetCmd::Changes(const project::SolidAsset& plane,
                                                    const SolidAssetInfo& info) {
    std::vector<FieldChange> changes;
    if (plane.Name() != info.name)
        Add(changes, DataFieldPlaneName, Text(info.name));
    if (!(plane.Color() == info.color))
        Add(changes, DataFieldPlaneColor, QVariant::fromValue(info.color));
    if (plane.Width() != info.width)
        Add(changes, DataFieldPlaneWidth, info.width);
    if (plane.Height() != info.height)
        Add(changes, DataFieldPlaneHeight, info.height);
    if (plane.PixelAspectRatio() != info.pixelAspectRatio)
        Add(changes, DataFieldPlanePixelAspectRatio, QVariant::fromValue(info.pixelAspectRatio));
    return changes;
}

EditSolidAssetCmd::EditSolidAssetCmd(const MediaModelPtr& model, const project::SolidAssetPtr& plane,
                                     const SolidAssetInfo& info)
    : EditAssetCmd(model, plane, DataTypeSolidAsset, Changes(*plane, info)) {
    setText(tr("Edit Plane Asset ('%1')").arg(Text(info.name)));
    AddFieldChildren(Changes(*plane, info));
}

EditSolidAssetCmd::~EditSolidAssetCmd() = default;

// --- EditImageAssetCmd ------------------------------------------------------------------------------------

std::vector<FieldChange> EditImageAssetCmd::Changes(const project::ImageAsset& image,
                                                    const ImageAssetInfo& info) {
    std::vector<FieldChange> changes;
    if (image.Name() != info.name)
        Add(changes, DataFieldImageName, Text(info.name));
    if (image.PixelAspectRatio() != info.pixelAspectRatio) {
        const QVariant ratio = QVariant::fromValue(info.pixelAspectRatio);
        if (image.PixelAspectRatio() != project::PAR_Square) {
            Add(changes, DataFieldImagePixelAspectRatio, ratio);
            Add(changes, DataFieldImageNonSquarePixels, info.overridePixelAspectRatio);
        } else {
            Add(changes, DataFieldImageNonSquarePixels, info.overridePixelAspectRatio);
            if (info.overridePixelAspectRatio)
                Add(changes, DataFieldImagePixelAspectRatio, ratio);
        }
    }
    return changes;
}

EditImageAssetCmd::EditImageAssetCmd(const MediaModelPtr& model, const project::ImageAssetPtr& image,
                                     const ImageAssetInfo& info)
    : EditAssetCmd(model, image, DataTypeImageAsset, Changes(*image, info)) {
    setText(tr("Edit Image Asset ('%1')").arg(Text(info.name)));
    AddFieldChildren(Changes(*image, info));
}

EditImageAssetCmd::~EditImageAssetCmd() = default;

// --- EditMediaAssetCmd ------------------------------------------------------------------------------------

std::vector<FieldChange> EditMediaAssetCmd::Changes(const project::MediaAsset& media,
                                                    const MediaAssetInfo& info) {
    std::vector<FieldChange> changes;
    if (media.Name() != info.name)
        Add(changes, DataFieldMediaName, Text(info.name));
    const bool hasVideo = media.HasVideo();
    if (!hasVideo && !media.HasAudio())
        return changes;
    const project::MediaVideoStreamPtr video = hasVideo ? media.VideoStream() : nullptr;
    const project::MediaAudioStreamPtr audio = hasVideo ? nullptr : media.AudioStream();
    const double rate = video ? video->FrameRate() : audio ? audio->FrameRate() : 0.0;
    const bool rateOverridden = media.Override().OverrideFrameRate.load();
    if (rateOverridden != info.overrideFrameRate || !qFuzzyCompare(rate, info.frameRate)) {
        if (rateOverridden) {
            Add(changes, DataFieldMediaFrameRate, info.frameRate);
            Add(changes, DataFieldMediaFrameRateOverridden, info.overrideFrameRate);
        } else {
            Add(changes, DataFieldMediaFrameRateOverridden, info.overrideFrameRate);
            if (info.overrideFrameRate)
                Add(changes, DataFieldMediaFrameRate, info.frameRate);
        }
    }
    if (!video)
        return changes;
    const bool aspectOverridden = media.Override().OverridePAR.load();
    if (aspectOverridden != info.overridePixelAspectRatio || video->AspectRatio() != info.pixelAspectRatio) {
        const QVariant ratio = QVariant::fromValue(info.pixelAspectRatio);
        if (aspectOverridden) {
            Add(changes, DataFieldMediaPixelAspectRatio, ratio);
            Add(changes, DataFieldMediaPixelAspectRatioOverridden, info.overridePixelAspectRatio);
        } else {
            Add(changes, DataFieldMediaPixelAspectRatioOverridden, info.overridePixelAspectRatio);
            if (info.overridePixelAspectRatio)
                Add(changes, DataFieldMediaPixelAspectRatio, ratio);
        }
    }
    return changes;
}

EditMediaAssetCmd::EditMediaAssetCmd(const MediaModelPtr& model, const project::MediaAssetPtr& media,
                                     const MediaAssetInfo& info)
    : EditAssetCmd(model, media, DataTypeMediaAsset, Changes(*media, info)) {
    setText(tr("Edit Media Asset ('%1')").arg(Text(info.name)));
    AddFieldChildren(Changes(*media, info));
}

EditMediaAssetCmd::~EditMediaAssetCmd() = default;

} // namespace oxel::ui::media
