#pragma once
// The viewer panel's content: the editor sequence or one composite shot, in one to four panes that
// a viewer controller lays out, with the tool bar at the left and the transport strip underneath.
// Every switch of the shown object replaces the controller, and with it the panes, wholesale.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

#include <kcore/KtID.h>

#include <QList>
#include <QWidget>

#include <memory>

class QAction;

namespace oxel::ui::common {
class ShortcutsController;
}

namespace oxel::ui::viewer {

class AbstractViewerController;
class PlaybackWidget;
class ViewerToolBar;

class LORVEX_APP_API ViewerPanelWidget : public QWidget {
    Q_OBJECT

public:
    ViewerPanelWidget(common::ShortcutsController* shortcuts, const kcore::KtID& panelId,
                      QWidget* parent = nullptr);
    ~ViewerPanelWidget() override;

    void SetSequence(const sequence::SequenceModelPtr& model);
    void SetComposition(const composition::CompositionModelPtr& model);
    const kcore::KtID& PanelID() const { return m_panelId; }
    // The shortcut actions of the transport strip (none) followed by the tool bar's.
    QList<QAction*> Actions() const { return m_actions; }
    void RegisterShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts);
    void StopPlayback();
    void PlayPause();
    void SetPanelActive(bool active);

    bool IsPlaying() const;
    bool AssetsAsleep() const { return m_asleep; }
    ViewerToolBar* ToolBar() const { return m_toolBar; }
    PlaybackWidget* Playback() const { return m_playback; }
    // Null until a sequence or composite shot is shown.
    AbstractViewerController* Controller() const { return m_controller.get(); }

public slots:
    void SlotShortcutTriggered(int id);
    void SlotAssetWakeStateChanged(bool haveWoken);

private slots:
    void SlotToolModeChanged(int toolMode);
    void SlotToolBarChanged(int toolMode);

private:
    void InstallController(std::shared_ptr<AbstractViewerController> controller);

    PlaybackWidget* m_playback;
    ViewerToolBar* m_toolBar;
    std::shared_ptr<AbstractViewerController> m_controller;
    kcore::KtID m_panelId;
    // Remembered while no controller exists, so that a wake or sleep before the first object is
    // not lost; the last known state afterwards.
    bool m_asleep = false;
    bool m_panelActive = false;
    QList<QAction*> m_actions;
};

// Stops the viewer's playback when it runs.
LORVEX_APP_API void StopViewerPlayback(ViewerPanelWidget* viewer);

// The shortcuts of a viewer's transport strip, tool bar and mask points (on panel), as both viewer
// panels register them; returns the strip's and the tool bar's actions.
QList<QAction*> RegisterViewerShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts,
                                        PlaybackWidget* playback, ViewerToolBar* toolBar, QWidget* panel);

} // namespace oxel::ui::viewer
