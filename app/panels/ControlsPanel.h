#pragma once
// The dock of the property trees of what is selected on the current timeline: the clip or
// transition of the editor sequence, or the layer of the current composite shot, with notes for an
// empty and a multiple selection and a bread-crumb trail naming the timeline and the object. The
// sequence tree's shortcuts go under an owner of their own, live only while that tree is shown.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <docking/AbstractPanel.h>

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

class QStackedWidget;

namespace oxel::ui {

namespace common {
class BreadCrumbTrail;
}
namespace composition {
class LayerPropertyTree;
}
namespace sequence {
class SequenceObjectPropertyTree;
}

class LORVEX_APP_API ControlsPanel : public AbstractPanel {
    Q_OBJECT

public:
    // Selection codes of ShowSelection.
    enum SelectionCode : int {
        SelectionEmpty = 1000,
        SelectionMultiple = 1001,
        SelectionSequence = 1002, // the editor sequence's selected item, else as empty
        SelectionLayer = 1003,    // the current composite shot's selected item, else as empty
    };

    ControlsPanel(const sequence::SequenceModelPtr& model, QWidget* parent);
    ~ControlsPanel() override;

    QString PanelTitle() const override;
    void ActivateShortcuts(bool active) override;
    void SetActive(bool active, AbstractPanel* activePanel) override;

    void ShowSelection(int code);
    void SetCompositionModel(const composition::CompositionModelPtr& model);
    // Opens the layer tree's rows down to the object, while the layer tree is shown.
    void ShowObject(const kcore::KtID& objectId);
    void RefreshCrumbs();

    QStackedWidget* Stack() const { return m_stack; }
    sequence::SequenceObjectPropertyTree* SequenceTree() const { return m_sequenceTree; }
    composition::LayerPropertyTree* LayerTree() const { return m_layerTree; }
    QWidget* EmptyPage() const { return m_emptyPage; }
    QWidget* MultiplePage() const { return m_multiplePage; }
    common::BreadCrumbTrail* Crumbs() const { return m_crumbs; }
    const kcore::KtID& ShortcutOwner() const { return m_shortcutOwner; }

    using WindowSystemModelObserver::OnDataChanged;
    void OnDataChanged(const common::CommonModel::Notification& notification) override;

public slots:
    void SlotEmptySelection();
    void SlotMultiSelection();
    void SlotValidSelection();
    void SlotSelectionNameChanged();

private:
    composition::CompositionModelPtr LayerModel() const;
    QList<QAction*> SequenceTreeActions() const;
    QString SequenceObjectName(const common::TreeItemPtr& item) const;

    sequence::SequenceModelPtr m_model;
    kcore::KtID m_shortcutOwner;
    QStackedWidget* m_stack;
    sequence::SequenceObjectPropertyTree* m_sequenceTree;
    composition::LayerPropertyTree* m_layerTree;
    QWidget* m_emptyPage;
    QWidget* m_multiplePage;
    common::BreadCrumbTrail* m_crumbs;
};

} // namespace oxel::ui
