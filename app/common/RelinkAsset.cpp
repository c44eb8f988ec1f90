/*
 * Runs the relink from the question to the notices. RelinkAsset checks the asset, asks through
 * whichever RelinkDialogs is current, changes the asset, and then announces it before
 * BatchRelinker deals with the other files. The order matters: notices go out after the asset has
 * its new path, and the timeline message comes last, when all the assets have been handled. The
 * replacement dialogs are a plain global pointer shared by all callers.
 */
#include <common/RelinkAsset.h>

#include <common/AssetQueries.h>
#include <common/BatchRelinker.h>
#include <common/DataType.h>
#include <common/DataUtilities.h>
#include <common/NotifyUtilities.h>
#include <common/OxelDocument.h>
#include <common/WindowMessages.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace oxel::ui::common {
namespace {

// The project's metadata that names the timeline the user works on, and the values it holds.
constexpr std::uint32_t kCurrentTimelineKind = 4701;
// Read only when the timeline kind says composition; its value is the composition's ID.
constexpr std::uint32_t kCurrentComposition = 4702;

// The texts are looked up in the "NotifyUtilities" translation context, so translations filed
// under another context are not found.
QString Tr(const char* text) {
    return QCoreApplication::translate("NotifyUtilities", text);
}

class ProgramDialogs final : public RelinkDialogs {
public:
    QString OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override {
        // The unique_ptr destroys the dialog on return, instead of leaving it to its parent.
        // value(0) gives an empty string for an empty selection, which the caller treats like a
        // cancel.
        const std::unique_ptr<QFileDialog> dialog = CreateRelinkFileDialog(parent, caption, folder, filter);
        return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    }
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) override {
        const std::unique_ptr<QFileDialog> dialog = CreateRelinkFolderDialog(parent, caption, folder);
        return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    }
};

// Null means that the program's own dialogs are used.
RelinkDialogs* g_replacement = nullptr;

// The model notices of a relinked asset: the media model, then every model showing an instance.
void NotifyRelinked(const project::Project& project, WindowHandle window, const project::AssetPtr& asset) {
    // The media model is addressed by data type and ID, so the asset's own type is converted
    // first. The two notices carry different fields: reloaded for the media model, asset for the
    // instances.
    const DataType type = DataUtilities::AssetObjectType(static_cast<std::uint32_t>(asset->Type()));
    SendMediaModelFieldsChanged(window, type, asset->ID(), {DataFieldAssetReloaded});
    NotifyUtilities::NotifyAssetInstances(window, project.Assets(), asset, {DataFieldAsset});
}

} // namespace

RelinkDialogs& RelinkDialogs::Current() {
    static ProgramDialogs program;
    return g_replacement != nullptr ? *g_replacement : program;
}

// Since only the pointer is kept, a replacement has to be taken out again before it is destroyed;
// Current would otherwise return a dangling reference.
void RelinkDialogs::Replace(RelinkDialogs* dialogs) {
    g_replacement = dialogs;
}

std::unique_ptr<QFileDialog> CreateRelinkFileDialog(QWidget* parent, const QString& caption,
                                                    const QString& folder, const QString& filter) {
    auto dialog = std::make_unique<QFileDialog>(parent, caption, folder, filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

std::unique_ptr<QFileDialog> CreateRelinkFolderDialog(QWidget* parent, const QString& caption,
                                                      const QString& folder) {
    auto dialog = std::make_unique<QFileDialog>(parent, caption, folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Qt honours this option only in the Directory file mode, which the next line sets.
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    return dialog;
}

bool RelinkAsset(const project::AssetPtr& asset, OxelDocument& document, QWidget* parent) {
    const project::ProjectPtr project = document.GetProject();
    // At most one of the casts is expected to succeed, and a null asset fails both. The missing
    // test therefore also proves that one pointer is set, which the read of the old path depends
    // on.
    const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
    const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset);
    const bool missing = (media && media->MediaFileStatus() == project::MediaAsset::Missing) ||
                         (image && image->Status() == project::ImageAsset::Missing);
    if (!project || !missing)
        return false;
    const std::wstring oldPath = media ? media->Filename() : image->Filename();
    const bool sequence = media && media->IsImageSequence();
    if (oldPath.empty())
        return false;

    const QString old = QString::fromStdWString(oldPath);
    const QFileInfo oldInfo(old);
    QString folder = oldInfo.absolutePath();
    // The question starts where the file used to be: for /clips/a.mov that is /clips, if it still
    // exists, and otherwise the desktop. An image sequence's path is itself a folder, so that
    // folder is tested while the dialog opens in its parent.
    if (!(sequence ? oldInfo.isDir() : QFileInfo(folder).isDir()))
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString label = image      ? Tr("Image Files")
                          : sequence ? Tr("Image Sequence Path")
                                     : Tr("Media Files");
    QString answer;
    if (sequence) {
        answer = RelinkDialogs::Current().ChooseFolder(
            parent, Tr("Choose a folder to relink '%1'").arg(oldInfo.fileName()), folder);
    } else {
        // The old file's own suffix comes first, so a lost a.mov starts with "Media Files (*.mov)"
        // and the general filter follows as the second choice. Passing all three values to one arg
        // call keeps a percent sign in the suffix from being taken for a placeholder.
        const QString filter =
            QStringLiteral("%1 (*.%2);;%3").arg(label, oldInfo.suffix(), GetSupportedMediaFilesFilter());
        answer = RelinkDialogs::Current().OpenFile(
            parent, Tr("Choose a file to relink '%1'").arg(oldInfo.fileName()), folder, filter);
    }
    // Nothing has been changed up to this point, so a cancel leaves the asset and the project as
    // they were.
    if (answer.isEmpty())
        return false;
    // Qt's dialogs answer with forward slashes; the stored path uses the platform's separators.
    const std::wstring newPath = QDir::toNativeSeparators(answer).toStdWString();

    if (media) {
        // A second pointer to the same asset is handed to the manager, so media still names the
        // asset for SetDirty afterwards.
        project::MediaAssetPtr relinked = media;
        if (sequence)
            project->Media().RelinkImageSequence(relinked, newPath);
        else
            project->Media().RelinkMediaFile(relinked, newPath);
        media->SetDirty(true);
    } else {
        image->SetFilename(newPath);
        image->SetDirty(true);
        // Images alone need this step, and it is keyed by the new path, not the old one.
        NotifyUtilities::RemovePixelData(document, newPath);
    }
    const WindowHandle window = document.GetMainWindowHandle();
    NotifyRelinked(*project, window, asset);

    // Works from the pair of old and new path, the only record of the old location once the asset
    // has been changed.
    const BatchRelinker batch(oldPath, newPath, project);
    for (const project::AssetPtr& other : batch.RelinkedAssets()) {
        // Each image's path is read from the asset itself, since the files share a folder but not
        // a name.
        if (const auto otherImage = std::dynamic_pointer_cast<project::ImageAsset>(other))
            NotifyUtilities::RemovePixelData(document, otherImage->Filename());
        NotifyRelinked(*project, window, other);
    }

    // The timeline the user works on shows the relinked files at once.
    project::ProjectMetadata& metadata = project->Metadata();
    const int timeline = metadata.IntegerValue(project->ID(), kCurrentTimelineKind);
    if (timeline == DataTypeSequence) {
        // A project without a sequence gets no message. The field is a local whose address is
        // passed, so it is valid only until this block ends.
        if (const project::EditorSequencePtr editorSequence = project->Sequence()) {
            const std::int32_t field = DataFieldSequenceCti;
            SendModelChangeMessage(window, ModelKindSequence, ModelChangeDataChanged, DataTypeSequence,
                                   &editorSequence->ID(), &field);
        }
    } else if (timeline == DataTypeCompositionAsset) {
        const kcore::KtID id = metadata.KtIDValue(project->ID(), kCurrentComposition);
        // The ID may name no asset, or one that is not a composition; the cast then gives null and
        // the message is left out.
        if (const auto composition =
                std::dynamic_pointer_cast<project::CompositionAsset>(project->Assets().GetByID(id))) {
            const std::int32_t field = DataFieldCompositionCti;
            SendCompositionModelChangeMessage(window, &composition->ID(), ModelChangeDataChanged,
                                              DataTypeCompositionAsset, &composition->ID(), &field);
        }
    }
    // Also reached when the metadata names neither kind of timeline: the relink itself is done by
    // then.
    return true;
}

} // namespace oxel::ui::common
