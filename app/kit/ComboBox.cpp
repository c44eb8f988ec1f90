/*
 * Keeps a pair of values beside QComboBox's index: the data of the current choice and the data
 * before it. A choice by the user arrives through currentIndexChanged, where
 * SlotCurrentIndexChanged() shifts the pair and reports the edit; SetValue() shifts the pair
 * itself with signals blocked, so nothing is reported. The items live in a QListWidget that
 * supplies both model and view, which lets single entries be disabled or hidden. paintEvent()
 * draws frame, arrow and label itself, with ShownText() choosing the label.
 */
#include <kit/ComboBox.h>

#include <kit/LineEdit.h>
#include <kit/Theme.h>
#include <kit/UiTheme.h>
#include <model/KtIDMetaType.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace oxel::ui::common {

namespace {

// What the label leaves free beside the arrow: its margins and the frame.
constexpr int kTextRoomAroundArrow = 30;

// The popup list, as wide as its widest item.
class ComboListWidget : public QListWidget {
public:
    using QListWidget::QListWidget;

    // Each margin counts twice: a widest text of 80 pixels with side margins of 3 gives 80 + 2 * 6
    // = 92. The height of 0 does not matter, as the constructor sets the vertical policy to
    // Ignored.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, metrics.size(Qt::TextSingleLine, item(i)->text()).width());
        const QMargins margins = contentsMargins();
        return QSize(widest + 2 * (margins.left() + margins.right()), 0);
    }
};

// Gives Value() a variant of the box's kind before anything is chosen; an unknown kind starts out
// invalid.
QVariant InitialData(int dataKind) {
    if (dataKind == ComboBox::IntegerData)
        return QVariant(0);
    if (dataKind == ComboBox::IdData)
        return QVariant::fromValue(kcore::KtID());
    return QVariant();
}

} // namespace

struct ComboBox::Private {
    int dataKind = IntegerData;
    ComboListWidget* list = nullptr;
    bool compact = false;
    bool noSelection = false;
    int borderSides = LeftSide | RightSide | TopSide | BottomSide;
    QVariant current;
    QVariant previous;
    QPen focusPen = HighlightPen();
    QPen alertPen{QColor(255, 0, 0, 255)};
    int displayMode = 1000;
    QString overrideText;
    QPixmap arrow{QStringLiteral(":/Icons/16/arrow_down.png")};
};

ComboBox::ComboBox(int dataKind, int editKind, QWidget* parent)
    : QComboBox(parent), m_d(std::make_unique<Private>()) {
    m_d->dataKind = dataKind;
    m_d->current = InitialData(dataKind);
    m_d->previous = m_d->current;
    m_d->list = new ComboListWidget(parent);
    QPalette listPalette = m_d->list->palette();
    listPalette.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    m_d->list->setPalette(listPalette);
    m_d->list->setStyleSheet(QStringLiteral("padding: 3px 3px;"));
    if (editKind == Editable) {
        setEditable(true);
        auto* edit = new LineEdit();
        edit->SetBorderSides(0);
        edit->setFixedHeight(25);
        edit->setTextMargins(0, 0, 0, 0);
        setLineEdit(edit);
    }
    setStyleSheet(QStringLiteral(
        "QComboBox{ text-align:left; color: #D2D2D2; padding: 0px 10px 0px 8px; margin-right: 5px; } "
        "QComboBox:editable { border-top: 0px solid transparent; border-right: 1px solid transparent; "
        "border-bottom: 1px solid transparent; border-left: 1px solid transparent; background: transparent; "
        "padding: 0px 5px 0px 0px; margin: 0px 5px 0px 0px; color: #D2D2D2; selection-color: white; "
        "selection-background-color: rgb(64, 128, 255); } "
        "QComboBox:disabled { color: rgb(125, 125, 125); }"));
    // The model has to be set first: setView() gives the box's model to a view that has another
    // one, and a QListWidget accepts no model but its own.
    setModel(m_d->list->model());
    setView(m_d->list);
    m_d->list->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Ignored);
    m_d->list->setTextElideMode(Qt::ElideNone);
    setFont(HeadingFont(12));
    setFixedHeight(25);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::currentIndexChanged, this, &ComboBox::SlotCurrentIndexChanged);
}

ComboBox::~ComboBox() = default;

QVariant ComboBox::Value() const {
    return m_d->current;
}

QVariant ComboBox::CommittedValue() const {
    return m_d->previous;
}

// A variant that does not convert is read as 0 or as a default KtID, so an item without data
// matches those values. For another data kind nothing matches.
bool ComboBox::Matches(const QVariant& itemData, const QVariant& data) const {
    if (m_d->dataKind == IntegerData)
        return itemData.toInt() == data.toInt();
    if (m_d->dataKind == IdData)
        return itemData.value<kcore::KtID>() == data.value<kcore::KtID>();
    return false;
}

void ComboBox::SetValue(const QVariant& value) {
    const bool wasBlocked = blockSignals(true);
    for (int i = 0; i < count(); ++i) {
        if (Matches(itemData(i, Qt::UserRole), value)) {
            setCurrentIndex(i);
            // The blocked signals keep SlotCurrentIndexChanged() from running, so the pair is
            // shifted here. With 3 current and 1 before it, SetValue(5) leaves 5 and 3; a second
            // SetValue(5) leaves 5 and 5. The override text stays.
            m_d->previous = m_d->current;
            m_d->current = value;
            break;
        }
    }
    SetNoSelection(false);
    blockSignals(wasBlocked);
}

int ComboBox::FindData(const QVariant& data) const {
    // Invalid data has to be turned away before the search, since Matches() would read it as 0 and
    // could return an item that carries 0.
    if (!data.isValid() || (m_d->dataKind != IntegerData && m_d->dataKind != IdData))
        return -1;
    for (int i = 0; i < count(); ++i)
        if (Matches(itemData(i, Qt::UserRole), data))
            return i;
    return -1;
}

void ComboBox::SetItemEnabled(int index, bool enabled) {
    // item() returns null for an index out of range, so the -1 that FindData() gives for unknown
    // data ends here without effect.
    QListWidgetItem* item = m_d->list->item(index);
    if (item == nullptr)
        return;
    const Qt::ItemFlags both = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    item->setFlags(enabled ? (item->flags() | both) : (item->flags() & ~both));
}

void ComboBox::SetItemEnabled(const QVariant& data, bool enabled) {
    SetItemEnabled(FindData(data), enabled);
}

void ComboBox::SetItemVisible(int index, bool visible) {
    if (QListWidgetItem* item = m_d->list->item(index))
        item->setHidden(!visible);
}

void ComboBox::SetItemVisible(const QVariant& data, bool visible) {
    SetItemVisible(FindData(data), visible);
}

void ComboBox::SetOverrideText(const QString& text) {
    m_d->overrideText = text;
}

const QString& ComboBox::OverrideText() const {
    return m_d->overrideText;
}

void ComboBox::SetNoSelection(bool noSelection) {
    // Restoring the former state instead of unblocking lets SetValue() call this while its own
    // block is in force. The value pair is not touched, so Value() still returns the last data
    // after the index goes to -1.
    const bool wasBlocked = blockSignals(true);
    m_d->noSelection = noSelection;
    if (noSelection) {
        m_d->overrideText.clear();
        setCurrentIndex(-1);
    }
    blockSignals(wasBlocked);
    update();
}

void ComboBox::SetCompact(bool compact) {
    m_d->compact = compact;
    if (compact)
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    else
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ComboBox::SetBorderSides(int sides) {
    m_d->borderSides = sides;
    // The inner 23 pixels stay the same and each horizontal line adds one: all sides give 25, the
    // constructor's height, and LeftSide | TopSide gives 24.
    setFixedHeight(23 + ((sides & TopSide) ? 1 : 0) + ((sides & BottomSide) ? 1 : 0));
    update();
}

int ComboBox::BorderSides() const {
    return m_d->borderSides;
}

void ComboBox::SetDisplayMode(int mode) {
    m_d->displayMode = mode;
    update();
}

int ComboBox::DisplayMode() const {
    return m_d->displayMode;
}

void ComboBox::SlotCurrentIndexChanged(int index) {
    if (index < 0)
        return;
    // The old value has to be saved before it is overwritten, and the signal comes last so that
    // its receivers read the new pair.
    m_d->previous = m_d->current;
    m_d->current = itemData(index, Qt::UserRole);
    m_d->overrideText.clear();
    m_d->noSelection = false;
    emit SignalEditingFinished();
}

void ComboBox::wheelEvent(QWheelEvent* event) {
    // QWidget's handler ignores the event, so Qt offers it to the parent; QComboBox's would step
    // through the items.
    QWidget::wheelEvent(event);
}

void ComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Going back is itself a choice: with 3 current and 1 before it, Escape selects 1, the
        // slot makes 3 the previous value, and SignalEditingFinished() is emitted. A second Escape
        // would return to 3. If no item carries the previous data, the choice stays.
        const int index = FindData(m_d->previous);
        if (index >= 0)
            setCurrentIndex(index);
        clearFocus();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clearFocus();
    }
    QComboBox::keyPressEvent(event);
}

void ComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Each of these is 1 for a side left out and pushes that line out by a pixel. In a box 100
    // wide the right lines of outer and inner lie at 99 and 98, or at 100 and 99 without
    // RightSide, so the outer one is clipped.
    const int l = (m_d->borderSides & LeftSide) ? 0 : 1;
    const int t = (m_d->borderSides & TopSide) ? 0 : 1;
    const int r = (m_d->borderSides & RightSide) ? 0 : 1;
    const int b = (m_d->borderSides & BottomSide) ? 0 : 1;
    const QRect area = rect();
    const QRect outer = area.adjusted(-l, -t, r - 1, b - 1);
    const QRect inner = area.adjusted(1 - l, 1 - t, r - 2, b - 2);
    const int w = width();
    const int h = height();

    // QComboBox sets State_On while its popup is open.
    if (option.state & QStyle::State_On) {
        option.palette.setColor(QPalette::Text, QColor(210, 210, 210));
        QLinearGradient gradient(0, 0, 0, h);
        gradient.setColorAt(0, QColor(57, 57, 57));
        gradient.setColorAt(1, QColor(68, 68, 68));
        painter.setPen(BorderGreyColor());
        painter.setBrush(gradient);
        painter.drawRect(outer);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QColor(43, 43, 43));
        painter.drawLine(1 - l, 1 - t, w + r - 2, 1 - t);
        painter.setPen(QColor(53, 53, 53));
        painter.drawLine(1 - l, 2 - t, w + r - 2, 2 - t);
        QLinearGradient sides(0, 0, 0, h);
        sides.setColorAt(0, QColor(52, 52, 52));
        sides.setColorAt(1, QColor(62, 62, 62));
        painter.setPen(QPen(QBrush(sides), 1));
        painter.drawLine(1 - l, 3 - t, 1 - l, h + b - 2);
        painter.drawLine(w + r - 2, 3 - t, w + r - 2, h + b - 2);
    } else if (isEnabled()) {
        option.palette.setColor(QPalette::Text, QColor(210, 210, 210));
        QLinearGradient gradient(0, 0, 0, h);
        if (underMouse()) {
            gradient.setColorAt(0, QColor(106, 106, 106));
            gradient.setColorAt(1, QColor(95, 95, 95));
        } else {
            gradient.setColorAt(0, QColor(89, 89, 89));
            gradient.setColorAt(1, QColor(76, 76, 76));
        }
        const bool editingFocused = isEditable() && hasFocus();
        painter.setPen(BorderGreyColor());
        painter.setBrush(editingFocused ? QBrush(BorderGreyColor()) : QBrush(gradient));
        painter.drawRect(outer);
        if (!editingFocused) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QColor(255, 255, 255, 38));
            painter.drawRect(inner);
        }
    } else {
        option.palette.setColor(QPalette::Text, QColor(125, 125, 125));
        QLinearGradient gradient(0, 0, 0, h);
        gradient.setColorAt(0, QColor(89, 89, 89));
        gradient.setColorAt(1, QColor(76, 76, 76));
        painter.setPen(BorderGreyColor());
        painter.setBrush(gradient);
        painter.drawRect(outer);
    }

    if (hasFocus() || m_d->displayMode == LineEdit::AlertDisplay) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(m_d->displayMode == LineEdit::AlertDisplay ? m_d->alertPen : m_d->focusPen);
        painter.drawRect(inner);
    }

    const QRect arrowRect =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    // The saved state confines the reduced opacity to the arrow; the label is drawn after
    // restore().
    painter.save();
    if (!isEnabled())
        painter.setOpacity(0.25);
    QRect pictureRect(QPoint(0, 0), m_d->arrow.size());
    pictureRect.moveCenter(arrowRect.center() + QPoint(0, 1));
    painter.drawPixmap(pictureRect.topLeft(), m_d->arrow);
    painter.restore();

    option.currentText = ShownText();
    option.currentIcon = QIcon();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

int ComboBox::ArrowWidth() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).width();
}

QString ComboBox::ShownText() const {
    // No selection outranks the override text. In a box 150 wide with a 20-pixel arrow, 150 - 20 -
    // 30 leaves 100 pixels for the text.
    QString label = m_d->overrideText.isEmpty() ? currentText() : m_d->overrideText;
    if (m_d->noSelection)
        label.clear();
    return fontMetrics().elidedText(label, Qt::ElideRight, width() - ArrowWidth() - kTextRoomAroundArrow);
}

// Inverse of the room in ShownText(): a 70-pixel text and a 20-pixel arrow need 70 + 2 + 20 + 30 =
// 122.
int ComboBox::WidthToShow(const QString& text) const {
    // A pixel each side more: the eliding measures the text in fractions of a pixel.
    return fontMetrics().horizontalAdvance(text) + 2 + ArrowWidth() + kTextRoomAroundArrow;
}

} // namespace oxel::ui::common
