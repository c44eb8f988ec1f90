#include <kit/WarningWidget.h>

#include <kit/Theme.h>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace oxel::ui::common {

WarningWidget::WarningWidget(const QStringList& messages, QWidget* parent) : QWidget(parent) {
    m_icon = new QLabel(this);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/Icons/Special/exclamation_large.png")));
    m_icon->setFixedSize(32, 32);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    grid->addWidget(m_icon, 0, 0, Qt::AlignTop);
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    grid->addLayout(m_column, 0, 1);
    for (const QString& message : messages)
        AddMessage(message);
}

WarningWidget::~WarningWidget() = default;

void WarningWidget::SetMessages(const QStringList& messages) {
    RemoveMessages();
    show();
    for (const QString& message : messages)
        AddMessage(message);
}

void WarningWidget::SetPixmap(const QPixmap& pixmap) {
    m_icon->setPixmap(pixmap);
}

void WarningWidget::ClearMessages() {
    RemoveMessages();
    hide();
}

QList<QLabel*> WarningWidget::MessageLabels() const {
    return m_labels;
}

void WarningWidget::AddMessage(const QString& message) {
    if (message.isEmpty())
        return;
    auto* label = new QLabel(message, this);
    label->setWordWrap(true);
    label->setFont(NormalFont(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    label->setPalette(palette);
    m_column->addWidget(label);
    m_labels.append(label);
    m_column->setSpacing(m_labels.size() >= 2 ? 10 : 0);
}

void WarningWidget::RemoveMessages() {
    while (!m_labels.isEmpty())
        delete m_labels.takeLast();
}

void WarningWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(170, 153, 51));
    painter.setBrush(QColor(255, 247, 190));
    painter.drawRoundedRect(QRectF(rect().adjusted(0, 0, -1, -1)), 8, 8);
}

} // namespace oxel::ui::common
