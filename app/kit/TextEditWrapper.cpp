/*
 * Draws the background and the state frame around a child editor. The flags, the input state and
 * the editor's focus together decide what paintEvent draws, so a change to any of them ends in
 * update(). The focus belongs to the child, so its focus events are picked up through an event
 * filter.
 */
#include <kit/TextEditWrapper.h>

#include <kit/TextEdit.h>
#include <kit/Theme.h>

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

namespace oxel::ui::common {

struct TextEditWrapper::Private {
    TextEdit* editor = nullptr;
    int flags = FillBackground | OutlineUnfocused | StateFrame | BottomLine;
    QPen focusPen{HighlightBlueColor(), 1};
    QPen invalidPen{QColor(255, 0, 0), 1};
    int state = NormalInput;
};

TextEditWrapper::TextEditWrapper(const QString& text, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->editor = new TextEdit(text, this);
    m_d->editor->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    // Keeps the editor off the outermost pixel, where the frame is drawn.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_d->editor);
    connect(m_d->editor, &QTextEdit::textChanged, this, &TextEditWrapper::SignalTextChanged);
}

TextEditWrapper::~TextEditWrapper() = default;

TextEdit* TextEditWrapper::EditWidget() const {
    return m_d->editor;
}

void TextEditWrapper::SetFrameFlags(int flags) {
    m_d->flags = flags;
    update();
}

int TextEditWrapper::FrameFlags() const {
    return m_d->flags;
}

int TextEditWrapper::InputState() const {
    return m_d->state;
}

void TextEditWrapper::SetInputState(int state) {
    m_d->state = state;
    update();
}

bool TextEditWrapper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return QWidget::eventFilter(watched, event);
}

void TextEditWrapper::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        const int flags = m_d->flags;
        // Invalid wins over focus when both hold. Without StateFrame neither state has an outline,
        // even if OutlineUnfocused is set.
        if (m_d->editor->hasFocus() || m_d->state == InvalidInput) {
            if (flags & StateFrame)
                painter.setPen(m_d->state == InvalidInput ? m_d->invalidPen : m_d->focusPen);
            else
                painter.setPen(Qt::NoPen);
        } else {
            painter.setPen((flags & OutlineUnfocused) ? QPen(BorderGreyColor()) : QPen(Qt::NoPen));
        }
        painter.setBrush((flags & FillBackground) ? QBrush(BorderGreyColor()) : QBrush(Qt::NoBrush));
        // The pen reaches one pixel past the right and bottom of the rectangle, so a widget 100
        // wide is drawn with 99 to cover pixels 0 to 99.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // Drawn last, as a faint white over the bottom edge of the frame.
        if (flags & BottomLine) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QColor(255, 255, 255, 43));
            painter.drawLine(0, height() - 1, width(), height() - 1);
        }
    }
    QWidget::paintEvent(event);
}

} // namespace oxel::ui::common
