#pragma once
// The user-interface model of the media bin of one project: the one object through which the
// media panel, its tree and preview, the media commands and other screens find bin folders, assets
// and composite-shot models by identifier, and through which changes to them are announced. The
// project's asset list stays the owner of the data; the model keeps identifier caches that its own
// insertion and removal hooks fill from the notifications passing through it. Its static
// operations turn the panel's requests (import, duplicate, create, edit, reload) into undoable
// commands. GUI thread only.

#include <media/CompositionModelLink.h>
#include <settings/LorvexAppApi.h>

#include <common/document/OxelDocument.h>
#include <model/AssetInfo.h>
#include <model/CommonModel.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/AbstractAsset.h>
#include <project/BinFolder.h>
#include <project/Project.h>

#include <QList>
#include <QMetaType>
#include <QStringList>

#include <memory>

class QObject;

namespace oxel::ui::media {

class AbstractMediaWidget;
class BinFolderTreeWidget;
class TreeWidgetItem;
class MediaModel;
using MediaModelPtr = std::shared_ptr<MediaModel>;

class MediaModel : public common::CommonModel, public std::enable_shared_from_this<MediaModel> {
public:
    LORVEX_APP_API explicit MediaModel(const std::shared_ptr<common::OxelDocument>& document);
    ~MediaModel() override;
    LORVEX_APP_API MediaModel(const MediaModel&) = delete;
    MediaModel& operator=(const MediaModel&) = delete;

    LORVEX_APP_API project::ProjectPtr Project();
    LORVEX_APP_API project::ProjectPtr Project() const;
    std::shared_ptr<common::OxelDocument> Document() const;

    // Cached objects; std::domain_error "Unknown bin folder id", "Unknown asset id" and "Unknown comp
    // model id" when the identifier is not cached (the root folder never is).
    LORVEX_APP_API project::BinFolderPtr GetBinFolder(const kcore::KtID& id) const;
    LORVEX_APP_API project::AssetPtr GetAsset(const kcore::KtID& id) const;
    LORVEX_APP_API CompositionModelPtr GetCompositionModel(const kcore::KtID& id) const;
    // The same look-ups without throwing: empty when not cached.
    LORVEX_APP_API project::BinFolderPtr FindBinFolder(const kcore::KtID& id) const;
    LORVEX_APP_API project::AssetPtr FindAsset(const kcore::KtID& id) const;
    LORVEX_APP_API CompositionModelPtr FindCompositionModel(const kcore::KtID& id) const;

    LORVEX_APP_API bool IsPopulated() const;
    // Empties the caches and announces every folder (parent first, depth first), then every asset in
    // list order, each composite shot followed by its new model.
    LORVEX_APP_API void Populate();

    // The asset preview's slider position per asset; 0 when none is stored.
    LORVEX_APP_API void SetPreviewPosition(const kcore::KtID& id, int position);
    LORVEX_APP_API int PreviewPosition(const kcore::KtID& id) const;

    // Removes the folder with its contents, each by its own command: sub-folders last first, then
    // assets last first, then the folder. Nothing for a folder that is not cached.
    LORVEX_APP_API void RemoveFolder(const kcore::KtID& id);
    // Pushes the removal of the asset with every use of it.
    LORVEX_APP_API void RemoveAsset(const kcore::KtID& id);

    // The assets of the folder and its sub-folders, deeper folders first.
    LORVEX_APP_API static void CollectFolderAssets(const project::BinFolderPtr& folder,
                                                   QList<project::AssetPtr>& assets);

    // --- operations of the panels (an empty folder is the bin's root) -------------------------------
    // One "Add New Media" step; the identifier of the first asset made, null for no path.
    LORVEX_APP_API static kcore::KtID
    AddNewMedia(const MediaModelPtr& model, const project::BinFolderPtr& folder, const QStringList& paths);
    // One "Duplicate items" step: each copy lands beside its original; the new identifiers are
    // appended to created.
    LORVEX_APP_API static void DuplicateItems(const MediaModelPtr& model,
                                              const QList<project::BinFolderPtr>& folders,
                                              const QList<project::AssetPtr>& assets,
                                              kcore::KtList<kcore::KtID>& created);
    LORVEX_APP_API static kcore::KtID CreatePlane(const MediaModelPtr& model,
                                                  const common::SolidAssetInfo& info,
                                                  const project::BinFolderPtr& folder);
    LORVEX_APP_API static kcore::KtID CreateComposition(const MediaModelPtr& model,
                                                        const common::CompositionAssetInfo& info,
                                                        const project::BinFolderPtr& folder, bool warn);
    // A composite shot holding one layer over the source asset, in one "Make Composite Shot" step.
    // std::domain_error "Unknown asset id" before anything is pushed when the source is not cached.
    LORVEX_APP_API static kcore::KtID MakeCompositeShot(const MediaModelPtr& model,
                                                        const common::CompositionAssetInfo& info,
                                                        const project::BinFolderPtr& folder,
                                                        const kcore::KtID& source, bool warn);
    static void ApplyCompositionSettings(const project::ProjectPtr& project,
                                         const project::CompositionAssetPtr& composition,
                                         const common::CompositionAssetInfo& info);
    // Push one edit of the asset when the record differs from it in a way that changes something.
    LORVEX_APP_API static void EditComposition(const MediaModelPtr& model, const kcore::KtID& id,
                                               const common::CompositionAssetInfo& info, bool warn);
    LORVEX_APP_API static void EditPlane(const MediaModelPtr& model, const kcore::KtID& id,
                                         const common::SolidAssetInfo& info);
    LORVEX_APP_API static void EditImage(const MediaModelPtr& model, const kcore::KtID& id,
                                         const common::ImageAssetInfo& info);
    LORVEX_APP_API static void EditMedia(const MediaModelPtr& model, const kcore::KtID& id,
                                         const common::MediaAssetInfo& info);
    // Reads the asset's file again and tells every view that shows it.
    LORVEX_APP_API static void ReloadAsset(const MediaModelPtr& model, const project::AssetPtr& asset);

    // --- the rows of the media tree ------------------------------------------------------------------
    LORVEX_APP_API static TreeWidgetItem* MakeFolderItem(const project::BinFolderPtr& folder);
    LORVEX_APP_API static TreeWidgetItem* MakeAssetItem(const project::AssetPtr& asset);
    // The receiver becomes the row's parent and the target of its signals.
    static BinFolderTreeWidget* MakeFolderItemWidget(const MediaModelPtr& model,
                                                     const project::BinFolderPtr& folder, QObject* receiver);
    // Null for an asset of an unknown kind.
    LORVEX_APP_API static AbstractMediaWidget*
    MakeAssetItemWidget(const MediaModelPtr& model, const project::AssetPtr& asset, QObject* receiver);
    // Folders always match; media and images by name or file name, planes and composite shots by
    // name, ignoring case.
    LORVEX_APP_API static bool MatchesSearch(const QString& text, const TreeWidgetItem* item);

protected:
    using common::CommonModel::AfterDataChanged;
    using common::CommonModel::BeforeDataChanged;
    using common::CommonModel::BeforeInserted;
    using common::CommonModel::BeforeRemoved;
    void BeforeInserted(const Notification& n) override;
    void BeforeRemoved(const Notification& n) override;
    void BeforeDataChanged(const Notification& n) override;
    void AfterDataChanged(const Notification& n) override;

private:
    void PopulateFolder(const project::BinFolderPtr& folder);

    struct Private;
    std::unique_ptr<Private> m_d;
};

// The names under which the media bin's pointers travel in QVariants and queued signals.
LORVEX_APP_API void RegisterMediaMetaTypes();

} // namespace oxel::ui::media

Q_DECLARE_METATYPE(oxel::ui::media::MediaModelPtr)
