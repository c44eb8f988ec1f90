/*
 * Measures the title and the description once in the constructor and fixes the button's size from
 * them. paintEvent() then draws face, icon and texts from the stored rectangles, with offsets that
 * must agree with the constructor's sums.
 */
#include <kit/CommandLinkButton.h>

#include <kit/ApplicationConstants.h>
#include <kit/ButtonPainting.h>
#include <kit/Styles.h>

#include <kit/UiTheme.h>

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace oxel::ui::common {

namespace {

// Measuring and drawing share these flags, so the description wraps the same way in both.
constexpr int kTextFlags = Qt::AlignLeft | Qt::TextWordWrap;

} // namespace

struct CommandLinkButton::Private {
    QString title;
    QString description;
    QPixmap icon;
    int width = 0;
    QRect titleRect;
    QRect descriptionRect;
    // Owned here, because QWidget::setStyle() does not take ownership.
    std::unique_ptr<QStyle> style;
};

CommandLinkButton::CommandLinkButton(const QString& title, const QString& description, const QPixmap& icon,
                                     int width, QWidget* parent)
    : QPushButton(parent), m_d(std::make_unique<Private>()) {
    m_d->title = title;
    m_d->description = description;
    m_d->icon = icon;
    m_d->width = width;
    m_d->titleRect = QFontMetrics(CommandLinkHeadingFont()).boundingRect(title);
    // The 50 is the 30 that paintEvent() adds left of the text plus 20 at the right. With a width
    // of 400 and an icon 48 wide, the text gets 302 pixels, from 78 to 380.
    const int textWidth = width - icon.width() - 50;
    m_d->descriptionRect = QFontMetrics(CommandLinkDescriptionFont())
                               .boundingRect(QRect(0, 0, std::max(textWidth, 0), 0), kTextFlags, description);
    // A title 20 high gives 40; a description 30 high makes it 72. That one is drawn from 32 to
    // 62, which leaves 10 below, as above the title.
    int height = m_d->titleRect.height() + 20;
    if (!description.isEmpty())
        height += m_d->descriptionRect.height() + 2;
    height = std::max(height, icon.height());
    setFixedSize(width, height);
    m_d->style = CreateCommandLinkButtonStyle();
    setStyle(m_d->style.get());
}

CommandLinkButton::~CommandLinkButton() {
    // This runs while m_d still holds the style; the members are destroyed after this body, and
    // the QPushButton base after them.
    ResetOwnStyle(*this);
}

QRect CommandLinkButton::TitleRect() const {
    return m_d->titleRect;
}

QRect CommandLinkButton::DescriptionRect() const {
    return m_d->descriptionRect;
}

void CommandLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawPanelFace(painter, size(), PanelFaceOf(*this));
    const QRect inner = rect().adjusted(1, 1, -2, -2);
    if (isDefault()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(HighlightPen());
        painter.drawRect(inner);
    }
    painter.drawPixmap(20, 0, m_d->icon);
    const int textLeft = m_d->icon.width() + 30;
    painter.setPen(CommandLinkHeadingPen());
    painter.setFont(CommandLinkHeadingFont());
    painter.drawText(QRect(QPoint(textLeft, 10), m_d->titleRect.size()), Qt::AlignLeft, m_d->title);
    painter.setPen(CommandLinkDescriptionPen());
    painter.setFont(CommandLinkDescriptionFont());
    painter.drawText(QRect(QPoint(textLeft, m_d->titleRect.height() + 12), m_d->descriptionRect.size()),
                     kTextFlags, m_d->description);
    if (hasFocus()) {
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}

} // namespace oxel::ui::common
