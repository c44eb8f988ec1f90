#include <kit/ProgressDialog.h>

#include <kit/Button.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>

namespace oxel::ui::common {

ProgressDialog::ProgressDialog(const QString& title, int options, QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, title, parent, FloatingTitleBar::BlueLook, false, false),
      m_options(options) {
    m_label = new Label(tr("Loading..."), HeadingFont(12), ContentWidget());
    m_label->setFixedWidth(270);
    m_bar = new QProgressBar(ContentWidget());
    m_bar->setTextVisible(false);
    m_cancel = new Button(tr("Cancel"), QPixmap(), Button::Large | Button::BrightText, ContentWidget());
    setWindowModality(options & WindowModal ? Qt::WindowModal : Qt::NonModal);

    auto* outer = new QVBoxLayout(ContentWidget());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(20, 23, 20, 20);
    column->setSpacing(0);
    column->addWidget(m_label, 0, Qt::AlignLeft);
    column->addSpacing(5);
    column->addWidget(m_bar);
    outer->addLayout(column);
    if (options & NoCancelButton) {
        m_cancel->hide();
    } else {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(20, 0, 20, 20);
        row->addWidget(m_cancel, 0, Qt::AlignRight);
        outer->addLayout(row);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        m_cancel->setDefault(true);
    }
}

ProgressDialog::~ProgressDialog() {
    m_bar->setValue(m_bar->maximum());
}

QProgressBar* ProgressDialog::ProgressBar() const {
    return m_bar;
}

Label* ProgressDialog::TextLabel() const {
    return m_label;
}

Button* ProgressDialog::CancelButton() const {
    return m_cancel;
}

void ProgressDialog::done(int result) {
    FloatingWindow::done(result);
    if (result == QDialog::Rejected)
        emit SignalFinished();
}

void ProgressDialog::SlotSetProgressText(const QString& text) {
    m_label->setText(text);
}

void ProgressDialog::keyPressEvent(QKeyEvent* event) {
    // Keys its focused child does not take end here: Escape must not close the dialog.
    if ((m_options & NoCancelButton) && event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace oxel::ui::common
