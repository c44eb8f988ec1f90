/*
 * Builds the options window: a column of exclusive tabs beside a stack of panes, above a bar with
 * Reset, OK and Cancel. The dialog holds no settings itself; it passes Reset and OK on to the
 * panes, whether or not their page was ever opened. A tab click only switches the page. OK applies
 * the panes and then accepts, Cancel rejects without applying, and both end in done, which signals
 * an accepted close.
 */
#include <window/OptionsDialog.h>

#include <kit/Button.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <window/OptionsPanes.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

#include <algorithm>

namespace oxel::ui::common {
namespace {

// A plain child widget does not paint its palette colour unless autoFillBackground is on, so the
// colour alone would have no effect.
void FillBackground(QWidget* widget, const QColor& color) {
    widget->setAutoFillBackground(true);
    QPalette colors = widget->palette();
    colors.setColor(QPalette::Window, color);
    colors.setColor(QPalette::Base, color);
    widget->setPalette(colors);
}

} // namespace

// The button's own text stays empty: picture and caption are child widgets in a layout. A hidden
// picture takes no room, so the caption then starts right after the left margin of 20.
StackTab::StackTab(const QString& text, const QFont& font, const QPixmap& pixmap, QWidget* parent)
    : QPushButton(parent) {
    setCheckable(true);
    // Exclusive among buttons with the same parent; the dialog's layouts give its tabs that common
    // parent.
    setAutoExclusive(true);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    m_picture = new QLabel(this);
    m_text = new Label(text.toUpper(), font, this);
    if (pixmap.isNull())
        m_picture->hide();
    else
        m_picture->setPixmap(pixmap);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 30, 0);
    row->setSpacing(20);
    row->addWidget(m_picture, 1, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

StackTab::~StackTab() = default;

void StackTab::SetLabelWidth(int width) {
    m_text->setFixedWidth(width);
}

void StackTab::SetLabelAlignment(Qt::Alignment alignment) {
    m_text->setAlignment(alignment);
}

Label* StackTab::TextLabel() const {
    return m_text;
}

// QPushButton would measure its own empty text; the layout knows the real size of picture and
// caption.
QSize StackTab::sizeHint() const {
    return layout()->sizeHint();
}

// Replaces the push button's drawing entirely. The first matching state wins: checked is white on
// blue, disabled has text alpha 64, hovered 255, and otherwise it is 128.
void StackTab::paintEvent(QPaintEvent*) {
    QColor fill(64, 64, 64);
    QColor text(255, 255, 255, 128);
    if (isChecked()) {
        fill = QColor(64, 128, 255);
        text = QColor(255, 255, 255, 255);
    } else if (!isEnabled()) {
        text = QColor(255, 255, 255, 64);
    } else if (underMouse()) {
        text = QColor(255, 255, 255, 255);
    }
    m_text->SetColor(text, false);
    QPainter painter(this);
    painter.fillRect(rect(), fill);
}

// A press on the checked tab is ignored, so it never becomes a click and the current page is not
// selected again.
void StackTab::mousePressEvent(QMouseEvent* event) {
    if (isChecked()) {
        event->ignore();
        return;
    }
    QPushButton::mousePressEvent(event);
}

OptionsDialog::OptionsDialog(QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, tr("OPTIONS"), parent, FloatingTitleBar::BlueLook, false,
                     false) {
    EnableBackgroundPainting(false);
    m_pages = new QStackedWidget(ContentWidget());
    m_panes.append(new GeneralOptionsPane(tr("General"), m_pages));
    m_panes.append(new CacheOptionsPane(tr("Cache"), m_pages));
    m_reset = new Button(tr("Reset"), QPixmap(), 0x23);
    m_ok = new Button(tr("OK"), QPixmap(), 0x23);
    m_cancel = new Button(tr("Cancel"), QPixmap(), 0x23);

    // The widest title sets the label width for both tabs, which keeps the column's tabs equally
    // wide.
    int widest = 0;
    for (AbstractOptionsPane* pane : m_panes)
        widest =
            std::max(widest, QFontMetrics(HeadingFont(12)).size(Qt::TextShowMnemonic, pane->Title()).width());

    auto* tabs = new QVBoxLayout;
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(5);
    tabs->addSpacing(14);
    // Tabs and pages are added in the same pass, so a tab and its pane share one index in m_tabs
    // and m_panes.
    for (AbstractOptionsPane* pane : m_panes) {
        auto* tab = new StackTab(pane->Title(), HeadingFont(12), QPixmap());
        tab->setFixedHeight(24);
        tab->SetLabelWidth(widest);
        tab->SetLabelAlignment(Qt::AlignLeft);
        // One lambda per tab stands for the signal mapper of the tab column.
        connect(tab, &QPushButton::clicked, this, [this, pane] { SlotTabClicked(pane); });
        tabs->addWidget(tab);
        m_pages->addWidget(pane);
        m_tabs.append(tab);
    }
    tabs->addStretch();

    auto* separator = new QWidget(ContentWidget());
    separator->setFixedWidth(10);
    // The same blue as a checked tab, so the selected tab appears to run into the strip beside the
    // page.
    FillBackground(separator, QColor(64, 128, 255));

    auto* top = new QHBoxLayout;
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(0);
    top->addLayout(tabs);
    top->addWidget(separator);
    top->addWidget(m_pages);

    auto* bar = new QWidget(ContentWidget());
    FillBackground(bar, QColor(131, 176, 36));
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->addWidget(m_reset);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    FillBackground(ContentWidget(), QColor(38, 38, 38));
    auto* column = new QVBoxLayout(ContentWidget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(top);
    column->addWidget(bar);

    // setChecked does not emit clicked, so no page is switched here; the stack already shows the
    // first page added, which belongs to this tab.
    m_tabs.first()->setChecked(true);
    m_ok->setDefault(true);
    connect(m_reset, &QPushButton::clicked, this, &OptionsDialog::SlotResetOptions);
    connect(m_ok, &QPushButton::clicked, this, &OptionsDialog::SlotApplyChanges);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(600, 500);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

OptionsDialog::~OptionsDialog() = default;

QList<AbstractOptionsPane*> OptionsDialog::Panes() const {
    return m_panes;
}

QList<StackTab*> OptionsDialog::Tabs() const {
    return m_tabs;
}

QStackedWidget* OptionsDialog::Pages() const {
    return m_pages;
}

Button* OptionsDialog::ResetButton() const {
    return m_reset;
}

Button* OptionsDialog::OkButton() const {
    return m_ok;
}

Button* OptionsDialog::CancelButton() const {
    return m_cancel;
}

void OptionsDialog::SlotTabClicked(QWidget* pane) {
    m_pages->setCurrentWidget(pane);
}

// Resets both panes, not just the visible one, and leaves the dialog open.
void OptionsDialog::SlotResetOptions() {
    for (AbstractOptionsPane* pane : m_panes)
        pane->ResetOptions();
}

// The panes apply their changes before accept, so whoever receives SignalFinished finds them
// already applied.
void OptionsDialog::SlotApplyChanges() {
    for (AbstractOptionsPane* pane : m_panes)
        pane->ApplyChanges();
    accept();
}

// The base class finishes closing first; a rejected dialog sends no signal.
void OptionsDialog::done(int result) {
    FloatingWindow::done(result);
    if (result == QDialog::Accepted)
        emit SignalFinished();
}

} // namespace oxel::ui::common
