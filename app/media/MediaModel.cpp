/*
 * Keeps identifier look-ups for one project's bin in hashes and answers the rest of the program
 * from them. Populate walks the project and announces what it finds; the insertion and removal
 * hooks turn such announcements into entries for folders, assets and composite-shot models, so an
 * object added to the project without a notification is not found here. Removal requests are
 * pushed as commands and do not touch the hashes themselves. The data-change hooks carry a new
 * sequence sample rate to the composite shots and a shot's new name to its model.
 */
#include <media/MediaModel.h>

#include <media/MediaCommands.h>

#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/DataMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/ObjectTypeCodes.h>
#include <model/SequenceMetaTypes.h>

#include <project/AbstractSequenceObject.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>

#include <QHash>

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace oxel::ui::media {

using namespace oxel::ui::common;

// A composite shot has two entries under one identifier, its asset in assets and its model in
// compositionModels. The project pointer is taken from the document once, at construction.
struct MediaModel::Private {
    project::ProjectPtr project;
    std::shared_ptr<OxelDocument> document;
    bool populated = false;
    QHash<kcore::KtID, project::BinFolderPtr> folders;
    QHash<kcore::KtID, project::AssetPtr> assets;
    QHash<kcore::KtID, int> previewPositions;
    QHash<kcore::KtID, CompositionModelPtr> compositionModels;
};

// Runs its body once per process however many models are made; the constructor calls it first, so
// the pointer types are known before a notification carries one in a QVariant.
void RegisterMediaMetaTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterDataMetaTypes();
        qRegisterMetaType<MediaModelPtr>("oxel::ui::media::MediaModelPtr");
        qRegisterMetaType<project::AssetPtr>("oxel::project::AssetPtr");
        qRegisterMetaType<project::BinFolderPtr>("oxel::project::BinFolderPtr");
        qRegisterMetaType<project::SequenceObjectPtr>("oxel::project::SequenceObjectPtr");
        RegisterCompositionModelMetaType();
    });
}

// An empty document is accepted: the project then stays empty too, and Populate leaves the caches
// empty.
MediaModel::MediaModel(const std::shared_ptr<OxelDocument>& document) : m_d(std::make_unique<Private>()) {
    RegisterMediaMetaTypes();
    m_d->document = document;
    m_d->project = document ? document->GetProject() : project::ProjectPtr();
}

MediaModel::~MediaModel() = default;

project::ProjectPtr MediaModel::Project() {
    return m_d->project;
}

project::ProjectPtr MediaModel::Project() const {
    return m_d->project;
}

std::shared_ptr<OxelDocument> MediaModel::Document() const {
    return m_d->document;
}

project::BinFolderPtr MediaModel::GetBinFolder(const kcore::KtID& id) const {
    const auto it = m_d->folders.constFind(id);
    if (it == m_d->folders.constEnd())
        throw std::domain_error("Unknown bin folder id");
    return *it;
}

project::AssetPtr MediaModel::GetAsset(const kcore::KtID& id) const {
    const auto it = m_d->assets.constFind(id);
    if (it == m_d->assets.constEnd())
        throw std::domain_error("Unknown asset id");
    return *it;
}

CompositionModelPtr MediaModel::GetCompositionModel(const kcore::KtID& id) const {
    const auto it = m_d->compositionModels.constFind(id);
    if (it == m_d->compositionModels.constEnd())
        throw std::domain_error("Unknown comp model id");
    return *it;
}

// QHash::value answers a default-constructed pointer on a miss and adds no entry, so asking for an
// unknown identifier leaves the cache as it was.
project::BinFolderPtr MediaModel::FindBinFolder(const kcore::KtID& id) const {
    return m_d->folders.value(id);
}

project::AssetPtr MediaModel::FindAsset(const kcore::KtID& id) const {
    return m_d->assets.value(id);
}

CompositionModelPtr MediaModel::FindCompositionModel(const kcore::KtID& id) const {
    return m_d->compositionModels.value(id);
}

bool MediaModel::IsPopulated() const {
    return m_d->populated;
}

void MediaModel::Populate() {
    // The caches must be empty before the walk, because BeforeInserted throws for an identifier it
    // already holds; a second Populate would otherwise fail at its first folder.
    m_d->folders.clear();
    m_d->assets.clear();
    m_d->previewPositions.clear();
    m_d->compositionModels.clear();
    // Stays false until the last announcement is out, so an observer asking during the walk, or
    // after an exception has ended it, learns that the caches are incomplete. Without a project it
    // stays false as well.
    m_d->populated = false;
    if (!m_d->project)
        return;
    project::AssetList& assets = m_d->project->Assets();
    // A snapshot: observers may look things up while they hear of them.
    const kcore::KtList<project::BinFolderPtr> folders = assets.Bin().Folders();
    for (const project::BinFolderPtr& folder : folders)
        PopulateFolder(folder);
    const project::AssetPtrList all = assets.All();
    for (const project::AssetPtr& asset : all) {
        NotifyInserted(DataUtilities::AssetObjectType(static_cast<std::uint32_t>(asset->Type())), asset->ID(),
                       QVariant::fromValue(asset));
        if (asset->Type() == project::AssetType::CompositionAsset) {
            // Announced after the asset and under the same identifier; the different type code
            // sends it to the model cache, so the two do not clash.
            const CompositionModelPtr model = MakeCompositionModel(
                m_d->document, std::static_pointer_cast<project::CompositionAsset>(asset));
            NotifyInserted(DataTypeCompositionModel, asset->ID(), CompositionModelVariant(model));
        }
    }
    m_d->populated = true;
}

void MediaModel::PopulateFolder(const project::BinFolderPtr& folder) {
    NotifyInserted(DataTypeBinFolder, folder->ID(), QVariant::fromValue(folder));
    const kcore::KtList<project::BinFolderPtr> subFolders = folder->Folders();
    for (const project::BinFolderPtr& sub : subFolders)
        PopulateFolder(sub);
}

// The identifier is not checked against the asset cache, and a second call replaces the stored
// position.
void MediaModel::SetPreviewPosition(const kcore::KtID& id, int position) {
    m_d->previewPositions.insert(id, position);
}

int MediaModel::PreviewPosition(const kcore::KtID& id) const {
    return m_d->previewPositions.value(id, 0);
}

void MediaModel::CollectFolderAssets(const project::BinFolderPtr& folder, QList<project::AssetPtr>& assets) {
    if (!folder)
        return;
    // Results are appended and the list is never cleared, so one list can gather several folders.
    // A folder holding asset 1 and a sub-folder with asset 2 yields 2, then 1.
    folder->Folders().ForEach(
        [&assets](const project::BinFolderPtr& sub) { CollectFolderAssets(sub, assets); });
    folder->Assets().ForEach([&assets](const std::weak_ptr<project::AbstractAsset>& weak) {
        // The folder refers to its assets weakly; an entry whose asset is gone is skipped.
        if (project::AssetPtr asset = weak.lock())
            assets.append(asset);
    });
}

void MediaModel::RemoveFolder(const kcore::KtID& id) {
    const project::BinFolderPtr folder = FindBinFolder(id);
    if (!folder)
        return;
    const kcore::KtList<project::BinFolderPtr> subFolders = folder->Folders();
    // The test compares before it decrements, which keeps the unsigned index from wrapping: a
    // count of 3 visits 2, 1, 0 and a count of 0 visits nothing. No transaction is opened here, so
    // a caller wanting one undo step must surround the call.
    for (std::size_t i = subFolders.Count(); i-- > 0;)
        RemoveFolder(subFolders[i]->ID());
    const project::AssetWeakPtrList assets = folder->Assets();
    for (std::size_t i = assets.Count(); i-- > 0;)
        if (const project::AssetPtr asset = assets[i].lock())
            RemoveAsset(asset->ID());
    // shared_from_this needs a model already owned by a shared_ptr. The folder's own command comes
    // last, after those for its contents.
    CommandProcessor::Instance().Push(new RemoveFolderCmd(shared_from_this(), id));
}

void MediaModel::RemoveAsset(const kcore::KtID& id) {
    CommandProcessor::Instance().Push(new RemoveAssetCmd(shared_from_this(), id));
}

void MediaModel::BeforeInserted(const Notification& n) {
    CommonModel::BeforeInserted(n);
    switch (n.type) {
    case DataTypeBinFolder:
        // Checked before the insertion, so a duplicate leaves the cached entry as it was. The
        // variant must hold exactly the pointer type read below, since QVariant answers an empty
        // pointer for an unrelated type.
        if (m_d->folders.contains(n.id))
            throw std::domain_error("Bin folder already exists");
        m_d->folders.insert(n.id, n.value.value<project::BinFolderPtr>());
        break;
    case DataTypeMediaAsset:
    case DataTypeImageAsset:
    case DataTypeSolidAsset:
    case DataTypeCompositionAsset:
        if (m_d->assets.contains(n.id))
            throw std::domain_error("Asset already exists");
        m_d->assets.insert(n.id, n.value.value<project::AssetPtr>());
        break;
    case DataTypeCompositionModel:
        if (m_d->compositionModels.contains(n.id))
            throw std::domain_error("Comp model already exists");
        m_d->compositionModels.insert(n.id, CompositionModelOfVariant(n.value));
        break;
    default:
        break;
    }
}

void MediaModel::BeforeRemoved(const Notification& n) {
    CommonModel::BeforeRemoved(n);
    switch (n.type) {
    case DataTypeBinFolder:
        // QHash::remove answers how many entries went; 0 means the removal was announced for
        // something never inserted, or announced twice.
        if (m_d->folders.remove(n.id) == 0)
            throw std::domain_error("Id not in cache.");
        break;
    case DataTypeMediaAsset:
    case DataTypeImageAsset:
    case DataTypeSolidAsset:
    case DataTypeCompositionAsset:
        if (m_d->assets.remove(n.id) == 0)
            throw std::domain_error("Id not in cache.");
        // The position goes with the asset, so one inserted again under the same identifier starts
        // at 0. The model of a composite shot is not dropped here: it needs its own removal
        // notification.
        m_d->previewPositions.remove(n.id);
        break;
    case DataTypeCompositionModel:
        if (m_d->compositionModels.remove(n.id) == 0)
            throw std::domain_error("Comp model id not in cache.");
        break;
    default:
        break;
    }
}

void MediaModel::BeforeDataChanged(const Notification& n) {
    CommonModel::BeforeDataChanged(n);
    if (n.type != DataTypeSequence || n.field != DataFieldSequenceAudioSampleRate || !m_d->project)
        return;
    const project::EditorSequencePtr sequence = m_d->project->Sequence();
    const project::AssetPtrList all = m_d->project->Assets().All();
    for (const project::AssetPtr& asset : all) {
        if (asset->Type() != project::AssetType::CompositionAsset)
            continue;
        // Composite shots play at the sequence's rate: their settings follow it both ways.
        if (sequence)
            std::static_pointer_cast<project::CompositionAsset>(asset)->Settings().SetAudioSampleRate(
                sequence->Settings().AudioSampleRate());
        // This announcement has another type, so it stops at the first test if it comes through
        // this hook, and the loop is not entered again.
        NotifyDataChanged(DataTypeCompositionAsset, asset->ID(), DataFieldCompositionAudioSampleRate, 1,
                          QVariant());
    }
}

void MediaModel::AfterDataChanged(const Notification& n) {
    CommonModel::AfterDataChanged(n);
    if (n.type != DataTypeCompositionAsset || n.field != DataFieldCompositionName)
        return;
    // Uses the look-up that does not throw: a rename without a model is reported on standard
    // output and otherwise ignored. With a model, the notification is passed on with its fields
    // unchanged.
    const CompositionModelPtr model = FindCompositionModel(n.id);
    if (!model) {
        std::printf("Composite shot renamed without a model: %s\n", n.id.ToStdString().c_str());
        std::fflush(stdout);
        return;
    }
    NotificationsOf(model)->NotifyDataChanged(n.type, n.id, n.field, n.mode, n.value);
}

} // namespace oxel::ui::media
