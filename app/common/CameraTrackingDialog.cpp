#include <common/CameraTrackingDialog.h>

#include <common/Button.h>
#include <common/FloatingTitleBar.h>
#include <common/Label.h>
#include <common/LineEdit.h>

#include <UiTheme.h>

#include <QBoxLayout>

namespace oxel::ui::common {

struct CameraTrackingDialog::Private {
    CameraTrackingFactory::FileInfo info;
    LineEdit* name = nullptr;
    Button* create = nullptr;
    Button* cancel = nullptr;
};

CameraTrackingDialog::CameraTrackingDialog(const CameraTrackingFactory::FileInfo& info, QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, tr("CAMERA TRACKING IMPORT"), parent, FloatingTitleBar::BlueLook,
                     false, false),
      m_d(std::make_unique<Private>()) {
    m_d->info = info;
    constexpr int flags = Button::Large | Button::BrightText | Button::Green;
    m_d->name = new LineEdit(info.name, ContentWidget());
    m_d->name->setMinimumWidth(240);
    m_d->cancel = new Button(tr("Cancel"), QPixmap(), flags, ContentWidget());
    m_d->create = new Button(tr("Create"), QPixmap(QStringLiteral(":/Icons/24/arrow.png")), flags, ContentWidget());
    auto* label = new Label(tr("Name:"), projectscreen::SectionHeadingFont(), ContentWidget());
    label->setBuddy(m_d->name);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    nameRow->addWidget(label);
    nameRow->addWidget(m_d->name);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(0);
    buttonRow->addWidget(m_d->cancel);
    buttonRow->addStretch();
    buttonRow->addWidget(m_d->create);
    auto* column = new QVBoxLayout(ContentWidget());
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addLayout(nameRow);
    column->addSpacing(20);
    column->addLayout(buttonRow);

    connect(m_d->cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_d->create, &QPushButton::clicked, this, &QDialog::accept);
    m_d->name->setFocus();
    m_d->name->selectAll();
    m_d->create->setDefault(true);
}

CameraTrackingDialog::~CameraTrackingDialog() = default;

LineEdit* CameraTrackingDialog::NameField() const {
    return m_d->name;
}
Button* CameraTrackingDialog::CreateButton() const {
    return m_d->create;
}
Button* CameraTrackingDialog::CancelButton() const {
    return m_d->cancel;
}

void CameraTrackingDialog::done(int result) {
    FloatingWindow::done(result);
    if (result != QDialog::Accepted)
        return;
    CameraTrackingFactory::FileInfo info = m_d->info;
    info.name = m_d->name->text();
    emit SignalFinished(info);
}

} // namespace oxel::ui::common
