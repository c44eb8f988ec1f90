/*
 * Stacks three link buttons of equal width in a column and wires each click to one signal followed
 * by close(). The constructor does all the work; the accessors hand out buttons that the content
 * widget owns, so callers must not keep them beyond the dialog's life.
 */
#include <sequence/PasteConflictsDialog.h>

#include <kit/CommandLinkButton.h>
#include <kit/FloatingTitleBar.h>

#include <QBoxLayout>

namespace oxel::ui::common {

namespace {

constexpr int kButtonWidth = 300;

} // namespace

// The base class is built first, so ContentWidget() can already serve as the buttons' parent in
// the initialisers below.
PasteConflictsDialog::PasteConflictsDialog(QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, tr("Paste Conflict"), parent, FloatingTitleBar::BlueLook, false,
                     false),
      m_overlay(new CommandLinkButton(tr("Overlay"), tr("Slice conflicting objects"),
                                      QPixmap(QStringLiteral(":/Icons/Special/overlay.png")), kButtonWidth,
                                      ContentWidget())),
      m_insert(new CommandLinkButton(tr("Insert"), tr("Offset conflicting objects"),
                                     QPixmap(QStringLiteral(":/Icons/Special/insert.png")), kButtonWidth,
                                     ContentWidget())),
      m_create(new CommandLinkButton(tr("Create New Track(s)"), tr("Place on new track(s)"),
                                     QPixmap(QStringLiteral(":/Icons/Special/new_track.png")), kButtonWidth,
                                     ContentWidget())) {
    auto* column = new QVBoxLayout(ContentWidget());
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addWidget(m_overlay);
    column->addWidget(m_insert);
    column->addWidget(m_create);
    // Tab follows the order on screen, and Overlay starts with both the focus and the default
    // mark.
    setTabOrder(m_overlay, m_insert);
    setTabOrder(m_insert, m_create);
    m_overlay->setDefault(true);
    m_overlay->setFocus();
    // The choice is told before the window goes, so its receiver still finds the dialog's parent.
    const auto choose = [this](CommandLinkButton* button, void (PasteConflictsDialog::*signal)()) {
        // The signal is passed as a member pointer, so one helper serves all three buttons. Naming
        // this as the context ends the connection together with the dialog.
        connect(button, &QPushButton::clicked, this, [this, signal] {
            emit(this->*signal)();
            close();
        });
    };
    choose(m_overlay, &PasteConflictsDialog::SignalOverlay);
    choose(m_insert, &PasteConflictsDialog::SignalInsert);
    choose(m_create, &PasteConflictsDialog::SignalCreate);
}

PasteConflictsDialog::~PasteConflictsDialog() = default;

CommandLinkButton* PasteConflictsDialog::OverlayButton() const {
    return m_overlay;
}

CommandLinkButton* PasteConflictsDialog::InsertButton() const {
    return m_insert;
}

CommandLinkButton* PasteConflictsDialog::CreateButton() const {
    return m_create;
}

} // namespace oxel::ui::common
