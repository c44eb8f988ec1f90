#pragma once
// The options dialog: one pane per tab (General, Cache) behind a column of tabs, Reset (defaults
// into every pane's fields, nothing stored), OK (every pane stores its fields) and Cancel. It
// deletes itself when closed.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>

#include <QPushButton>

class QLabel;
class QStackedWidget;

namespace oxel::ui::common {

class AbstractOptionsPane;
class Button;
class Label;

// A checkable tab of a tab column; the tabs that share a parent are one exclusive group. A checked
// tab ignores presses.
class StackTab : public QPushButton {
    Q_OBJECT

public:
    StackTab(const QString& text, const QFont& font, const QPixmap& pixmap, QWidget* parent = nullptr);
    ~StackTab() override;

    void SetLabelWidth(int width);
    void SetLabelAlignment(Qt::Alignment alignment);
    LORVEX_APP_API Label* TextLabel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_picture = nullptr;
    Label* m_text = nullptr;
};

class LORVEX_APP_API OptionsDialog : public FloatingWindow {
    Q_OBJECT

public:
    explicit OptionsDialog(QWidget* parent);
    ~OptionsDialog() override;

    // General, then Cache.
    QList<AbstractOptionsPane*> Panes() const;
    QList<StackTab*> Tabs() const;
    QStackedWidget* Pages() const;
    Button* ResetButton() const;
    Button* OkButton() const;
    Button* CancelButton() const;

    void done(int result) override;

signals:
    void SignalFinished();

private slots:
    void SlotTabClicked(QWidget* pane);
    void SlotResetOptions();
    void SlotApplyChanges();

private:
    QStackedWidget* m_pages = nullptr;
    QList<AbstractOptionsPane*> m_panes;
    QList<StackTab*> m_tabs;
    Button* m_reset = nullptr;
    Button* m_ok = nullptr;
    Button* m_cancel = nullptr;
};

} // namespace oxel::ui::common
