#pragma once
// The drop-down of the ribbon's workspace button: the effects screen's panels at the left (checked
// when open), the stored workspaces at the right, and Reset Layout, Delete and Create below. It
// does no layout work: every request goes out as a signal of the program's signal hub, which the
// effects screen answers. The application makes one, as a hidden child of the main window.

#include <common/dialogs/MenuListWidgets.h>
#include <model/PanelMenuInfo.h>
#include <model/WorkspaceInfo.h>
#include <settings/LorvexAppApi.h>

#include <QList>
#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class FileMenuButton;
class OxelDocument;

class WorkspaceMenuListWidget : public AbstractMenuListWidget {
    Q_OBJECT

public:
    explicit WorkspaceMenuListWidget(QWidget* parent = nullptr);
    // Refills the list from the workspace files, sorted by name ignoring case; true when a user
    // workspace was listed.
    bool Refresh();

signals:
    void SignalOpenWorkspace(oxel::ui::common::WorkspaceInfo workspace);

public slots:
    void SlotItemClicked(QListWidgetItem* item) override;
};

class PanelMenuListWidget : public AbstractMenuListWidget {
    Q_OBJECT

public:
    explicit PanelMenuListWidget(QWidget* parent = nullptr);
    void SetPanels(const QList<PanelMenuInfo>& panels);

signals:
    void SignalPanelMenuClicked(oxel::ui::common::PanelMenuInfo panel);

public slots:
    void SlotItemClicked(QListWidgetItem* item) override;
};

class WorkspacesWidget : public QWidget {
    Q_OBJECT

public:
    LORVEX_APP_API WorkspacesWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent);
    LORVEX_APP_API ~WorkspacesWidget() override;

    // Replaces the panel list, refills the workspaces, and enables Delete only when a user
    // workspace is listed.
    LORVEX_APP_API void UpdateMenus(const QList<PanelMenuInfo>& panels);
    LORVEX_APP_API QList<PanelMenuInfo> PanelMenu() const;

    LORVEX_APP_API WorkspaceMenuListWidget* WorkspaceList() const;
    LORVEX_APP_API PanelMenuListWidget* PanelList() const;
    LORVEX_APP_API FileMenuButton* ResetButton() const;
    LORVEX_APP_API FileMenuButton* DeleteButton() const;
    FileMenuButton* CreateButton() const;

public slots:
    void SlotResetLayout();
    void SlotDeleteWorkspace();
    LORVEX_APP_API void SlotCreateWorkspace();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
