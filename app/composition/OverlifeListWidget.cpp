#include <composition/OverlifeListWidget.h>

#include <kit/CheckBox.h>
#include <kit/ColoredCheckBox.h>
#include <kit/ScopeGuards.h>
#include <kit/UiTheme.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QPainter>

#include <map>

namespace oxel::ui::composition {

namespace {

struct OverlifeProperty {
    const char* key;
    const char* label;
    QColor color;
};

const OverlifeProperty kProperties[] = {
    {"scaleOverlife", "Scale", QColor(0, 194, 177)},
    {"speedOverlife", "Speed", QColor(255, 213, 0)},
    {"angleOverlife", "Texture Angle", QColor(25, 163, 25)},
    {"spinOverlife", "Texture Angle Per Second", QColor(70, 96, 224)},
    {"accelerationOverlifeX", "Acceleration (X)", QColor(244, 55, 55)},
    {"accelerationOverlifeY", "Acceleration (Y)", QColor(172, 122, 51)},
    {"accelerationOverlifeZ", "Acceleration (Z)", QColor(234, 61, 234)},
    {"centerOfMassOverlifeX", "Center of Mass (X)", QColor(160, 64, 221)},
    {"centerOfMassOverlifeY", "Center of Mass (Y)", QColor(29, 203, 234)},
    {"centerOfMassOverlifeZ", "Center of Mass (Z)", QColor(94, 242, 94)},
    {"orientationOverlifeX", "Rotation (X)", QColor(235, 228, 170)},
    {"orientationOverlifeY", "Rotation (Y)", QColor(255, 132, 0)},
    {"orientationOverlifeZ", "Rotation (Z)", QColor(119, 180, 180)},
    {"orientationSpeedOverlifeX", "Rotation Per Second (X)", QColor(244, 179, 244)},
    {"orientationSpeedOverlifeY", "Rotation Per Second (Y)", QColor(139, 157, 245)},
    {"orientationSpeedOverlifeZ", "Rotation Per Second (Z)", QColor(239, 105, 105)},
    {"colorOverlife", "Color", QColor(150, 133, 116)},
    {"alphaOverlife", "Alpha", QColor(203, 203, 203)},
};

constexpr int kRememberedStates = 10;
// The check box's column is not part of the hover highlight.
constexpr int kCheckBoxColumn = 22;
constexpr int kEdgesLeftBottom = 1 | 8;
constexpr int kEdgesLeft = 1;

const QColor kRowColor(70, 70, 70);
const QColor kSelectedColor(64, 127, 255);

} // namespace

OverlifeListLabel::OverlifeListLabel(const QString& text, const QFont& font, QListWidgetItem* item,
                                     QWidget* parent)
    : common::Label(text, font, parent), m_item(item) {
    setIndent(4);
}

OverlifeListLabel::~OverlifeListLabel() = default;

void OverlifeListLabel::paintEvent(QPaintEvent* event) {
    SetColor(m_item && m_item->isSelected() ? QColor(Qt::white) : QColor(191, 191, 191), false);
    common::Label::paintEvent(event);
}

struct OverlifeWidget::Private {
    QListWidgetItem* item = nullptr;
    OverlifeListLabel* label = nullptr;
    common::ColoredCheckBox* checkBox = nullptr;
    std::string key;
    QString text;
    bool hovered = false;
    bool inside = false;
    bool selected = false;
};

OverlifeWidget::OverlifeWidget(const std::string& key, const QString& label, const QColor& color,
                               QListWidgetItem* item, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->item = item;
    m_d->key = key;
    m_d->text = label;
    setAttribute(Qt::WA_Hover);
    setFixedHeight(20);
    setAutoFillBackground(true);
    m_d->checkBox = new common::ColoredCheckBox(this);
    m_d->checkBox->SetEdges(kEdgesLeftBottom);
    m_d->checkBox->SetColor(color);
    m_d->checkBox->setFixedSize(22, 20);
    m_d->label = new OverlifeListLabel(label, HeadingFont(11), item, this);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_d->label);
    layout->addStretch();
    layout->addWidget(m_d->checkBox);
    connect(m_d->checkBox->InnerCheckBox(), &QCheckBox::toggled, this, &OverlifeWidget::SlotToggled);
}

OverlifeWidget::~OverlifeWidget() = default;

const std::string& OverlifeWidget::Key() const {
    return m_d->key;
}

QListWidgetItem* OverlifeWidget::Item() const {
    return m_d->item;
}

common::ColoredCheckBox* OverlifeWidget::CheckBox() const {
    return m_d->checkBox;
}

OverlifeListLabel* OverlifeWidget::LabelWidget() const {
    return m_d->label;
}

void OverlifeWidget::SetChecked(bool checked) {
    m_d->checkBox->InnerCheckBox()->setChecked(checked);
}

bool OverlifeWidget::IsChecked() const {
    return m_d->checkBox->InnerCheckBox()->isChecked();
}

bool OverlifeWidget::IsHovered() const {
    return m_d->hovered;
}

bool OverlifeWidget::UpdateSelected() {
    m_d->selected = m_d->item && m_d->item->isSelected();
    m_d->checkBox->SetFilled(m_d->selected);
    update();
    return m_d->selected;
}

void OverlifeWidget::SlotToggled(bool checked) {
    emit SignalToggled(checked);
}

bool OverlifeWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        m_d->inside = true;
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        m_d->inside = false;
        m_d->hovered = false;
        update();
        break;
    case QEvent::HoverMove:
        if (m_d->inside) {
            const QPoint position = static_cast<QHoverEvent*>(event)->position().toPoint();
            const bool over = rect().adjusted(kCheckBoxColumn, 0, 0, 0).contains(position);
            if (over != m_d->hovered) {
                m_d->hovered = over;
                update();
            }
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void OverlifeWidget::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        painter.fillRect(rect(), kRowColor);
        const bool selected = m_d->item && m_d->item->isSelected();
        painter.fillRect(rect().adjusted(0, 0, 0, -1), selected ? kSelectedColor : kRowColor);
        if (m_d->hovered)
            painter.fillRect(rect().adjusted(0, 0, -1, -1), QColor(255, 255, 255, 64));
    }
    QWidget::paintEvent(event);
}

struct OverlifeListWidget::Private {
    QList<std::string> checkedKeys;
    QList<QColor> checkedColors;
    std::map<std::string, QString> labels;
    std::map<std::string, QColor> colors;
    QList<OverlifeListState> states;
    QList<std::string> freeEmitterHidden{"angleOverlife", "spinOverlife", "colorOverlife", "alphaOverlife"};
    QList<std::string> colourPage{"colorOverlife", "alphaOverlife"};
    QList<OverlifeWidget*> rows;
    int freeEmitterMode = 0;

    bool Hidden(const std::string& key) const {
        return freeEmitterMode == 1 && freeEmitterHidden.contains(key);
    }
};

OverlifeListWidget::OverlifeListWidget(QWidget* parent)
    : QListWidget(parent), m_d(std::make_unique<Private>()) {
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<QList<std::string>>("QList<std::string>");
    for (const OverlifeProperty& property : kProperties) {
        m_d->labels[property.key] = QString::fromLatin1(property.label);
        m_d->colors[property.key] = property.color;
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(77, 77, 77));
    colours.setColor(QPalette::Window, QColor(77, 77, 77));
    setPalette(colours);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAutoScroll(false);
    setAutoScrollMargin(16);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QListWidget::itemSelectionChanged, this, &OverlifeListWidget::SlotItemSelectionChanged);
    Populate();
}

OverlifeListWidget::~OverlifeListWidget() = default;

void OverlifeListWidget::Populate() {
    const std::string lastKey = m_d->labels.rbegin()->first;
    for (const auto& [key, label] : m_d->labels) {
        auto* item = new QListWidgetItem(QStringLiteral("%1").arg(label));
        addItem(item);
        auto* row = new OverlifeWidget(key, label, m_d->colors[key], item);
        setItemWidget(item, row);
        item->setSizeHint(QSize(0, 20));
        connect(row, &OverlifeWidget::SignalToggled, this, &OverlifeListWidget::SlotCheckBoxToogled);
        if (key == lastKey)
            row->CheckBox()->SetEdges(kEdgesLeft);
        m_d->rows << row;
    }
    sortItems(Qt::AscendingOrder);
}

QString OverlifeListWidget::LabelOf(const std::string& key) const {
    const auto it = m_d->labels.find(key);
    return it == m_d->labels.end() ? QStringLiteral("Error!") : it->second;
}

QColor OverlifeListWidget::ColorOf(const std::string& key) const {
    const auto it = m_d->colors.find(key);
    return it == m_d->colors.end() ? QColor() : it->second;
}

QList<std::string> OverlifeListWidget::ColourPageKeys() const {
    return m_d->colourPage;
}

QList<std::string> OverlifeListWidget::CheckedKeys() const {
    return m_d->checkedKeys;
}

QList<QColor> OverlifeListWidget::CheckedColors() const {
    return m_d->checkedColors;
}

OverlifeWidget* OverlifeListWidget::Row(const std::string& key) const {
    for (OverlifeWidget* row : m_d->rows)
        if (row->Key() == key)
            return row;
    return nullptr;
}

QList<OverlifeWidget*> OverlifeListWidget::Rows() const {
    QList<OverlifeWidget*> rows;
    for (int i = 0; i < count(); ++i)
        if (auto* row = qobject_cast<OverlifeWidget*>(itemWidget(item(i))))
            rows << row;
    return rows;
}

void OverlifeListWidget::SlotItemSelectionChanged() {
    const QList<OverlifeWidget*> rows = Rows();
    for (OverlifeWidget* row : rows)
        if (row->UpdateSelected())
            emit SignalSelectionChanged(row->Key());
}

void OverlifeListWidget::SlotCheckBoxToogled(bool checked) {
    auto* row = qobject_cast<OverlifeWidget*>(sender());
    if (row == nullptr)
        return;
    const std::string& key = row->Key();
    if (checked && !m_d->checkedKeys.contains(key)) {
        m_d->checkedKeys.append(key);
        m_d->checkedColors.append(m_d->colors[key]);
    } else if (!checked && m_d->checkedKeys.contains(key)) {
        m_d->checkedKeys.removeOne(key);
        m_d->checkedColors.removeOne(m_d->colors[key]);
    }
    emit SignalCheckChanged(m_d->checkedKeys, m_d->checkedColors);
}

void OverlifeListWidget::SetFreeEmitterMode(int mode) {
    if (mode != 0 && mode != 1)
        return;
    m_d->freeEmitterMode = mode;
    for (OverlifeWidget* row : Rows())
        row->Item()->setHidden(m_d->Hidden(row->Key()));
}

void OverlifeListWidget::RememberState(const OverlifeListState& state) {
    m_d->states.removeOne(state);
    m_d->states.append(state);
    while (m_d->states.size() > kRememberedStates)
        m_d->states.removeFirst();
}

OverlifeListState OverlifeListWidget::RecallState(const kcore::KtID& id) const {
    for (const OverlifeListState& state : m_d->states)
        if (state.id == id)
            return state;
    return OverlifeListState{};
}

void OverlifeListWidget::RestoreState(const OverlifeListState& state) {
    common::UpdatesBlocker holdRepaints(this);
    m_d->checkedKeys.clear();
    m_d->checkedColors.clear();
    const QList<OverlifeWidget*> rows = Rows();
    if (!state.id.IsNull()) {
        for (OverlifeWidget* row : rows) {
            const bool checked = state.checkedKeys.contains(row->Key());
            {
                common::SignalBlocker quiet(row);
                row->SetChecked(checked);
            }
            if (checked) {
                m_d->checkedKeys.append(row->Key());
                m_d->checkedColors.append(m_d->colors[row->Key()]);
            }
            if (row->Key() == state.selectedKey) {
                clearSelection();
                setCurrentItem(row->Item());
            }
            // Restoring shows the rows the free-emitter mode leaves, so that it outlasts a restore.
            row->Item()->setHidden(m_d->Hidden(row->Key()));
        }
    } else {
        for (OverlifeWidget* row : rows) {
            row->SetChecked(false);
            row->Item()->setHidden(m_d->Hidden(row->Key()));
        }
        // The unchecking above went through the slot; the restored state starts empty.
        m_d->checkedKeys.clear();
        m_d->checkedColors.clear();
        clearSelection();
        if (count() > 0)
            setCurrentItem(item(0));
    }
    emit SignalCheckChanged(m_d->checkedKeys, m_d->checkedColors);
}

} // namespace oxel::ui::composition
