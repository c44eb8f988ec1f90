#pragma once
// The tab strip's layout: spacer, tab, spacer, ..., spacer, with 0-px end spacers, 5-px inner ones
// and, while a tab is dragged over the strip, one spacer widened into a ghost gap.

#include <docking/BaseLayout.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QImage>
#include <QList>
#include <QWidget>

namespace oxel::ui {

class Tab;

class TabSpacer : public QWidget {
    Q_OBJECT

public:
    explicit TabSpacer(QWidget* parent);
    ~TabSpacer() override;

    const kcore::KtID& SpacerId() const { return m_id; }
    int Width() const { return m_width; }
    bool ShowsGhost() const { return m_showGhost; }
    int GhostOffset() const { return m_ghostOffset; }
    void SetWidth(int width);
    void SetGhost(bool show, int offset, const QImage& image);
    void ResetWidth(bool atEnd);

    Q_INVOKABLE QPixmap GetCursor(QWidget* source) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kcore::KtID m_id = kcore::KtID::Generate();
    int m_width = 5;
    bool m_showGhost = false;
    int m_ghostOffset = 0;
    QImage m_ghostImage;
};

class TabLayout : public BaseLayout {
    Q_OBJECT

public:
    explicit TabLayout(QWidget* parent);
    ~TabLayout() override;

    void InsertTab(int position, Tab* tab);
    void RemoveTab(Tab* tab);
    void InsertSpacer(int position);
    void ResetSpacers();
    QLayoutItem* FindById(const kcore::KtID& id) const;
    int IndexOfId(const kcore::KtID& id) const;
    TabSpacer* PreviousSpacer(int index, bool any) const;
    TabSpacer* NextSpacer(int index, bool any) const;
    int SpacerIndexBeside(const kcore::KtID& tabId, bool before) const;
    kcore::KtID FirstTabId() const;
    kcore::KtID LastTabId() const;
    QList<kcore::KtID> PanelIds() const;
    QList<Tab*> Tabs() const;
    LORVEX_APP_API void ShowGhost(const kcore::KtID& draggedTabId, const kcore::KtID& targetTabId,
                                  bool before, int width, const QImage& image);
    LORVEX_APP_API void MoveTab(const kcore::KtID& targetSpacerId, const kcore::KtID& tabId);
    LORVEX_APP_API void MoveTabBeside(const kcore::KtID& targetTabId, const kcore::KtID& tabId, bool before);

private:
    QWidget* WidgetAt(int index) const;
    TabSpacer* SpacerAt(int index) const;
    void MoveItem(int from, int to);
    void ShowAllWidgets();
};

} // namespace oxel::ui
