/*
 * Serves two tasks with one set of widgets, chosen by the mode given to the constructor: the name
 * field is shown for a new workspace, the chooser for a deletion. The action button leads to
 * SlotAccept, which settles every question with the user before it closes the dialog. A deletion
 * is carried out there, whereas a new workspace is only reported by name through SignalFinished,
 * and creating it is up to the receiver.
 */
#include <common/dialogs/WorkspaceDialog.h>

#include <common/formats/FileNameRegExp.h>
#include <common/formats/WorkspaceFiles.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <model/KtIDMetaType.h>
#include <model/UserPrompts.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QGridLayout>
#include <QRegularExpressionValidator>

#include <map>
#include <string>

namespace oxel::ui::common {

WorkspaceDialog::WorkspaceDialog(int mode, QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, tr("NEW WORKSPACE"), parent, FloatingTitleBar::BlueLook, false,
                     false),
      m_mode(mode) {
    if (mode == DeleteWorkspaceMode)
        SetTitle(tr("DELETE WORKSPACE"));
    setFixedWidth(350);

    // Both inputs are created in either mode and the unneeded one is hidden below, so NameField()
    // and Chooser() do not return null.
    m_name = new LineEdit(tr("My Workspace"), ContentWidget());
    m_name->setValidator(new QRegularExpressionValidator(FileNameRegExp(), m_name));
    m_chooser = new ComboBox(ComboBox::IdData, ComboBox::NotEditable, ContentWidget());
    m_chooser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_chooser->setInsertPolicy(QComboBox::InsertAlphabetically);
    // The buttons get no parent here; adding them to the bar's layout makes them children of the
    // bar.
    m_cancel = new Button(tr("Cancel"), QPixmap(), 0x23);
    m_action = mode == NewWorkspaceMode
                   ? new Button(tr("Save"), QPixmap(QStringLiteral(":/Icons/24/arrow.png")), 0x23)
                   : new Button(tr("Delete"), QPixmap(QStringLiteral(":/Icons/24/cross.png")), 0x23);
    m_label = new Label(mode == NewWorkspaceMode ? tr("Name:") : tr("Workspaces:"), HeadingFont(12),
                        ContentWidget());

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setContentsMargins(20, 20, 20, 0);
    grid->addWidget(m_label, 0, 0, Qt::AlignRight);
    if (mode == NewWorkspaceMode) {
        grid->addWidget(m_name, 0, 1);
        m_chooser->hide();
    } else {
        grid->addWidget(m_chooser, 0, 1);
        m_name->hide();
    }

    auto* bar = new QWidget(ContentWidget());
    // A plain child widget does not fill its own background by default, so without this the
    // palette colours set below would not show.
    bar->setAutoFillBackground(true);
    QPalette colors = bar->palette();
    colors.setColor(QPalette::Window, QColor(131, 176, 36));
    colors.setColor(QPalette::Base, QColor(131, 176, 36));
    bar->setPalette(colors);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->setSpacing(0);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_action);

    auto* column = new QVBoxLayout(ContentWidget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(grid);
    column->addSpacing(20);
    column->addWidget(bar);

    m_label->setBuddy(m_name);
    setTabOrder(m_name, m_cancel);
    setTabOrder(m_cancel, m_action);
    m_name->setFocus();
    m_name->selectAll();
    m_action->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_action, &QPushButton::clicked, this, &WorkspaceDialog::SlotAccept);

    if (mode == DeleteWorkspaceMode) {
        // Case-sensitive name order; an earlier workspace keeps a name a later one repeats.
        std::map<std::wstring, kcore::KtID> byName;
        // Default workspaces are left out, so they cannot be chosen for deletion. In the map's
        // order "Beta" comes before "alpha", since capitals compare lower.
        for (const WorkspaceInfo& workspace : ListWorkspaces())
            if (!workspace.isDefault)
                byName.emplace(workspace.name, workspace.id);
        // The id travels as the entry's data; SlotAccept reads it back as the same type,
        // kcore::KtID.
        for (const auto& [name, id] : byName)
            m_chooser->addItem(QString::fromStdWString(name), QVariant::fromValue(id));
    }
}

WorkspaceDialog::~WorkspaceDialog() = default;

LineEdit* WorkspaceDialog::NameField() const {
    return m_name;
}

ComboBox* WorkspaceDialog::Chooser() const {
    return m_chooser;
}

Button* WorkspaceDialog::CancelButton() const {
    return m_cancel;
}

Button* WorkspaceDialog::ActionButton() const {
    return m_action;
}

void WorkspaceDialog::SlotAccept() {
    if (m_mode == DeleteWorkspaceMode) {
        const QMessageBox::StandardButton answer = AskQuestion(
            this,
            tr("Are you sure you want to permanently remove this workspace?\n\nThis cannot be undone."));
        if (answer == QMessageBox::Yes) {
            // Relies on a selected entry. WorkspacesWidget enables its Delete button only when its
            // last refresh found a user workspace.
            DeleteWorkspace(m_chooser->currentData().value<kcore::KtID>());
            accept();
        } else {
            reject();
        }
        return;
    }
    // Lower-cased for the comparison only: "my workspace" collides with "My Workspace", but the
    // signal carries the name as typed.
    const QString name = m_name->text().toLower();
    bool taken = false;
    for (const WorkspaceInfo& workspace : ListWorkspaces()) {
        if (QString::fromStdWString(workspace.name).toLower() != name)
            continue;
        if (workspace.isDefault) {
            // The dialog stays open after this message, so the user can enter another name.
            ShowInformation(this,
                            tr("You cannot replace the default workspaces. Please choose another name."));
            return;
        }
        // The search goes on after a match, because a default workspace of the same name further
        // down the list must still block the name.
        taken = true;
    }
    if (taken &&
        AskQuestion(this, tr("Another workspace already has that name.\n\nDo you want to replace it?")) !=
            QMessageBox::Yes) {
        // Declining the replacement closes the dialog as a cancel; it does not lead back to the
        // name field.
        reject();
        return;
    }
    accept();
}

// The mode is not consulted: an accepted deletion also emits the hidden name field's text, so
// connect to the signal for new workspaces only.
void WorkspaceDialog::done(int result) {
    FloatingWindow::done(result);
    if (result == QDialog::Accepted)
        emit SignalFinished(m_name->text());
}

} // namespace oxel::ui::common
