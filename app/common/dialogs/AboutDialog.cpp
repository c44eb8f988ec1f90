/*
 * Builds the about box and closes it on a key or mouse release. The constructor lays the licence
 * text and a version label over a drawn picture, whose size becomes the size of the box. While the
 * pointer is outside, the dialog holds the keyboard and mouse grabs, so that releases elsewhere
 * still reach event(). The grabs are given back when the pointer enters or the dialog hides,
 * closes or is destroyed.
 */
#include <common/dialogs/AboutDialog.h>

#include <kit/Label.h>
#include <kit/UiTheme.h>
#include <settings/ApplicationSettings.h>

#include <identity/ProgramIdentity.h>

#include <QFile>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextEdit>

// The about box's own resources, registered when first needed (Q_INIT_RESOURCE names functions
// of the global namespace).
static void RegisterAboutBundle() {
    Q_INIT_RESOURCE(About);
}

namespace oxel::ui::common {

namespace {

// The about picture, drawn once: the program's name over a dark gradient, the size of the box.
QPixmap AboutPicture() {
    QPixmap picture(640, 440);
    QPainter painter(&picture);
    QLinearGradient shade(0, 0, 0, picture.height());
    shade.setColorAt(0, QColor(58, 58, 58));
    shade.setColorAt(1, QColor(30, 30, 30));
    painter.fillRect(picture.rect(), shade);
    painter.setPen(QColor(220, 220, 220));
    painter.setFont(HeadingFont(40));
    painter.drawText(QRect(20, 40, 400, 80), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromLatin1(identity::kDisplayName));
    return picture;
}

// The static's initialiser registers the resources on the first call, which has to happen before
// the file is opened. Text that cannot be opened comes back as an empty string.
QString LicenceText() {
    static const bool registered = [] {
        RegisterAboutBundle();
        return true;
    }();
    (void)registered;
    QFile file(QStringLiteral(":/AboutLicense.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint), m_picture(AboutPicture()),
      m_licence(new QTextEdit(this)) {
    // Leaves 20 pixels free at the left, right and bottom of the 640 by 440 picture: 20 + 600 + 20
    // and 160 + 260 + 20.
    m_licence->setGeometry(20, 160, 600, 260);
    m_licence->setReadOnly(true);
    m_licence->setTextInteractionFlags(Qt::NoTextInteraction);
    m_licence->setFrameShape(QFrame::NoFrame);
    m_licence->setStyleSheet(
        QStringLiteral("QTextEdit{background-color: rgb(81, 81, 81);color: rgb(191, 191, 191); }"));
    m_licence->setPlainText(LicenceText());
    // event() tests these widgets with mapFromParent(), so a widget added here must be a direct
    // child of the dialog.
    m_clickThrough.append(m_licence);

    setModal(true);
    setFixedSize(m_picture.size());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(identity::kDisplayName));

    // The real bitness of this build.
    m_versionText = QStringLiteral("%1 (%2)").arg(GetApplicationVersion(true),
                                                  sizeof(void*) == 8 ? QStringLiteral("64-bit")
                                                                     : QStringLiteral("32-bit"));
    auto* version = new Label(m_versionText, HeadingFont(11), this);
    QPalette colours = version->palette();
    colours.setColor(QPalette::WindowText, QColor(191, 191, 191));
    version->setPalette(colours);
    version->setGeometry(420, 60, 200, 15);
    version->setAlignment(Qt::AlignRight);

    const QScreen* screen = parent ? parent->screen() : this->screen();
    if (screen != nullptr) {
        const QRect available = screen->availableGeometry();
        move(available.width() / 2 - frameGeometry().width() / 2,
             available.height() / 2 - frameGeometry().height() / 2);
    }
}

// Once the base destructor runs, events no longer reach this class's event(), so the grabs are
// given back here.
AboutDialog::~AboutDialog() {
    ReleaseGrabs();
}

QTextEdit* AboutDialog::LicenceBox() const {
    return m_licence;
}

QString AboutDialog::VersionText() const {
    return m_versionText;
}

// Touches only grabs this dialog holds itself, so repeated calls are harmless and another widget's
// grab stays.
void AboutDialog::ReleaseGrabs() {
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

bool AboutDialog::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        // The point is relative to the dialog and may lie outside it during a grab. A release at
        // (100, 200) maps to (80, 40) in the licence box and keeps the dialog open; one at (10,
        // 10) closes it.
        const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
        bool inside = false;
        for (QWidget* widget : m_clickThrough)
            inside = inside || widget->rect().contains(widget->mapFromParent(point));
        if (!inside)
            accept();
        break;
    }
    case QEvent::KeyRelease:
        accept();
        break;
    case QEvent::Show:
    case QEvent::Leave:
        grabKeyboard();
        grabMouse();
        break;
    // Without the grab, the licence box gets its own mouse and wheel events again while the
    // pointer is over the dialog.
    case QEvent::Hide:
    case QEvent::Enter:
    case QEvent::Close:
        ReleaseGrabs();
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

void AboutDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), m_picture);
}

} // namespace oxel::ui::common
