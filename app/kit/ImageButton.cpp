/*
 * Paints the button's face and picture by hand, while a grid layout places the caption label and
 * supplies the size. The layout knows nothing of the picture, so its margins and its empty first
 * row have to agree with the position used in paintEvent.
 */
#include <kit/ImageButton.h>

#include <kit/ButtonPainting.h>
#include <kit/Label.h>
#include <kit/Theme.h>

#include <kit/UiTheme.h>

#include <QGridLayout>
#include <QPainter>

namespace oxel::ui::common {

struct ImageButton::Private {
    QPixmap picture;
    Label* caption = nullptr;
};

ImageButton::ImageButton(const QPixmap& picture, const QString& caption, QWidget* parent)
    : QPushButton(parent), m_d(std::make_unique<Private>()) {
    m_d->picture = picture;
    m_d->caption = new Label(caption, HeadingFont(12));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 10, 20, 10);
    // Keeps row 0 free for the picture plus a gap of 8: a picture 40 high is painted from 10 to
    // 50, and the caption's row starts at 58 or lower.
    grid->setRowMinimumHeight(0, picture.height() + 8);
    grid->setColumnMinimumWidth(0, picture.width());
    grid->addWidget(m_d->caption, 1, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    setFixedHeight(grid->sizeHint().height());
}

ImageButton::~ImageButton() = default;

Label* ImageButton::CaptionLabel() const {
    return m_d->caption;
}

QSize ImageButton::sizeHint() const {
    return layout()->sizeHint();
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawPanelFace(painter, size(), PanelFaceOf(*this));
    if (hasFocus()) {
        painter.setPen(HighlightBlueColor());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    // Set after the face is drawn, so only the picture fades.
    if (!isEnabled())
        painter.setOpacity(0.1);
    painter.drawPixmap(20, 10, m_d->picture);
}

} // namespace oxel::ui::common
