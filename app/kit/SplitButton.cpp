/*
 * Puts two buttons side by side and ties their pressed look together. The pressed and released
 * signals of both halves run into the same two slots, while only the main half's click is passed
 * on as the widget's own.
 */
#include <kit/SplitButton.h>

#include <kit/Button.h>

#include <QBoxLayout>

namespace oxel::ui::common {

struct SplitButton::Private {
    Button* main = nullptr;
    Button* menu = nullptr;
};

SplitButton::SplitButton(const QString& text, const QPixmap& pixmap, int buttonFlags, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->main = new Button(text, pixmap, buttonFlags, this);
    m_d->menu = new Button(QString(), QPixmap(), buttonFlags, this);
    // The drop-down half shares its left edge with the main half.
    m_d->menu->SetBorderSides(2 | 4 | 8);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_d->main);
    layout->addWidget(m_d->menu);
    connect(m_d->main, &QPushButton::clicked, this, &SplitButton::SignalClicked);
    for (Button* half : {m_d->main, m_d->menu}) {
        connect(half, &QPushButton::pressed, this, &SplitButton::SlotButtonPressed);
        connect(half, &QPushButton::released, this, &SplitButton::SlotButtonReleased);
    }
    // The end of the menu also counts as a release, so neither half stays down once the menu has
    // closed.
    connect(m_d->menu, &Button::SignalMenuAboutToHide, this, &SplitButton::SlotButtonReleased);
}

SplitButton::~SplitButton() = default;

void SplitButton::SetMenuButtonWidth(int width) {
    m_d->menu->setFixedWidth(width);
}

void SplitButton::AddMenuAction(QAction* action) {
    m_d->menu->AddMenuAction(action, 0);
}

Button* SplitButton::MainButton() const {
    return m_d->main;
}

Button* SplitButton::MenuButton() const {
    return m_d->menu;
}

// setDown changes the look without emitting pressed or released, so setting both halves here does
// not call the slot again.
void SplitButton::SlotButtonPressed() {
    m_d->main->setDown(true);
    m_d->menu->setDown(true);
}

void SplitButton::SlotButtonReleased() {
    m_d->main->setDown(false);
    m_d->menu->setDown(false);
}

} // namespace oxel::ui::common
