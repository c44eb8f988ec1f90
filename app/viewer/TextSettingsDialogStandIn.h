#pragma once
// The text settings dialog as the text tool opens it for a new text layer: the box size, and the
// pane point the tool hands over, reported back on OK. It stands in for the settings dialogs' own
// text dialog, with the same constructor and signal, until that one is in the tree.

#include <common/LayerSettingsInfo.h>

#include <project/Project.h>
#include <project/TextLayer.h>

#include <QDialog>

class QDoubleSpinBox;

namespace oxel::ui::viewer {

class TextSettingsDialogStandIn : public QDialog {
    Q_OBJECT

public:
    TextSettingsDialogStandIn(const project::ProjectPtr& project, const project::TextLayerPtr& layer, QWidget* parent,
                              int x, int y);
    ~TextSettingsDialogStandIn() override;

    void done(int result) override;

signals:
    void SignalFinished(const oxel::ui::common::TextLayerInfo& info);

private:
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    int m_x;
    int m_y;
};

} // namespace oxel::ui::viewer
