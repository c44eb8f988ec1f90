#pragma once
// A row of the media bin tree. Its values live in the item's data under Qt::UserRole, one column
// each; the row widget covers column 0 on screen. Rows order themselves as the bin is arranged:
// folders first in both directions, then assets by name or by type text.

#include <model/DataType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QTreeWidgetItem>

namespace oxel::ui::media {

class TreeWidgetItem : public QTreeWidgetItem {
public:
    enum Column : int {
        NameColumn = 0,
        IDColumn = 1,
        ParentColumn = 2,
        FileNameColumn = 3,
        TypeColumn = 4,
        TypeTextColumn = 5,
        GroupFolderColumn = 6,
        SavedExpandedColumn = 7,
    };

    LORVEX_APP_API TreeWidgetItem(const QString& name, common::DataType type);
    ~TreeWidgetItem() override;

    LORVEX_APP_API QString Name() const;
    void SetName(const QString& name);
    LORVEX_APP_API kcore::KtID ID() const;
    void SetID(const kcore::KtID& id);
    LORVEX_APP_API kcore::KtID ParentID() const;
    void SetParentID(const kcore::KtID& id);
    LORVEX_APP_API QString FileName() const;
    void SetFileName(const QString& name);
    LORVEX_APP_API common::DataType Type() const;
    LORVEX_APP_API QString TypeText() const;
    LORVEX_APP_API void SetTypeText(const QString& text);
    LORVEX_APP_API bool IsGroupFolder() const;
    void SetGroupFolder(bool group);
    bool SavedExpanded() const;
    void SetSavedExpanded(bool expanded);

    LORVEX_APP_API bool IsFolder() const { return Type() == common::DataTypeBinFolder; }

    // The bin's order; sortOrder 0 ascending, 1 descending; arrangeMode 1001 by type.
    LORVEX_APP_API static bool Less(const TreeWidgetItem& a, const TreeWidgetItem& b, int sortOrder,
                                    int arrangeMode);
    bool operator<(const QTreeWidgetItem& other) const override;
};

} // namespace oxel::ui::media
