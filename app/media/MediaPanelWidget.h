#pragma once
// The content of the media panel: the asset preview on top; below it the import and new-item
// buttons, the search field, the view, arrange, direction and group controls, the tree of the
// project's bin in the "Project Media" section, the new-folder and delete buttons and the item
// count. Its display choices are kept in the project's metadata, so they are saved with the
// project, and every change of them is announced on the media model, which the panel and the tree
// both follow. GUI thread only.

#include <media/MediaModel.h>
#include <media/MediaTreeWidget.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QList>
#include <QMetaType>
#include <QWidget>

#include <cstddef>
#include <memory>

class QAction;
class QActionGroup;
class QSplitter;

namespace oxel::ui::common {

// What the tree's rows are ordered by and grouped by, and how they are shown; carried as the data
// of the panel's actions.
enum MediaTreeArrangeBy : int { ArrangeByName = 1000, ArrangeByType = 1001 };
enum MediaTreeGroupBy : int { GroupByMedia = 1000, GroupByFolder = 1001 };
enum MediaTreeViewMode : int { ViewAsList = 1000, ViewAsIcons = 1001 };

class Button;
class OxelDocument;
class RoundedLabel;
class SearchLineEdit;
class SplitButton;
class ToolButton;

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::MediaTreeArrangeBy)
Q_DECLARE_METATYPE(oxel::ui::common::MediaTreeGroupBy)

namespace oxel::ui::media {

class AssetPreviewWidget;
class MediaActions;
class ToolBoxWidget;

class LORVEX_APP_API MediaPanelWidget : public QWidget, public MediaModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::media::MediaModelObserver)

public:
    // The preview actions' shortcut identifiers, in the order they are made.
    static constexpr int kFirstPreviewShortcut = 4005;
    static constexpr int kPreviewActionCount = 8;

    MediaPanelWidget(const MediaModelPtr& model, const kcore::KtID& panelId, QWidget* parent = nullptr);
    // Takes away only the registrations of the panel, its tree and its preview: other observers of
    // the shared media model keep theirs.
    ~MediaPanelWidget() override;

    const kcore::KtID& PanelId() const { return m_panelId; }
    // The preview's eight actions, then the actions added to the tree.
    QList<QAction*> Actions() const;
    bool IsActive() const { return m_active; }
    void SetActive(bool active);
    void StopPreviewPlayback();

    AssetPreviewWidget* Preview() const;
    MediaTreeWidget* Tree() const;
    MediaActions* GetMediaActions() const;
    ToolBoxWidget* ToolBox() const;
    QSplitter* Splitter() const;
    common::Button* NewButton() const;
    common::SplitButton* ImportButton() const;
    common::SearchLineEdit* SearchField() const;
    common::Button* GroupByButton() const;
    common::ToolButton* ListViewButton() const;
    common::ToolButton* IconViewButton() const;
    common::Button* ArrangeByButton() const;
    common::Button* DirectionButton() const;
    common::Button* NewFolderButton() const;
    common::Button* DeleteButton() const;
    common::RoundedLabel* ItemCountLabel() const;
    QList<QAction*> ArrangeByActions() const;
    QList<QAction*> GroupByActions() const;
    QList<QAction*> PreviewActions() const;

    using MediaModelObserver::OnDataChanged;
    void OnDataChanged(common::DataType type, const kcore::KtID& id, common::DataField field) override;

signals:
    // A composite shot of the bin got a new name.
    void SignalRenameCompositionPanel(kcore::KtID compositionId);

public slots:
    void SlotSearchTextChanged(const QString& text);
    void SlotViewByChanged();
    void SlotArrangeByActionTriggered(QAction* action);
    void SlotGroupByActionTriggered(QAction* action);
    void SlotArrangeDirectionClicked();
    void SlotAssetCountChanged(size_t assetCount);

private:
    // The constructor's steps, in the order it takes them.
    void BuildChildren(const MediaModelPtr& model, const kcore::KtID& panelId);
    void SetUpButtons();
    void LayOut(const std::shared_ptr<common::OxelDocument>& document);
    void AttachModel(const MediaModelPtr& model);
    void BuildPreviewActions(const std::shared_ptr<common::OxelDocument>& document,
                             const kcore::KtID& panelId);
    void ConnectChildren();

    void ApplyNewFolderRule();
    // Writes the value under the project's identifier and announces it.
    void StoreState(common::DataField field, int value);

    MediaModelPtr m_model;
    kcore::KtID m_panelId;
    bool m_active = false;
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::media
