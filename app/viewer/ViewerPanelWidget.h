#pragma once
// The viewer panel's content: the editor sequence or one composite shot. Until its panes, tool bar
// and transport strip are built here, it is an empty page that keeps what it was told to show, its
// activity and its playback state, and carries the shortcut actions of the viewer's tools.

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

#include <kcore/KtID.h>

#include <QList>
#include <QStringList>
#include <QWidget>

class QAction;

namespace oxel::ui::common {
class ShortcutsController;
}

namespace oxel::ui::viewer {

class ViewerPanelWidget : public QWidget {
    Q_OBJECT

public:
    ViewerPanelWidget(common::ShortcutsController* shortcuts, const kcore::KtID& panelId,
                      QWidget* parent = nullptr);
    ~ViewerPanelWidget() override;

    void SetSequence(const sequence::SequenceModelPtr& model);
    void SetComposition(const composition::CompositionModelPtr& model);
    const kcore::KtID& PanelID() const { return m_panelId; }
    // The tool bar's shortcut actions.
    QList<QAction*> Actions() const { return m_toolActions; }
    void RegisterShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts);
    void StopPlayback();
    void PlayPause();
    void SetPanelActive(bool active);

    bool IsPlaying() const { return m_playing; }
    bool AssetsAsleep() const { return m_asleep; }
    // What the panel asked of the viewer so far, one line per call, for the callers' tests.
    const QStringList& Calls() const { return m_calls; }

public slots:
    void SlotShortcutTriggered(int id);
    void SlotAssetWakeStateChanged(bool haveWoken);

private:
    kcore::KtID m_panelId;
    QList<QAction*> m_toolActions;
    bool m_playing = false;
    bool m_asleep = false;
    QStringList m_calls;
};

// Stops the viewer's playback when it runs.
void StopViewerPlayback(ViewerPanelWidget* viewer);

// The shortcuts of a viewer's tools and of its mask points, as both viewer panels register them;
// returns the tools' actions.
QList<QAction*> RegisterViewerShortcuts(const kcore::KtID& owner, common::ShortcutsController* shortcuts,
                                        QWidget* widget);

} // namespace oxel::ui::viewer
