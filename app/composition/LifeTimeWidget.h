#pragma once
// The particle life-time editor's panel content. Until the editor is built here, it is its empty
// page on the panel's background, following the composite shot's model its panel attaches it to.

#include <composition/CompositionModel.h>

#include <kcore/KtID.h>

#include <QList>
#include <QWidget>

class QAction;

namespace oxel::ui::composition {

class LifeTimeWidget : public QWidget, public common::ModelObserverAdaptor<CompositionModel> {
    Q_OBJECT

public:
    explicit LifeTimeWidget(const kcore::KtID& panelId, QWidget* parent = nullptr);
    ~LifeTimeWidget() override;

    const kcore::KtID& PanelId() const { return m_panelId; }
    // The actions whose shortcuts follow the panel's activation.
    QList<QAction*> Actions() const;
    // No emitter to edit.
    void ShowEmptyPage();

private:
    kcore::KtID m_panelId;
};

} // namespace oxel::ui::composition
