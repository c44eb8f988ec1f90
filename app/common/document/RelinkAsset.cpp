/*
 * Points the project at files that have moved, starting from one the user picks, and brings
 * pixels, sound and models up to date. RelinkMissingAsset and RelinkMissingTexture take the same
 * path: check, ask, store the new path, drop pixels, let RelinkTheOthers carry the move over to
 * other files, mark the project modified. What changed travels in a RelinkOutcome, which
 * NotifyRelinkedAssets needs, so the notices come after the relinking, as in RelinkAsset. The only
 * state kept here is the adapter that RelinkDialogs::Replace installs in front of the user
 * prompts.
 */
#include <common/document/RelinkAsset.h>
#include <model/MetadataKeys.h>

#include <common/document/BatchRelinker.h>
#include <common/document/NotifyUtilities.h>
#include <common/document/OxelDocument.h>
#include <model/AssetQueries.h>
#include <model/CommandProcessor.h>
#include <model/DataFields.h>
#include <model/DataType.h>
#include <model/ObjectTypeCodes.h>
#include <model/UserPrompts.h>
#include <model/WindowMessages.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <project/ProjectTextureImageCache.h>

#include <vimra/Vimra.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace oxel::ui::common {
namespace {

// The project's metadata that names the timeline the user works on, and the values it holds.
constexpr std::uint32_t kCurrentTimelineKind = common::MetadataKeyTimelineKind;
constexpr std::uint32_t kCurrentComposition = common::MetadataKeyTimelineId;

// The texts are looked up under the context "NotifyUtilities"; translations filed under another
// context would not be found.
QString Tr(const char* text) {
    return QCoreApplication::translate("NotifyUtilities", text);
}

// Where the chooser starts: the old file's folder while it exists, else the desktop.
QString StartFolder(const QFileInfo& old, bool sequence) {
    // absolutePath() drops the last part of the path. For the file /a/b/clip.mov this is /a/b,
    // which must exist; for a sequence stored as the folder /a/shots it is /a, used only while
    // /a/shots itself is still a folder.
    const QString folder = old.absolutePath();
    if (sequence ? old.isDir() : QFileInfo(folder).isDir())
        return folder;
    return DesktopOrHomeFolder();
}

// Qt's own dialog, so that the filter matches file names whatever their case ("CLIP.MOV" is a
// movie) on every desktop.
QString AskForFile(QWidget* parent, const QFileInfo& old, const QString& label) {
    // The old file's own extension comes first: for "clip.mov" and the label "Media Files" the
    // filter starts with "Media Files (*.mov)", and the supported media types follow as further
    // choices.
    const QString filter =
        QStringLiteral("%1 (*.%2);;%3").arg(label, old.suffix(), GetSupportedMediaFilesFilter());
    return ChooseOpenFileName(parent, Tr("Choose a file to relink '%1'").arg(old.fileName()),
                              StartFolder(old, false), filter, QFileDialog::DontUseNativeDialog);
}

// Runs after the chosen object was relinked, so oldPath must be a copy taken before that. The
// results are appended, which keeps the chosen object first in the outcome.
void RelinkTheOthers(OxelDocument& document, const project::ProjectPtr& project, const std::wstring& oldPath,
                     const std::wstring& newPath, RelinkOutcome& outcome) {
    const BatchRelinker batch(oldPath, newPath, project);
    for (const project::AssetPtr& other : batch.RelinkedAssets()) {
        // Only image assets have pixels to drop here; other assets are just recorded. The name is
        // read after the batch has run.
        if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(other))
            NotifyUtilities::RemovePixelData(document, image->Filename());
        outcome.assets.push_back(other);
    }
    for (const std::shared_ptr<project::TextureImage>& image : batch.RelinkedTextureImages()) {
        NotifyUtilities::RemovePixelData(document, image->FilePath());
        outcome.textureImages.push_back(image);
    }
}

// Makes a RelinkDialogs look like the full set of user prompts. Both pointers are borrowed, so the
// dialogs and the earlier prompts must outlive this object's time in use.
class RelinkDialogsPrompts final : public UserPrompts {
public:
    RelinkDialogsPrompts(RelinkDialogs* dialogs, UserPrompts* previous)
        : dialogs(dialogs), previous(previous) {}
    QMessageBox::StandardButton MessageBox(QWidget* parent, const MessageBoxRequest& request) override {
        return Behind().MessageBox(parent, request);
    }
    // Only opening a file and choosing an existing folder are answered by the dialogs; a request
    // of another kind goes on to the prompts behind.
    QString ChooseFile(QWidget* parent, const FileChooserRequest& request) override {
        if (request.kind == FileChooserRequest::OpenFile)
            return dialogs->OpenFile(parent, request.caption, request.folder, request.filter);
        if (request.kind == FileChooserRequest::ExistingFolder)
            return dialogs->ChooseFolder(parent, request.caption, request.folder);
        return Behind().ChooseFile(parent, request);
    }
    QColor ChooseColor(QWidget* parent, const QColor& initial, const QString& title,
                       QColorDialog::ColorDialogOptions options) override {
        return Behind().ChooseColor(parent, initial, title, options);
    }
    UserPrompts& Behind() {
        if (previous != nullptr)
            return *previous;
        // With no earlier replacement, the program's own prompts can be looked up only while this
        // object is not installed; otherwise the lookup would lead back here and the call would
        // never end. It is put back before the answer is used.
        UserPrompts::Replace(nullptr);
        UserPrompts& program = UserPrompts::Current();
        UserPrompts::Replace(this);
        return program;
    }

    RelinkDialogs* dialogs;
    // Null when no replacement was in use before; Behind() then finds the program's own prompts.
    UserPrompts* previous;
};

// Owns the adapter for as long as UserPrompts points to it, and is made on first use.
std::unique_ptr<RelinkDialogsPrompts>& InstalledRelinkDialogs() {
    static std::unique_ptr<RelinkDialogsPrompts> installed;
    return installed;
}

} // namespace

void RelinkDialogs::Replace(RelinkDialogs* dialogs) {
    std::unique_ptr<RelinkDialogsPrompts>& installed = InstalledRelinkDialogs();
    // A second replacement takes over what the first one had found, so adapters never stack. After
    // Replace(A) and Replace(B), B's adapter stands in front of the prompts from before A, not in
    // front of A's adapter, which is about to be destroyed.
    UserPrompts* previous = installed ? installed->previous : UserPrompts::Replacement();
    std::unique_ptr<RelinkDialogsPrompts> next =
        dialogs != nullptr ? std::make_unique<RelinkDialogsPrompts>(dialogs, previous) : nullptr;
    // The new prompts are registered before the assignment below destroys the old adapter, so
    // UserPrompts is never left pointing at a dead object.
    UserPrompts::Replace(next ? next.get() : previous);
    installed = std::move(next);
}

RelinkOutcome RelinkMissingAsset(const project::AssetPtr& asset, OxelDocument& document, QWidget* parent) {
    RelinkOutcome outcome;
    const project::ProjectPtr project = document.GetProject();
    const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
    const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset);
    // A damaged file is relinked as a missing one is: either way the asset cannot use its file.
    const bool offline = (media && media->MediaFileStatus() != project::MediaAsset::Ok) ||
                         (image && image->Status() != project::ImageAsset::Ok);
    // An asset that is neither media nor image fails both casts and counts as not offline. Past
    // this check, image is therefore set whenever media is null.
    if (!project || !offline)
        return outcome;
    // A copy, because the relink below overwrites the stored name and the other files are matched
    // by the old one.
    const std::wstring oldPath = media ? media->Filename() : image->Filename();
    const bool sequence = media && media->IsImageSequence();
    if (oldPath.empty())
        return outcome;

    const QFileInfo old(QString::fromStdWString(oldPath));
    const QString answer =
        sequence ? ChooseExistingFolder(parent, Tr("Choose a folder to relink '%1'").arg(old.fileName()),
                                        StartFolder(old, true),
                                        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog)
                 : AskForFile(parent, old, image ? Tr("Image Files") : Tr("Media Files"));
    if (answer.isEmpty())
        return outcome;
    outcome.chosen = true;
    // Qt's dialogs answer with forward slashes. On Windows "C:/clips/a.mov" is stored as
    // "C:\clips\a.mov"; elsewhere the path stays as it is.
    const std::wstring newPath = QDir::toNativeSeparators(answer).toStdWString();

    if (media) {
        project::MediaAssetPtr relinked = media;
        if (sequence)
            project->Media().RelinkImageSequence(relinked, newPath);
        else
            project->Media().RelinkMediaFile(relinked, newPath);
        media->SetDirty(true);
        outcome.online = media->MediaFileStatus() == project::MediaAsset::Ok;
    } else {
        image->SetFilename(newPath);
        image->SetDirty(true);
        // The name was set just above, so the pixels dropped are those held under the new path.
        NotifyUtilities::RemovePixelData(document, image->Filename());
        outcome.online = image->Status() == project::ImageAsset::Ok;
    }
    // Recorded even when the new file cannot be read, since the stored path has changed and the
    // models must hear of it.
    outcome.assets.push_back(asset);
    // A file that could not be read tells nothing about where the others went.
    if (outcome.online)
        RelinkTheOthers(document, project, oldPath, newPath, outcome);
    // The stored paths changed: saving must write them.
    CommandProcessor::Instance().MarkModified();
    // Covers the chosen asset and those that followed it; images and media still offline fall
    // through inside ConformSoundAgain.
    for (const project::AssetPtr& relinked : outcome.assets)
        ConformSoundAgain(document, relinked);
    return outcome;
}

RelinkOutcome RelinkMissingTexture(const std::shared_ptr<project::TextureImage>& image,
                                   OxelDocument& document, QWidget* parent) {
    RelinkOutcome outcome;
    const project::ProjectPtr project = document.GetProject();
    if (!project || !image || image->LoadSuccessful() || image->FilePath().empty())
        return outcome;
    const std::wstring oldPath = image->FilePath();
    const QString answer = AskForFile(parent, QFileInfo(QString::fromStdWString(oldPath)), Tr("Image Files"));
    if (answer.isEmpty())
        return outcome;
    outcome.chosen = true;
    const std::wstring newPath = QDir::toNativeSeparators(answer).toStdWString();
    // The cache is asked for the old path with native separators, while the batch below gets the
    // path just as the image stored it.
    project->TextureImageCache().RelinkCachedItem(
        QDir::toNativeSeparators(QString::fromStdWString(oldPath)).toStdWString(), newPath);
    NotifyUtilities::RemovePixelData(document, image->FilePath());
    outcome.online = true;
    outcome.textureImages.push_back(image);
    RelinkTheOthers(document, project, oldPath, newPath, outcome);
    CommandProcessor::Instance().MarkModified();
    // The chosen object is a texture, so these are only the assets that RelinkTheOthers added.
    for (const project::AssetPtr& relinked : outcome.assets)
        ConformSoundAgain(document, relinked);
    return outcome;
}

void ConformSoundAgain(OxelDocument& document, const project::AssetPtr& asset) {
    const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
    const std::shared_ptr<vimra::Vimra>& vimra = document.GetVimra();
    if (media && vimra && media->MediaFileStatus() == project::MediaAsset::Ok && media->HasAudio())
        vimra->AddAsset(media);
}

void NotifyRelinkedAssets(OxelDocument& document, const std::vector<project::AssetPtr>& assets) {
    const project::ProjectPtr project = document.GetProject();
    if (!project)
        return;
    const WindowHandle window = document.GetMainWindowHandle();
    // The list must hold no null pointers. Each asset gets two notices: one to the media model
    // that its file was reloaded, one to the places where it is used.
    for (const project::AssetPtr& asset : assets) {
        const DataType type = DataUtilities::AssetObjectType(static_cast<std::uint32_t>(asset->Type()));
        SendMediaModelFieldsChanged(window, type, asset->ID(), {DataFieldAssetReloaded});
        NotifyUtilities::NotifyAssetInstances(window, project->Assets(), asset, {DataFieldAsset});
    }
}

void RefreshAfterRelink(OxelDocument& document) {
    const project::ProjectPtr project = document.GetProject();
    if (!project)
        return;
    const NotifyUtilities::Resimulate3DEffectLayersFunctor resimulate;
    for (const project::AssetPtr& asset : project->Assets().All())
        if (const auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(asset))
            for (const project::LayerPtr& layer : composition->Layers())
                resimulate(layer);
    RefreshCurrentTimeline(document);
}

void RefreshCurrentTimeline(OxelDocument& document) {
    const project::ProjectPtr project = document.GetProject();
    if (!project)
        return;
    const WindowHandle window = document.GetMainWindowHandle();
    project::ProjectMetadata& metadata = project->Metadata();
    // Tells whether the sequence or a composition is in front; with a value that is neither,
    // nothing is sent.
    const int timeline = metadata.IntegerValue(project->ID(), kCurrentTimelineKind);
    if (timeline == DataTypeSequence) {
        if (const project::EditorSequencePtr editorSequence = project->Sequence()) {
            // The time indicator has not moved; naming it as changed is what makes the views show
            // the frame again. The message carries the address of this local, which is valid only
            // during the call.
            const std::int32_t field = DataFieldSequenceCti;
            SendModelChangeMessage(window, ModelKindSequence, ModelChangeDataChanged, DataTypeSequence,
                                   &editorSequence->ID(), &field);
        }
    } else if (timeline == DataTypeCompositionAsset) {
        const kcore::KtID id = metadata.KtIDValue(project->ID(), kCurrentComposition);
        // An id that no longer names an asset, or names one of another type, gives null here and
        // no message is sent.
        if (const auto composition =
                std::dynamic_pointer_cast<project::CompositionAsset>(project->Assets().GetByID(id))) {
            const std::int32_t field = DataFieldCompositionCti;
            SendCompositionModelChangeMessage(window, &composition->ID(), ModelChangeDataChanged,
                                              DataTypeCompositionAsset, &composition->ID(), &field);
        }
    }
}

// The result tells that a path was stored, not that the file could be read: an unreadable choice
// also returns true, and its notices are still sent.
bool RelinkAsset(const project::AssetPtr& asset, OxelDocument& document, QWidget* parent) {
    const RelinkOutcome outcome = RelinkMissingAsset(asset, document, parent);
    if (!outcome.chosen)
        return false;
    NotifyRelinkedAssets(document, outcome.assets);
    RefreshAfterRelink(document);
    return true;
}

} // namespace oxel::ui::common
