#include "MainAppWindow.h"

#include <common/ApplicationMessage.h>
#include <common/ApplicationSettings.h>
#include <common/AssetFileMonitor.h>
#include <common/ExpressionEngine.h>
#include <common/FileMenuWidget.h>
#include <common/OpenGLChecks.h>
#include <common/OxelApplication.h>
#include <common/OxelDocument.h>
#include <common/OxelRenderContext.h>
#include <common/WindowBorder.h>

#include <glaro/Glaro.h>
#include <guardipc/GuardSharedBlock.h>
#include <identity/ProgramIdentity.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <vimra/Vimra.h>

#include <QBoxLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSettings>

#include <stdexcept>
#include <string>

namespace oxel::ui {
namespace {

constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                         Qt::WindowCloseButtonHint;

std::shared_ptr<common::OxelDocument> Document() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// The editor sequence of a new project: 1280 x 720 at 25 frames per second, square pixels,
// 48 kHz, five minutes.
project::EditorSequencePtr StartSequence() {
    constexpr int kFrames = 7500;
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 0);
    project::AudioVideoSettings& settings = sequence->Settings();
    settings.SetWidth(1280);
    settings.SetHeight(720);
    settings.SetFrameRate(project::AudioVideoSettings::FrameRateFromEnum(project::FrameRate_25));
    settings.SetPixelAspectRatio(project::PAR_Square);
    settings.SetAudioSampleRate(project::SampleRate_48000);
    settings.SetFrameCount(kFrames);
    sequence->SetInPoint(0);
    sequence->SetOutPoint(kFrames);
    return sequence;
}

} // namespace

struct MainAppWindow::Private {
    common::WindowBorder* top = nullptr;
    common::WindowBorder* right = nullptr;
    common::WindowBorder* bottom = nullptr;
    common::WindowBorder* left = nullptr;
    std::unique_ptr<common::BorderResizer> resizer;
};

MainAppWindow::MainAppWindow()
    : QWidget(nullptr, kWindowFlags), m_d(std::make_unique<Private>()),
      m_assetMonitor(std::make_unique<common::AssetFileMonitor>()) {
    m_d->resizer = std::make_unique<common::BorderResizer>(this);
    m_d->top = new common::WindowBorder(common::ZoneTop, this);
    m_d->right = new common::WindowBorder(common::ZoneRight, this);
    m_d->bottom = new common::WindowBorder(common::ZoneBottom, this);
    m_d->left = new common::WindowBorder(common::ZoneLeft, this);
    for (common::WindowBorder* strip : Borders())
        strip->installEventFilter(this);
    // The screens will sit between the top and bottom strips.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_d->top);
    column->addStretch();
    column->addWidget(m_d->bottom);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_d->left);
    row->addLayout(column);
    row->addWidget(m_d->right);

    setWindowTitle(QString::fromLatin1(identity::kDisplayName));
    const QSize minimum = common::GetMinimumWindowSize();
    setMinimumSize(minimum);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move((available.width() - minimum.width()) / 2, (available.height() - minimum.height()) / 2);
    }
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    if (!restoreGeometry(settings.value(QStringLiteral("Geometry")).toByteArray()))
        setWindowState(windowState() | Qt::WindowMaximized);
    appmessages::RegisterReceiver(winId(), this, this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { SlotApplicationActivated(state == Qt::ApplicationActive); });
}

MainAppWindow::~MainAppWindow() {
    appmessages::UnregisterReceiver(winId(), this);
    if (const auto document = Document(); document && document->GetVimra())
        document->GetVimra()->ShutdownCache();
}

void MainAppWindow::ConnectFileMenu() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    if (app == nullptr || app->GetFileMenuWidget() == nullptr)
        return;
    connect(app->GetFileMenuWidget(), &common::FileMenuWidget::SignalCloseApplication, this, &QWidget::close);
}

void MainAppWindow::OpenCommandLineProject() {
    const auto document = Document();
    if (!document)
        return;
    try {
        project::ProjectPtr project = project::Project::Create(document->GetPluginManager());
        const std::int32_t depth = common::GetRenderBitDepth();
        project->Settings().SetColorBitDepth(static_cast<project::BPC>(depth));
        if (guardipc::GuardSharedBlock* block = document->GetGuardBlock())
            block->renderBitDepth = depth == project::BPC_8BitInteger ? 8 : 16;
        project->SetSequence(StartSequence());
        project->SetExpressionEngine(std::make_shared<common::ExpressionEngine>(project));
        m_assetMonitor->Clear();
        HandProjectToEngines(project);
    } catch (const std::exception& e) {
        common::ShowApplicationMessage(QMessageBox::Critical, this, QString::fromLocal8Bit(e.what()));
    }
}

void MainAppWindow::HandProjectToEngines(const std::shared_ptr<project::Project>& project) {
    const auto document = Document();
    // An engine made now takes the context that is current as its own.
    document->GetRenderContext()->MakeCurrent();
    if (const std::shared_ptr<glaro::Glaro> glaro = document->GetGlaro()) {
        glaro->SetProject(project);
    } else {
        if (const unsigned error = common::GetGlError(); error != 0)
            throw std::runtime_error("Cannot construct Glaro because OpenGL already has an error: " +
                                     std::to_string(error));
        document->SetGlaro(glaro::Glaro::Create(document->GetRenderContext(), project,
                                                document->GetFontCache(),
                                                common::GetGlobalOptionsRegistryKey().toStdWString(), 50,
                                                common::GetGlaroLog(), 100, 70, 128, 500));
    }
    // Cache progress has no display yet.
    if (const std::shared_ptr<vimra::Vimra>& vimra = document->GetVimra())
        vimra->SetProject(project, {}, false);
    document->SetProject(project);
}

void MainAppWindow::SlotApplicationActivated(bool activated) {
    const auto document = Document();
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    if (!project || document->IsExporting() || document->IsTracking())
        return;
    if (!activated) {
        m_assetMonitor->Snapshot(*project);
        m_wasDeactivated = true;
    } else if (m_wasDeactivated) {
        m_assetMonitor->Refresh(project, *document);
        m_wasDeactivated = false;
    }
}

void MainAppWindow::HandleAppMessage(unsigned, std::uintptr_t, std::intptr_t) {
    // No screen acts on program messages yet.
}

QList<common::WindowBorder*> MainAppWindow::Borders() const {
    return {m_d->top, m_d->right, m_d->bottom, m_d->left};
}

bool MainAppWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        for (common::WindowBorder* strip : Borders())
            strip->setVisible(!(windowState() & Qt::WindowMaximized));
    return QWidget::event(event);
}

bool MainAppWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* strip = qobject_cast<common::WindowBorder*>(watched);
    if (strip != nullptr && Borders().contains(strip))
        m_d->resizer->HandleStripEvent(*strip, event);
    return QWidget::eventFilter(watched, event);
}

void MainAppWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), QColor(38, 38, 38, 255));
}

} // namespace oxel::ui
