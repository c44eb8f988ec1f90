#pragma once
// A push button joined to a drop-down button: pressing either half shows both pressed, and closing
// the drop-down menu releases both. A click on the main half is the button's click.

#include <settings/LorvexAppApi.h>

#include <QPixmap>
#include <QWidget>

#include <memory>

class QAction;

namespace oxel::ui::common {

class Button;

class LORVEX_APP_API SplitButton : public QWidget {
    Q_OBJECT

public:
    // buttonFlags: the Button option flags of both halves.
    SplitButton(const QString& text, const QPixmap& pixmap, int buttonFlags, QWidget* parent = nullptr);
    ~SplitButton() override;

    void SetMenuButtonWidth(int width);
    void AddMenuAction(QAction* action);
    Button* MainButton() const;
    Button* MenuButton() const;

signals:
    void SignalClicked();

public slots:
    void SlotButtonPressed();
    void SlotButtonReleased();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
