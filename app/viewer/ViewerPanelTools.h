#pragma once
// The display settings of a viewer or layer panel in the tool strip its tab bar shows beside the
// tabs. Until the views, alignment, colour and render menus are built here, the viewer's strip holds
// the options button with its one entry "Export Frame", which asks the panel for a snapshot of the
// current frame; the tools follow the enabled state and the shown object their panel gives them.

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QWidget;

namespace oxel::ui::common {
class PanelToolsWidget;
}

namespace oxel::ui::viewer {

class ViewerPanelTools : public QObject {
    Q_OBJECT

public:
    enum ToolsKind : int { ViewerTools = 10, LayerTools = 11 };

    ViewerPanelTools(int kind, QObject* parent);
    ~ViewerPanelTools() override;

    int Kind() const { return m_kind; }
    // The strip, made again when the container that showed it took it along when it went; null
    // for the layer viewer, whose menus are not built yet.
    QWidget* Widget();
    QAction* ExportFrameAction() const { return m_exportFrame; }
    void SetToolsEnabled(bool enabled);
    bool ToolsEnabled() const { return m_enabled; }
    void SetSequenceModel(const sequence::SequenceModelPtr& model);
    void SetCompositionModel(const composition::CompositionModelPtr& model);

    // What the panel asked of the tools so far, one line per call, for the callers' tests.
    const QStringList& Calls() const { return m_calls; }

signals:
    void SignalTakeSnapshot();

private:
    int m_kind;
    bool m_enabled = true;
    QAction* m_exportFrame;
    QPointer<common::PanelToolsWidget> m_widget;
    QStringList m_calls;
};

} // namespace oxel::ui::viewer
