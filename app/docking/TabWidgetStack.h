#pragma once
// The right end of a tab bar: shows the tool widget of the bar's current panel.

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QHash>
#include <QWidget>

class QHBoxLayout;

namespace oxel::ui {

class TabWidgetStack : public QWidget {
    Q_OBJECT

public:
    explicit TabWidgetStack(QWidget* parent);
    ~TabWidgetStack() override;

    // Registers a panel's tool widget, hidden until its panel becomes current.
    void AddWidget(const kcore::KtID& panelId, QWidget* widget);
    void SetCurrent(const kcore::KtID& panelId);
    void RemoveWidget(const kcore::KtID& panelId);
    QWidget* CurrentWidget() const { return m_current; }

private:
    QWidget* m_current = nullptr;
    QHash<kcore::KtID, QWidget*> m_widgets;
    QHBoxLayout* m_layout;
};

} // namespace oxel::ui
