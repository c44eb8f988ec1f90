// The media model's operations on behalf of the panels: each turns a request into commands pushed
// on the command processor, one transaction where several belong together.

#include <media/MediaModel.h>

#include <media/MediaCommands.h>
#include <media/MediaImport.h>

#include <common/document/NotifyUtilities.h>
#include <common/document/RelinkAsset.h>
#include <model/CommandProcessor.h>
#include <model/ObjectTypeCodes.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaManager.h>
#include <project/MediaVideoStream.h>
#include <project/SolidAsset.h>

#include <media/KtAbstractMediaFile.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

// The context string is part of the key under which translations are found, so it has to match the
// one in the translation files.
QString Tr(const char* text) {
    return QCoreApplication::translate("MediaModel", text);
}

// The comparison is case-sensitive and the list is lower-case, so the caller has to lower the
// suffix first.
bool IsImageSuffix(const QString& suffix) {
    static const QStringList suffixes = {
        QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("tiff"), QStringLiteral("tif"),
        QStringLiteral("bmp"),  QStringLiteral("gif"), QStringLiteral("png")};
    return suffixes.contains(suffix);
}

// The folder of the bin by identifier; empty for the root.
project::BinFolderPtr TargetFolder(const project::BinFolder& root, const kcore::KtID& id) {
    return id.IsNull() ? project::BinFolderPtr() : root.FindFolderByID(id);
}

// A model without a document skips the check.
void CheckVideoMemory(const MediaModelPtr& model, int width, int height) {
    if (const std::shared_ptr<OxelDocument> document = model->Document())
        document->CheckVideoMemory(width, height, true);
}

// Looks in the project's asset list, not in the model's cache. An asset of another kind gives an
// empty pointer, which the edit operations take as nothing to do.
template <typename Kind>
std::shared_ptr<Kind> AssetOfKind(const MediaModelPtr& model, const kcore::KtID& id) {
    return std::dynamic_pointer_cast<Kind>(model->Project()->Assets().GetByID(id));
}

project::CompositionAssetPtr NewComposition(const MediaModelPtr& model, const CompositionAssetInfo& info) {
    const project::CompositionAssetPtr composition =
        project::CompositionAsset::Create(info.name, project::AudioVideoSettings::Preset_None, info.duration);
    // The shot is not in the bin yet, so its settings can be written directly without an undo
    // step. Name and duration are passed to Create above because ApplyCompositionSettings does not
    // set them.
    MediaModel::ApplyCompositionSettings(model->Project(), composition, info);
    return composition;
}

} // namespace

kcore::KtID MediaModel::AddNewMedia(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                    const QStringList& paths) {
    kcore::KtID first;
    ScopedTransaction transaction(Tr("Add New Media"));
    for (const QString& path : paths) {
        // Only the part after the last dot counts: "shot.v2.PNG" gives "png" and becomes an image
        // asset, while "clip.mp4" is not in the list and goes to AddMediaAsset.
        const project::AssetPtr asset = IsImageSuffix(QFileInfo(path).suffix().toLower())
                                            ? AddImageAsset(model, folder, path)
                                            : AddMediaAsset(model, folder, path);
        // Assigned only while still null, so later paths do not replace the identifier of the
        // first asset.
        if (first.IsNull())
            first = asset->ID();
    }
    return first;
}

// Folders are copied before assets, and created follows that order. The two lists are not
// compared: an asset listed together with its own folder is copied once inside the folder's copy
// and once beside itself.
void MediaModel::DuplicateItems(const MediaModelPtr& model, const QList<project::BinFolderPtr>& folders,
                                const QList<project::AssetPtr>& assets, kcore::KtList<kcore::KtID>& created) {
    ScopedTransaction transaction(Tr("Duplicate items"));
    const project::BinFolder& root = model->Project()->Assets().Bin();
    for (const project::BinFolderPtr& folder : folders) {
        const project::BinFolderPtr target = TargetFolder(root, root.FindParentFolderID(folder->ID()));
        const project::BinFolderPtr copy = DuplicateFolder(model, target, folder);
        // Takes the identifiers found in the copied folder, where the asset loop below adds just
        // one for each asset.
        created.Append(copy->FindIDsIntoFolder());
    }
    for (const project::AssetPtr& asset : assets) {
        const project::BinFolderPtr target =
            TargetFolder(root, root.FindFolderIDContainingAsset(asset->ID()));
        created.Append(DuplicateAsset(model, target, asset, 0)->ID());
    }
}

// The identifier exists from Create on, so it can be returned without asking the model. No
// transaction is needed for a single insertion.
kcore::KtID MediaModel::CreatePlane(const MediaModelPtr& model, const SolidAssetInfo& info,
                                    const project::BinFolderPtr& folder) {
    const project::SolidAssetPtr plane =
        project::SolidAsset::Create(info.name, info.color, info.width, info.height, info.pixelAspectRatio);
    InsertAsset(model, folder, plane, 0);
    return plane->ID();
}

kcore::KtID MediaModel::CreateComposition(const MediaModelPtr& model, const CompositionAssetInfo& info,
                                          const project::BinFolderPtr& folder, bool warn) {
    const project::CompositionAssetPtr composition = NewComposition(model, info);
    InsertAsset(model, folder, composition, 0);
    // Checked after the insertion, so the shot is already in the bin whatever the check reports.
    if (warn)
        CheckVideoMemory(model, composition->Width(), composition->Height());
    return composition->ID();
}

kcore::KtID MediaModel::MakeCompositeShot(const MediaModelPtr& model, const CompositionAssetInfo& info,
                                          const project::BinFolderPtr& folder, const kcore::KtID& source,
                                          bool warn) {
    const project::CompositionAssetPtr composition = NewComposition(model, info);
    // Throws for a source that is not cached. This and the length calculation come before the
    // transaction, so a refusal leaves no step begun.
    const project::AssetPtr asset = model->GetAsset(source);
    const project::AssetLayerPtr layer = project::AssetLayer::Create(asset);
    layer->SetAssetInstanceStart(0);
    // Lengths are asked for at the new shot's rate, because the layer's end is counted in that
    // shot's frames, not in the source's.
    const double rate = composition->Settings().FrameRate();
    // The fallback length. An image or plane keeps it, as does a media file that is unreadable or
    // has no stream to measure: with a duration of 250 the layer ends at 250.
    int end = info.duration;
    switch (asset->Type()) {
    case project::AssetType::MediaAsset: {
        const auto media = std::static_pointer_cast<project::MediaAsset>(asset);
        const kstw::media::KtAbstractMediaFile* file = media->MediaFile();
        // The null test must stand before the status calls, which dereference the file.
        const bool readable = media->MediaFileStatus() == project::MediaAsset::Ok && file != nullptr &&
                              (file->Status() == 0 || file->Status() == 13);
        // Picture goes before sound: for a file with both, the video stream alone sets the length.
        // The audio branch is reached only when there is no video.
        if (readable && media->HasVideo()) {
            if (const project::MediaVideoStreamPtr video = media->VideoStream())
                end = video->FrameCount(rate);
        } else if (readable && media->HasAudio()) {
            if (const project::MediaAudioStreamPtr audio = media->AudioStream())
                end = audio->FrameCount(rate);
        }
        break;
    }
    case project::AssetType::CompositionAsset:
        // A nested shot brings its own length, converted to the new shot's rate, so info.duration
        // does not limit the layer.
        end = std::static_pointer_cast<project::CompositionAsset>(asset)->Settings().FrameCount(rate);
        break;
    default:
        break;
    }
    layer->SetEndFrame(end);
    ScopedTransaction transaction(Tr("Make Composite Shot"));
    // The shot goes in before its layer, because InsertLayer names the composition by identifier.
    // The transaction joins both, so one undo takes back the layer and the shot together.
    InsertAsset(model, folder, composition, 0);
    InsertLayer(model, layer, composition->ID(), 0);
    if (warn)
        CheckVideoMemory(model, composition->Width(), composition->Height());
    return composition->ID();
}

// Writes straight into the object, with no command and no notification; for a shot already in the
// bin, EditComposition is the undoable way.
void MediaModel::ApplyCompositionSettings(const project::ProjectPtr& project,
                                          const project::CompositionAssetPtr& composition,
                                          const CompositionAssetInfo& info) {
    project::AudioVideoSettings& settings = composition->Settings();
    settings.SetWidth(info.width);
    settings.SetHeight(info.height);
    settings.SetFrameRate(info.frameRate);
    settings.SetPixelAspectRatio(info.pixelAspectRatio);
    settings.SetCustomPixelAspectRatio(info.pixelAspectValue);
    // The audio rate comes from the project's sequence, not from info, in line with
    // MediaModel::BeforeDataChanged, which later keeps it in step. Without a sequence the rate
    // already set stays.
    if (project && project->Sequence())
        settings.SetAudioSampleRate(project->Sequence()->Settings().AudioSampleRate());
    project::CompositionRenderSettings& render = composition->RenderSettings();
    render.SetFogEnabled(info.fogEnabled);
    render.SetFogNearDistance(info.fogNearDistance);
    render.SetFogFarDistance(info.fogFarDistance);
    render.SetFogDensity(info.fogDensity);
    render.SetFogFalloff(info.fogFalloff);
    render.SetFogColor(info.fogColor);
    render.SetMotionBlurEnabled(info.motionBlurEnabled);
    render.SetShutterAngle(info.shutterAngle);
    render.SetShutterPhase(info.shutterPhase);
}

void MediaModel::EditComposition(const MediaModelPtr& model, const kcore::KtID& id,
                                 const CompositionAssetInfo& info, bool warn) {
    const auto composition = AssetOfKind<project::CompositionAsset>(model, id);
    // The order matters: the pointer is tested before it is dereferenced. An edit that would
    // change nothing is dropped here, so it leaves no empty step on the undo stack.
    if (!composition || info.Matches(*composition) ||
        EditCompositionAssetCmd::Changes(*composition, info).empty())
        return;
    // Compared before the push, since once the edit is applied the shot has the size in info and
    // the difference is gone. Going from 1280x720 to 1920x1080 counts as resized; a new name alone
    // does not.
    const bool resized = info.width != composition->Width() || info.height != composition->Height();
    CommandProcessor::Instance().Push(new EditCompositionAssetCmd(model, composition, info));
    if (resized && warn)
        CheckVideoMemory(model, info.width, info.height);
}

void MediaModel::EditPlane(const MediaModelPtr& model, const kcore::KtID& id, const SolidAssetInfo& info) {
    const auto plane = AssetOfKind<project::SolidAsset>(model, id);
    // The same three tests as in EditComposition guard this and the two edits below; a plane of
    // the wrong kind or without a real change pushes nothing.
    if (!plane || info.Matches(*plane) || EditSolidAssetCmd::Changes(*plane, info).empty())
        return;
    CommandProcessor::Instance().Push(new EditSolidAssetCmd(model, plane, info));
}

void MediaModel::EditImage(const MediaModelPtr& model, const kcore::KtID& id, const ImageAssetInfo& info) {
    const auto image = AssetOfKind<project::ImageAsset>(model, id);
    if (!image || info.Matches(*image) || EditImageAssetCmd::Changes(*image, info).empty())
        return;
    CommandProcessor::Instance().Push(new EditImageAssetCmd(model, image, info));
}

void MediaModel::EditMedia(const MediaModelPtr& model, const kcore::KtID& id, const MediaAssetInfo& info) {
    const auto media = AssetOfKind<project::MediaAsset>(model, id);
    if (!media || info.Matches(*media) || EditMediaAssetCmd::Changes(*media, info).empty())
        return;
    CommandProcessor::Instance().Push(new EditMediaAssetCmd(model, media, info));
}

// Pushes no command, so a reload cannot be undone. The file is read first and data derived from it
// is renewed next; the notifications come last, so that views answering them meet the new content.
void MediaModel::ReloadAsset(const MediaModelPtr& model, const project::AssetPtr& asset) {
    if (!asset)
        return;
    const std::shared_ptr<OxelDocument> document = model->Document();
    switch (asset->Type()) {
    case project::AssetType::MediaAsset: {
        auto media = std::static_pointer_cast<project::MediaAsset>(asset);
        if (media->MediaFileStatus() == project::MediaAsset::Ok) {
            media->Sleep();
            media->Wake();
        } else if (const project::ProjectPtr project = model->Project()) {
            // A file that was missing or could not be read has no reader to wake: it is opened
            // anew, so that a repaired one is read.
            project->Media().TryReload(media);
        }
        // Set on both paths above, whether the reader was woken or the file opened anew.
        media->SetDirty(true);
        if (document)
            ConformSoundAgain(*document, media);
        break;
    }
    case project::AssetType::ImageAsset: {
        const auto image = std::static_pointer_cast<project::ImageAsset>(asset);
        image->Sleep();
        image->Wake();
        image->SetDirty(true);
        // Pixel data is filed by file name, so the old picture has to be dropped before views are
        // told to draw again.
        if (document)
            NotifyUtilities::RemovePixelData(*document, image->Filename());
        break;
    }
    // Planes and composite shots have no file to read; for them only the notifications below are
    // sent.
    default:
        break;
    }
    // Speaks for the asset itself, to observers of the model; the call after it reaches the places
    // where the asset is used. Without a document, 0 stands in for the window handle there.
    model->NotifyDataChanged(DataUtilities::AssetObjectType(static_cast<std::uint32_t>(asset->Type())),
                             asset->ID(), DataFieldAssetReloaded, 1, QVariant());
    NotifyUtilities::NotifyAssetInstances(document ? document->GetMainWindowHandle() : 0,
                                          model->Project()->Assets(), asset, QList<int>{DataFieldAsset});
}

} // namespace oxel::ui::media
