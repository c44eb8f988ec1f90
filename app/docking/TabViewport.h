#pragma once
// The horizontally scrolled strip of a tab bar that holds its tabs. It is the drop target of tabs
// dragged onto the strip and watches the drags over its tabs and spacers, reordering tabs inside
// the bar and asking the hub to move panels between bars.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QList>
#include <QWidget>

namespace oxel::ui {

class Tab;
class TabBar;
class TabLayout;

class TabViewport : public QWidget {
    Q_OBJECT

public:
    explicit TabViewport(TabBar* bar);
    ~TabViewport() override;

    TabLayout* Layout() const { return m_layout; }
    QList<kcore::KtID> PanelIds() const;
    // Scrolls the bar while a drag hovers near its ends.
    void AutoScroll();
    LORVEX_APP_API void DropOnScrollButton(Tab* tab, bool left, const kcore::KtID& sourceContainerId);

    bool eventFilter(QObject* watched, QEvent* event) override;

    Q_INVOKABLE QPixmap GetCursor(QWidget* source) const;

protected:
    bool event(QEvent* event) override;

private:
    bool Accepts(int panelType) const;
    void RemoveAndInsert(Tab* tab, const kcore::KtID& sourceContainerId, int position);
    bool CursorInside() const;

    TabBar* m_bar;
    TabLayout* m_layout;
};

} // namespace oxel::ui
