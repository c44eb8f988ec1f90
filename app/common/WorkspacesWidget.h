#pragma once
// The drop-down of the ribbon's workspace button: the effects screen's panels and the stored
// workspaces. The application makes one, as a hidden child of the main window.

#include <common/PanelMenuInfo.h>

#include <QList>
#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class OxelDocument;

class WorkspacesWidget : public QWidget {
    Q_OBJECT

public:
    WorkspacesWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent);
    ~WorkspacesWidget() override;

    // Replaces the panel list: open panels show checked, only enabled entries can be chosen.
    void UpdateMenus(const QList<PanelMenuInfo>& panels);
    QList<PanelMenuInfo> PanelMenu() const;

private:
    std::shared_ptr<OxelDocument> m_document;
    QList<PanelMenuInfo> m_panels;
};

} // namespace oxel::ui::common
