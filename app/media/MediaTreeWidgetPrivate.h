#pragma once
// The media tree's state, shared by the files of its rows and of its interaction.

#include <kit/RowWidgetsInView.h>
#include <media/MediaActiveObject.h>
#include <media/MediaRowDelegate.h>
#include <media/MediaTreeWidget.h>

#include <QHash>

#include <project/AbstractAsset.h>
#include <project/BinFolder.h>

#include <memory>

namespace oxel::ui::media {

struct MediaTreeWidget::Private {
    struct ItemState {
        bool hidden = false;
        bool expanded = false;
    };

    MediaModelPtr model;
    std::unique_ptr<MediaActiveObject> worker;
    bool panelActive = false;
    bool applicationActive = true;
    bool resizePending = false;
    // Hidden while the model announces a whole project: a shown view lays out every row widget
    // again on each insertion.
    bool populating = false;
    bool hiddenBeforePopulation = false;
    int groupMode = kGroupByFolder;
    int viewMode = 1001;
    int arrangeMode = kArrangeByName;
    QString searchText;
    QHash<kcore::KtID, TreeWidgetItem*> rows;
    // The objects of the rows, for the widgets made when a row comes into view.
    QHash<kcore::KtID, project::BinFolderPtr> folders;
    QHash<kcore::KtID, project::AssetPtr> assets;
    QHash<kcore::KtID, AbstractMediaWidget*> widgets;
    MediaRowDelegate* delegate = nullptr;
    std::unique_ptr<common::RowWidgetsInView> rowWidgets;
    QHash<int, kcore::KtID> typeGroups;
    QHash<kcore::KtID, ItemState> itemStates;
    // The row whose left margin was pressed, disabled until the first move or the release.
    kcore::KtID marginPressedRow;
    bool released = true;
    Qt::KeyboardModifiers modifiers;
};

} // namespace oxel::ui::media
