/*
 * Edits the editor sequence's settings and the project's colour depth in two panes and writes them
 * to the project. SlotApply() and CanLeave() take the same path: they finish pending edits, let
 * ConfirmLargeProject() ask where needed, and call ApplySettings(); SlotApply() then moves on to
 * the effects screen. The started flag steers both. Until it is set, changes are written directly,
 * without undo; afterwards they become undoable commands, and leaving with changes asks whether to
 * save them. Activated() fills the panes from the project again.
 */
#include <model/MetadataKeys.h>
#include <screens/ProjectScreen.h>

#include <projectscreen/EditorSettingsPane.h>
#include <projectscreen/ProjectScreenCommands.h>
#include <projectscreen/ProjectScreenModel.h>
#include <projectscreen/ProjectSettingsPane.h>

#include <common/application/DisplayQueries.h>
#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/Button.h>
#include <kit/Label.h>
#include <kit/ScreenTab.h>
#include <kit/UiTheme.h>
#include <model/CommandProcessor.h>
#include <model/UserPrompts.h>
#include <model/WindowMessages.h>
#include <settings/ApplicationSettings.h>
#include <web/OxelWebControl.h>
#include <web/WebViewWidget.h>

#include <guardipc/GuardSharedBlock.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>

#include <QBoxLayout>
#include <QGridLayout>
#include <QStackedWidget>

#include <algorithm>

namespace oxel::ui {

using projectscreen::EditorSettingsPane;
using projectscreen::ProjectScreenModel;
using projectscreen::ProjectSettingsPane;

namespace {

const QString kPageName = QStringLiteral("project");
// Project metadata: the project's current screen, and whether it has been on the effects screen.
constexpr std::uint32_t kMetadataCurrentScreen = common::MetadataKeyCurrentScreen;
constexpr std::uint32_t kMetadataEffectsShown = common::MetadataKeyEffectsScreenShown;
// In megabytes, the 1 GB named in the prompt; a card with exactly 1024 counts as large enough.
constexpr unsigned kLargeProjectVideoMemory = 1024;

// Returns a reference to one function shared by all project screens, so that SetVideoMemoryQuery()
// can replace it. It starts out empty.
std::function<unsigned()>& VideoMemoryQuery() {
    static std::function<unsigned()> query;
    return query;
}

// The emptiness test comes first because calling an empty std::function throws; an empty one means
// the display itself is asked.
unsigned VideoMemoryMiB() {
    return VideoMemoryQuery() ? VideoMemoryQuery()() : common::VideoMemoryMegabytes();
}

QWidget* ColourStrip(const QColor& colour, QWidget* parent) {
    auto* strip = new QWidget(parent);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    strip->setPalette(palette);
    strip->setAutoFillBackground(true);
    return strip;
}

} // namespace

// The document may be null, but the pane and button pointers are used unchecked: they are valid
// once the constructor has run and belong to the screen's widget tree.
struct ProjectScreen::ProjectScreenImpl {
    std::shared_ptr<common::OxelDocument> document;
    std::shared_ptr<common::OxelWebControl> webControl;
    std::shared_ptr<ProjectScreenModel> model;
    EditorSettingsPane* editorPane = nullptr;
    ProjectSettingsPane* projectPane = nullptr;
    common::WebViewWidget* webView = nullptr;
    QStackedWidget* pages = nullptr;
    common::ScreenTab* editorTab = nullptr;
    common::ScreenTab* advancedTab = nullptr;
    common::Button* button = nullptr;
    // Goes from false to true once and is not reset here. While it is false the settings count as
    // the starting values of a project, not as a change to be undone.
    bool started = false;

    // Asked anew on each call, so that it follows the document's present project; the result may
    // be null.
    project::ProjectPtr Project() const { return document ? document->GetProject() : nullptr; }

    bool PanesModified() const { return editorPane->IsModified() || projectPane->IsModified(); }

    // Returns true when the caller may go on. A refusal has a side effect: both panes go back to
    // the project's values, so the caller must stop and not apply.
    bool ConfirmLargeProject(QWidget* screen) {
        if (VideoMemoryMiB() >= kLargeProjectVideoMemory)
            return true;
        const project::AudioVideoSettings wanted = editorPane->GetSettings();
        // All three conditions must hold before the user is asked. On a 512 MB card, 3840 x 2160
        // in 16-bit float asks, while 3840 x 1080, 1920 x 1080 or any size at another depth goes
        // through.
        if (projectPane->ColorBitDepth() != project::BPC_16BitFloat || wanted.Width() < 1921 ||
            wanted.Height() < 1081)
            return true;
        common::MessageBoxRequest request;
        request.icon = QMessageBox::Question;
        request.title = common::PromptTitle();
        request.text =
            ProjectScreen::tr("Your video card has less than 1 GB video memory.\nWe recommend 1 GB or "
                              "more to work with projects larger than 1080p and with 16-bit color bit "
                              "depth.");
        request.informativeText = ProjectScreen::tr("Are you sure you want to continue?");
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        request.defaultButton = QMessageBox::Yes;
        if (common::UserPrompts::Current().MessageBox(screen, request) == QMessageBox::Yes)
            return true;
        editorPane->ResetFromProject();
        projectPane->ResetFromProject();
        return false;
    }

    // Writes both panes' values, through the command processor if withUndo is set. Without a
    // project or a sequence it does nothing, and the caller is not told.
    void ApplySettings(bool withUndo) {
        const project::ProjectPtr project = Project();
        if (!project || !project->Sequence())
            return;
        // The old values are copied before the commands run, as the comparison further down needs
        // them after the project has changed.
        const project::AudioVideoSettings old = project->Sequence()->Settings();
        const project::AudioVideoSettings wanted = editorPane->GetSettings();
        const project::BPC oldDepth = project->Settings().ColorBitDepth();
        const project::BPC newDepth = projectPane->ColorBitDepth();
        if (withUndo) {
            common::ScopedTransaction transaction(ProjectScreen::tr("Apply project settings"));
            common::CommandProcessor& processor = common::CommandProcessor::Instance();
            processor.Push(new projectscreen::EditProjectSequenceCmd(model, wanted));
            processor.Push(new projectscreen::EditProjectCmd(model, newDepth));
        } else {
            // Running redo() on local command objects makes the same change as the undoable branch
            // but leaves nothing with the command processor.
            projectscreen::EditProjectSequenceCmd sequence(model, wanted);
            sequence.redo();
            projectscreen::EditProjectCmd depth(model, newDepth);
            depth.redo();
        }
        // Only the frame size and the colour depth lead to a memory check; a new frame rate or
        // sample rate alone skips it.
        if (wanted.Width() != old.Width() || wanted.Height() != old.Height() || newDepth != oldDepth) {
            bool ok = document->CheckVideoMemory(wanted.Width(), wanted.Height(), true);
            // The composite shots' own sizes do not change here, so they are tested again only
            // when the depth does. Going from 1280 x 720 to 1920 x 1080 at the same depth tests
            // the sequence alone. If the sequence already fails, no shot is tested.
            if (newDepth != oldDepth) {
                // Read back from the project, so this has to follow the commands. The block may be
                // absent. It gets 8 for 8-bit integer and 16 for every other depth.
                if (guardipc::GuardSharedBlock* block = document->GetGuardBlock())
                    block->renderBitDepth =
                        project->Settings().ColorBitDepth() == project::BPC_8BitInteger ? 8 : 16;
                // The first composite shot that does not fit is the last one tested.
                for (const project::AssetPtr& asset :
                     project->Assets().GetByType(project::AssetType::CompositionAsset)) {
                    if (!ok)
                        break;
                    const auto shot = std::static_pointer_cast<project::CompositionAsset>(asset);
                    ok =
                        document->CheckVideoMemory(shot->Settings().Width(), shot->Settings().Height(), true);
                }
            }
        }
        // The remembered values come from the sequence as it is after the commands, not from the
        // pane's request. The colour depth is not stored with them.
        const project::AudioVideoSettings& now = project->Sequence()->Settings();
        const QString group = QStringLiteral("Editor");
        SettingsSetInt(group, QStringLiteral("Width"), now.Width());
        SettingsSetInt(group, QStringLiteral("Height"), now.Height());
        SettingsSetDouble(group, QStringLiteral("FrameRate"), now.FrameRate());
        SettingsSetInt(group, QStringLiteral("PixelAspectRatio"), now.PixelAspectRatio());
        SettingsSetInt(group, QStringLiteral("AudioSampleRate"), now.AudioSampleRate());
    }

    // The screen is recorded in the project's metadata before the message goes out. Without a
    // project only the message is sent, and without a document it carries window handle 0.
    void GoToEffectsScreen() {
        if (const project::ProjectPtr project = Project())
            project->Metadata().SetIntegerValue(project->ID(), kMetadataCurrentScreen,
                                                common::ScreenTypeEffects);
        common::SendShowScreenMessage(document ? document->GetMainWindowHandle() : 0,
                                      common::ScreenTypeEffects);
    }

    // Changes the caption together with the flag, so "Start Editing" is shown exactly as long as
    // started is false.
    void Start() {
        button->setText(ProjectScreen::tr("Apply"));
        started = true;
    }
};

ProjectScreen::ProjectScreen(QWidget* parent, const WindowSystemModelPtr&)
    : AbstractScreen(parent), m_d(std::make_unique<ProjectScreenImpl>()) {
    common::OxelApplication* app = common::OxelApplication::Instance();
    m_d->document = app->GetDocument();
    m_d->webControl = app->GetWebControl();
    m_d->model = std::make_shared<ProjectScreenModel>(m_d->document);
    // Without a project the panes start from a new project's values.
    project::ProjectPtr project = m_d->Project();
    if (!project)
        project = project::Project::Create(nullptr);
    // A project without a sequence still gives the pane a settings object, built from Preset_None.
    const project::AudioVideoSettings sequence =
        project->Sequence() ? project->Sequence()->Settings()
                            : project::AudioVideoSettings(project::AudioVideoSettings::Preset_None, 0);
    m_d->editorPane = new EditorSettingsPane(sequence, this);
    m_d->projectPane = new ProjectSettingsPane(project->Settings(), this);
    m_d->webView = new common::WebViewWidget(m_d->webControl, kPageName, this);
    // Needs no parent here: adding it to the grid, which is installed on the screen, makes the
    // screen its parent.
    m_d->pages = new QStackedWidget;
    m_d->editorTab = new common::ScreenTab(
        tr("Editor Sequence"), QPixmap(QStringLiteral(":/Icons/Special/editor_settings.png")), 0, this);
    m_d->advancedTab = new common::ScreenTab(
        tr("Advanced"), QPixmap(QStringLiteral(":/Icons/Special/preferences.png")), 1, this);
    m_d->button =
        new common::Button(tr("Start Editing"), QPixmap(QStringLiteral(":/Icons/24/arrow.png")), 0x23, this);
    m_d->editorPane->SetModel(m_d->model, {common::DataTypeSequence}, 0);
    m_d->projectPane->SetModel(m_d->model, {common::DataTypeProject}, 0);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(10, 0, 0, 5);
    heading->setSpacing(0);
    heading->addWidget(new common::Label(tr("PROJECT"), HeadingFont(18), this));

    const int titleWidth = std::max(m_d->editorTab->TitleWidth(), m_d->advancedTab->TitleWidth());
    m_d->editorTab->SetTitleWidth(titleWidth);
    m_d->advancedTab->SetTitleWidth(titleWidth);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 5, 0, 0);
    column->setSpacing(10);
    column->addLayout(heading);
    column->addWidget(m_d->editorTab);
    column->addWidget(m_d->advancedTab);
    column->addStretch();

    m_d->pages->insertWidget(m_d->editorTab->TabType(), m_d->editorPane);
    m_d->pages->insertWidget(m_d->advancedTab->TabType(), m_d->projectPane);
    // Checking a tab from code does not emit clicked(), so the slot does not run and the page has
    // to be chosen separately.
    m_d->editorTab->setChecked(true);
    m_d->pages->setCurrentIndex(m_d->editorTab->TabType());

    QWidget* blue = ColourStrip(QColor(64, 128, 255, 255), this);
    blue->setFixedWidth(10);
    QWidget* green = ColourStrip(QColor(131, 176, 36, 255), this);
    auto* bar = new QHBoxLayout(green);
    bar->setContentsMargins(20, 20, 20, 20);
    bar->addWidget(m_d->button, 0, Qt::AlignRight);

    // Columns 0 to 2 hold the tabs, the blue strip and the pages, with the green button bar below
    // them in row 2. Column 3 and row 1 are 10-pixel gaps. The web view spans all three rows in
    // column 4, the only column with stretch, so it takes the extra width.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->addLayout(column, 0, 0);
    grid->addWidget(blue, 0, 1);
    grid->addWidget(m_d->pages, 0, 2);
    grid->setColumnMinimumWidth(3, 10);
    grid->addWidget(m_d->webView, 0, 4, 3, 1);
    grid->setRowMinimumHeight(1, 10);
    grid->addWidget(green, 2, 0, 1, 3);
    grid->setColumnStretch(4, 10);

    connect(m_d->editorTab, &QPushButton::clicked, this, &ProjectScreen::SlotEditorSettingsTabClicked);
    connect(m_d->advancedTab, &QPushButton::clicked, this, &ProjectScreen::SlotProjectSettingsTabClicked);
    connect(m_d->button, &QPushButton::clicked, this, &ProjectScreen::SlotApply);

    m_d->webControl->NotifyWebViewConstructed(kPageName, m_d->webView->GetWebViewWrapper());
}

// The panes are deleted by the base class after m_d is gone, so they are detached from the model
// first.
ProjectScreen::~ProjectScreen() {
    m_d->editorPane->SetModel(nullptr);
    m_d->projectPane->SetModel(nullptr);
    m_d->webControl->NotifyWebViewDestroyed(kPageName);
}

common::ScreenType ProjectScreen::GetScreenType() const {
    return common::ScreenTypeProject;
}

void ProjectScreen::HandleNotification(unsigned, std::uintptr_t, std::intptr_t) {}

// Edits in the panes that were not applied are replaced by the project's values each time the
// screen is activated.
void ProjectScreen::Activated() {
    m_d->editorPane->RefreshTemplates();
    m_d->editorPane->ResetFromProject();
    m_d->projectPane->ResetFromProject();
}

bool ProjectScreen::CanLeave() {
    // The panes' pending edits end as leaving the fields would, so no size below 1 and no rate
    // outside 1 to 100 reaches the sequence.
    m_d->editorPane->FinishEditing();
    // Before the start this comes ahead of the test for changes, so even an untouched project can
    // bring up the question if it is large. A started screen asks further down, and only if
    // something changed.
    if (!m_d->started && !m_d->ConfirmLargeProject(this))
        return false;
    // Leaving without changes does not set started: the button keeps its "Start Editing" caption.
    if (!m_d->PanesModified())
        return true;
    bool withUndo = true;
    if (m_d->started) {
        common::MessageBoxRequest request;
        request.icon = QMessageBox::Question;
        request.title = common::PromptTitle();
        request.text = tr("The settings have been modified.");
        request.informativeText = tr("Do you want to save your changes?");
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        request.defaultButton = QMessageBox::Yes;
        // Any answer but Yes, closing the box included, drops the changes and still lets the user
        // leave.
        if (common::UserPrompts::Current().MessageBox(this, request) != QMessageBox::Yes) {
            if (m_d->editorPane->IsModified())
                m_d->editorPane->ResetFromProject();
            if (m_d->projectPane->IsModified())
                m_d->projectPane->ResetFromProject();
            return true;
        }
        // Agreeing to save but refusing the large project keeps the user on the screen, with the
        // panes already reset.
        if (!m_d->ConfirmLargeProject(this))
            return false;
    } else {
        m_d->Start();
        withUndo = false;
    }
    m_d->ApplySettings(withUndo);
    return true;
}

void ProjectScreen::SlotEditorSettingsTabClicked() {
    m_d->pages->setCurrentIndex(m_d->editorTab->TabType());
}

void ProjectScreen::SlotProjectSettingsTabClicked() {
    m_d->pages->setCurrentIndex(m_d->advancedTab->TabType());
}

// A click counts as consent, so there is no question about saving here. A refused large project
// ends the slot before anything is written or the screen is switched.
void ProjectScreen::SlotApply() {
    m_d->editorPane->FinishEditing();
    bool withUndo = true;
    // Kept because Start() sets the flag below. Testing started itself at the second confirmation
    // would ask about the same large project twice on the first click.
    const bool wasStarted = m_d->started;
    if (!m_d->started) {
        if (!m_d->ConfirmLargeProject(this))
            return;
        m_d->Start();
        withUndo = false;
    }
    // With nothing changed the project is not written to, but the screen still switches.
    if (m_d->PanesModified()) {
        if (wasStarted && !m_d->ConfirmLargeProject(this))
            return;
        m_d->ApplySettings(withUndo);
    }
    m_d->GoToEffectsScreen();
}

// Repeated on each showing until the flag is set, so a mark made in the metadata after
// construction is still noticed. A project that has been on the effects screen thus begins with
// "Apply" and undoable changes.
void ProjectScreen::showEvent(QShowEvent* event) {
    const project::ProjectPtr project = m_d->Project();
    if (!m_d->started && project &&
        project->Metadata().GetOrSetBooleanValue(project->ID(), kMetadataEffectsShown, false))
        m_d->Start();
    AbstractScreen::showEvent(event);
}

// Takes effect for every project screen from the next confirmation on; passing an empty function
// returns to asking the display.
void ProjectScreen::SetVideoMemoryQuery(std::function<unsigned()> query) {
    VideoMemoryQuery() = std::move(query);
}

projectscreen::EditorSettingsPane* ProjectScreen::EditorPane() const {
    return m_d->editorPane;
}

projectscreen::ProjectSettingsPane* ProjectScreen::ProjectPane() const {
    return m_d->projectPane;
}

// The reference points into the screen's private data and is valid only while the screen lives;
// copy the pointer to keep the model longer.
const std::shared_ptr<projectscreen::ProjectScreenModel>& ProjectScreen::ScreenModel() const {
    return m_d->model;
}

common::Button* ProjectScreen::ApplyButton() const {
    return m_d->button;
}

common::ScreenTab* ProjectScreen::EditorTab() const {
    return m_d->editorTab;
}

common::ScreenTab* ProjectScreen::AdvancedTab() const {
    return m_d->advancedTab;
}

QStackedWidget* ProjectScreen::Pages() const {
    return m_d->pages;
}

common::WebViewWidget* ProjectScreen::WebView() const {
    return m_d->webView;
}

bool ProjectScreen::IsStarted() const {
    return m_d->started;
}

} // namespace oxel::ui
