/*
 * Lets the user export a project's timeline to an MP4, an AVI or a folder of numbered images. The
 * chosen timeline is kept as a type and an ID in the private struct, while the area, the format
 * and the two track switches are read back from their widgets whenever they are needed. Refresh
 * rebuilds the timeline list and pushes the choice to the length label and the settings forms,
 * which signal back whether their values are invalid; those reports decide whether the export
 * button is enabled. SlotExport asks for a target, makes an Exporter and hands it encoders or
 * image settings built from the forms. SaveXml and LoadXml carry the same state, and loading must
 * end in ApplyOptions so that widgets and forms agree with what was read.
 */
#include <exportscreen/ComputerPane.h>

#include <exportscreen/AVIVideoProperty.h>
#include <exportscreen/AbstractAudioProperty.h>
#include <exportscreen/AbstractVideoProperty.h>
#include <exportscreen/AudioProperties.h>
#include <exportscreen/EncoderCreation.h>
#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportPropertyManager.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/Exporter.h>
#include <exportscreen/ImageSequenceVideoProperty.h>
#include <exportscreen/MP4VideoProperty.h>

#include <common/document/OxelDocument.h>
#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/PropertyContainerWidget.h>
#include <kit/ScopeGuards.h>
#include <kit/Theme.h>
#include <kit/UiTheme.h>
#include <model/DataType.h>
#include <model/KtIDMetaType.h>
#include <model/UserPrompts.h>
#include <settings/ApplicationSettings.h>

#include <media/KtAbstractAudioEncoder.h>
#include <media/KtAbstractVideoEncoder.h>
#include <media/KtEncoderAAC.h>
#include <media/KtEncoderAVI_DV.h>
#include <media/KtEncoderAVI_PCM.h>
#include <media/KtEncoderAVI_Uncompressed.h>
#include <media/KtEncoderH264.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/TimeCode.h>

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QStackedWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace oxel::ui::exportscreen {
namespace {

// Held as int so that they compare directly with the numbers stored as item data in the lists and
// written to the XML.
constexpr int kSequence = common::DataTypeSequence;
constexpr int kComposition = common::DataTypeCompositionAsset;
constexpr int kMP4 = ExportFormatMP4;
constexpr int kAVI = ExportFormatAVI;
constexpr int kQuickTime = ExportFormatQuickTime;
constexpr int kImageSequence = ExportFormatImageSequence;
constexpr int kAviUncompressed = AviCodecUncompressed;
constexpr int kImageColorDepthRGBA = FormColorDepth32;

// Set under the project's own ID by the export links that ask for their timeline to be exported.
constexpr std::uint32_t kExportRequested = 5204;

// The values from 0 to 4 are also the grid rows of the labels, so their order is the layout.
// AudioLabel is no row of its own; it sits beside the video check box in row 4.
enum LabelKey { TimelineLabel, AreaLabel, LengthLabelKey, FormatLabel, VideoLabel, AudioLabel };

// The folder of the last export, or the desktop before the first.
QString StartFolder() {
    const QString stored = SettingsString(QStringLiteral("RecentFolders"), QStringLiteral("Export"));
    return stored.isEmpty() ? common::DesktopOrHomeFolder() : stored;
}

// The name the export chooser offers for a movie: the composite shot's when one is exported, else
// the project file's, the project's or the sequence's, whichever is first not empty. A separator
// in a name would make it a path.
QString SuggestedMovieName(const project::ProjectPtr& project, int timelineType,
                           const kcore::KtID& timelineId) {
    // Without a project the name is empty, and SlotExport then opens the chooser on the folder
    // alone.
    if (!project)
        return {};
    QStringList names;
    if (timelineType == kComposition)
        if (const auto shot = FindComposition(project, timelineId))
            names << QString::fromStdWString(shot->Name());
    // completeBaseName drops only the last suffix, so a project file "Trip.v2.abc" suggests
    // "Trip.v2".
    names << QFileInfo(QString::fromStdWString(project->Filename())).completeBaseName()
          << QString::fromStdWString(project->Name());
    if (project->Sequence())
        names << QString::fromStdWString(project->Sequence()->Name());
    // Each name is taken by value because it is cleaned up in place: " Day 1/2 " becomes "Day
    // 1_2". One that is blank after trimming gives way to the next candidate.
    for (QString name : names) {
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        name = name.trimmed();
        // These two would point at a folder and not at a file.
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
            return name;
    }
    return {};
}

// How much wider the written file's pixels are than the exported timeline's: DV declares its own
// shape, an MP4 the shape its settings chose, uncompressed AVI square pixels.
double OutputPixelAspect(const project::ProjectPtr& project, int format,
                         const AbstractVideoProperty& settings, int timelineType,
                         const kcore::KtID& timelineId) {
    // Only the settings of the range are used here, so the area passed does not matter.
    const ExportRange range = ChosenExportRange(project, timelineType, timelineId, EntireTimeline);
    if (range.settings == nullptr)
        return 1.0;
    // Square pixels are the starting point and stay in force for uncompressed AVI, which neither
    // branch below changes.
    int code = project::PAR_Square;
    double shape = 1.0;
    // The casts rely on the format to tell the form's real class, so format and settings must
    // belong together.
    if (format == kMP4) {
        code = static_cast<const MP4VideoProperty&>(settings).AspectRatio();
        shape = project::AudioVideoSettings::PARValue(static_cast<project::PAR>(code));
    } else if (format == kAVI) {
        const auto& avi = static_cast<const AVIVideoProperty&>(settings);
        // The code is the base of the standard plus one for ratio 1: type 1 with ratio 1 gives 1 +
        // 1 = 2, another type with another ratio gives 3 + 0 = 3.
        if (avi.Codec() != kAviUncompressed) {
            // The aspect list's codes: 1 and 2 NTSC, 3 and 4 PAL.
            code = (avi.DVType() == 1 ? 1 : 3) + (avi.DVAspectRatio() == 1 ? 1 : 0);
            shape = DVPixelAspect(avi.DVType(), avi.DVAspectRatio());
        }
    }
    return RelativePixelAspect(range.settings->PixelAspectRatio(), range.settings->PixelAspectRatioValue(),
                               code, shape);
}

} // namespace

// State shared by the slots. The type and the ID of the timeline describe one choice and must
// change together. The widget pointers do not own anything; Qt's parent and child tree does.
struct ComputerPane::Private {
    int timelineType = kSequence;
    kcore::KtID timelineId;
    // Starts as true, so an export is refused until UpdateLength has measured a range.
    bool timelineEmpty = true;
    // These keep the last report of the forms, because UpdateExportButton also runs for reasons
    // that bring no new report. A form counts as valid until it says otherwise.
    bool videoPropertyInvalid = false;
    bool audioPropertyInvalid = false;
    std::shared_ptr<ExportPropertyManager> propertyManager;
    // Made anew for each export and kept after it ends, until CanLeave drops it or the next export
    // replaces it.
    std::shared_ptr<Exporter> exporter;
    // IDs of the forms whose signal is already connected. A form returns each time its format is
    // chosen again, and a second connection would run the slot twice for one report.
    QSet<kcore::KtID> connectedVideo;
    QSet<kcore::KtID> connectedAudio;

    QMap<int, QString> areaTexts;
    // Also the list of formats SaveXml walks, so a format missing here would not have its settings
    // saved.
    QMap<int, QString> formatTexts;
    QMap<int, QString> labelTexts;

    QWidget* options = nullptr;
    common::ComboBox* timelineList = nullptr;
    common::ComboBox* areaList = nullptr;
    common::ComboBox* formatList = nullptr;
    common::Label* lengthLabel = nullptr;
    common::CheckBox* videoCheck = nullptr;
    common::CheckBox* audioCheck = nullptr;
    common::PropertyContainerWidget* videoGroup = nullptr;
    common::PropertyContainerWidget* audioGroup = nullptr;
    QStackedWidget* videoStack = nullptr;
    QStackedWidget* audioStack = nullptr;
    common::Button* exportButton = nullptr;
};

// Builds the widgets and connects them last. No settings form is made here, since the forms need a
// project; Refresh or a change of format brings the first ones.
ComputerPane::ComputerPane(QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    Private& d = *m_d;
    d.propertyManager = std::make_shared<ExportPropertyManager>(this);
    d.areaTexts = {{EntireTimeline, tr("Entire Timeline")},
                   {WorkArea, tr("Work Area")},
                   {ContentArea, tr("Content Area")}};
    d.formatTexts = {{kMP4, tr("MP4")},
                     {kAVI, tr("AVI")},
                     {kQuickTime, tr("QuickTime")},
                     {kImageSequence, tr("Image Sequence")}};
    d.labelTexts = {{TimelineLabel, tr("Timeline:")},  {AreaLabel, tr("Export Area:")},
                    {LengthLabelKey, tr("Length:")},   {FormatLabel, tr("Format:")},
                    {VideoLabel, tr("Export Video:")}, {AudioLabel, tr("Export Audio:")}};

    d.timelineList = new common::ComboBox(common::ComboBox::IdData, common::ComboBox::NotEditable, this);
    d.areaList = new common::ComboBox(common::ComboBox::IntegerData, common::ComboBox::NotEditable, this);
    d.formatList = new common::ComboBox(common::ComboBox::IntegerData, common::ComboBox::NotEditable, this);
    {
        // The first item added to an empty list becomes the current one, so a new pane starts with
        // the entire timeline and MP4.
        const common::SignalBlocker areas(d.areaList);
        for (const int area : {EntireTimeline, WorkArea, ContentArea})
            d.areaList->addItem(d.areaTexts.value(area), area);
        const common::SignalBlocker formats(d.formatList);
        // QuickTime has a text but is not offered. Selecting it through SelectExportFormat
        // therefore finds no entry and leaves the choice as it was.
        for (const int format : {kMP4, kAVI, kImageSequence})
            d.formatList->addItem(d.formatTexts.value(format), format);
    }
    d.lengthLabel = new common::Label(QString(), HeadingFont(12), this);
    d.lengthLabel->SetColor(QColor(210, 210, 210), false);
    d.lengthLabel->setStyleSheet(QStringLiteral("margin-left:9px;"));
    d.videoCheck = new common::CheckBox(this);
    d.audioCheck = new common::CheckBox(this);
    for (common::CheckBox* box : {d.videoCheck, d.audioCheck}) {
        const common::SignalBlocker blocker(box);
        box->setChecked(true);
    }

    d.options = new QWidget(this);
    d.options->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* grid = new QGridLayout(d.options);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->setContentsMargins(30, 20, 20, 0);
    grid->setColumnMinimumWidth(0, 100);
    const auto label = [&](int key, QWidget* parent) {
        return new common::Label(d.labelTexts.value(key), HeadingFont(12), parent);
    };
    // The key serves as text lookup and as row number at once.
    for (const int key : {TimelineLabel, AreaLabel, LengthLabelKey, FormatLabel, VideoLabel})
        grid->addWidget(label(key, d.options), key, 0, Qt::AlignRight);
    grid->addWidget(d.timelineList, 0, 1);
    grid->addWidget(d.areaList, 1, 1);
    grid->addWidget(d.lengthLabel, 2, 1);
    grid->addWidget(d.formatList, 3, 1);
    auto* checks = new QHBoxLayout;
    checks->setSpacing(10);
    checks->setContentsMargins(0, 0, 0, 0);
    checks->addWidget(d.videoCheck);
    checks->addSpacing(40);
    checks->addWidget(label(AudioLabel, d.options));
    checks->addWidget(d.audioCheck);
    checks->addStretch();
    grid->addLayout(checks, 4, 1);

    // The stack is handed back through the reference because the caller has to keep it, while the
    // returned box is what goes into the layout.
    const auto group = [this](const QString& title, QStackedWidget*& stack) {
        auto* box = new common::PropertyContainerWidget(title, 15, 7, this);
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        stack = new QStackedWidget(box->ContentWidget());
        auto* layout = new QVBoxLayout(box->ContentWidget());
        layout->setSpacing(0);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(stack);
        return box;
    };
    d.videoGroup = group(tr("VIDEO PROPERTIES"), d.videoStack);
    d.audioGroup = group(tr("AUDIO PROPERTIES"), d.audioStack);
    auto* groups = new QVBoxLayout;
    groups->setSpacing(10);
    groups->setContentsMargins(20, 0, 20, 0);
    groups->addWidget(d.videoGroup);
    groups->addWidget(d.audioGroup);
    groups->addStretch();

    // Fills in exportButton, so it has to run before the button is connected below.
    QWidget* bar = MakeExportBar(this, 0, &d.exportButton);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(d.options);
    column->addSpacing(14);
    column->addLayout(groups);
    column->addSpacing(20);
    column->addWidget(bar);

    // From here on a change in the lists or check boxes runs a slot. Code that sets them without
    // wanting that must block their signals, as the Select methods do.
    connect(d.timelineList, &QComboBox::currentIndexChanged, this, &ComputerPane::SlotTimelineChanged);
    connect(d.areaList, &QComboBox::currentIndexChanged, this, &ComputerPane::SlotExportAreaChanged);
    connect(d.formatList, &QComboBox::currentIndexChanged, this, &ComputerPane::SlotExportFormatChanged);
    connect(d.videoCheck, &QCheckBox::stateChanged, this, &ComputerPane::SlotExportVideoOrAudioChanged);
    connect(d.audioCheck, &QCheckBox::stateChanged, this, &ComputerPane::SlotExportVideoOrAudioChanged);
    connect(d.exportButton, &QPushButton::clicked, this, &ComputerPane::SlotExport);
}

// Defined here, where Private is complete, because the unique_ptr must be able to delete it.
ComputerPane::~ComputerPane() = default;

void ComputerPane::paintEvent(QPaintEvent*) {
    PaintPaneBackground(*this);
}

// Does not look at d.exporter, since that pointer stays set after an export has ended.
bool ComputerPane::IsExporting() const {
    return IsDocumentExporting(*this);
}

// Hands the pane's own type and ID to the free function of the same name, which needs the
// qualifier because this method hides it. LoadXml passes false so that the request is still there
// for the Refresh that ends the loading; Refresh passes true to use it up.
void ComputerPane::AdoptRequestedTimeline(const project::ProjectPtr& project, bool clearRequest) {
    if (project)
        exportscreen::AdoptRequestedTimeline(*project, kExportRequested, clearRequest, m_d->timelineType,
                                             m_d->timelineId);
}

// Brings the pane in line with the project: list, chosen timeline, length and forms. Without a
// project nothing is touched.
void ComputerPane::Refresh() {
    Private& d = *m_d;
    const project::ProjectPtr project = ProjectOf(*this);
    if (!project)
        return;
    {
        // Clearing and refilling moves the current index. Unblocked, SlotTimelineChanged would
        // overwrite the chosen timeline with the first entry before it has been looked up again.
        const common::SignalBlocker blocker(d.timelineList);
        ClearComboBox(d.timelineList);
        AddTimelineItem(d.timelineList, tr("Editor"), kSequence, project->Sequence()->ID());
        struct InsertCompositionFunctor {
            common::ComboBox* list;
            void operator()(const project::AssetPtr& asset) const {
                AddTimelineItem(list, QString::fromStdWString(asset->Name()), kComposition, asset->ID());
            }
        };
        const project::AssetPtrList compositions =
            project->Assets().GetByType(project::AssetType::CompositionAsset);
        std::for_each(compositions.begin(), compositions.end(), InsertCompositionFunctor{d.timelineList});
    }
    // Comes before the check below, so a requested composition that does not exist falls back in
    // the same way as a remembered one.
    AdoptRequestedTimeline(project, true);
    // Anything but a composition that can still be found becomes the editor sequence. The ID is
    // set again even when the type was already the sequence, as the remembered one may belong to
    // another project.
    if (d.timelineType != kComposition || !FindComposition(project, d.timelineId)) {
        d.timelineType = kSequence;
        d.timelineId = project->Sequence()->ID();
    }
    SelectTimeline(d.timelineId);
    d.options->setEnabled(true);
    d.videoGroup->setEnabled(true);
    d.audioGroup->setEnabled(true);
    // Enabled ahead of the form updates, so that a form reporting invalid values during them can
    // still turn the button off.
    d.exportButton->setEnabled(true);
    UpdateLength(project);
    UpdateVideoProperty(project);
    UpdateAudioProperty(project);
    // A pane made before any project was open shows its format's forms now.
    if (d.videoStack->count() == 0)
        SlotExportFormatChanged(d.formatList->currentIndex());
}

// Measures the chosen timeline and area, and passes the frame count on to the image sequence form
// if there is one. Every change of timeline or area has to come through here, because SlotExport
// trusts the result. Without a project the old values stay.
void ComputerPane::UpdateLength(const project::ProjectPtr& project) {
    Private& d = *m_d;
    if (!project)
        return;
    // The end of the range is exclusive: from frame 50 to frame 150 is 100 frames, which is four
    // seconds at 25 frames per second.
    const ExportRange range = ChosenExportRange(project, d.timelineType, d.timelineId, CurrentExportArea());
    d.timelineEmpty = range.empty;
    d.lengthLabel->setText(QString::fromStdString(
        project::TimeCode::FromFrame(range.end - range.start, range.settings->FrameRate()).ToString()));
    // The file names of an image sequence are numbered with the digits of its length.
    if (d.propertyManager->HasVideoProperty(kImageSequence))
        static_cast<ImageSequenceVideoProperty*>(
            d.propertyManager->GetVideoProperty(kImageSequence, project, kSequence, kcore::KtID()))
            ->SetFrameTotal(std::max(0, range.end - range.start));
}

// Updates the form of the current format only if it has been made already; SlotExportFormatChanged
// makes the missing ones. The sequence type and empty ID are mere fillers, as SetSource hands over
// the real timeline right after.
void ComputerPane::UpdateVideoProperty(const project::ProjectPtr& project) {
    const int format = CurrentExportFormat();
    if (m_d->propertyManager->HasVideoProperty(format))
        m_d->propertyManager->GetVideoProperty(format, project, kSequence, kcore::KtID())
            ->SetSource(project, m_d->timelineType, m_d->timelineId);
}

// The audio counterpart. It passes only the project, since the audio forms take no timeline type
// or ID.
void ComputerPane::UpdateAudioProperty(const project::ProjectPtr& project) {
    const int format = CurrentExportFormat();
    if (m_d->propertyManager->HasAudioProperty(format))
        m_d->propertyManager->GetAudioProperty(format, project)->UpdateFromTimeline(project);
}

// A form's invalid values count only if its track is exported: with a bad audio setting and the
// audio box cleared, the video can still go out. With both boxes cleared nothing can be exported.
// Image sequences are tested first because the audio box may still be checked behind its disabled
// look.
void ComputerPane::UpdateExportButton() {
    const Private& d = *m_d;
    const bool video = IsVideoEnabled();
    const bool audio = IsAudioEnabled();
    bool possible = false;
    if (CurrentExportFormat() == kImageSequence)
        possible = video && !d.videoPropertyInvalid;
    else if (video && audio)
        possible = !d.videoPropertyInvalid && !d.audioPropertyInvalid;
    else if (video)
        possible = !d.videoPropertyInvalid;
    else if (audio)
        possible = !d.audioPropertyInvalid;
    // While an export runs the button stays off, whatever the forms report in the meantime.
    d.exportButton->setEnabled(possible && !IsExporting());
}

void ComputerPane::SlotTimelineChanged(int index) {
    if (index < 0)
        return;
    // The ID lies under UserRole and the type one role above it, and both are read from the same
    // entry so that they stay a pair.
    m_d->timelineId = m_d->timelineList->itemData(index, Qt::UserRole).value<kcore::KtID>();
    m_d->timelineType = m_d->timelineList->itemData(index, Qt::UserRole + 1).toInt();
    const project::ProjectPtr project = ProjectOf(*this);
    UpdateLength(project);
    UpdateVideoProperty(project);
    UpdateAudioProperty(project);
}

// The forms are not told about the area; only the length and the frame total depend on it.
void ComputerPane::SlotExportAreaChanged(int) {
    UpdateLength(ProjectOf(*this));
}

// Shows the forms of the chosen format, making them on first use, and has them check themselves
// against the timeline. Besides the list's signal, Refresh and ApplyOptions call it directly.
void ComputerPane::SlotExportFormatChanged(int index) {
    Private& d = *m_d;
    const project::ProjectPtr project = ProjectOf(*this);
    // The forms are made for a project; without one they wait for the next Refresh.
    if (index < 0 || !project)
        return;
    const int format = d.formatList->itemData(index, Qt::UserRole).toInt();
    common::SetOverrideCursorShape(Qt::BusyCursor);
    // Restores the cursor on every way out, including the early return for image sequences.
    const auto restore = qScopeGuard([] { common::RestoreOverrideCursor(); });
    // Keeps one page in the stack at a time. A stacked widget asks for the size of its largest
    // page, so older forms left inside would hold the group too tall. The removed form is hidden
    // but not deleted, and returns with its settings when its format is chosen again.
    const auto show = [](QStackedWidget* stack, QWidget* form) {
        if (QWidget* current = stack->currentWidget()) {
            stack->removeWidget(current);
            current->hide();
        }
        stack->addWidget(form);
        stack->setCurrentWidget(form);
    };
    if (AbstractVideoProperty* video =
            d.propertyManager->GetVideoProperty(format, project, d.timelineType, d.timelineId)) {
        if (!d.connectedVideo.contains(video->ID())) {
            d.connectedVideo.insert(video->ID());
            connect(video, SIGNAL(SignalPropertyIsInvalid(bool)), this,
                    SLOT(SlotVideoPropertyIsInvalid(bool)));
        }
        show(d.videoStack, video);
        // Follows the connection above, so that a validity report made while the source is set
        // already reaches the pane.
        video->SetSource(project, d.timelineType, d.timelineId);
    }
    // An image sequence has no sound. Its length is passed on again because the form may have been
    // made just now, after the last UpdateLength had found none to inform.
    if (format == kImageSequence) {
        UpdateLength(project);
        d.audioGroup->hide();
        // Only disabled, not unchecked, so the user's choice is back when a movie format is
        // selected.
        d.audioCheck->setEnabled(false);
        return;
    }
    d.audioGroup->show();
    d.audioCheck->setEnabled(true);
    if (AbstractAudioProperty* audio = d.propertyManager->GetAudioProperty(format, project)) {
        if (!d.connectedAudio.contains(audio->ID())) {
            d.connectedAudio.insert(audio->ID());
            // Connected by name because the signal is declared by the concrete forms, such as
            // AVIAudioProperty, while the pointer has the type of the base class. The name is
            // looked up at run time, so renaming the signal or the slot would not fail at compile
            // time.
            connect(audio, SIGNAL(SignalPropertyIsInvalid(bool)), this,
                    SLOT(SlotAudioPropertyIsInvalid(bool)));
        }
        show(d.audioStack, audio);
        // The report it triggers replaces the flag left by the previous format. If the MP4 form
        // had set audioPropertyInvalid, switching to AVI clears it, since that form always reports
        // itself valid.
        audio->UpdateFromTimeline(project);
    }
}

// An excluded track's form is greyed out but keeps its values, and the button is judged anew
// because that form's flag no longer counts.
void ComputerPane::SlotExportVideoOrAudioChanged() {
    m_d->videoStack->setEnabled(IsVideoEnabled());
    m_d->audioStack->setEnabled(IsAudioEnabled());
    UpdateExportButton();
}

void ComputerPane::SlotVideoPropertyIsInvalid(bool isInvalid) {
    m_d->videoPropertyInvalid = isInvalid;
    UpdateExportButton();
}

void ComputerPane::SlotAudioPropertyIsInvalid(bool isInvalid) {
    m_d->audioPropertyInvalid = isInvalid;
    UpdateExportButton();
}

// Goes through the full check, so the button returns only if the settings can still be exported.
void ComputerPane::SlotExportFinished() {
    UpdateExportButton();
}

// Takes the user from the button to a running export: guards, choice of target, a new Exporter,
// then the movie or image path. Leaving at any point before the Exporter is made changes nothing
// but, at most, the remembered folder.
void ComputerPane::SlotExport() {
    Private& d = *m_d;
    if (IsExporting() || IsDocumentOpeningProject(*this))
        return;
    // Relies on the flag from the last UpdateLength and does not measure again.
    if (d.timelineEmpty) {
        common::ShowWarning(this, tr("The timeline you have chosen is empty."));
        return;
    }
    const int format = CurrentExportFormat();
    QString filter;
    QString suffix;
    if (format == kMP4) {
        filter = tr("MP4 (*.mp4)");
        suffix = QStringLiteral("mp4");
    } else if (format == kAVI) {
        filter = tr("AVI (*.avi)");
        suffix = QStringLiteral("avi");
    } else if (format != kImageSequence) {
        // A format with no writer here ends quietly before a target is asked for.
        return;
    }
    QString target;
    QString folder;
    // Images need a folder to fill, a movie needs a single file. For a movie the folder to
    // remember is the one around the file.
    if (format == kImageSequence) {
        target = common::ChooseExistingFolder(this, tr("Export"), StartFolder(), QFileDialog::ShowDirsOnly);
        folder = target;
    } else {
        // Qt's own chooser takes no suffix from the filter; the players need one.
        const QString name = SuggestedMovieName(ProjectOf(*this), d.timelineType, d.timelineId);
        // With the name "Trip" and MP4 the chooser starts on Trip.mp4 in the last folder; with no
        // name it just opens that folder.
        const QString start =
            name.isEmpty() ? StartFolder() : QDir(StartFolder()).filePath(name + "." + suffix);
        target = common::ChooseSaveFileName(this, tr("Export"), start, filter, {}, suffix);
        folder = QFileInfo(target).absoluteDir().absolutePath();
    }
    // An empty target means the chooser was cancelled, and the remembered folder is left alone.
    if (target.isEmpty())
        return;
    target = QDir::toNativeSeparators(target);
    SetSettingsString(QStringLiteral("RecentFolders"), QStringLiteral("Export"), folder);

    // Must exist before ExportImages or ExportMovie runs, since both hand their work to
    // d.exporter. The guard at the top has made sure that no export is running when the previous
    // one is replaced.
    d.exporter = std::make_shared<Exporter>(ScreenModel(*this), d.timelineType, d.timelineId,
                                            static_cast<ExportArea>(CurrentExportArea()), target, this);
    connect(d.exporter.get(), &Exporter::SignalExportFinished, this, &ComputerPane::SlotExportFinished);
    const bool started = format == kImageSequence ? ExportImages(target) : ExportMovie(format, target);
    // If the export was declined or failed to start, the button stays as it is, so the user can
    // try again.
    if (started)
        d.exportButton->setEnabled(false);
}

// Creates the writer first, then an encoder for each checked track, then the frame and sound data,
// and starts the export. Any step that leaves a nonzero result shows its own error code and
// returns false; what was made up to then is released with the local pointers.
bool ComputerPane::ExportMovie(int format, const QString& target) {
    Private& d = *m_d;
    const project::ProjectPtr project = ProjectOf(*this);
    const auto fail = [this](int code) {
        ShowExportError(code, this);
        return false;
    };
    int result = 0;
    const AbstractWriterAdapterPtr writer =
        format == kMP4 ? CreateMP4WriterAdapter(target, &result) : CreateAVIWriterAdapter(target, &result);
    if (result != 0)
        return fail(1);
    // Both forms are fetched whatever the check boxes say, because the picture size and the sample
    // rate below are read from them even when only one track is exported.
    AbstractVideoProperty* settings =
        d.propertyManager->GetVideoProperty(format, project, kSequence, kcore::KtID());
    AbstractAudioProperty* audioSettings = d.propertyManager->GetAudioProperty(format, project);
    // A track whose box is cleared keeps its null encoder and is passed on that way.
    std::shared_ptr<kstw::media::KtAbstractVideoEncoder> videoEncoder;
    std::shared_ptr<kstw::media::KtAbstractAudioEncoder> audioEncoder;
    // Three bytes per pixel is right for each movie kind but uncompressed AVI with 32 bits, which
    // switches to four below.
    int colorDepth = ColorDepthBGR24;
    if (format == kMP4) {
        if (IsVideoEnabled()) {
            videoEncoder = CreateH264Encoder(static_cast<const MP4VideoProperty&>(*settings), &result);
            if (result != 0)
                return fail(11);
        }
        if (IsAudioEnabled()) {
            audioEncoder = CreateAACEncoder(static_cast<const MP4AudioProperty&>(*audioSettings), &result);
            if (result != 0)
                return fail(12);
        }
    } else {
        // AVI encoders are built on the writer itself, unlike the MP4 ones. The cast holds because
        // SlotExport lets only MP4 and AVI get here, and the writer was chosen by the same test.
        const auto aviWriter = std::static_pointer_cast<AVIWriterAdapter>(writer)->Writer();
        if (IsVideoEnabled()) {
            const auto& avi = static_cast<const AVIVideoProperty&>(*settings);
            if (avi.Codec() == kAviUncompressed) {
                if (avi.BitsPerPixel() == 32)
                    colorDepth = ColorDepthBGRA32;
                videoEncoder = CreateAVIUncompressedEncoder(aviWriter, avi, &result);
                if (result != 0)
                    return fail(13);
            } else {
                videoEncoder = CreateAVIDVEncoder(aviWriter, avi, &result);
                if (result != 0)
                    return fail(14);
            }
        }
        if (IsAudioEnabled()) {
            audioEncoder =
                CreatePCMEncoder(aviWriter, static_cast<const AVIAudioProperty&>(*audioSettings), &result);
            if (result != 0)
                return fail(15);
        }
    }
    VideoFrameData video;
    video.width = settings->Width();
    video.height = settings->Height();
    video.scaleMode = static_cast<glaro::ScaleMode>(settings->ScaleMode());
    video.aspectMode = static_cast<glaro::AspectMode>(0);
    video.colorDepth = colorDepth;
    // Lets the exporter allow for files whose pixels have another shape than the timeline's.
    video.pixelAspect = OutputPixelAspect(project, format, *settings, d.timelineType, d.timelineId);
    AudioFrameData audio;
    audio.sampleRate = audioSettings->SampleRate();
    return d.exporter->ExportToWriter(writer, videoEncoder, audioEncoder, video, audio);
}

// Collects the image settings and starts the export without any encoder. It returns false when the
// user declines to replace files or the exporter does not start.
bool ComputerPane::ExportImages(const QString& folder) {
    Private& d = *m_d;
    const project::ProjectPtr project = ProjectOf(*this);
    const auto& settings = static_cast<const ImageSequenceVideoProperty&>(
        *d.propertyManager->GetVideoProperty(kImageSequence, project, kSequence, kcore::KtID()));
    ImageSequenceData images;
    images.width = settings.Width();
    images.height = settings.Height();
    images.scaleMode = static_cast<glaro::ScaleMode>(settings.ScaleMode());
    images.prefix = settings.Prefix();
    images.imageFormat = settings.Codec();
    // Only the RGBA choice gives four channels. Any other depth ends up as RGB24, whose channel
    // order differs from the BGR24 of the movies.
    images.colorDepth = settings.ColorDepth() == kImageColorDepthRGBA ? ColorDepthBGRA32 : ColorDepthRGB24;
    images.exrCompression = settings.ExrCompression();
    // Asked last, because the prefix and the image format decide which file names are affected.
    if (!MayReplaceImages(folder, images))
        return false;
    return d.exporter->ExportImageSequence(folder, images);
}

// Works out the names the export will write, compares them with the files in the folder and asks
// once for all of them. It answers true without asking when no name is taken.
bool ComputerPane::MayReplaceImages(const QString& folder, const ImageSequenceData& images) {
    const Private& d = *m_d;
    const ExportRange range = ChosenExportRange(ProjectOf(*this), d.timelineType, d.timelineId,
                                                static_cast<ExportArea>(CurrentExportArea()));
    // An empty or reversed range gives 0, so the loop is skipped and there is nothing to ask.
    const int total = std::max(0, range.end - range.start);
    const QString extension = ExtensionForImageFormat(images.imageFormat);
    const QDir destination(folder);
    // The folder is listed once into a set, which spares a disk access for each frame. Hidden and
    // system files are included because they can bear the same names.
    const QStringList present = destination.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QSet<QString> there(present.cbegin(), present.cend());
    int taken = 0;
    QString first;
    // Also stops once as many names are taken as there are files, since no further match is
    // possible. In an empty folder it ends at once, however long the timeline is.
    for (int number = 0; number < total && taken < there.size(); ++number) {
        // The total goes along because it sets the number of digits. It has to be the count the
        // export itself uses, or the names compared would not be those written.
        const QString name = ImageFileName(images.prefix, extension, number, total);
        if (!there.contains(name))
            continue;
        // The old count is 0 only at the first match, so first keeps the lowest numbered file.
        if (taken++ == 0)
            first = name;
    }
    if (taken == 0)
        return true;
    const QString text =
        taken == 1
            ? tr("%1 already holds an image this export writes: %2.\n\nDo you want to replace it?")
                  .arg(QDir::toNativeSeparators(destination.absolutePath()), first)
            : tr("%1 already holds %2 of the images this export writes, the first %3.\n\nDo you want to "
                 "replace them?")
                  .arg(QDir::toNativeSeparators(destination.absolutePath()))
                  .arg(taken)
                  .arg(first);
    // No is the preselected button, and any answer but Yes keeps the files.
    return common::AskQuestion(this, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

// Refuses while an export is running. Otherwise it lets go of the finished exporter, so
// CurrentExporter returns null afterwards.
bool ComputerPane::CanLeave() {
    if (IsExporting())
        return false;
    m_d->exporter.reset();
    return true;
}

// Writes the options first and then the settings of the forms. LoadXml depends on that order,
// because the forms are loaded for the timeline the options name. The enclosing Computer element
// it looks for is not written here.
void ComputerPane::SaveXml(QXmlStreamWriter& writer) const {
    const Private& d = *m_d;
    writer.writeEmptyElement(QStringLiteral("ExportOptions"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("TimelineType"), QString::number(d.timelineType));
    writer.writeAttribute(QStringLiteral("TimelineId"), QString::fromStdString(d.timelineId.ToStdString()));
    writer.writeAttribute(QStringLiteral("ExportArea"), QString::number(CurrentExportArea()));
    writer.writeAttribute(QStringLiteral("ExportFormat"), QString::number(CurrentExportFormat()));
    writer.writeAttribute(QStringLiteral("ExportVideoEnabled"),
                          IsVideoEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("ExportAudioEnabled"),
                          IsAudioEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
    writer.writeStartElement(QStringLiteral("Encoders"));
    const project::ProjectPtr project = ProjectOf(*this);
    // Formats whose form was never made are left out, so loading leaves them to their defaults.
    // With no forms at all an empty Encoders element is still written.
    for (auto it = d.formatTexts.cbegin(); it != d.formatTexts.cend(); ++it) {
        const int format = it.key();
        if (!d.propertyManager->HasVideoProperty(format))
            continue;
        writer.writeStartElement(QStringLiteral("Encoder"));
        writer.writeAttribute(QStringLiteral("ExportFormat"), QString::number(format));
        d.propertyManager->GetVideoProperty(format, project, kSequence, kcore::KtID())->WriteXml(writer);
        if (d.propertyManager->HasAudioProperty(format))
            d.propertyManager->GetAudioProperty(format, project)->WriteXml(writer);
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

// Reads the timeline and check boxes straight into the pane but holds back area and format until
// the end, when the forms exist. A request to export a certain timeline outlives the stored
// choice, because the closing Refresh adopts it again.
void ComputerPane::LoadXml(QXmlStreamReader& reader) {
    Private& d = *m_d;
    const QString failure = QStringLiteral("Failed to load computer pane");
    AdoptRequestedTimeline(ProjectOf(*this), false);
    FailUnlessStartOf(reader, QStringLiteral("Computer"), failure);
    // These apply when the Computer element holds no ExportOptions.
    unsigned area = ContentArea;
    unsigned format = kMP4;
    for (;;) {
        // The loop ends only at the closing tag, so broken or truncated input has to fail here;
        // otherwise it would go round for ever.
        ReadNextOrFail(reader, failure);
        if (reader.isEndElement() && reader.name() == QLatin1String("Computer"))
            break;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("ExportOptions")) {
            common::ReadVersionAttribute(reader, 1);
            // Stored without checking that the timeline exists; Refresh does that once the loading
            // is done.
            d.timelineType = int(ReadTimelineTypeAttribute(reader, QStringLiteral("TimelineType")));
            d.timelineId = common::ReadIDAttribute(reader, QStringLiteral("TimelineId"), true);
            area = ReadExportAreaAttribute(reader, QStringLiteral("ExportArea"));
            format = ReadExportFormatAttribute(reader, QStringLiteral("ExportFormat"));
            // A change of state runs SlotExportVideoOrAudioChanged at once, so the stacks follow
            // without further calls.
            d.videoCheck->setChecked(common::ReadBoolAttribute(reader, QStringLiteral("ExportVideoEnabled")));
            d.audioCheck->setChecked(common::ReadBoolAttribute(reader, QStringLiteral("ExportAudioEnabled")));
        } else if (reader.name() == QLatin1String("Encoders")) {
            // Consumes everything up to the closing Encoders tag, so this loop goes on with what
            // comes after it.
            LoadEncodersXml(reader);
        }
    }
    // Runs after the forms have been loaded, so it shows them with their stored values instead of
    // making new ones.
    ApplyOptions(int(area), int(format));
}

// Walks two levels: the outer loop finds each Encoder, the inner one hands its Audio and Video
// elements to the property manager, in whatever order they come. Other elements are passed over.
void ComputerPane::LoadEncodersXml(QXmlStreamReader& reader) {
    Private& d = *m_d;
    const QString failure = QStringLiteral("Failed to load encoders");
    FailUnlessStartOf(reader, QStringLiteral("Encoders"), failure);
    const project::ProjectPtr project = ProjectOf(*this);
    for (;;) {
        ReadNextOrFail(reader, failure);
        if (reader.isEndElement() && reader.name() == QLatin1String("Encoders"))
            return;
        if (!reader.isStartElement() || reader.name() != QLatin1String("Encoder"))
            continue;
        // Has to be read before the inner loop moves the reader off the start tag and its
        // attributes.
        const int format = int(ReadExportFormatAttribute(reader, QStringLiteral("ExportFormat")));
        for (;;) {
            ReadNextOrFail(reader, failure);
            if (reader.isEndElement() && reader.name() == QLatin1String("Encoder"))
                break;
            if (!reader.isStartElement())
                continue;
            if (reader.name() == QLatin1String("Audio"))
                d.propertyManager->LoadAudioProperty(format, project, reader);
            else if (reader.name() == QLatin1String("Video"))
                d.propertyManager->LoadVideoProperty(format, reader, project, d.timelineType, d.timelineId);
        }
    }
}

// The area must be selected before Refresh, which measures the length with it, and the format
// before it as well, because Refresh updates the current format's forms. Selecting blocks the
// list's signal, so the slot is called by hand to show the forms. A format that is not offered
// gives index -1, and the slot then does nothing.
void ComputerPane::ApplyOptions(int exportArea, int exportFormat) {
    SelectExportArea(exportArea);
    SelectExportFormat(exportFormat);
    Refresh();
    SlotExportFormatChanged(m_d->formatList->FindData(exportFormat));
}

// With no entry selected the data is empty and the result is 0.
int ComputerPane::CurrentExportArea() const {
    return m_d->areaList->currentData(Qt::UserRole).toInt();
}

int ComputerPane::CurrentExportFormat() const {
    return m_d->formatList->currentData(Qt::UserRole).toInt();
}

// A partly checked box counts as enabled.
bool ComputerPane::IsVideoEnabled() const {
    return m_d->videoCheck->checkState() != Qt::Unchecked;
}

bool ComputerPane::IsAudioEnabled() const {
    return m_d->audioCheck->checkState() != Qt::Unchecked;
}

void ComputerPane::SelectTimeline(const kcore::KtID& id) {
    SelectTimelineEntry(m_d->timelineList, id);
}

// An area that is not in the list leaves the selection alone. As the signal is blocked, the caller
// has to see to UpdateLength.
void ComputerPane::SelectExportArea(int area) {
    const int index = m_d->areaList->FindData(area);
    if (index < 0)
        return;
    const common::SignalBlocker blocker(m_d->areaList);
    m_d->areaList->setCurrentIndex(index);
}

// The signal is blocked here too, so the forms on show stay those of the old format until
// SlotExportFormatChanged is called.
void ComputerPane::SelectExportFormat(int format) {
    const int index = m_d->formatList->FindData(format);
    if (index < 0)
        return;
    const common::SignalBlocker blocker(m_d->formatList);
    m_d->formatList->setCurrentIndex(index);
}

int ComputerPane::TimelineType() const {
    return m_d->timelineType;
}
// Refers to the pane's own field, so the value seen through it changes with the selection.
const kcore::KtID& ComputerPane::TimelineId() const {
    return m_d->timelineId;
}
// Null before the first export and after CanLeave. The pane keeps ownership, and the next export
// may destroy the object.
Exporter* ComputerPane::CurrentExporter() const {
    return m_d->exporter.get();
}
common::ComboBox* ComputerPane::TimelineList() const {
    return m_d->timelineList;
}
common::ComboBox* ComputerPane::ExportAreaList() const {
    return m_d->areaList;
}
common::ComboBox* ComputerPane::ExportFormatList() const {
    return m_d->formatList;
}
common::Label* ComputerPane::LengthLabel() const {
    return m_d->lengthLabel;
}
common::CheckBox* ComputerPane::VideoCheckBox() const {
    return m_d->videoCheck;
}
common::CheckBox* ComputerPane::AudioCheckBox() const {
    return m_d->audioCheck;
}
common::PropertyContainerWidget* ComputerPane::VideoGroup() const {
    return m_d->videoGroup;
}
common::PropertyContainerWidget* ComputerPane::AudioGroup() const {
    return m_d->audioGroup;
}
QStackedWidget* ComputerPane::VideoStack() const {
    return m_d->videoStack;
}
// Has no page until a movie format has been shown; for image sequences the last audio form stays
// inside the hidden group.
QStackedWidget* ComputerPane::AudioStack() const {
    return m_d->audioStack;
}
common::Button* ComputerPane::ExportButton() const {
    return m_d->exportButton;
}

} // namespace oxel::ui::exportscreen
