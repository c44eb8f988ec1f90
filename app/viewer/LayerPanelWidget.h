#pragma once
// The layer panel's content: the one layer selected in a composite shot, by itself. Until its pane,
// heading, tool bar and transport strip are built here, it is an empty page that observes the
// composite shot its panel gives it and carries the shortcut actions of the layer viewer's tools.

#include <composition/CompositionModel.h>

#include <common/OxelDocument.h>

#include <kcore/KtID.h>

#include <QList>
#include <QWidget>

class QAction;

namespace oxel::ui::common {
class ShortcutsController;
}

namespace oxel::ui::viewer {

class LayerPanelWidget : public QWidget, public common::ModelObserverAdaptor<composition::CompositionModel> {
    Q_OBJECT

public:
    LayerPanelWidget(const common::OxelDocumentPtr& document, const kcore::KtID& panelId,
                     QWidget* parent = nullptr);
    ~LayerPanelWidget() override;

    // Observes the composite shot's model, on the list of final changes.
    void SetComposition(const composition::CompositionModelPtr& model);
    QList<QAction*> Actions() const { return m_toolActions; }
    void RegisterShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts);
    bool AssetsAsleep() const { return m_asleep; }
    // How often a composite shot was attached.
    int Attachments() const { return m_attachments; }

public slots:
    void SlotShortcutTriggered(int id);
    void SlotAssetWakeStateChanged(bool haveWoken);

private:
    kcore::KtID m_panelId;
    QList<QAction*> m_toolActions;
    bool m_asleep = false;
    int m_attachments = 0;
};

} // namespace oxel::ui::viewer
