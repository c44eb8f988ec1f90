/*
 * Compares chosen layers or the shot itself with the wanted values and pushes an undoable command
 * for what differs. The layer functions loop over the list they are given and go through small
 * push helpers, which address a layer either by its ID for plain fields or as an object for static
 * property values. Fitting to the frame builds on centring and on a measuring helper that reports
 * sizes in square pixels. Parenting and dimension changes may also talk to the user, and return
 * whether the request went through.
 */
#include <composition/LayerAttributeOperations.h>

#include <composition/CompositionSelectionQueries.h>
#include <composition/LayerCommands.h>
#include <composition/PropertyDataCommands.h>

#include <model/AssetMetaTypes.h>
#include <model/AssetQueries.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMakers.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/Scale3DLinked.h>
#include <model/TreeItem.h>
#include <model/UserPrompts.h>
#include <model/ValueMetaTypes.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/GradeLayer.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

#include <QCoreApplication>

namespace oxel::ui::composition {

using common::TreeItem;
using kcore::KtID;
using kcore::matl::KtPoint3_32f;

namespace {

// All texts here are looked up under this one translation context, so a text moved to another
// context needs its translations moved too.
QString Tr(const char* text) {
    return QCoreApplication::translate("CompositionActions", text);
}

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

int TypeOf(const project::LayerPtr& layer) {
    return common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type()));
}

void PushLayerField(const CompositionModelPtr& model, const project::LayerPtr& layer, int field,
                    const QVariant& value) {
    Push(new SetDataCmd(model, TypeOf(layer), layer->ID(), field, value));
}

void PushStatic(const CompositionModelPtr& model, const project::LayerPtr& layer, int control,
                const std::string& key, const QVariant& value) {
    Push(new SetStaticPropertyDataCmd(model, TypeOf(layer), QVariant::fromValue(layer), control, key, value));
}

// Zero in either field means that there is nothing to measure; FitLayerToFrame tests for that
// before it divides.
struct SquareSize {
    int width = 0;
    int height = 0;
};

// The layer's picture in square pixels; empty when it has none to measure.
SquareSize SquarePixelSize(const CompositionModelPtr& model, const project::LayerPtr& layer) {
    switch (layer->Type()) {
    // Grade and text layers give their size directly, with no pixel aspect ratio applied; text
    // sizes lose their fraction.
    case project::LayerType::GradeLayer: {
        const auto& grade = static_cast<const project::GradeLayer&>(*layer);
        return {grade.Width(), grade.Height()};
    }
    case project::LayerType::TextLayer: {
        const auto& text = static_cast<const project::TextLayer&>(*layer);
        return {int(text.Width()), int(text.Height())};
    }
    // Only asset layers go on to the code after the switch, which makes the cast to AssetLayer
    // below valid.
    case project::LayerType::AssetLayer:
        break;
    default:
        return {};
    }
    const project::ProjectPtr project = model->Project();
    if (!project)
        return {};
    const project::AssetPtr asset = static_cast<const project::AssetLayer&>(*layer).Asset(project->Assets());
    if (!asset)
        return {};
    double ratio = 1.0;
    switch (asset->Type()) {
    case project::AssetType::SolidAsset:
        ratio = project::AudioVideoSettings::PARValue(
            std::static_pointer_cast<project::SolidAsset>(asset)->PixelAspectRatio());
        break;
    // Offline images and media count as having no size, while solids and nested shots are not
    // asked whether they are offline.
    case project::AssetType::ImageAsset:
        if (asset->IsOffline())
            return {};
        ratio = project::AudioVideoSettings::PARValue(
            std::static_pointer_cast<project::ImageAsset>(asset)->PixelAspectRatio());
        break;
    case project::AssetType::CompositionAsset:
        ratio =
            std::static_pointer_cast<project::CompositionAsset>(asset)->Settings().PixelAspectRatioValue();
        break;
    case project::AssetType::MediaAsset: {
        if (asset->IsOffline())
            return {};
        // The media may have no video stream, as with sound alone, and then has no picture to
        // measure.
        const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
        const project::MediaVideoStreamPtr video = media ? media->VideoStream() : nullptr;
        if (!video)
            return {};
        ratio = project::AudioVideoSettings::PARValue(video->AspectRatio());
        break;
    }
    default:
        return {};
    }
    // Only the width is corrected, and its fraction dropped: a 720 x 480 picture with a ratio of
    // 1.5 counts as 1080 x 480.
    return {int(asset->Width() * ratio), asset->Height()};
}

} // namespace

void SetLayersVisibility(const CompositionModelPtr& model, const QList<project::LayerPtr>& layers,
                         bool visible) {
    for (const project::LayerPtr& layer : layers)
        if (layer->IsVisible() != visible)
            PushLayerField(model, layer, common::DataFieldLayerVisible, visible);
}

void SetLayersMotionBlur(const CompositionModelPtr& model, const QList<project::LayerPtr>& layers,
                         bool enabled) {
    for (const project::LayerPtr& layer : layers)
        if (layer->IsMotionBlurEnabled() != enabled)
            PushLayerField(model, layer, common::DataFieldLayerMotionBlur, enabled);
}

void SetLayersBlendMode(const CompositionModelPtr& model, const QList<project::LayerPtr>& layers, int mode) {
    // The cast lets the layer's enum value be compared with the plain number the caller passes.
    for (const project::LayerPtr& layer : layers)
        if (int(layer->BlendMode()) != mode && layer->Dimensions() != project::LayerDimensions::Unrolled3D)
            PushLayerField(model, layer, common::DataFieldLayerBlendMode, mode);
}

bool SetLayersParent(const CompositionModelPtr& model, const QList<project::LayerPtr>& layers,
                     const KtID& parent) {
    bool refused = false;
    for (const project::LayerPtr& layer : layers) {
        // Skips the layer chosen as its own parent without counting it as refused, and the layer
        // that already has this parent. With a null parent the second test also skips layers that
        // have none.
        if (layer->ID() == parent || layer->ParentLayerID() == parent)
            continue;
        if (parent.IsNull()) {
            Push(new SetParentLayerCmd(model, layer, nullptr));
            continue;
        }
        const project::LayerPtr parentLayer = model->GetLayer(parent);
        // The walk starts at the wanted parent and climbs. If B is a child of A, parenting A to B
        // climbs from B to A, finds the layer itself and is refused.
        if (IsInParentChain(model, layer->ID(), parent)) {
            refused = true;
            continue;
        }
        Push(new SetParentLayerCmd(model, layer, parentLayer));
    }
    // Collected over the loop, so that several refused layers give a single message.
    if (refused)
        common::ShowWarning(PromptParent(model),
                            Tr("At least one parent layer could not be set as this would "
                               "have led to a cyclical dependency."));
    return !refused;
}

bool SetLayersDimension(const CompositionModelPtr& model, const QList<project::LayerPtr>& layers,
                        int dimension) {
    const project::CompositionAssetPtr composition = model->Composition();
    // Asked before any command is pushed, so that a Cancel leaves the caller's step without
    // changes from here.
    if (dimension != int(project::LayerDimensions::Dimensions2D) && !composition->Is3D()) {
        const QMessageBox::StandardButton answer = common::AskQuestion(
            PromptParent(model),
            Tr("Composite shots cannot contain 3D layers without a camera. \n\nDo you want to add a camera?"),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes)
            return false;
        // The camera goes in at index 0 ahead of the dimension commands, so undoing the step takes
        // the layers back first and the camera out last.
        Push(new InsertLayerCmd(model, common::CreateNewCameraLayer(composition, 17.72f, 100.0f), 0));
    }
    for (const project::LayerPtr& layer : layers) {
        if (int(layer->Dimensions()) == dimension)
            continue;
        // An asset layer that cannot unroll is passed over silently; the function still returns
        // true for it.
        if (layer->Type() == project::LayerType::AssetLayer &&
            dimension == int(project::LayerDimensions::Unrolled3D) &&
            static_cast<const project::AssetLayer&>(*layer).AssetType() !=
                project::AssetType::CompositionAsset)
            continue;
        Push(new SetLayerDimensionsCmd(model, layer, dimension));
    }
    return true;
}

void FitLayerToFrame(const CompositionModelPtr& model, const project::LayerPtr& layer, int mode) {
    // Centring comes first because it needs no size: a layer that cannot be measured is still
    // centred when the function returns early below.
    CenterLayerInFrame(model, layer);
    const project::AudioVideoSettings& settings = model->Composition()->Settings();
    // The frame's width is converted to square pixels as well, so that it can be divided by the
    // layer's width in the same unit.
    const int frameWidth = int(settings.Width() * settings.PixelAspectRatioValue());
    const int frameHeight = settings.Height();
    const SquareSize size = SquarePixelSize(model, layer);
    // Without a size there is no scale that fits.
    if (size.width <= 0 || size.height <= 0)
        return;
    // Scales are percentages. For a 1920 x 1080 frame and a 960 x 1080 layer, sx is 200 and sy is
    // 100: mode 1 scales both axes by 200, mode 2 both by 100, and any other mode uses 200 across
    // and 100 down.
    const double sx = double(frameWidth) / size.width * 100.0;
    const double sy = double(frameHeight) / size.height * 100.0;
    common::Scale3DLinked scale;
    switch (mode) {
    case 1:
        scale.scale = {sx, sx, 0.0};
        scale.linked = true;
        break;
    case 2:
        scale.scale = {sy, sy, 0.0};
        scale.linked = true;
        break;
    default:
        scale.scale = {sx, sy, 0.0};
        scale.linked = false;
        break;
    }
    // The linked flag is written twice, inside the scale value and as a property of its own, and
    // the two must agree.
    PushStatic(model, layer, TreeItem::ControlScaleLinked, project::keys::kScale, QVariant::fromValue(scale));
    PushStatic(model, layer, TreeItem::ControlSwitch, project::keys::kScaleLinked, scale.linked);
    // The rotation about Z and the anchor point are reset too, since the scale was worked out for
    // an unrotated picture placed around its anchor.
    PushStatic(model, layer, TreeItem::ControlAngle, project::keys::kRotationZ, 0.0f);
    PushStatic(model, layer, TreeItem::ControlPoint3D, project::keys::kAnchorPoint,
               QVariant::fromValue(KtPoint3_32f(0, 0, 0)));
}

void CenterLayerInFrame(const CompositionModelPtr& model, const project::LayerPtr& layer) {
    PushStatic(model, layer, TreeItem::ControlPoint3D, project::keys::kPosition,
               QVariant::fromValue(KtPoint3_32f(0, 0, 0)));
}

void AlignLayersToPlayhead(const CompositionModelPtr& model, const QList<project::LayerPtr>& layers,
                           int frame) {
    common::ScopedTransaction transaction(Tr("Align Layers to Playhead"));
    // OffsetLayerCmd takes the new start first and the old one second. Layers that already start
    // at the frame are left out.
    for (const project::LayerPtr& layer : layers)
        if (layer->StartFrame() != frame)
            Push(new OffsetLayerCmd(model, layer, frame, layer->StartFrame()));
}

void SetInOutPointsToContents(const CompositionModelPtr& model) {
    int start = 0;
    int end = 0;
    // Fills both values through its reference parameters; they then go through the same comparison
    // as points set by hand.
    common::GetCompositionContentRange(*model->Composition(), start, end);
    SetInOutPoints(model, start, end);
}

void SetInOutPoints(const CompositionModelPtr& model, int in, int out) {
    const project::CompositionAssetPtr composition = model->Composition();
    // The two points are compared separately, so a call may push no command, one or two.
    if (composition->InPoint() != in)
        Push(new SetDataCmd(model, common::DataTypeCompositionAsset, composition->ID(),
                            common::DataFieldCompositionInPoint, in));
    if (composition->OutPoint() != out)
        Push(new SetDataCmd(model, common::DataTypeCompositionAsset, composition->ID(),
                            common::DataFieldCompositionOutPoint, out));
}

} // namespace oxel::ui::composition
