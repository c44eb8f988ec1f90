/*
 * Lets the user pick one of two export destinations and keeps the checked tab, the shown page, the
 * stored destination and the web control's notice of it in step. SetDestination() is the one place
 * that changes them, reached from the tab clicks, LoadXml() and ApplyDefaults(). The constructor
 * builds the widgets, announces the web view and only then loads the model's saved text, because
 * loading already uses all of these. SaveXml() writes the elements LoadXml() looks for, and each
 * pane handles the content of its own element.
 */
#include <screens/ExportScreen.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <exportscreen/ComputerPane.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/VideoSharingPane.h>
#include <kit/Label.h>
#include <kit/ScreenTab.h>
#include <kit/UiTheme.h>
#include <project/XmlHelpers.h>
#include <web/OxelWebControl.h>
#include <web/WebViewWidget.h>

#include <QApplication>
#include <QBoxLayout>
#include <QStackedWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <exception>

namespace oxel::ui {
namespace {

// The view, the constructed notice and the destroyed notice must all carry the same name, as the
// destroyed notice passes nothing else to tell which view is meant.
const QString kPageName = QStringLiteral("export");

// Looks texts up under the plain context "ExportScreen", where the inherited tr() would use the
// namespace-qualified class name. A text without a translation comes back unchanged.
QString Tr(const char* text) {
    return QApplication::translate("ExportScreen", text);
}

} // namespace

// The widget pointers do not own: the widgets are descendants of the screen and are deleted by the
// QWidget destructor, after this struct is gone. The model and the web control are shared.
struct ExportScreen::Private {
    exportscreen::ExportScreenModelPtr model;
    exportscreen::VideoSharingPane* videoSharingPane = nullptr;
    exportscreen::ComputerPane* computerPane = nullptr;
    common::WebViewWidget* webView = nullptr;
    QStackedWidget* paneStack = nullptr;
    common::ScreenTab* videoSharingTab = nullptr;
    common::ScreenTab* computerTab = nullptr;
    int destination = DestinationComputer;
    std::shared_ptr<common::OxelWebControl> webControl;
};

ExportScreen::ExportScreen(QWidget* parent, const WindowSystemModelPtr& model)
    : AbstractScreen(parent), m_d(std::make_unique<Private>()) {
    common::OxelApplication* app = common::OxelApplication::Instance();
    m_d->webControl = app->GetWebControl();
    m_d->model = std::make_shared<exportscreen::ExportScreenModel>(app->GetDocument());
    m_d->videoSharingPane = new exportscreen::VideoSharingPane(this);
    m_d->computerPane = new exportscreen::ComputerPane(this);
    m_d->webView = new common::WebViewWidget(m_d->webControl, kPageName, this);
    m_d->webView->setAutoFillBackground(true);
    m_d->paneStack = new QStackedWidget(this);
    m_d->videoSharingTab = new common::ScreenTab(
        Tr("Video Sharing"), QPixmap(QStringLiteral(":/Icons/Special/youtube.png")), 0, this);
    m_d->computerTab = new common::ScreenTab(
        Tr("Computer"), QPixmap(QStringLiteral(":/Icons/Special/hard_drive.png")), 1, this);
    const QSet<common::DataType> paneTypes{common::DataTypeSequence};
    m_d->videoSharingPane->SetModel(m_d->model, paneTypes);
    m_d->computerPane->SetModel(m_d->model, paneTypes);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(10, 0, 0, 5);
    titleRow->setSpacing(0);
    titleRow->addWidget(new common::Label(Tr("EXPORT TO..."), HeadingFont(18), this));

    // Both tabs get the wider title's width so that they line up: widths of 90 and 120 give 120
    // for both.
    const int titleWidth = std::max(m_d->videoSharingTab->TitleWidth(), m_d->computerTab->TitleWidth());
    m_d->videoSharingTab->SetTitleWidth(titleWidth);
    m_d->computerTab->SetTitleWidth(titleWidth);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 5, 0, 0);
    column->setSpacing(10);
    column->addLayout(titleRow);
    column->addWidget(m_d->videoSharingTab);
    column->addWidget(m_d->computerTab);
    column->addStretch();

    // The page index is the tab's TabType(), which is what SetDestination() hands to
    // setCurrentIndex(). A new pane needs a tab whose type equals its index here.
    m_d->paneStack->insertWidget(m_d->videoSharingTab->TabType(), m_d->videoSharingPane);
    m_d->paneStack->insertWidget(m_d->computerTab->TabType(), m_d->computerPane);

    auto* accent = new QWidget(this);
    // A plain child widget does not paint its palette's background unless this is set; without it
    // the strip would not show its colour.
    accent->setAutoFillBackground(true);
    QPalette palette = accent->palette();
    palette.setColor(QPalette::Window, QColor(64, 128, 255, 255));
    palette.setColor(QPalette::Base, QColor(64, 128, 255, 255));
    accent->setPalette(palette);
    accent->setFixedWidth(10);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(0);
    row->addLayout(column);
    row->addWidget(accent);
    row->addWidget(m_d->paneStack);
    row->addSpacing(10);
    // The web view alone has a stretch factor, so it takes the extra width when the window grows.
    row->addWidget(m_d->webView, 10);

    connect(m_d->videoSharingTab, &QPushButton::clicked, this, &ExportScreen::SlotVideoSharingTabClicked);
    connect(m_d->computerTab, &QPushButton::clicked, this, &ExportScreen::SlotComputerTabClicked);

    // The web control hears of the view before LoadXml(), whose SetDestination() call already
    // sends it a destination notice. A missing model gives an empty text and so the defaults.
    m_d->webControl->NotifyWebViewConstructed(kPageName, m_d->webView->GetWebViewWrapper());
    LoadXml(model ? model->ExportScreenXml() : QString());
}

ExportScreen::~ExportScreen() {
    // The panes outlive m_d, since the base class deletes them later, so they let go of the model
    // while it and the web control can still be reached.
    m_d->videoSharingPane->SetModel(nullptr);
    m_d->computerPane->SetModel(nullptr);
    m_d->webControl->NotifyWebViewDestroyed(kPageName);
}

common::ScreenType ExportScreen::GetScreenType() const {
    return common::ScreenTypeExport;
}

void ExportScreen::HandleNotification(unsigned, std::uintptr_t, std::intptr_t) {}

void ExportScreen::Activated() {
    m_d->videoSharingPane->Refresh();
    m_d->computerPane->Refresh();
}

bool ExportScreen::CanLeave() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    if (app != nullptr && app->GetDocument()->IsExporting())
        return false;
    // The panes are told only once leaving is certain, so a refusal leaves them untouched.
    m_d->computerPane->CanLeave();
    m_d->videoSharingPane->CanLeave();
    return true;
}

// Values take effect while the text is being read, so a failure halfway may leave some of them
// set. Every path except a complete read with a valid "Screen" therefore ends in ApplyDefaults(),
// which sets the destination and both panes again.
void ExportScreen::LoadXml(const QString& xml) {
    if (!xml.isEmpty() && project::xml::NestingAcceptable(xml)) {
        try {
            QXmlStreamReader reader(xml);
            bool sawScreen = false;
            while (!reader.atEnd() && !reader.hasError()) {
                reader.readNext();
                if (!reader.isStartElement())
                    continue;
                if (reader.name() == QLatin1String("Screen")) {
                    common::ReadVersionAttribute(reader, 1);
                    // Only 1000 and 1001 pass. A value of 5 throws, is caught below and ends in
                    // the defaults; SetDestination() alone would ignore it silently and sawScreen
                    // would still become true.
                    const unsigned destination =
                        common::ReadUIntAttribute(reader, QStringLiteral("Destination"));
                    if (destination != DestinationVideoSharing && destination != DestinationComputer)
                        throw common::ScreenXmlException(reader.lineNumber(),
                                                         QStringLiteral("Invalid attribute value"),
                                                         QStringLiteral("Destination"));
                    SetDestination(int(destination));
                    sawScreen = true;
                } else if (reader.name() == QLatin1String("YouTube")) {
                    m_d->videoSharingPane->LoadXml(reader);
                }
                // This is a test of its own and not another else branch because the pane above
                // shares the reader and may move it. If it stops on the "Computer" start tag, the
                // readNext() at the top of the loop would step past that element.
                if (reader.isStartElement() && reader.name() == QLatin1String("Computer"))
                    m_d->computerPane->LoadXml(reader);
            }
            // A text without its "Screen" element would leave the shown pane and the destination
            // disagreeing: it gets the defaults like an empty one.
            if (!reader.hasError() && sawScreen)
                return;
        } catch (const std::exception&) {
        }
    }
    ApplyDefaults();
}

void ExportScreen::ApplyDefaults() {
    SetDestination(DestinationComputer);
    m_d->videoSharingPane->ApplyOptions(1002);
    m_d->computerPane->ApplyOptions(1002, 1000);
}

QString ExportScreen::SaveXml() {
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartElement(QStringLiteral("Screen"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("Export"));
    // This is 1000 or 1001, as SetDestination() stores nothing else, so LoadXml() accepts it
    // again.
    writer.writeAttribute(QStringLiteral("Destination"), QString::number(m_d->destination));
    writer.writeStartElement(QStringLiteral("YouTube"));
    m_d->videoSharingPane->SaveXml(writer);
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("Computer"));
    m_d->computerPane->SaveXml(writer);
    writer.writeEndElement();
    writer.writeEndElement();
    return text;
}

// With 1001 the computer tab is checked, its pane shown and "export-computer" sent. The notice
// goes out even when the destination stays the same. setChecked() does not emit clicked(), so the
// tab slots are not entered again from here.
void ExportScreen::SetDestination(int destination) {
    common::ScreenTab* chosen = nullptr;
    common::ScreenTab* other = nullptr;
    QString message;
    if (destination == DestinationVideoSharing) {
        chosen = m_d->videoSharingTab;
        other = m_d->computerTab;
        message = QStringLiteral("export-youtube");
    } else if (destination == DestinationComputer) {
        chosen = m_d->computerTab;
        other = m_d->videoSharingTab;
        message = QStringLiteral("export-computer");
    } else {
        return;
    }
    // The tabs are exclusive: checking one unchecks the other.
    chosen->setChecked(true);
    other->setChecked(false);
    m_d->paneStack->setCurrentIndex(chosen->TabType());
    m_d->destination = destination;
    m_d->webControl->NotifyExportDestinationChanged(message);
}

int ExportScreen::Destination() const {
    return m_d->destination;
}

common::ScreenTab* ExportScreen::VideoSharingTab() const {
    return m_d->videoSharingTab;
}
common::ScreenTab* ExportScreen::ComputerTab() const {
    return m_d->computerTab;
}
QStackedWidget* ExportScreen::PaneStack() const {
    return m_d->paneStack;
}
exportscreen::VideoSharingPane* ExportScreen::VideoSharingPane() const {
    return m_d->videoSharingPane;
}
exportscreen::ComputerPane* ExportScreen::ComputerPane() const {
    return m_d->computerPane;
}
common::WebViewWidget* ExportScreen::WebView() const {
    return m_d->webView;
}

void ExportScreen::SlotVideoSharingTabClicked() {
    SetDestination(DestinationVideoSharing);
}

void ExportScreen::SlotComputerTabClicked() {
    SetDestination(DestinationComputer);
}

} // namespace oxel::ui
