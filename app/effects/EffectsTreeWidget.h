#pragma once
// The browsing view of the effects panel: the model's resources as leaves under categories ("3D",
// "Transitions - Video", "Transitions - Audio", "Presets" and the plug-ins' own paths), each row
// drawn by its row widget. It filters rows by a search text (category names are not searched) and
// by the panel's show filter, counts what the filter lets through, deletes the user's preset files
// and reloads the presets, selects by rubber band from the rows' 22-pixel left margins, and drags
// the selected resources out under the browser's drag formats. GUI thread only.

#include <effects/EffectsModel.h>
#include <effects/Resources.h>
#include <settings/LorvexAppApi.h>

#include <kit/AbstractTreeWidget.h>

#include <QMap>
#include <QString>

#include <memory>

class QMenu;

namespace oxel::ui::effects {

class LORVEX_APP_API EffectsTreeWidget : public common::AbstractTreeWidget, public EffectsModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::effects::EffectsModelObserver)

public:
    EffectsTreeWidget(const EffectsModelPtr& model, QWidget* parent = nullptr);
    ~EffectsTreeWidget() override;

    void SetSearchText(const QString& text);
    // 0 shows everything; any other value only the resources of that ResourceType.
    void SetResourceShow(int show);
    // The resource rows the show filter lets through, whatever the search hides.
    int VisibleResourceCount() const;
    // Selections of rows the filter lets through are drawn blue while active, grey otherwise.
    void SetPanelActive(bool active);

    QString SearchText() const;
    int ResourceShowValue() const;
    QMenu* ContextMenu() const;
    QAction* CollapseAllAction() const;
    QAction* DeletePresetsAction() const;
    // The top-level row of the "Presets" category; null while there are no presets.
    QTreeWidgetItem* PresetsRow() const;
    // The first row, depth first, that files a resource of that name; null when there is none.
    QTreeWidgetItem* ResourceRow(const QString& name) const;
    // The top-level category row of that name; null when there is none.
    QTreeWidgetItem* CategoryRow(const QString& name) const;

    // The top-level categories of the model's resources that the show value lets through (Preset
    // takes the 3D presets too). A video or audio effect without a category path is filed nowhere.
    static QMap<QString, CategoryPtr> BuildCategories(const EffectsModelPtr& model, int show);

    // The band selects the resource rows it meets (keeping the others with Ctrl); it starts
    // anywhere but on a row right of its margin.
    void RubberBandChanged(const QRect& band) override;
    bool CanStartRubberBand(const QPoint& pos) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void SignalPresetsReloaded();

public slots:
    void SlotItemSelectionChanged();
    void SlotItemExpanded(QTreeWidgetItem* row);
    void SlotItemCollapsed(QTreeWidgetItem* row);
    void SlotCollapseAllAction();
    void SlotReloadPresetsAction();
    // Deletes the selected presets' files (only the user's own) without a question, then reloads.
    void SlotDeletePresetsAction();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void PopulateRows(const QMap<QString, CategoryPtr>& categories, QTreeWidgetItem* parent);
    QRect RowRect(QTreeWidgetItem* row) const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::effects
