/*
 * Shows a small dialog that asks for a name, with a cancel button and a confirming button whose
 * text and picture the caller supplies. The buttons end the dialog through QDialog's accept and
 * reject, after which the caller reads Name().
 */
#include <common/NamedSettingsWindow.h>

#include <common/Button.h>
#include <common/FloatingTitleBar.h>
#include <common/Label.h>
#include <common/LineEdit.h>

#include <UiTheme.h>

#include <QBoxLayout>

namespace oxel::ui::common {

// Plain pointers, because the content widget is the Qt parent of all three and deletes them.
struct NamedSettingsWindow::Private {
    LineEdit* name = nullptr;
    Button* ok = nullptr;
    Button* cancel = nullptr;
};

NamedSettingsWindow::NamedSettingsWindow(const QString& title, const QString& name,
                                         const QString& confirmText, const QPixmap& confirmPicture,
                                         int confirmFlags, QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, title, parent, FloatingTitleBar::BlueLook, false, false),
      m_d(std::make_unique<Private>()) {
    m_d->name = new LineEdit(name, ContentWidget());
    m_d->name->setMinimumWidth(240);
    m_d->ok = new Button(confirmText, confirmPicture, confirmFlags, ContentWidget());
    m_d->cancel = new Button(tr("Cancel"), QPixmap(), confirmFlags, ContentWidget());
    auto* label = new Label(tr("Name:"), projectscreen::SectionHeadingFont(), ContentWidget());
    label->setBuddy(m_d->name);

    // The rows are made without a parent; adding them to the column, which is installed on the
    // content widget, hands over their ownership.
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    nameRow->addWidget(label);
    nameRow->addWidget(m_d->name);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    buttonRow->addWidget(m_d->cancel);
    buttonRow->addStretch();
    buttonRow->addWidget(m_d->ok);
    auto* column = new QVBoxLayout(ContentWidget());
    column->setContentsMargins(20, 10, 20, 20);
    column->setSpacing(0);
    column->addLayout(nameRow);
    column->addSpacing(20);
    column->addLayout(buttonRow);

    connect(m_d->ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_d->cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The Tab key follows the layout: name, then cancel, then the confirming button.
    setTabOrder(m_d->name, m_d->cancel);
    setTabOrder(m_d->cancel, m_d->ok);
    m_d->name->setFocus();
    // The suggested name starts out selected, so typing replaces it at once.
    m_d->name->selectAll();
    m_d->ok->setDefault(true);
}

NamedSettingsWindow::~NamedSettingsWindow() = default;

LineEdit* NamedSettingsWindow::NameField() const {
    return m_d->name;
}
Button* NamedSettingsWindow::OkButton() const {
    return m_d->ok;
}
Button* NamedSettingsWindow::CancelButton() const {
    return m_d->cancel;
}

// Surrounding white space is dropped, so "  Shot 1 " gives "Shot 1", and a field of blanks gives
// an empty string. Confirming does not check for that.
QString NamedSettingsWindow::Name() const {
    return m_d->name->text().trimmed();
}

} // namespace oxel::ui::common
