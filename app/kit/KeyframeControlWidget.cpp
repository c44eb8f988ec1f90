/*
 * Lays out three small icon buttons in a row without gaps and lets the middle one swap its icon
 * between adding and removing. Nothing is connected here: the buttons are handed out through the
 * getters, and the owner reports the current state through SetToggleState. Until that is called,
 * the toggle shows the add icon.
 */
#include <kit/KeyframeControlWidget.h>

#include <kit/Theme.h>
#include <kit/ToolButton.h>

#include <QBoxLayout>
#include <QCoreApplication>

namespace oxel::ui::common {

namespace {

// The normal, hovered and disabled pictures of ":/Icons/16/<name>...".
QIcon KeyFrameIcon(const QString& name) {
    const QString base = QStringLiteral(":/Icons/16/") + name;
    QIcon icon;
    // QIcon picks by mode and state and falls back to another registered picture when the exact
    // pair has none, so three files serve all the combinations.
    icon.addFile(base + QStringLiteral(".png"), QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(base + QStringLiteral("_over.png"), QSize(), QIcon::Active, QIcon::On);
    icon.addFile(base + QStringLiteral("_disabled.png"), QSize(), QIcon::Disabled, QIcon::Off);
    return icon;
}

ToolButton* MakeButton(const QIcon& icon, const QSize& size, const char* tooltip) {
    auto* button = new ToolButton(icon, ToolButton::NoBackground, size, 0, BorderGreyColor());
    // The text is looked up at run time, so the context must be the one that QT_TRANSLATE_NOOP
    // marks at the callers; with another context the tooltip would stay untranslated.
    button->setToolTip(QCoreApplication::translate("KeyframeControlWidget", tooltip));
    return button;
}

} // namespace

struct KeyframeControlWidget::Private {
    ToolButton* previous = nullptr;
    ToolButton* next = nullptr;
    ToolButton* toggle = nullptr;
    // Both icons are built once with the private data, before the constructor body needs the first
    // of them, and are reused at each change of state.
    QIcon add = KeyFrameIcon(QStringLiteral("add_keyframe"));
    QIcon remove = KeyFrameIcon(QStringLiteral("remove_keyframe"));
};

KeyframeControlWidget::KeyframeControlWidget(QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->previous = MakeButton(KeyFrameIcon(QStringLiteral("previous_keyframe")), QSize(12, 16),
                               QT_TRANSLATE_NOOP("KeyframeControlWidget", "Navigate To Previous KeyFrame"));
    m_d->toggle = MakeButton(m_d->add, QSize(16, 16),
                             QT_TRANSLATE_NOOP("KeyframeControlWidget", "Toggle KeyFrame On/Off"));
    m_d->next = MakeButton(KeyFrameIcon(QStringLiteral("next_keyframe")), QSize(12, 16),
                           QT_TRANSLATE_NOOP("KeyframeControlWidget", "Navigate To Next KeyFrame"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_d->previous);
    row->addWidget(m_d->toggle);
    row->addWidget(m_d->next);
    // The sum of the button widths: 12 + 16 + 12.
    setFixedWidth(40);
    setFocusPolicy(Qt::NoFocus);
}

KeyframeControlWidget::~KeyframeControlWidget() = default;

ToolButton* KeyframeControlWidget::PreviousButton() const {
    return m_d->previous;
}

ToolButton* KeyframeControlWidget::NextButton() const {
    return m_d->next;
}

ToolButton* KeyframeControlWidget::ToggleButton() const {
    return m_d->toggle;
}

void KeyframeControlWidget::SetToggleState(int state) {
    if (state == AddKeyFrame)
        m_d->toggle->setIcon(m_d->add);
    else if (state == RemoveKeyFrame)
        m_d->toggle->setIcon(m_d->remove);
}

} // namespace oxel::ui::common
