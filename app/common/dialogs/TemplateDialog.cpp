/*
 * Builds a one-field prompt and turns its acceptance into a signal. Each edit runs through
 * SlotNameTextChanged, which keeps the Save button in step with the text. Both buttons end in
 * done(), which closes the window first and then emits SignalFinished, for an accepted result
 * only.
 */
#include <common/dialogs/TemplateDialog.h>

#include <common/formats/FileNameRegExp.h>
#include <kit/Button.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QRegularExpressionValidator>

namespace oxel::ui::common {

namespace {

// Applied through setMaxLength, so a longer pasted text is cut to its first 100 characters before
// the validator judges it.
constexpr int kMaxNameLength = 100;
constexpr int kButtonFlags = Button::Large | Button::BrightText;

} // namespace

struct TemplateDialog::Private {
    LineEdit* name = nullptr;
    Button* save = nullptr;
    Button* cancel = nullptr;
};

TemplateDialog::TemplateDialog(QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, tr("NEW TEMPLATE"), parent, FloatingTitleBar::BlueLook, false,
                     false),
      m_d(std::make_unique<Private>()) {
    m_d->name = new LineEdit(ContentWidget());
    m_d->name->setValidator(new QRegularExpressionValidator(FileNameRegExp(), m_d->name));
    m_d->name->setMaxLength(kMaxNameLength);
    m_d->name->setMinimumWidth(200);
    m_d->save = new Button(tr("Save"), QPixmap(), kButtonFlags, ContentWidget());
    m_d->cancel = new Button(tr("Cancel"), QPixmap(), kButtonFlags, ContentWidget());
    auto* label = new Label(tr("Name:"), projectscreen::SectionHeadingFont(), ContentWidget());

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    nameRow->addWidget(label);
    nameRow->addWidget(m_d->name);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    buttonRow->addStretch();
    buttonRow->addWidget(m_d->save);
    buttonRow->addWidget(m_d->cancel);
    auto* column = new QVBoxLayout(ContentWidget());
    column->setContentsMargins(20, 10, 20, 20);
    column->setSpacing(0);
    column->addLayout(nameRow);
    column->addSpacing(20);
    column->addLayout(buttonRow);

    // QDialog's accept() and reject() both call the virtual done(), so the override below sees
    // either outcome and no separate slot is needed.
    connect(m_d->save, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_d->cancel, &QPushButton::clicked, this, &QDialog::reject);
    label->setBuddy(m_d->name);
    setTabOrder(m_d->name, m_d->save);
    setTabOrder(m_d->save, m_d->cancel);
    m_d->name->setFocus();
    m_d->name->selectAll();
    m_d->save->setDefault(true);
    connect(m_d->name, &QLineEdit::textChanged, this, &TemplateDialog::SlotNameTextChanged);
}

TemplateDialog::~TemplateDialog() = default;

LineEdit* TemplateDialog::NameField() const {
    return m_d->name;
}

Button* TemplateDialog::SaveButton() const {
    return m_d->save;
}

Button* TemplateDialog::CancelButton() const {
    return m_d->cancel;
}

// Looks at emptiness alone; which characters a name may hold is left to the validator set in the
// constructor.
void TemplateDialog::SlotNameTextChanged(const QString& text) {
    const bool empty = text.isEmpty();
    m_d->name->SetDisplayMode(empty ? LineEdit::AlertDisplay : LineEdit::NormalDisplay);
    m_d->save->setEnabled(!empty);
}

void TemplateDialog::done(int result) {
    // Closing comes first, so receivers of the signal run with the dialog already finished. The
    // field is read afterwards, which means the base call must not destroy the dialog on the spot.
    FloatingWindow::done(result);
    if (result == QDialog::Accepted)
        emit SignalFinished(m_d->name->text());
}

} // namespace oxel::ui::common
