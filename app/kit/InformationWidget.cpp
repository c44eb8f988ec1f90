/*
 * Stacks one word-wrapped label per text inside a painted rounded frame. The labels sit both in
 * the layout and in a list; adding and removing go through AddLine and RemoveLines, which keep the
 * two in step. Replacing the lines deletes the old labels, so pointers taken from Lines() do not
 * survive it.
 */
#include <kit/InformationWidget.h>

#include <kit/ApplicationConstants.h>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace oxel::ui::common {

struct InformationWidget::Private {
    QVBoxLayout* lineLayout = nullptr;
    QList<QLabel*> labels;
};

InformationWidget::InformationWidget(const QStringList& lines, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 10, 20, 10);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    m_d->lineLayout = new QVBoxLayout;
    m_d->lineLayout->setContentsMargins(0, 0, 0, 0);
    m_d->lineLayout->setSpacing(0);
    grid->addLayout(m_d->lineLayout, 0, 0);
    for (const QString& line : lines)
        AddLine(line);
}

InformationWidget::~InformationWidget() = default;

void InformationWidget::SetLines(const QStringList& lines) {
    RemoveLines();
    show();
    for (const QString& line : lines)
        AddLine(line);
}

void InformationWidget::ClearAndHide() {
    RemoveLines();
    hide();
}

QList<QLabel*> InformationWidget::Lines() const {
    return m_d->labels;
}

QVBoxLayout* InformationWidget::LineLayout() const {
    return m_d->lineLayout;
}

void InformationWidget::AddLine(const QString& text) {
    // An empty text would otherwise leave a blank label that takes up height and spacing.
    if (text.isEmpty())
        return;
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setFont(InformationWidgetFont());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, InformationWidgetTextColor());
    label->setPalette(palette);
    m_d->lineLayout->addWidget(label);
    m_d->labels.append(label);
    // Set anew after each addition: a single line gets no spacing, two or more get 10 pixels
    // between them.
    m_d->lineLayout->setSpacing(m_d->labels.size() >= 2 ? 10 : 0);
}

void InformationWidget::RemoveLines() {
    // Deleting a label also takes it out of the layout and out of this widget's children; the list
    // is the one place to clear by hand.
    while (!m_d->labels.isEmpty())
        delete m_d->labels.takeFirst();
}

void InformationWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(InformationWidgetBackgroundBrush(), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the path, so moving the path in by 1 keeps the whole stroke
    // inside the widget.
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 8, 8, Qt::AbsoluteSize);
}

} // namespace oxel::ui::common
