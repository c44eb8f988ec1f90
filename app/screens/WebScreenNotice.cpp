/*
 * Covers a web screen with an opaque panel of native widgets while its page is not loaded. The
 * base constructor builds the message and an empty body column, follows the screen's size through
 * an event filter and ties its visibility to the view's loading signal. The derived constructors
 * run after it and fill the body: the home notice with buttons and a list that call the web
 * assistant, the help notice with a guide read from the program's resources. The recent projects
 * are read at construction and again at each show, so the list is not kept up to date while
 * hidden.
 */
#include <screens/WebScreenNotice.h>

#include <common/application/OxelApplication.h>
#include <kit/UiTheme.h>
#include <web/OxelWebAssistant.h>
#include <web/OxelWebControl.h>
#include <web/WebViewWidget.h>

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace oxel::ui {
namespace {

// Looked up at each use instead of being stored. Null when there is no application object, so
// callers test the result before using it.
common::OxelWebAssistant* Assistant() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    return app != nullptr ? app->GetWebControl()->Assistant() : nullptr;
}

QLabel* Heading(const QString& text, int size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(HeadingFont(size));
    label->setWordWrap(true);
    return label;
}

} // namespace

WebScreenNotice::WebScreenNotice(common::WebViewWidget* view, const QString& message, QWidget* screen)
    : QWidget(screen), m_message(Heading(message, 16, this)), m_body(new QVBoxLayout) {
    // The web pane's own dark grey, so that a page that loads later takes the same place.
    setAutoFillBackground(true);
    QPalette colours = palette();
    // Window is the role that the automatic background fill paints with; without it the page area
    // below would not be covered in this grey.
    colours.setColor(QPalette::Window, QColor(38, 38, 38));
    colours.setColor(QPalette::WindowText, QColor(230, 230, 230));
    colours.setColor(QPalette::Text, QColor(230, 230, 230));
    colours.setColor(QPalette::Base, QColor(48, 48, 48));
    setPalette(colours);
    // The program's style sheet gives labels and lists the colours of its light panels.
    setStyleSheet(
        QStringLiteral("QLabel { color: #e6e6e6; }"
                       "QListWidget, QTextBrowser { background: #303030; color: #e6e6e6; border: none; }"));
    m_message->setObjectName(QStringLiteral("WebScreenNoticeMessage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(16);
    column->addWidget(m_message);
    // The body layout was made without a parent; adding it here gives it to the column, and so to
    // this widget. Its stretch of 1 leaves the spare height to the body, not the message.
    column->addLayout(m_body, 1);
    // The notice overlays the screen and is in no layout of it, so it has to watch for the
    // screen's resizes itself.
    screen->installEventFilter(this);
    setGeometry(screen->rect());
    raise();
    if (view != nullptr) {
        // A connection by name is matched at run time, so renaming the signal or the slot, or
        // changing its parameters, would still compile but no longer connect.
        connect(view->GetWebViewWrapper(), SIGNAL(SignalFinishedLoading(bool)), this,
                SLOT(SlotFinishedLoading(bool)));
        // The page may have finished before the connection was made, and that signal will not come
        // again, so the present state is read once. With a null view neither step happens and the
        // notice stays up.
        setVisible(!view->IsLoaded());
    }
}

WebScreenNotice::~WebScreenNotice() = default;

bool WebScreenNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The base returns false here, so the screen still gets its own resize event after the notice
    // has taken the new size.
    return QWidget::eventFilter(watched, event);
}

void WebScreenNotice::SlotFinishedLoading(bool ok) {
    // Called for every finished load, so a failed reload brings the notice back, and raises it
    // above siblings added since.
    setVisible(!ok);
    if (!ok)
        raise();
}

HomeScreenNotice::HomeScreenNotice(common::WebViewWidget* view, QWidget* screen)
    : WebScreenNotice(view, tr("The home page could not be loaded."), screen),
      m_new(new QPushButton(tr("New Project"), this)), m_open(new QPushButton(tr("Open Project..."), this)),
      m_recentTitle(Heading(tr("Recent Projects"), 12, this)), m_recent(new QListWidget(this)) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    for (QPushButton* button : {m_new, m_open}) {
        button->setMinimumWidth(140);
        row->addWidget(button);
    }
    row->addStretch();
    Body()->addLayout(row);
    Body()->addSpacing(10);
    Body()->addWidget(m_recentTitle);
    // The list and the empty space below share spare height 3 to 1. When the list is hidden, the
    // space takes its part and the buttons stay at the top.
    Body()->addWidget(m_recent, 3);
    Body()->addStretch(1);
    m_recent->setMaximumWidth(900);
    connect(m_new, &QPushButton::clicked, this, [] {
        if (common::OxelWebAssistant* assistant = Assistant())
            assistant->newProject();
    });
    connect(m_open, &QPushButton::clicked, this, [] {
        if (common::OxelWebAssistant* assistant = Assistant())
            assistant->openProject();
    });
    connect(m_recent, &QListWidget::itemActivated, this, [](QListWidgetItem* item) {
        if (common::OxelWebAssistant* assistant = Assistant())
            assistant->openRecentProject(item->data(Qt::UserRole).toString());
    });
    // One signal is passed on as the other, so a single click reaches the handler above without a
    // second copy of it.
    connect(m_recent, &QListWidget::itemClicked, m_recent, &QListWidget::itemActivated);
    UpdateRecentProjects();
}

void HomeScreenNotice::UpdateRecentProjects() {
    m_recent->clear();
    common::OxelWebAssistant* assistant = Assistant();
    // Without an assistant the list is simply empty, which hides both the title and the list
    // below.
    const QVariantList paths = assistant ? assistant->getRecentProjects().toList() : QVariantList();
    for (const QVariant& path : paths) {
        const QString file = path.toString();
        // The list owns the item. Both parts go into one arg call, so a "%2" inside a file name is
        // not taken for a placeholder. For example, /work/trip.v2.prj shows as "trip.v2", four
        // spaces, then "/work".
        auto* item =
            new QListWidgetItem(QStringLiteral("%1    %2")
                                    .arg(QFileInfo(file).completeBaseName(), QFileInfo(file).absolutePath()),
                                m_recent);
        // The full path travels with the item, as the shown text has lost the file's suffix and
        // could not be used to open it.
        item->setData(Qt::UserRole, file);
        item->setToolTip(file);
    }
    m_recentTitle->setVisible(!paths.isEmpty());
    m_recent->setVisible(!paths.isEmpty());
}

void HomeScreenNotice::showEvent(QShowEvent* event) {
    UpdateRecentProjects();
    WebScreenNotice::showEvent(event);
}

HelpScreenNotice::HelpScreenNotice(common::WebViewWidget* view, QWidget* screen)
    : WebScreenNotice(view,
                      tr("The help page could not be loaded. This is the guide that comes with the program."),
                      screen),
      m_guide(new QTextBrowser(this)) {
    m_guide->setOpenExternalLinks(true);
    QFile readme(QStringLiteral(":/Help/README.md"));
    // If the resource cannot be opened, the guide stays empty and the message above it still
    // shows.
    if (readme.open(QIODevice::ReadOnly))
        m_guide->setMarkdown(QString::fromUtf8(readme.readAll()));
    Body()->addWidget(m_guide, 1);
}

} // namespace oxel::ui
