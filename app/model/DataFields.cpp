// Plain fields of coded objects: reading, writing with the undo text of the edit, and the notices
// that tell the models of other screens.

#include <model/AssetMetaTypes.h>
#include <model/DataFields.h>
#include <model/DataUtilitiesPrivate.h>
#include <model/KtIDMetaType.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <model/SettingsMetaTypes.h>
#include <model/ValueMetaTypes.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/LightLayer.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <project/TextLayer.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/MuzzleFlash3DEffect.h>
#include <pyrel/TextureList.h>

#include <functional>
#include <optional>
#include <type_traits>

namespace oxel::ui::common::DataUtilities {
namespace {

using detail::Fail;
using detail::FromVariant;
using detail::ObjectOf;
using detail::Translate;

// How a field's value travels: the type its QVariant holds, read and written.
template <typename T> QVariant ToVariant(const T& value) {
    return QVariant::fromValue(value);
}

// The undo text, translated before it is filled with the value written: numbers in decimal
// (bools as 0 or 1, enumerations as their number), reals in the general format. A text without a
// placeholder stays as it is.
template <typename T> QString Fill(const char* undoText, const T& value) {
    const QString text = Translate(undoText);
    if (!text.contains(QLatin1String("%1")))
        return text;
    if constexpr (std::is_same_v<T, QString>)
        return text.arg(value);
    else if constexpr (std::is_same_v<T, bool>)
        return text.arg(value ? 1 : 0);
    else if constexpr (std::is_enum_v<T>)
        return text.arg(static_cast<qint64>(value));
    else if constexpr (std::is_floating_point_v<T>)
        return text.arg(static_cast<double>(value));
    else if constexpr (std::is_same_v<T, kcore::KtColorRGBA_32f>) {
        QString filled = text.arg(double(value.R)).arg(double(value.G)).arg(double(value.B));
        return text.contains(QLatin1String("%4")) ? filled.arg(double(value.A)) : filled;
    } else if constexpr (std::is_same_v<T, kcore::KtID>)
        return text.arg(QString::fromStdString(value.ToStdString()));
    else
        return text.arg(value);
}

// One field of one object: how to read it and, unless it is read-only, how to write it.
struct FieldAccess {
    std::function<QVariant()> read;
    std::function<QString(const QVariant&)> write; // empty: read-only
};

template <typename T, typename Get, typename Set> FieldAccess Field(Get get, Set set, const char* undoText) {
    return {[get] { return ToVariant<T>(get()); },
            [set, undoText](const QVariant& value) {
                const T typed = FromVariant<T>(value);
                set(typed);
                return Fill(undoText, typed);
            }};
}

template <typename T, typename Get> FieldAccess ReadOnly(Get get) {
    return {[get] { return ToVariant<T>(get()); }, {}};
}

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}
std::wstring Wide(const QString& text) {
    return text.toStdWString();
}

// A name field of any object with Name and SetName.
template <typename Object>
FieldAccess NameField(const std::shared_ptr<Object>& object, const char* undoText) {
    return Field<QString>([object] { return Text(object->Name()); },
                          [object](const QString& name) { object->SetName(Wide(name)); }, undoText);
}

using Access = std::optional<FieldAccess>;

Access ProjectField(const project::ProjectPtr& project, DataField field) {
    if (field == DataFieldProjectColorBitDepth)
        return Field<project::BPC>(
            [project] { return project->Settings().ColorBitDepth(); },
            [project](project::BPC depth) { project->Settings().SetColorBitDepth(depth); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Color Bit Depth (%1)"));
    return std::nullopt;
}

Access SequenceField(const project::EditorSequencePtr& sequence, DataField field) {
    project::AudioVideoSettings* settings = &sequence->Settings();
    // The settings live as long as the sequence the accessors hold.
    const auto s = [sequence, settings] { return settings; };
    switch (field) {
    case DataFieldSequenceName:
        return NameField(sequence, QT_TRANSLATE_NOOP("DataUtilities", "Set Sequence Name (%1)"));
    case DataFieldSequenceInPoint:
        return Field<int>([sequence] { return sequence->InPoint(); },
                          [sequence](int frame) { sequence->SetInPoint(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Sequence In Point (%1)"));
    case DataFieldSequenceOutPoint:
        return Field<int>([sequence] { return sequence->OutPoint(); },
                          [sequence](int frame) { sequence->SetOutPoint(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Sequence Out Point (%1)"));
    case DataFieldSequenceCti:
        return Field<int>([sequence] { return sequence->CurrentTimeIndicator(); },
                          [sequence](int frame) { sequence->SetCurrentTimeIndicator(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Sequence CTI (%1)"));
    case DataFieldSequenceFrameRate:
        return Field<double>([s] { return s()->FrameRate(); }, [s](double rate) { s()->SetFrameRate(rate); },
                             QT_TRANSLATE_NOOP("DataUtilities", "Set Sequence Frame Rate (%1)"));
    case DataFieldSequenceLength:
        return Field<int>([s] { return s()->FrameCount(); }, [s](int frames) { s()->SetFrameCount(frames); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Sequence Length (%1)"));
    case DataFieldSequenceWidth:
        return Field<int>([s] { return s()->Width(); }, [s](int width) { s()->SetWidth(width); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Sequence Width (%1)"));
    case DataFieldSequenceHeight:
        return Field<int>([s] { return s()->Height(); }, [s](int height) { s()->SetHeight(height); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Sequence Height (%1)"));
    case DataFieldSequencePixelAspectRatio:
        return Field<project::PAR>(
            [s] { return s()->PixelAspectRatio(); }, [s](project::PAR par) { s()->SetPixelAspectRatio(par); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Sequence Pixel Aspect Ratio (%1)"));
    case DataFieldSequenceAudioSampleRate:
        return Field<project::AudioSamplingRate>(
            [s] { return s()->AudioSampleRate(); },
            [s](project::AudioSamplingRate rate) { s()->SetAudioSampleRate(rate); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Sequence Audio Sample Rate (%1)"));
    default:
        return std::nullopt;
    }
}

Access VideoTrackField(const project::VideoTrackPtr& track, DataField field) {
    if (field == DataFieldVideoTrackName)
        return NameField(track, QT_TRANSLATE_NOOP("DataUtilities", "Set Video Track Name (%1)"));
    if (field == DataFieldVideoTrackVisible)
        return Field<bool>([track] { return track->IsVisible(); },
                           [track](bool on) { track->SetVisible(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Video Track Visible (%1)"));
    return std::nullopt;
}

Access AudioTrackField(const project::AudioTrackPtr& track, DataField field) {
    if (field == DataFieldAudioTrackName)
        return NameField(track, QT_TRANSLATE_NOOP("DataUtilities", "Set Audio Track Name (%1)"));
    if (field == DataFieldAudioTrackMuted)
        return Field<bool>([track] { return track->IsMuted(); }, [track](bool on) { track->SetMuted(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Audio Track Muted (%1)"));
    return std::nullopt;
}

// The clip fields of visual objects (base 2100) and audio objects (base 2200).
struct ClipTexts {
    const char* name;
    const char* end;
    const char* instanceStart;
};

Access ClipField(const project::SequenceObjectPtr& clip, std::int32_t base, DataField field,
                 const ClipTexts& texts) {
    switch (field - base) {
    case 0:
        return NameField(clip, texts.name);
    case 1:
        return ReadOnly<int>([clip] { return clip->StartFrame(); });
    case 2:
        return Field<int>([clip] { return clip->EndFrame(); },
                          [clip](int frame) { clip->SetEndFrame(frame); }, texts.end);
    case 3:
        return Field<int>([clip] { return clip->AssetInstanceStart(); },
                          [clip](int frame) { clip->SetAssetInstanceStart(frame); }, texts.instanceStart);
    default:
        return std::nullopt;
    }
}

Access TransitionField(const project::TransitionPtr& transition, DataField field) {
    if (field == DataFieldTransitionLength)
        return Field<int>([transition] { return transition->Length(); },
                          [transition](int frames) { transition->SetLength(frames); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Transition Length (%1)"));
    if (field == DataFieldTransitionRelativeStart)
        return Field<int>([transition] { return transition->RelativeStartFrame(); },
                          [transition](int frame) { transition->SetRelativeStartFrame(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Relative Start Frame (%1)"));
    return std::nullopt;
}

Access FolderField(const project::BinFolderPtr& folder, DataField field) {
    if (field == DataFieldFolderName)
        return NameField(folder, QT_TRANSLATE_NOOP("DataUtilities", "Set Folder Name (%1)"));
    return std::nullopt;
}

// The media's video stream, which reports its rate and ratio with the overrides applied; a media
// file without one has neither field.
project::MediaVideoStreamPtr VideoStreamOf(const project::MediaAssetPtr& media) {
    project::MediaVideoStreamPtr stream = media->VideoStream();
    if (!stream)
        Fail("Unknown object type or field");
    return stream;
}

Access MediaField(const project::MediaAssetPtr& media, DataField field) {
    using Overrides = project::MediaAsset::OverrideOptions;
    // Each write is a whole SetOverride; a value goes in by one before the switch that turns it on
    // goes in by the next, so that readers on other threads never see the override on with the old
    // value.
    const auto edit = [media](const std::function<void(Overrides&)>& change) {
        Overrides options = media->Override();
        change(options);
        media->SetOverride(options);
    };
    switch (field) {
    case DataFieldMediaName:
        return NameField(media, QT_TRANSLATE_NOOP("DataUtilities", "Set Media Name (%1)"));
    case DataFieldMediaFrameRate:
        // A clip without pictures plays at its sound's rate.
        return Field<double>(
            [media] {
                if (const project::MediaAudioStreamPtr audio =
                        media->VideoStream() ? nullptr : media->AudioStream())
                    return audio->FrameRate();
                return VideoStreamOf(media)->FrameRate();
            },
            [edit](double rate) {
                edit([rate](Overrides& o) { o.FrameRate = rate; });
                edit([](Overrides& o) { o.OverrideFrameRate = true; });
            },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Media FrameRate (%1)"));
    case DataFieldMediaPixelAspectRatio:
        return Field<project::PAR>([media] { return VideoStreamOf(media)->AspectRatio(); },
                                   [edit](project::PAR par) {
                                       edit([par](Overrides& o) { o.PAR = par; });
                                       edit([](Overrides& o) { o.OverridePAR = true; });
                                   },
                                   QT_TRANSLATE_NOOP("DataUtilities", "Set Media PixelAspectRatio (%1)"));
    // An override is switched on by writing its value; the switch itself can only turn it off.
    case DataFieldMediaFrameRateOverridden:
        return Field<bool>([media] { return media->Override().OverrideFrameRate.load(); },
                           [edit](bool on) {
                               if (!on)
                                   edit([](Overrides& o) { o.OverrideFrameRate = false; });
                           },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Media FrameRate Overridden (%1)"));
    case DataFieldMediaPixelAspectRatioOverridden:
        return Field<bool>([media] { return media->Override().OverridePAR.load(); },
                           [edit](bool on) {
                               if (!on)
                                   edit([](Overrides& o) { o.OverridePAR = false; });
                           },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Media PixelAspectRatio Overridden (%1)"));
    case DataFieldMediaTrimmerIn:
        return Field<int>([media] { return media->TrimmerInPoint(); },
                          [media](int frame) { media->SetTrimmerInPoint(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Trimmer In Point (%1)"));
    case DataFieldMediaTrimmerOut:
        return Field<int>([media] { return media->TrimmerOutPoint(); },
                          [media](int frame) { media->SetTrimmerOutPoint(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Trimmer Out Point (%1)"));
    default:
        return std::nullopt;
    }
}

Access ImageField(const project::ImageAssetPtr& image, DataField field) {
    switch (field) {
    case DataFieldImageName:
        return NameField(image, QT_TRANSLATE_NOOP("DataUtilities", "Set Image Asset Name (%1)"));
    case DataFieldImagePixelAspectRatio:
        return Field<project::PAR>([image] { return image->PixelAspectRatio(); },
                                   [image](project::PAR par) { image->SetPixelAspectRatio(par); },
                                   QT_TRANSLATE_NOOP("DataUtilities", "Set Image PixelAspectRatio (%1)"));
    case DataFieldImageNonSquarePixels:
        // Follows the ratio; a write names no change.
        return Field<bool>([image] { return image->PixelAspectRatio() != project::PAR_Square; }, [](bool) {},
                           "");
    default:
        return std::nullopt;
    }
}

Access PlaneField(const project::SolidAssetPtr& plane, DataField field) {
    switch (field) {
    case DataFieldPlaneName:
        return NameField(plane, QT_TRANSLATE_NOOP("DataUtilities", "Set Plane Asset Name (%1)"));
    case DataFieldPlaneColor:
        return Field<kcore::KtColorRGBA_32f>(
            [plane] { return plane->Color(); },
            [plane](const kcore::KtColorRGBA_32f& color) { plane->SetColor(color); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Plane Asset Color (%1, %2, %3, %4)"));
    case DataFieldPlaneWidth:
        return Field<int>([plane] { return plane->Width(); }, [plane](int width) { plane->SetWidth(width); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Plane Asset Width (%1)"));
    case DataFieldPlaneHeight:
        return Field<int>([plane] { return plane->Height(); },
                          [plane](int height) { plane->SetHeight(height); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Plane Asset Height (%1)"));
    case DataFieldPlanePixelAspectRatio:
        return Field<project::PAR>([plane] { return plane->PixelAspectRatio(); },
                                   [plane](project::PAR par) { plane->SetPixelAspectRatio(par); },
                                   QT_TRANSLATE_NOOP("DataUtilities", "Set Plane Pixel Aspect Ratio (%1)"));
    default:
        return std::nullopt;
    }
}

Access CompositionField(const project::CompositionAssetPtr& shot, DataField field) {
    project::AudioVideoSettings* settings = &shot->Settings();
    project::CompositionRenderSettings* render = &shot->RenderSettings();
    const auto s = [shot, settings] { return settings; };
    const auto r = [shot, render] { return render; };
    switch (field) {
    case DataFieldCompositionName:
        return NameField(shot, QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Name (%1)"));
    case DataFieldCompositionDuration:
        return Field<int>([s] { return s()->FrameCount(); }, [s](int frames) { s()->SetFrameCount(frames); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Duration (%1)"));
    case DataFieldCompositionWidth:
        return Field<int>([shot] { return shot->Width(); }, [s](int width) { s()->SetWidth(width); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Width (%1)"));
    case DataFieldCompositionHeight:
        return Field<int>([shot] { return shot->Height(); }, [s](int height) { s()->SetHeight(height); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Height (%1)"));
    case DataFieldCompositionFrameRate:
        return Field<double>([s] { return s()->FrameRate(); }, [s](double rate) { s()->SetFrameRate(rate); },
                             QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset FrameRate (%1)"));
    case DataFieldCompositionPixelAspectRatio:
        return Field<project::PAR>(
            [s] { return s()->PixelAspectRatio(); }, [s](project::PAR par) { s()->SetPixelAspectRatio(par); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Pixel Aspect Ratio (%1)"));
    case DataFieldCompositionInPoint:
        return Field<int>([shot] { return shot->InPoint(); }, [shot](int frame) { shot->SetInPoint(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot In Point (%1)"));
    case DataFieldCompositionOutPoint:
        return Field<int>([shot] { return shot->OutPoint(); },
                          [shot](int frame) { shot->SetOutPoint(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Out Point (%1)"));
    case DataFieldCompositionCti:
        return Field<int>([shot] { return shot->CurrentTimeIndicator(); },
                          [shot](int frame) { shot->SetCurrentTimeIndicator(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot CTI (%1)"));
    case DataFieldCompositionFogEnabled:
        return Field<bool>([r] { return r()->FogEnabled(); }, [r](bool on) { r()->SetFogEnabled(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Fog Enabled (%1)"));
    case DataFieldCompositionFogNear:
        return Field<float>(
            [r] { return r()->FogNearDistance(); }, [r](float d) { r()->SetFogNearDistance(d); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Fog Near Distance (%1)"));
    case DataFieldCompositionFogFar:
        return Field<float>(
            [r] { return r()->FogFarDistance(); }, [r](float d) { r()->SetFogFarDistance(d); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Fog Far Distance (%1)"));
    case DataFieldCompositionFogDensity:
        return Field<float>([r] { return r()->FogDensity(); }, [r](float d) { r()->SetFogDensity(d); },
                            QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Fog Density (%1)"));
    case DataFieldCompositionFogFalloff:
        return Field<project::CompositionRenderSettings::FalloffType>(
            [r] { return r()->FogFalloff(); },
            [r](project::CompositionRenderSettings::FalloffType falloff) { r()->SetFogFalloff(falloff); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Fog Fall Off (%1)"));
    case DataFieldCompositionMotionBlur:
        return Field<bool>(
            [r] { return r()->MotionBlurEnabled(); }, [r](bool on) { r()->SetMotionBlurEnabled(on); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Motion Blur Enabled (%1)"));
    case DataFieldCompositionShutterAngle:
        return Field<float>(
            [r] { return r()->ShutterAngle(); }, [r](float a) { r()->SetShutterAngle(a); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Shutter Angle (%1)"));
    case DataFieldCompositionShutterPhase:
        return Field<float>(
            [r] { return r()->ShutterPhase(); }, [r](float p) { r()->SetShutterPhase(p); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Shutter Phase (%1)"));
    case DataFieldCompositionFogColor:
        return Field<kcore::KtColorRGBA_32f>(
            [r] { return r()->FogColor(); }, [r](const kcore::KtColorRGBA_32f& c) { r()->SetFogColor(c); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Composite Shot Asset Fog Color (%1, %2, %3)"));
    default:
        return std::nullopt;
    }
}

// The automatic orientation of asset, camera and light layers, which share no base for it.
template <typename Layer>
FieldAccess AlignmentField(const std::shared_ptr<Layer>& layer, const char* undoText) {
    return Field<int>(
        [layer] { return static_cast<int>(layer->AutoOrientation()); },
        [layer](int value) { layer->SetAutoOrientation(static_cast<project::AutoOrient>(value)); }, undoText);
}

Access CommonLayerField(const project::LayerPtr& layer, DataField field) {
    switch (field) {
    case DataFieldLayerName:
        return NameField(layer, QT_TRANSLATE_NOOP("DataUtilities", "Set Layer Name ('%1')"));
    case DataFieldLayerVisible:
        return Field<bool>([layer] { return layer->IsVisible(); },
                           [layer](bool on) { layer->SetVisible(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Layer Visible (%1)"));
    case DataFieldLayerMuted:
        return Field<bool>([layer] { return layer->IsMuted(); }, [layer](bool on) { layer->SetMuted(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Layer Muted (%1)"));
    case DataFieldLayerLocked:
        return Field<bool>([layer] { return layer->IsLocked(); }, [layer](bool on) { layer->SetLocked(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Layer Locked (%1)"));
    case DataFieldLayerParent:
        return ReadOnly<kcore::KtID>([layer] { return layer->ParentLayerID(); });
    case DataFieldLayerStart:
        return Field<int>([layer] { return layer->StartFrame(); },
                          [layer](int frame) { layer->SetStartFrame(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Layer Start (%1)"));
    case DataFieldLayerEnd:
        return Field<int>([layer] { return layer->EndFrame(); },
                          [layer](int frame) { layer->SetEndFrame(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Layer End (%1)"));
    case DataFieldLayerDimensions:
        return Field<int>(
            [layer] { return static_cast<int>(layer->Dimensions()); },
            [layer](int value) { layer->SetDimensions(static_cast<project::LayerDimensions>(value)); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Layer Dimensions (%1)"));
    case DataFieldLayerMotionBlur:
        return Field<bool>([layer] { return layer->IsMotionBlurEnabled(); },
                           [layer](bool on) { layer->SetMotionBlur(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Asset Layer Motion Blur (%1)"));
    case DataFieldLayerBlendMode:
        return Field<int>([layer] { return static_cast<int>(layer->BlendMode()); },
                          [layer](int value) { layer->SetBlendMode(static_cast<project::Blend>(value)); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Layer Blend Mode (%1)"));
    default:
        return std::nullopt;
    }
}

Access AssetLayerField(const std::shared_ptr<project::AssetLayer>& layer, DataField field) {
    switch (field) {
    case DataFieldAssetLayerPromoteLights:
        return Field<bool>([layer] { return layer->PromoteLights(); },
                           [layer](bool on) { layer->SetPromoteLights(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Asset Layer Promote Lights (%1)"));
    case DataFieldAssetLayerAlignment:
        return AlignmentField(layer, QT_TRANSLATE_NOOP("DataUtilities", "Set Layer Alignment (%1)"));
    case DataFieldAssetLayerAssetStart:
        return Field<int>([layer] { return layer->AssetInstanceStart(); },
                          [layer](int frame) { layer->SetAssetInstanceStart(frame); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Asset Layer Start (%1)"));
    default:
        return std::nullopt;
    }
}

Access CameraLayerField(const std::shared_ptr<project::CameraLayer>& camera, DataField field) {
    switch (field) {
    case DataFieldCameraAlignment:
        return AlignmentField(camera, QT_TRANSLATE_NOOP("DataUtilities", "Set Camera Layer Alignment (%1)"));
    case DataFieldCameraDepthOfField:
        return Field<bool>([camera] { return camera->HasDepthOfField(); },
                           [camera](bool on) { camera->SetDepthOfField(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Camera Layer Depth of Field (%1)"));
    case DataFieldCameraNearClip:
        return Field<float>([camera] { return camera->NearClip(); },
                            [camera](float d) { camera->SetNearClip(d); },
                            QT_TRANSLATE_NOOP("DataUtilities", "Set Camera Layer Near Clip Distance (%1)"));
    case DataFieldCameraFarClip:
        return Field<float>([camera] { return camera->FarClip(); },
                            [camera](float d) { camera->SetFarClip(d); },
                            QT_TRANSLATE_NOOP("DataUtilities", "Set Camera Layer Far Clip Distance (%1)"));
    default:
        return std::nullopt;
    }
}

Access LightLayerField(const std::shared_ptr<project::LightLayer>& light, DataField field) {
    if (field == DataFieldLightAlignment)
        return AlignmentField(light, QT_TRANSLATE_NOOP("DataUtilities", "Set Light Layer Alignment (%1)"));
    if (field == DataFieldLightType)
        return Field<int>([light] { return static_cast<int>(light->LightSourceType()); },
                          [light](int value) {
                              light->SetLightSourceType(static_cast<project::LightLayer::LightType>(value));
                          },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Light Layer Type (%1)"));
    return std::nullopt;
}

Access TextLayerField(const std::shared_ptr<project::TextLayer>& text, DataField field) {
    switch (field) {
    case DataFieldTextMinX:
        return Field<float>([text] { return text->MinX(); }, [text](float v) { text->SetMinX(v); },
                            QT_TRANSLATE_NOOP("DataUtilities", "Set Text Layer MinX (%1)"));
    case DataFieldTextMaxX:
        return Field<float>([text] { return text->MaxX(); }, [text](float v) { text->SetMaxX(v); },
                            QT_TRANSLATE_NOOP("DataUtilities", "Set Text Layer MaxX (%1)"));
    case DataFieldTextMinY:
        return Field<float>([text] { return text->MinY(); }, [text](float v) { text->SetMinY(v); },
                            QT_TRANSLATE_NOOP("DataUtilities", "Set Text Layer MinY (%1)"));
    case DataFieldTextMaxY:
        return Field<float>([text] { return text->MaxY(); }, [text](float v) { text->SetMaxY(v); },
                            QT_TRANSLATE_NOOP("DataUtilities", "Set Text Layer MaxY (%1)"));
    default:
        return std::nullopt;
    }
}

// Every layer has the common fields; asset, camera, light and text layers add their own.
Access LayerField(DataType type, const QVariant& object, DataField field) {
    const project::LayerPtr layer = detail::LayerOf(type, object);
    if (Access common = CommonLayerField(layer, field))
        return common;
    switch (type) {
    case DataTypeAssetLayer:
        return AssetLayerField(std::static_pointer_cast<project::AssetLayer>(layer), field);
    case DataTypeCameraLayer:
        return CameraLayerField(std::static_pointer_cast<project::CameraLayer>(layer), field);
    case DataTypeLightLayer:
        return LightLayerField(std::static_pointer_cast<project::LightLayer>(layer), field);
    case DataTypeTextLayer:
        return TextLayerField(std::static_pointer_cast<project::TextLayer>(layer), field);
    default:
        return std::nullopt;
    }
}

Access MaskField(const project::MaskPtr& mask, DataField field) {
    if (field == DataFieldMaskName)
        return NameField(mask, QT_TRANSLATE_NOOP("DataUtilities", "Set Mask Name (%1)"));
    if (field == DataFieldMaskVisible)
        return Field<bool>([mask] { return mask->IsVisible(); }, [mask](bool on) { mask->SetVisible(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Mask Visible (%1)"));
    return std::nullopt;
}

Access EffectField(const project::EffectInstancePtr& effect, DataField field) {
    if (field == DataFieldEffectName)
        return NameField(effect, QT_TRANSLATE_NOOP("DataUtilities", "Set Effect Name (%1)"));
    if (field == DataFieldEffectEnabled)
        return Field<bool>([effect] { return effect->Enabled(); },
                           [effect](bool on) { effect->SetEnabled(on); },
                           QT_TRANSLATE_NOOP("DataUtilities", "Set Effect Enabled (%1)"));
    return std::nullopt;
}

Access TrackerField(const project::TrackerPtr& tracker, DataField field) {
    using project::Tracker;
    switch (field) {
    case DataFieldTrackerName:
        return NameField(tracker, QT_TRANSLATE_NOOP("DataUtilities", "Set Tracker Name (%1)"));
    case DataFieldTrackerType:
        return Field<int>([tracker] { return static_cast<int>(tracker->Type()); },
                          [tracker](int v) { tracker->SetType(static_cast<Tracker::TrackerType>(v)); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Tracker Type"));
    case DataFieldTrackerMethod:
        return Field<int>([tracker] { return static_cast<int>(tracker->Method()); },
                          [tracker](int v) { tracker->SetMethod(static_cast<Tracker::TrackerMethod>(v)); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Tracker Method"));
    case DataFieldTrackerPurpose:
        return Field<int>([tracker] { return static_cast<int>(tracker->Purpose()); },
                          [tracker](int v) { tracker->SetPurpose(static_cast<Tracker::TrackerPurpose>(v)); },
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Tracker Purpose"));
    case DataFieldTrackerDestination:
        return Field<kcore::KtID>([tracker] { return tracker->DestinationLayerID(); },
                                  [tracker](const kcore::KtID& id) { tracker->SetDestinationLayerID(id); },
                                  QT_TRANSLATE_NOOP("DataUtilities", "Set Tracker Destination Layer"));
    case DataFieldTrackerTransformation:
        return Field<unsigned int>([tracker] { return tracker->TransformationOptions(); },
                                   [tracker](unsigned int bits) { tracker->SetTransformationOptions(bits); },
                                   QT_TRANSLATE_NOOP("DataUtilities", "Set Tracker Transformation Options"));
    default:
        return std::nullopt;
    }
}

unsigned int TextureCount(const pyrel::TextureListPtr& textures) {
    return textures ? static_cast<unsigned int>(textures->Textures().size()) : 0u;
}

// Only the muzzle-flash effect has a texture count of its own.
Access Effect3DField(const project::Effect3DPtr& effect, DataField field) {
    if (field != DataFieldParticleTextureCount ||
        effect->EffectID() != pyrel::EffectGUID::MuzzleFlash3DEffect)
        return std::nullopt;
    const auto flash = std::dynamic_pointer_cast<pyrel::MuzzleFlash3DEffect>(effect);
    if (!flash)
        Fail("Invalid object");
    return ReadOnly<unsigned int>([flash] { return TextureCount(flash->TextureList()); });
}

Access EmitterSystemField(const pyrel::EmitterSystemPtr& emitter, DataField field) {
    if (field == DataFieldEmitterSystemName)
        return NameField(emitter, QT_TRANSLATE_NOOP("DataUtilities", "Set Emitter System Name (%1)"));
    if (field == DataFieldEmitterShapeType)
        return Field<int>(
            [emitter] { return static_cast<int>(emitter->Shape()->Type()); },
            [emitter](int type) { emitter->SetShape(static_cast<pyrel::EmitterShape::ShapeType>(type)); },
            QT_TRANSLATE_NOOP("DataUtilities", "Set Shape Type (%1)"));
    return std::nullopt;
}

// A member of the particle system's colour settings, written through the system so that it raises.
template <typename T>
FieldAccess ColorSettingField(const pyrel::ParticleSystemPtr& system, T pyrel::ColorSettings::*member,
                              const char* undoText) {
    return Field<T>([system, member] { return system->Color().*member; },
                    [system, member](T value) {
                        system->EditColor([&](pyrel::ColorSettings& colors) { colors.*member = value; });
                    },
                    undoText);
}

Access ParticleSystemField(const pyrel::ParticleSystemPtr& system, DataField field) {
    using pyrel::ColorSettings;
    switch (field) {
    case DataFieldParticleSystemName:
        return NameField(system, QT_TRANSLATE_NOOP("DataUtilities", "Set Particle System Name (%1)"));
    case DataFieldParticleTextureCount:
        return ReadOnly<unsigned int>([system] { return TextureCount(system->TextureList()); });
    case DataFieldParticleColorType:
        return ColorSettingField(system, &ColorSettings::ColorType,
                                 QT_TRANSLATE_NOOP("DataUtilities", "Set Particle System Color Type (%1)"));
    case DataFieldParticleAlphaType:
        return ColorSettingField(system, &ColorSettings::AlphaType,
                                 QT_TRANSLATE_NOOP("DataUtilities", "Set Particle System Alpha Type (%1)"));
    case DataFieldParticleColorMix:
        return ColorSettingField(system, &ColorSettings::ColorMix,
                                 QT_TRANSLATE_NOOP("DataUtilities", "Set Particle System Color Mix (%1)"));
    case DataFieldParticleAlphaMix:
        return ColorSettingField(system, &ColorSettings::AlphaMix,
                                 QT_TRANSLATE_NOOP("DataUtilities", "Set Particle System Alpha Mix (%1)"));
    case DataFieldParticleColorLoops:
        return ColorSettingField(system, &ColorSettings::ColorLoops,
                                 QT_TRANSLATE_NOOP("DataUtilities", "Set Particle System Color Loops (%1)"));
    case DataFieldParticleAlphaLoops:
        return ColorSettingField(system, &ColorSettings::AlphaLoops,
                                 QT_TRANSLATE_NOOP("DataUtilities", "Set Particle System Alpha Loops (%1)"));
    case DataFieldParticleColorUseKey:
        return ColorSettingField(
            system, &ColorSettings::ColorUseKey,
            QT_TRANSLATE_NOOP("DataUtilities", "Set Particle System Color Use Key (%1)"));
    case DataFieldParticleAlphaUseKey:
        return ColorSettingField(
            system, &ColorSettings::AlphaUseKey,
            QT_TRANSLATE_NOOP("DataUtilities", "Set Particle System Alpha Use Key (%1)"));
    default:
        return std::nullopt;
    }
}

// Deflectors and forces: a name and the read-only type of their collider.
template <typename Holder>
Access ColliderHolderField(const std::shared_ptr<Holder>& holder, DataField field, DataField nameField,
                           DataField colliderField, const char* nameText) {
    if (field == nameField)
        return NameField(holder, nameText);
    if (field == colliderField)
        return ReadOnly<int>([holder] { return static_cast<int>(holder->Shape()->Type()); });
    return std::nullopt;
}

// The accessor of a field of a coded object; nullopt when the code has no such field. A code
// outside the tables also gives nullopt; an object that is not the code's throws.
Access Resolve(DataType type, const QVariant& object, DataField field) {
    if (IsLayerType(type))
        return LayerField(type, object, field);
    switch (type) {
    case DataTypeProject:
        return ProjectField(ObjectOf<project::Project>(object), field);
    case DataTypeSequence:
        return SequenceField(ObjectOf<project::EditorSequence>(object), field);
    case DataTypeVideoTrack:
        return VideoTrackField(ObjectOf<project::VideoTrack>(object), field);
    case DataTypeAudioTrack:
        return AudioTrackField(ObjectOf<project::AudioTrack>(object), field);
    case DataTypeVisualObject:
        return ClipField(ObjectOf<project::VisualObject>(object), DataFieldVisualObjectName, field,
                         {QT_TRANSLATE_NOOP("DataUtilities", "Set Visual Object Name (%1)"),
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Visual Object End (%1)"),
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Visual Object Instance Start (%1)")});
    case DataTypeAudioObject:
        return ClipField(ObjectOf<project::AudioObject>(object), DataFieldAudioObjectName, field,
                         {QT_TRANSLATE_NOOP("DataUtilities", "Set Audio Object Name (%1)"),
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Audio Object End (%1)"),
                          QT_TRANSLATE_NOOP("DataUtilities", "Set Audio Object Instance Start (%1)")});
    case DataTypeTransition:
        return TransitionField(ObjectOf<project::Transition>(object), field);
    case DataTypeBinFolder:
        return FolderField(ObjectOf<project::BinFolder>(object), field);
    case DataTypeMediaAsset:
        return MediaField(ObjectOf<project::MediaAsset>(object), field);
    case DataTypeImageAsset:
        return ImageField(ObjectOf<project::ImageAsset>(object), field);
    case DataTypeSolidAsset:
        return PlaneField(ObjectOf<project::SolidAsset>(object), field);
    case DataTypeCompositionAsset:
        return CompositionField(ObjectOf<project::CompositionAsset>(object), field);
    case DataTypeMask:
        return MaskField(ObjectOf<project::Mask>(object), field);
    case DataTypeVisualEffect:
    case DataTypeAudioEffect:
        return EffectField(ObjectOf<project::EffectInstance>(object), field);
    case DataTypeTracker:
        return TrackerField(ObjectOf<project::Tracker>(object), field);
    case DataTypeEffect3D:
        return Effect3DField(ObjectOf<project::Abstract3DEffect>(object), field);
    case DataTypeEmitterSystem:
        return EmitterSystemField(ObjectOf<pyrel::EmitterSystem>(object), field);
    case DataTypeParticleSystem:
    case DataTypeFreeParticleSystem:
        return ParticleSystemField(ObjectOf<pyrel::ParticleSystem>(object), field);
    case DataTypeDeflector:
        return ColliderHolderField(ObjectOf<pyrel::Deflector>(object), field, DataFieldDeflectorName,
                                   DataFieldDeflectorColliderType,
                                   QT_TRANSLATE_NOOP("DataUtilities", "Set Deflector Name (%1)"));
    case DataTypeForce:
        return ColliderHolderField(ObjectOf<pyrel::Force>(object), field, DataFieldForceName,
                                   DataFieldForceColliderType,
                                   QT_TRANSLATE_NOOP("DataUtilities", "Set Force Name (%1)"));
    default:
        return std::nullopt;
    }
}

} // namespace

QVariant GetFieldValue(DataType type, const QVariant& object, DataField field) {
    const Access access = Resolve(type, object, field);
    if (!access)
        Fail("Unknown object type or field");
    return access->read();
}

QString SetFieldValue(DataType type, const QVariant& object, DataField field, const QVariant& value) {
    const Access access = Resolve(type, object, field);
    if (!access || !access->write)
        Fail("Unknown object type");
    return access->write(value);
}

namespace {

void SendFieldChanges(const QList<int>& fields, const std::function<void(const std::int32_t*)>& send) {
    for (const int field : fields) {
        const std::int32_t code = field;
        send(&code);
    }
}

} // namespace

void NotifyMediaFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                              const QList<int>& fields) {
    SendFieldChanges(fields, [&](const std::int32_t* field) {
        SendModelChangeMessage(window, ModelKindMedia, ModelChangeDataChanged, type, &id, field);
    });
}

void NotifySequenceFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                 const QList<int>& fields) {
    SendFieldChanges(fields, [&](const std::int32_t* field) {
        SendModelChangeMessage(window, ModelKindSequence, ModelChangeDataChanged, type, &id, field);
    });
}

void NotifyCompositionFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                    const kcore::KtID& composition, const QList<int>& fields) {
    SendFieldChanges(fields, [&](const std::int32_t* field) {
        SendCompositionModelChangeMessage(window, &composition, ModelChangeDataChanged, type, &id, field);
    });
}

} // namespace oxel::ui::common::DataUtilities
