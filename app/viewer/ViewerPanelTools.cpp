#include <viewer/ViewerPanelTools.h>

#include <common/Menu.h>
#include <common/PanelToolsWidget.h>
#include <common/ToolButton.h>

#include <project/CompositionAsset.h>

#include <QAction>
#include <QMenu>

namespace oxel::ui::viewer {

ViewerPanelTools::ViewerPanelTools(int kind, QObject* parent)
    : QObject(parent), m_kind(kind), m_exportFrame(new QAction(tr("Export Frame"), this)) {
    connect(m_exportFrame, &QAction::triggered, this, &ViewerPanelTools::SignalTakeSnapshot);
}

ViewerPanelTools::~ViewerPanelTools() {
    // The strip sits in a tab bar, which does not own it.
    delete m_widget.data();
}

QWidget* ViewerPanelTools::Widget() {
    // The layer viewer's menus are not built yet: it has no tools to show.
    if (m_kind != ViewerTools)
        return nullptr;
    if (m_widget.isNull()) {
        m_widget = new common::PanelToolsWidget;
        auto* options = new common::ToolButton(QIcon(QStringLiteral(":/Icons/16/gear.png")),
                                               common::ToolButton::KeepIcon);
        options->setObjectName(QStringLiteral("ViewerOptionsButton"));
        options->setToolTip(tr("Options"));
        options->GetMenu()->addAction(m_exportFrame);
        m_widget->AddTool(options);
        auto* overflow = new QMenu(m_widget);
        overflow->addAction(m_exportFrame);
        m_widget->SetOverflowMenu(overflow);
        m_widget->setEnabled(m_enabled);
    }
    return m_widget;
}

void ViewerPanelTools::SetToolsEnabled(bool enabled) {
    m_calls << QStringLiteral("SetToolsEnabled(%1)").arg(enabled);
    m_enabled = enabled;
    m_exportFrame->setEnabled(enabled);
    if (!m_widget.isNull())
        m_widget->setEnabled(enabled);
}

void ViewerPanelTools::SetSequenceModel(const sequence::SequenceModelPtr& model) {
    m_calls << QStringLiteral("SetSequenceModel(%1)").arg(model ? "model" : "none");
}

void ViewerPanelTools::SetCompositionModel(const composition::CompositionModelPtr& model) {
    const auto shot = model ? model->Composition() : nullptr;
    m_calls << QStringLiteral("SetCompositionModel(%1)")
                   .arg(shot ? QString::fromStdWString(shot->Name()) : "none");
}

} // namespace oxel::ui::viewer
