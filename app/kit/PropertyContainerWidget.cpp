#include <kit/PropertyContainerWidget.h>

#include <kit/Label.h>
#include <kit/Placard.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QPainter>

namespace oxel::ui::common {

struct PropertyContainerWidget::Private {
    Placard* header = nullptr;
    QWidget* content = nullptr;
    ToolButton* reset = nullptr;
    int borderSides = 0;
};

namespace {

QIcon ResetIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/Icons/16/reset.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/Icons/16/reset_pressed.png"), QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(QStringLiteral(":/Icons/16/reset_disabled.png"), QSize(), QIcon::Disabled, QIcon::Off);
    icon.addFile(QStringLiteral(":/Icons/16/reset_over.png"), QSize(), QIcon::Active, QIcon::Off);
    return icon;
}

} // namespace

PropertyContainerWidget::PropertyContainerWidget(const QString& title, int borderSides, int headerEdges,
                                                 QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->borderSides = borderSides;
    m_d->reset = new ToolButton(ResetIcon(), ToolButton::NoBackground | ToolButton::SizedByIcon);
    m_d->reset->setEnabled(false);
    m_d->reset->setFocusPolicy(Qt::NoFocus);
    m_d->reset->setToolTip(tr("Reset To Defaults"));
    m_d->reset->hide();

    m_d->header = new Placard(headerEdges, this);
    auto* titleLabel = new Label(title.toUpper(), HeadingFont(14));
    titleLabel->SetColor(WhiteColor(), false);
    auto* headerRow = new QHBoxLayout(m_d->header);
    headerRow->setContentsMargins(15, 8, 8, 8);
    headerRow->setSpacing(0);
    headerRow->addWidget(titleLabel);
    headerRow->addStretch();
    headerRow->addWidget(m_d->reset);

    m_d->content = new QWidget(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_d->header);
    column->addWidget(m_d->content);
}

PropertyContainerWidget::~PropertyContainerWidget() = default;

QWidget* PropertyContainerWidget::ContentWidget() const {
    return m_d->content;
}

ToolButton* PropertyContainerWidget::ResetButton() const {
    return m_d->reset;
}

Placard* PropertyContainerWidget::Header() const {
    return m_d->header;
}

void PropertyContainerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setBrush(QColor(81, 81, 81));
    painter.setPen(BorderGreyColor());
    // The line of a side left out falls outside the widget or under the header.
    const auto outside = [this](int side) { return (m_d->borderSides & side) ? 0 : 1; };
    painter.drawRect(
        rect().adjusted(-outside(1), m_d->header->height() - outside(4), outside(2) - 1, outside(8) - 1));
}

} // namespace oxel::ui::common
