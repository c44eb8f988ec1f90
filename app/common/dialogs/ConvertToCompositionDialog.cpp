/*
 * Asks for the name of a new composite shot and, for a single layer or clip of kind 0, where its
 * properties come from and what happens to the attributes. In the other cases a notice stands in
 * place of the two questions, and the answers are fixed. ShowsChoices() makes that decision for
 * the constructor, which builds the matching middle part, and for the convert slot, which reads
 * it. The result leaves through SignalConvertLayerToComp; cancelling emits nothing from here.
 */
#include <common/dialogs/ConvertToCompositionDialog.h>

#include <kit/Button.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

namespace oxel::ui::common {

namespace {

// The sourceKind that selects the clip wording; any other value gets the layer wording.
constexpr int kClipSource = 1200;

// Wraps its text, because the questions and notices are longer than a line of the 400 pixel wide
// window.
QLabel* Message(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(HeadingFont(12));
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, QColor(191, 191, 191));
    label->setPalette(colors);
    return label;
}

// One of a row's two choices: checkable, exclusive with the other button of its row.
Button* Choice(const QString& text, bool topEdge, QWidget* row) {
    // Auto-exclusive buttons form one group per parent widget, so each pair needs a row widget of
    // its own. With a shared parent, all four choices would exclude one another.
    auto* button = new Button(text, QPixmap(), Button::Large | Button::Expanding, row);
    if (topEdge)
        button->SetBorderSides(4);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    return button;
}

} // namespace

// The four choice buttons stay null when ShowsChoices() is false; the name field and the two bar
// buttons are set in every case.
struct ConvertToCompositionDialog::Private {
    LineEdit* name = nullptr;
    int layerKind = 0;
    bool several = false;
    Button* fromObject = nullptr;
    Button* fromTimeline = nullptr;
    Button* move = nullptr;
    Button* leave = nullptr;
    Button* cancel = nullptr;
    Button* convert = nullptr;

    // Both conditions must hold: kind 0 with several set gets the notice in the plural, and kind 1
    // without it gets the one for a single layer.
    bool ShowsChoices() const { return layerKind == 0 && !several; }
};

ConvertToCompositionDialog::ConvertToCompositionDialog(const QString& defaultName, int layerKind,
                                                       int sourceKind, bool several, QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, tr("Make Composite Shot"), parent, FloatingTitleBar::BlueLook,
                     false, false),
      m_d(std::make_unique<Private>()) {
    m_d->layerKind = layerKind;
    m_d->several = several;
    setFixedWidth(400);
    QWidget* content = ContentWidget();
    const bool clip = sourceKind == kClipSource;

    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(20, 20, 20, 0);
    nameRow->setSpacing(10);
    auto* nameLabel = new Label(tr("Name:"), HeadingFont(12), content);
    m_d->name = new LineEdit(defaultName, content);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_d->name);

    // Set by exactly one of the two branches and handed to the column layout below, which takes
    // ownership of it.
    QLayout* middle = nullptr;
    if (m_d->ShowsChoices()) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(5);
        grid->setContentsMargins(20, 20, 20, 20);
        grid->addWidget(new Label(tr("Take composite shot properties from:"), HeadingFont(12), content), 0,
                        0);
        auto* sources = new QWidget(content);
        auto* sourcesRow = new QHBoxLayout(sources);
        sourcesRow->setContentsMargins(0, 0, 0, 0);
        sourcesRow->setSpacing(0);
        m_d->fromObject = Choice(clip ? tr("Selected clip") : tr("Selected layer"), true, sources);
        m_d->fromTimeline = Choice(clip ? tr("Editor sequence") : tr("Current timeline"), false, sources);
        sourcesRow->addWidget(m_d->fromObject);
        sourcesRow->addWidget(m_d->fromTimeline);
        grid->addWidget(sources, 1, 0);
        // Row 2 holds no widget; its minimum height sets the second question apart from the first.
        grid->setRowMinimumHeight(2, 10);
        grid->addWidget(
            Message(clip ? tr("What do you want to do with the effects and transform properties?")
                         : tr("What do you want to do with the masks, effects and transform properties?"),
                    content),
            3, 0);
        auto* attributes = new QWidget(content);
        auto* attributesRow = new QHBoxLayout(attributes);
        attributesRow->setContentsMargins(0, 0, 0, 0);
        attributesRow->setSpacing(0);
        m_d->leave = Choice(tr("Leave Here"), false, attributes);
        m_d->move = Choice(clip ? tr("Move with clip") : tr("Move with layer"), true, attributes);
        attributesRow->addWidget(m_d->leave);
        attributesRow->addWidget(m_d->move);
        grid->addWidget(attributes, 4, 0);
        // Each row starts with one button checked, and exclusivity keeps it at exactly one. The
        // convert slot can therefore test a single button per row and take the other answer when
        // it is not checked.
        m_d->fromObject->setChecked(true);
        m_d->leave->setChecked(true);
        middle = grid;
    } else {
        auto* notice = new QVBoxLayout;
        notice->setContentsMargins(20, 20, 20, 20);
        notice->setSpacing(0);
        notice->addStretch();
        notice->addWidget(
            Message(several ? tr("The composite shot properties will be taken from the current "
                                 "timeline and the selected layers will be moved into the new "
                                 "composite shot.")
                            : tr("The composite shot properties will be taken from the current "
                                 "timeline and the layer will be moved inside the new composite shot."),
                    content));
        notice->addStretch();
        middle = notice;
    }

    auto* bar = new QWidget(content);
    // A child widget does not paint its palette's window colour unless this is on, and the green
    // bar would not show.
    bar->setAutoFillBackground(true);
    QPalette colors = bar->palette();
    colors.setColor(QPalette::Window, QColor(131, 176, 36));
    colors.setColor(QPalette::Base, QColor(131, 176, 36));
    bar->setPalette(colors);
    const int barButtons = Button::Large | Button::BrightText | Button::Green;
    m_d->cancel = new Button(tr("Cancel"), QPixmap(), barButtons, bar);
    m_d->convert =
        new Button(tr("Convert"), QPixmap(QStringLiteral(":/Icons/24/arrow.png")), barButtons, bar);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->setSpacing(0);
    buttons->addWidget(m_d->cancel);
    buttons->addStretch();
    buttons->addWidget(m_d->convert);

    // Installed on the content widget last, when the name row, the middle part and the bar exist;
    // their order here is the order from top to bottom.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(nameRow);
    column->addLayout(middle);
    column->addWidget(bar);

    m_d->convert->setDefault(true);
    connect(m_d->cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_d->convert, &QPushButton::clicked, this, &ConvertToCompositionDialog::SlotConvertClicked);
}

// Defaulted here, below the definition of Private, since a unique_ptr can delete only a complete
// type.
ConvertToCompositionDialog::~ConvertToCompositionDialog() = default;

LineEdit* ConvertToCompositionDialog::NameField() const {
    return m_d->name;
}
// Null when the dialog shows the notice instead of the choices, as are the next three buttons, so
// callers must check before using them.
Button* ConvertToCompositionDialog::FromObjectButton() const {
    return m_d->fromObject;
}
Button* ConvertToCompositionDialog::FromTimelineButton() const {
    return m_d->fromTimeline;
}
Button* ConvertToCompositionDialog::LeaveButton() const {
    return m_d->leave;
}
Button* ConvertToCompositionDialog::MoveButton() const {
    return m_d->move;
}
Button* ConvertToCompositionDialog::CancelButton() const {
    return m_d->cancel;
}
Button* ConvertToCompositionDialog::ConvertButton() const {
    return m_d->convert;
}

void ConvertToCompositionDialog::SlotConvertClicked() {
    // These starting values are the answers the notice announces: properties from the timeline,
    // and the attributes move along. With choices shown and left untouched, both are replaced,
    // giving PropertiesFromObject and AttributesStay.
    std::int32_t source = PropertiesFromTimeline;
    std::int32_t attributes = AttributesMove;
    // Also guards the pointers, since the choice buttons exist only in this case.
    if (m_d->ShowsChoices()) {
        if (m_d->fromObject->isChecked())
            source = PropertiesFromObject;
        if (m_d->leave->isChecked())
            attributes = AttributesStay;
    }
    // Emitted before closing, so directly connected receivers run while the dialog is still open.
    // The name goes out as the field holds it, with no check for an empty one.
    emit SignalConvertLayerToComp(m_d->name->text(), source, attributes);
    close();
}

} // namespace oxel::ui::common
