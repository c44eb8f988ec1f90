#pragma once
// The zoom control of the editor sequence's timeline, with a drop-down at its right end that
// chooses the preview size (Medium, Large) and the preview mode (None, Start/End, Full) of the
// clips. The choice is stored on the editor sequence without an undo step and announced, so that
// the timeline lays its rows out again and asks for new previews.

#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <kit/ScaleControlWidget.h>

#include <memory>

class QAction;

namespace oxel::ui::common {
class Button;
}

namespace oxel::ui::sequence {

class SequenceScaleControlWidget : public common::ScaleControlWidget, public SequenceModelObserver {
    Q_OBJECT

public:
    LORVEX_APP_API explicit SequenceScaleControlWidget(QWidget* parent = nullptr);
    LORVEX_APP_API ~SequenceScaleControlWidget() override;

    LORVEX_APP_API common::Button* PreviewButton() const;
    // Medium, Large; None, Start/End, Full.
    LORVEX_APP_API QList<QAction*> SizeActions() const;
    LORVEX_APP_API QList<QAction*> ModeActions() const;

signals:
    void SignalFitToContentsAction();

private slots:
    void SlotPreviewSizeActionTriggered(QAction* action);
    void SlotPreviewModeActionTriggered(QAction* action);

protected:
    void OnDataChanged(const common::CommonModel::Notification& n) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::sequence
