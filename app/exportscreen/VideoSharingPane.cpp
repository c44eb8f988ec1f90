/*
 * Builds and runs the form that encodes the chosen timeline to a temporary MP4 and hands it to a
 * video-sharing uploader. Refresh fills the timeline list from the project and settles which
 * timeline is chosen; UpdateLength then derives the length, the emptiness flag, the allowed
 * resolutions and whether the scale mode is offered. SlotExport runs the checks in order, from a
 * busy document through field validation to the login, and StartExport then creates the file and
 * the encoders and passes them to the exporter. SaveXml and LoadXml carry the options between
 * sessions, and loading ends in Refresh so that stored choices are tested against the current
 * project. The slots and helpers share their state through Private, where the timeline's type and
 * ID have to change together.
 */
#include <exportscreen/VideoSharingPane.h>

#include <exportscreen/AbstractAudioProperty.h>
#include <exportscreen/EncoderCreation.h>
#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/Exporter.h>
#include <exportscreen/VideoPropertySupport.h>
#include <exportscreen/VideoSharingStatus.h>
#include <exportscreen/VideoSharingUploader.h>

#include <common/document/OxelDocument.h>
#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/CheckBoxBanner.h>
#include <kit/ComboBox.h>
#include <kit/ImageButton.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ScopeGuards.h>
#include <kit/TextEdit.h>
#include <kit/TextEditWrapper.h>
#include <kit/ToolButton.h>
#include <kit/UiTheme.h>
#include <model/DataType.h>
#include <model/KtIDMetaType.h>
#include <model/UserPrompts.h>

#include <media/KtEncoderAAC.h>
#include <media/KtEncoderH264.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/TimeCode.h>

#include <QBoxLayout>
#include <QGridLayout>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>

namespace oxel::ui::exportscreen {
namespace {

constexpr int kSequence = common::DataTypeSequence;
constexpr int kComposition = common::DataTypeCompositionAsset;
// The two states of a field, used for the display mode of line edits and lists and for the input
// state of text edits alike. ValidateFields sets the marked one and the change slots go back to
// the normal one.
constexpr int kNormal = 1000;
constexpr int kMarked = 1001;

// Set under the project's own ID by the export links that ask for their timeline to be published.
constexpr std::uint32_t kUploadRequested = 5203;

// The values index the captions array in the constructor, so both must keep the same order;
// TimelineRow, for example, is 3 and picks "Timeline:".
enum RowCaption {
    AccountRow,
    PasswordRow,
    TitleRow,
    TimelineRow,
    AreaRow,
    ScaleRow,
    LengthRow,
    DescriptionRow,
    CategoryRow,
    TagsRow,
    ResolutionRow
};

// Pairs of shown caption and category key. The key is the list entry's data, goes to the uploader
// and is written to the settings, so changing one makes saved settings with the old key select
// nothing. "None" is the entry that ValidateFields refuses.
const std::array<std::pair<const char*, const char*>, 16> kCategories = {{
    {"", "None"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Cars & Vehicles"), "Autos"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Comedy"), "Comedy"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Education"), "Education"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Entertainment"), "Entertainment"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Film & Animation"), "Film"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Gaming"), "Games"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Howto & Style"), "Howto"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Music"), "Music"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "News & Politics"), "News"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Non-profits & Activism"), "Nonprofit"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "People & Blogs"), "People"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Pets & Animals"), "Animals"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Science & Technology"), "Tech"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Sport"), "Sports"},
    {QT_TRANSLATE_NOOP("oxel::ui::exportscreen::VideoSharingPane", "Travel & Events"), "Travel"},
}};

// The clean-up of a text field before the limits are checked: the service's entry has no room for
// markup.
QString WithoutAngles(const QString& text) {
    // Static, so the pattern is built on the first call and reused afterwards.
    static const QRegularExpression angles(QStringLiteral("(<|>)"));
    return QString(text).remove(angles);
}

// The apostrophe is replaced as well because ShowCaptchaRequired puts the result in an href
// delimited by apostrophes. It has to come after toHtmlEscaped, which would otherwise turn the
// ampersand of the new entity into "&amp;".
QString Escaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

} // namespace

// The limit is built as a time code at the timeline's own rate and compared in frames. At 25
// frames per second it is 15 * 60 * 25 = 22500, so 22500 frames still pass and 22501 do not. When
// the time code cannot be built, the length counts as acceptable.
bool ExceedsUploadDuration(int length, double frameRate) {
    project::TimeCode limit;
    if (!project::TimeCode::FromString(L"00:15:00:00", frameRate, limit))
        return false;
    return length > limit.ToFrame();
}

// The width is measured as displayed, with the pixel aspect applied, while the height is taken as
// stored. A 1440 x 1080 source with pixels 1.333 wide counts as about 1920 across and qualifies;
// 1280 x 700 fails on its height.
bool IsHighDefinitionSource(const QSize& size, double pixelAspectRatio) {
    return size.width() * pixelAspectRatio >= 1280.0 && size.height() >= 720;
}

// The widgets are children of the pane, which deletes them, so these plain pointers do not own
// anything. The exporter and the uploader are shared.
struct VideoSharingPane::Private {
    common::LineEdit* account = nullptr;
    common::LineEdit* password = nullptr;
    common::CheckBox* privacy = nullptr;
    common::LineEdit* title = nullptr;
    common::ComboBox* timelineList = nullptr;
    common::ComboBox* areaList = nullptr;
    common::ComboBox* scaleList = nullptr;
    common::Label* lengthLabel = nullptr;
    common::TextEditWrapper* description = nullptr;
    common::ComboBox* categoryList = nullptr;
    common::TextEditWrapper* tags = nullptr;
    common::ImageButton* standard = nullptr;
    common::ImageButton* highDefinition = nullptr;
    common::CheckBoxBanner* banner = nullptr;
    common::Button* exportButton = nullptr;
    // Indexed by Marker, so the size has to match the number of its values.
    std::array<common::ToolButton*, 7> markers{};

    // Starts as true, so an export is refused until UpdateLength has looked at a real timeline.
    bool timelineEmpty = true;
    // Type and ID name the chosen timeline as a pair. They can be ahead of the list after loading,
    // until Refresh has validated them and selected the entry.
    int timelineType = kSequence;
    kcore::KtID timelineId;
    // The chosen timeline's frame size, stored by UpdateLength for UpdateScaleModeEnabled.
    QSize sourceSize{0, 0};
    // 0 is standard and 1 is high definition. It mirrors the two resolution buttons, so code that
    // checks a button has to set this too.
    int resolutionType = 1;
    std::shared_ptr<Exporter> exporter;
    QHash<int, QString> rowCaptions;
    QHash<int, QString> exportAreaNames;
    QHash<int, QString> scaleModeNames;
    QHash<QString, QString> categoryNames;
    // Replaced by a new one on each export attempt that gets past validation, so no login or text
    // carries over from an earlier attempt.
    std::shared_ptr<VideoSharingUploader> uploader;

    ~Private() {
        // The exporter holds the uploader too; the pane's share goes first.
        uploader.reset();
        exporter.reset();
    }
};

// Builds the widgets, lays them out and connects them last, so the initial selections do not run
// any slot. The timeline list stays empty here because it needs a project; Refresh fills it.
VideoSharingPane::VideoSharingPane(QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    Private& d = *m_d;
    const std::array<const char*, 11> captions = {
        "Account:", "Password:",    "Title:",    "Timeline:", "Export Area:", "Scale Mode:",
        "Length:",  "Description:", "Category:", "Tags:",     "Resolution:"};
    for (int key = 0; key < int(captions.size()); ++key)
        d.rowCaptions.insert(key, tr(captions[std::size_t(key)]));
    d.exportAreaNames = {{EntireTimeline, tr("Entire Timeline")},
                         {WorkArea, tr("Work Area")},
                         {ContentArea, tr("Content Area")}};
    for (int mode = 0; mode < 4; ++mode)
        d.scaleModeNames.insert(mode, ScaleModeName(mode));
    // The empty caption of "None" is kept as an empty string instead of being looked up as a
    // translation.
    for (const auto& [caption, key] : kCategories)
        d.categoryNames.insert(QString::fromLatin1(key), *caption ? tr(caption) : QString());

    d.account = new common::LineEdit(this);
    d.password = new common::LineEdit(this);
    d.password->setEchoMode(QLineEdit::Password);
    d.privacy = new common::CheckBox(tr("Make this video private"), this);
    d.title = new common::LineEdit(this);
    d.timelineList = new common::ComboBox(common::ComboBox::IdData, common::ComboBox::NotEditable, this);
    d.areaList = new common::ComboBox(common::ComboBox::IntegerData, common::ComboBox::NotEditable, this);
    d.scaleList = new common::ComboBox(common::ComboBox::IntegerData, common::ComboBox::NotEditable, this);
    d.categoryList = new common::ComboBox(common::ComboBox::IntegerData, common::ComboBox::NotEditable, this);
    {
        const common::SignalBlocker areas(d.areaList);
        for (const int area : {EntireTimeline, WorkArea, ContentArea})
            d.areaList->addItem(d.exportAreaNames.value(area), area);
        const common::SignalBlocker modes(d.scaleList);
        for (int mode = 0; mode < 4; ++mode)
            d.scaleList->addItem(d.scaleModeNames.value(mode), mode);
        // Makes mode 2 the initial choice; LoadXml replaces it when the stored mode is in the
        // list.
        d.scaleList->setCurrentIndex(2);
        const common::SignalBlocker categories(d.categoryList);
        for (const auto& [caption, key] : kCategories) {
            const QString code = QString::fromLatin1(key);
            d.categoryList->addItem(d.categoryNames.value(code), code);
        }
    }
    d.lengthLabel = new common::Label(QString(), HeadingFont(12), this);
    d.lengthLabel->SetColor(QColor(210, 210, 210), false);
    d.lengthLabel->setStyleSheet(QStringLiteral("margin-left:9px;"));
    d.description = new common::TextEditWrapper(QString(), this);
    d.description->setMaximumHeight(130);
    d.tags = new common::TextEditWrapper(QStringLiteral("Lorvex"), this);
    d.tags->setMaximumHeight(60);
    d.standard = new common::ImageButton(
        QPixmap(QStringLiteral(":/Icons/Special/sharing_standard_resolution.png")), tr("Standard"), this);
    d.highDefinition =
        new common::ImageButton(QPixmap(QStringLiteral(":/Icons/Special/sharing_highdef_resolution.png")),
                                tr("High Definition"), this);
    // Auto-exclusive works among checkable buttons with the same parent, so both must stay direct
    // children of the pane for one to release the other.
    for (common::ImageButton* button : {d.standard, d.highDefinition}) {
        button->setCheckable(true);
        button->setAutoExclusive(true);
    }
    // Agrees with the initial resolutionType of 1.
    d.highDefinition->setChecked(true);
    // The loop variable is a reference to the pointer, since the array itself has to receive the
    // new buttons.
    for (common::ToolButton*& marker : d.markers) {
        marker = new common::ToolButton(QIcon(QStringLiteral(":/Icons/16/exclamation.png")),
                                        common::ToolButton::NoBackground, this);
        // Keeps the markers out of the tab order between the fields.
        marker->setFocusPolicy(Qt::NoFocus);
        marker->hide();
    }
    // This text is fixed here because UpdateLength just shows or hides the marker. The other
    // markers get theirs from ValidateFields, where the reason can be a missing or an overlong
    // text.
    d.markers[LengthMarker]->SetTooltipContent(
        tr("The duration of the selected source is too long to upload to the video-sharing service."),
        QPixmap());

    // Captions stand in column 0, controls in the stretching column 2 and markers in column 4;
    // column 1 is a gap of at least 10.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(30, 20, 20, 10);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnMinimumWidth(1, 10);
    grid->setColumnStretch(2, 1);
    const auto caption = [&](int key) {
        auto* label = new common::Label(d.rowCaptions.value(key), HeadingFont(12), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // Adds one line of the form; a negative key leaves out the caption. With a span of 2 the
    // control covers both rows and the caption goes in the lower one: the description at row 9
    // fills rows 9 and 10, with its caption in row 10.
    const auto row = [&](int gridRow, int key, QWidget* control, common::ToolButton* marker, int span = 1,
                         Qt::Alignment captionAlignment = Qt::AlignRight) {
        if (key >= 0)
            grid->addWidget(caption(key), gridRow + span - 1, 0, captionAlignment);
        grid->addWidget(control, gridRow, 2, span, 1);
        if (marker != nullptr)
            grid->addWidget(marker, gridRow, 4, span, 1, Qt::AlignRight);
    };
    row(0, AccountRow, d.account, d.markers[AccountMarker]);
    row(1, PasswordRow, d.password, d.markers[PasswordMarker]);
    row(2, -1, d.privacy, nullptr);
    // Row 3 holds no widget and separates the login fields from the description of the video.
    grid->setRowMinimumHeight(3, 10);
    row(4, TitleRow, d.title, d.markers[TitleMarker]);
    row(5, TimelineRow, d.timelineList, nullptr);
    row(6, AreaRow, d.areaList, nullptr);
    row(7, ScaleRow, d.scaleList, nullptr);
    row(8, LengthRow, d.lengthLabel, d.markers[LengthMarker]);
    grid->setRowMinimumHeight(8, 25);
    // Sits in the caption column above the description's caption and pushes it down a little,
    // level with the first text line of the taller edit field. Row 12 does the same for the tags.
    grid->addItem(new QSpacerItem(5, 5), 9, 0);
    row(9, DescriptionRow, d.description, d.markers[DescriptionMarker], 2, Qt::AlignRight | Qt::AlignTop);
    row(11, CategoryRow, d.categoryList, d.markers[CategoryMarker]);
    grid->addItem(new QSpacerItem(5, 5), 12, 0);
    row(12, TagsRow, d.tags, d.markers[TagsMarker], 2, Qt::AlignRight | Qt::AlignTop);
    auto* resolutions = new QHBoxLayout;
    resolutions->setSpacing(10);
    resolutions->setContentsMargins(0, 0, 0, 0);
    resolutions->addWidget(d.standard);
    resolutions->addWidget(d.highDefinition);
    resolutions->addStretch();
    grid->addWidget(caption(ResolutionRow), 14, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addLayout(resolutions, 14, 2);
    // Hidden widgets take no room in a layout, so this spacer keeps the marker column 30 wide and
    // the fields do not change width when a marker appears.
    grid->addItem(new QSpacerItem(30, 1), 15, 4);

    QIcon megaphone(QStringLiteral(":/Icons/24/megaphone.png"));
    megaphone.addPixmap(QPixmap(QStringLiteral(":/Icons/24/megaphone_disabled.png")), QIcon::Disabled,
                        QIcon::Off);
    d.banner = new common::CheckBoxBanner(tr("Broadcast this movie on the Lorvex sharing site"),
                                          tr("Get your movie seen by a wider audience"), megaphone, this);
    d.banner->setChecked(true);
    auto* bannerBox = new QVBoxLayout;
    bannerBox->setContentsMargins(20, 10, 20, 10);
    bannerBox->setSpacing(0);
    bannerBox->addWidget(d.banner);

    // The bar also supplies the export button through the last argument, so it has to be made
    // before the connections below.
    QWidget* bar = MakeExportBar(
        this, common::Button::Large | common::Button::BrightText | common::Button::Green, &d.exportButton);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(grid);
    column->addLayout(bannerBox);
    // Takes the spare height, which keeps the export bar at the bottom edge.
    column->addStretch();
    column->addWidget(bar);

    // The textEdited signal reports the user's typing and not setText, so loading a title or
    // cleaning it in ValidateFields does not reach these slots.
    connect(d.account, &QLineEdit::textEdited, this, &VideoSharingPane::SlotAccountTextChanged);
    connect(d.password, &QLineEdit::textEdited, this, &VideoSharingPane::SlotPasswordTextChanged);
    connect(d.title, &QLineEdit::textEdited, this, &VideoSharingPane::SlotTitleTextChanged);
    connect(d.privacy, &QCheckBox::stateChanged, this, &VideoSharingPane::SlotPrivacyStateChanged);
    connect(d.timelineList, &QComboBox::currentIndexChanged, this, &VideoSharingPane::SlotTimelineChanged);
    connect(d.areaList, &QComboBox::currentIndexChanged, this, &VideoSharingPane::SlotExportAreaChanged);
    connect(d.scaleList, &QComboBox::currentIndexChanged, this, &VideoSharingPane::SlotScaleModeChanged);
    connect(d.description, &common::TextEditWrapper::SignalTextChanged, this,
            &VideoSharingPane::SlotDescriptionTextChanged);
    connect(d.categoryList, &QComboBox::currentIndexChanged, this, &VideoSharingPane::SlotCategoryChanged);
    connect(d.tags, &common::TextEditWrapper::SignalTextChanged, this,
            &VideoSharingPane::SlotTagsTextChanged);
    // The clicked signal comes from the user and not from setChecked. UpdateLength can therefore
    // check the standard button without being called again through SlotResolutionChanged.
    connect(d.standard, &QPushButton::clicked, this, &VideoSharingPane::SlotResolutionChanged);
    connect(d.highDefinition, &QPushButton::clicked, this, &VideoSharingPane::SlotResolutionChanged);
    connect(d.exportButton, &QPushButton::clicked, this, &VideoSharingPane::SlotExport);
}

// Defined here because deleting m_d needs the complete Private type.
VideoSharingPane::~VideoSharingPane() = default;

void VideoSharingPane::paintEvent(QPaintEvent*) {
    PaintPaneBackground(*this);
}

bool VideoSharingPane::IsExporting() const {
    return IsDocumentExporting(*this);
}

// Hands over the stored type and ID so that a pending upload request can redirect them. The result
// is not checked here; Refresh does that right after its own call. Without a project the choice
// stays as it is.
void VideoSharingPane::AdoptRequestedTimeline(const project::ProjectPtr& project) {
    if (project)
        exportscreen::AdoptRequestedTimeline(*project, kUploadRequested, true, m_d->timelineType,
                                             m_d->timelineId);
}

// Brings the form in line with the document's project and can be called repeatedly. The stored
// timeline survives the rebuilding of the list if it still exists. Without a project nothing
// changes.
void VideoSharingPane::Refresh() {
    Private& d = *m_d;
    const project::ProjectPtr project = ProjectOf(*this);
    if (!project)
        return;
    d.standard->setEnabled(true);
    d.highDefinition->setEnabled(true);
    {
        // Adding the first entry to an empty list makes it current. Unblocked, that would run
        // SlotTimelineChanged and overwrite the stored timeline with the editor's before it could
        // be selected again.
        const common::SignalBlocker blocker(d.timelineList);
        ClearComboBox(d.timelineList);
        AddTimelineItem(d.timelineList, tr("Editor"), kSequence, project->Sequence()->ID());
        for (const project::AssetPtr& asset :
             project->Assets().GetByType(project::AssetType::CompositionAsset))
            AddTimelineItem(d.timelineList, QString::fromStdWString(asset->Name()), kComposition,
                            asset->ID());
    }
    AdoptRequestedTimeline(project);
    // Checked after adopting a request, so a requested or loaded composite shot that the project
    // does not hold falls back to the editor sequence as well.
    if (d.timelineType != kComposition || !FindComposition(project, d.timelineId)) {
        d.timelineType = kSequence;
        d.timelineId = project->Sequence()->ID();
    }
    SelectTimeline(d.timelineId);
    // Called directly so that the length and the resolution follow even when the selected entry is
    // the one that was current before.
    UpdateLength(project);
}

// Recomputes what depends on the timeline and the export area. It has to run after either changes,
// and after a resolution change, since that alters the size the source is compared with.
void VideoSharingPane::UpdateLength(const project::ProjectPtr& project) {
    Private& d = *m_d;
    if (!project)
        return;
    const ExportRange range = ChosenExportRange(project, d.timelineType, d.timelineId, ExportArea());
    // An empty timeline is just remembered here; SlotExport reports it when the user tries to
    // export.
    d.timelineEmpty = range.empty;
    const project::AudioVideoSettings* settings = range.settings;
    const double frameRate = settings->FrameRate();
    // The end is exclusive: a range from frame 50 to 300 is 250 frames, shown as ten seconds at 25
    // frames per second.
    const int length = range.end - range.start;
    d.lengthLabel->setText(
        QString::fromStdString(project::TimeCode::FromFrame(length, frameRate).ToString()));
    const bool tooLong = ExceedsUploadDuration(length, frameRate);
    d.markers[LengthMarker]->setVisible(tooLong);
    // The length is the one limit that blocks the button itself; the other conditions are reported
    // after a click.
    d.exportButton->setEnabled(!tooLong);

    const QSize size(settings->Width(), settings->Height());
    const bool highDefinition = IsHighDefinitionSource(size, settings->PixelAspectRatioValue());
    d.highDefinition->setEnabled(highDefinition);
    // A source too small for high definition forces standard, in the button and in the stored type
    // together. Choosing a larger source later enables the other button again but does not switch
    // back to it.
    if (!highDefinition) {
        d.standard->setChecked(true);
        d.resolutionType = 0;
    }
    // Has to be stored before the next call, which compares it with the size of the resolution
    // settled above.
    d.sourceSize = size;
    UpdateScaleModeEnabled();
}

// The mode matters when the picture has to be fitted to another size. A 1280 x 720 source in high
// definition disables the list, while the same source in standard, 640 x 360, enables it. A
// disabled list keeps its entry, and StartExport still reads it.
void VideoSharingPane::UpdateScaleModeEnabled() {
    const QSize reference = m_d->resolutionType == 0 ? QSize(640, 360) : QSize(1280, 720);
    m_d->scaleList->setEnabled(m_d->sourceSize != reference);
}

// Returns true when something was marked, which means the export must not go on. The checks do not
// stop at the first problem, so the user sees all of them at once. Marks from an earlier attempt
// are not removed here; the change slots do that.
bool VideoSharingPane::ValidateFields() {
    Private& d = *m_d;
    bool marked = false;
    // The field types have separate setters for the marked look, so the type is found by casting.
    // The tooltip is set each time because the same field can be empty on one attempt and too long
    // on the next.
    const auto mark = [&](QWidget* field, Marker marker, bool tooLong) {
        if (auto* line = qobject_cast<common::LineEdit*>(field))
            line->SetDisplayMode(kMarked);
        else if (auto* list = qobject_cast<common::ComboBox*>(field))
            list->SetDisplayMode(kMarked);
        else if (auto* text = qobject_cast<common::TextEditWrapper*>(field))
            text->SetInputState(kMarked);
        d.markers[marker]->SetTooltipContent(
            tooLong ? tr("This field has exceeded its maximum length allowed.")
                    : tr("This field must be filled out in order to export."),
            QPixmap(QStringLiteral(":/Icons/Special/exclamation_large.png")));
        d.markers[marker]->show();
        marked = true;
    };
    if (d.account->text().isEmpty())
        mark(d.account, AccountMarker, false);
    if (d.password->text().isEmpty())
        mark(d.password, PasswordMarker, false);
    // Writes the cleaned text back, so what is checked is what gets uploaded. A title of just "<>"
    // becomes empty and is marked as missing. The limit counts UTF-8 bytes, not characters: 100
    // bytes hold 50 letters that take two bytes, such as é.
    const auto checkLine = [&](common::LineEdit* field, Marker marker, int limit) {
        const QString text = WithoutAngles(field->text());
        {
            const common::SignalBlocker blocker(field);
            field->setText(text);
        }
        if (text.isEmpty())
            mark(field, marker, false);
        else if (text.toUtf8().size() > limit)
            mark(field, marker, true);
    };
    const auto checkText = [&](common::TextEditWrapper* field, Marker marker, int limit) {
        const QString text = WithoutAngles(field->EditWidget()->toPlainText());
        // Rewritten only when it changes, because setPlainText resets the cursor and the undo
        // history.
        if (text != field->EditWidget()->toPlainText()) {
            // Both the wrapper and its inner editor are silenced, so the clean-up does not look
            // like typing and clear a mark.
            const common::SignalBlocker blocker(field);
            const common::SignalBlocker editBlocker(field->EditWidget());
            field->EditWidget()->setPlainText(text);
        }
        if (text.isEmpty())
            mark(field, marker, false);
        else if (text.toUtf8().size() > limit)
            mark(field, marker, true);
    };
    // The limits are bytes: 100 for the title, 5000 for the description and 500 for the tags.
    checkLine(d.title, TitleMarker, 100);
    checkText(d.description, DescriptionMarker, 5000);
    if (Category() == QLatin1String("None"))
        mark(d.categoryList, CategoryMarker, false);
    checkText(d.tags, TagsMarker, 500);
    return marked;
}

// A mark disappears with the first text that is not empty and stays while the field is empty. The
// login itself is tested in SlotExport.
void VideoSharingPane::SlotAccountTextChanged(const QString& newText) {
    if (m_d->account->DisplayMode() == kMarked && !newText.isEmpty()) {
        m_d->account->SetDisplayMode(kNormal);
        m_d->markers[AccountMarker]->hide();
    }
}

void VideoSharingPane::SlotPasswordTextChanged(const QString& newText) {
    if (m_d->password->DisplayMode() == kMarked && !newText.isEmpty()) {
        m_d->password->SetDisplayMode(kNormal);
        m_d->markers[PasswordMarker]->hide();
    }
}

// Any text clears the mark, even one that is still too long; the length is measured again at the
// next export attempt.
void VideoSharingPane::SlotTitleTextChanged(const QString& newText) {
    if (m_d->title->DisplayMode() == kMarked && !newText.isEmpty()) {
        m_d->title->SetDisplayMode(kNormal);
        m_d->markers[TitleMarker]->hide();
    }
}

// The signal carries no text, so it is read from the editor.
void VideoSharingPane::SlotDescriptionTextChanged() {
    if (m_d->description->InputState() == kMarked &&
        !m_d->description->EditWidget()->toPlainText().isEmpty()) {
        m_d->description->SetInputState(kNormal);
        m_d->markers[DescriptionMarker]->hide();
    }
}

void VideoSharingPane::SlotTagsTextChanged() {
    if (m_d->tags->InputState() == kMarked && !m_d->tags->EditWidget()->toPlainText().isEmpty()) {
        m_d->tags->SetInputState(kNormal);
        m_d->markers[TagsMarker]->hide();
    }
}

// Switching back to "None" leaves the mark, since that entry is what caused it.
void VideoSharingPane::SlotCategoryChanged(int) {
    if (m_d->categoryList->DisplayMode() == kMarked && Category() != QLatin1String("None")) {
        m_d->categoryList->SetDisplayMode(kNormal);
        m_d->markers[CategoryMarker]->hide();
    }
}

// Broadcasting is offered just for public videos. LoadXml blocks the signal behind this slot and
// sets the visibility itself.
void VideoSharingPane::SlotPrivacyStateChanged(int state) {
    m_d->banner->setVisible(state == Qt::Unchecked);
}

// The entry holds the ID under UserRole and the type under UserRole + 1. Both are taken before
// UpdateLength, which uses them to find the range.
void VideoSharingPane::SlotTimelineChanged(int idx) {
    m_d->timelineId = m_d->timelineList->itemData(idx, Qt::UserRole).value<kcore::KtID>();
    m_d->timelineType = m_d->timelineList->itemData(idx, Qt::UserRole + 1).toInt();
    UpdateLength(ProjectOf(*this));
}

void VideoSharingPane::SlotExportAreaChanged(int) {
    UpdateLength(ProjectOf(*this));
}

// The mode is read from the list when an export starts.
void VideoSharingPane::SlotScaleModeChanged(int) {}

// UpdateLength can turn the choice back to standard if the source is too small.
void VideoSharingPane::SlotResolutionChanged() {
    m_d->resolutionType = m_d->standard->isChecked() ? 0 : 1;
    UpdateLength(ProjectOf(*this));
}

void VideoSharingPane::SlotExportFinished() {
    m_d->exportButton->setEnabled(true);
}

// Both the link target and its text come from %1, so one escaped address fills the two places. It
// reads the uploader, so it has to follow a login that asked for the captcha.
void VideoSharingPane::ShowCaptchaRequired() {
    const QString address = Escaped(QString::fromStdWString(m_d->uploader->CaptchaUrl()));
    ShowExportBox(QMessageBox::Information,
                  QStringLiteral("CaptchaRequired: \n<a href='%1'>%1</a>").arg(address), this);
}

void VideoSharingPane::ShowLoginError(int code) {
    ShowExportMessage(videosharing::UploadErrorMessage(code, QString()), this);
}

// The cheap checks come first and the network login last before any file is made, so a refused
// login leaves nothing to clean up. Each failed check tells the user why, except a busy document
// or a missing project, which end it silently.
void VideoSharingPane::SlotExport() {
    Private& d = *m_d;
    if (IsExporting() || IsDocumentOpeningProject(*this))
        return;
    if (d.timelineEmpty) {
        common::ShowWarning(this, tr("The timeline you have chosen is empty."));
        return;
    }
    // Without a service there is nothing to log in to: say so before the user fills the form in.
    if (!videosharing::IsServiceConfigured()) {
        ShowExportMessage(videosharing::ServiceNotConfiguredText(), this);
        return;
    }
    // Also strips angle brackets from the fields, so it has to run before their texts are copied
    // to the uploader below.
    if (ValidateFields())
        return;
    const project::ProjectPtr project = ProjectOf(*this);
    if (!project)
        return;
    d.uploader = std::make_shared<VideoSharingUploader>(L"Lorvex");
    d.uploader->SetDeveloperKey(videosharing::ServiceSetting(QStringLiteral("DeveloperKey")).toStdWString());
    d.uploader->SetTitle(d.title->text().toStdWString());
    d.uploader->SetDescription(d.description->EditWidget()->toPlainText().toStdWString());
    d.uploader->SetCategory(Category().toStdWString());
    d.uploader->SetTags(d.tags->EditWidget()->toPlainText().toStdWString());
    d.uploader->SetPrivate(d.privacy->isChecked());
    const int code = d.uploader->Login(d.account->text().toStdWString(), d.password->text().toStdWString());
    // Code 29 asks for a captcha and needs its address shown; other codes except 0 go through the
    // general error text.
    if (code == 29) {
        ShowCaptchaRequired();
        return;
    }
    if (code != 0) {
        ShowLoginError(code);
        return;
    }
    d.exporter =
        std::make_shared<Exporter>(ScreenModel(*this), d.timelineType, d.timelineId,
                                   static_cast<exportscreen::ExportArea>(ExportArea()), QString(), this);
    // The exporter is new for each attempt, so its signal has to be connected each time.
    connect(d.exporter.get(), &Exporter::SignalExportFinished, this, &VideoSharingPane::SlotExportFinished);
    // Disabled after a successful start, so a failed one leaves the button ready for another try.
    // SlotExportFinished enables it again.
    if (StartExport(project))
        d.exportButton->setEnabled(false);
}

// Creates the temporary file, then the video and the audio encoder, and passes them to the
// exporter. It returns false after showing an error when a step fails, and otherwise what the
// exporter answers.
bool VideoSharingPane::StartExport(const project::ProjectPtr& project) {
    Private& d = *m_d;
    const QString path = TemporaryExportPath(QStringLiteral(".mp4"));
    if (path.isEmpty()) {
        ShowExportError(1, this);
        return false;
    }
    int result = 0;
    const AbstractWriterAdapterPtr writer = CreateMP4WriterAdapter(path, &result);
    // Ends a failed start after the path is known. The writer is aborted before the file is
    // removed because it was created on that path, and it can be null if its own creation failed.
    const auto fail = [&](int errorCode) {
        if (writer)
            writer->Abort();
        RemoveTemporaryExport(path);
        ShowExportError(errorCode, this);
        return false;
    };
    if (result != 0)
        return fail(1);

    // The audio rate comes from the editor sequence even when a composite shot is exported; size,
    // pixel aspect and frame rate come from the chosen timeline.
    const project::AudioVideoSettings& sequenceSettings = project->Sequence()->Settings();
    const project::AudioVideoSettings* source = &TimelineSettings(*project, d.timelineType, d.timelineId);
    const int sampleRate =
        project::AudioVideoSettings::AudioSampleRateValue(sequenceSettings.AudioSampleRate());
    const QSize sourceSize(source->Width(), source->Height());
    // Starts as the source size and is passed by pointer to the encoder's creation, which can
    // change it. The frame data below must therefore be filled after that call, or the frames
    // could differ in size from what the encoder expects.
    QSize outputSize = sourceSize;
    const auto videoEncoder =
        CreateUploadH264Encoder(d.resolutionType, sourceSize, source->PixelAspectRatioValue(),
                                source->FrameRate(), &outputSize, &result);
    if (result != 0)
        return fail(11);
    VideoFrameData video;
    video.width = outputSize.width();
    video.height = outputSize.height();
    video.scaleMode = static_cast<glaro::ScaleMode>(ScaleMode());
    video.aspectMode = static_cast<glaro::AspectMode>(1);
    video.colorDepth = ColorDepthBGR24;
    AudioFrameData audio;
    audio.sampleRate = sampleRate;
    const auto audioEncoder = CreateUploadAACEncoder(SampleRateCodeFromHz(sampleRate), &result);
    if (result != 0)
        return fail(12);
    // The uploader travels with the export because the upload needs the finished file. The account
    // is passed as text; the password was used for the login and is not handed on.
    return d.exporter->ExportForUpload(writer, videoEncoder, audioEncoder, video, audio, d.uploader, path,
                                       d.account->text(), d.banner->isChecked());
}

// Refuses while the document is exporting. Otherwise the finished exporter is released, and
// CurrentExporter gives null until the next export.
bool VideoSharingPane::CanLeave() {
    if (IsExporting())
        return false;
    m_d->exporter.reset();
    return true;
}

// Writes one empty element; the enclosing element that LoadXml looks for is left to the caller.
// The account and the password are deliberately absent from the attributes, so neither reaches the
// saved settings.
void VideoSharingPane::SaveXml(QXmlStreamWriter& writer) const {
    const Private& d = *m_d;
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    writer.writeEmptyElement(QStringLiteral("YouTubeOptions"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("PrivacyEnabled"), flag(d.privacy->isChecked()));
    writer.writeAttribute(QStringLiteral("Title"), d.title->text());
    writer.writeAttribute(QStringLiteral("TimelineType"), QString::number(d.timelineType));
    writer.writeAttribute(QStringLiteral("TimelineId"), QString::fromStdString(d.timelineId.ToStdString()));
    writer.writeAttribute(QStringLiteral("ExportArea"), QString::number(ExportArea()));
    writer.writeAttribute(QStringLiteral("ScaleMode"), QString::number(ScaleMode()));
    writer.writeAttribute(QStringLiteral("Description"), d.description->EditWidget()->toPlainText());
    writer.writeAttribute(QStringLiteral("Category"), Category());
    writer.writeAttribute(QStringLiteral("Tags"), d.tags->EditWidget()->toPlainText());
    writer.writeAttribute(QStringLiteral("ResolutionType"), QString::number(d.resolutionType));
    writer.writeAttribute(QStringLiteral("BroadcastEnabled"), flag(d.banner->isChecked()));
}

// Reads up to the closing element and skips other elements on the way. The form is filled with
// signals blocked where a slot would react, and the parts that depend on the project are settled
// once at the end.
void VideoSharingPane::LoadXml(QXmlStreamReader& reader) {
    Private& d = *m_d;
    const QString failure = QStringLiteral("Failed to load video sharing pane");
    AdoptRequestedTimeline(ProjectOf(*this));
    FailUnlessStartOf(reader, QStringLiteral("YouTube"), failure);
    // Used when no options element is found; the other fields then keep their values.
    unsigned area = ContentArea;
    for (;;) {
        ReadNextOrFail(reader, failure);
        if (reader.isEndElement() && reader.name() == QLatin1String("YouTube"))
            break;
        if (!reader.isStartElement() || reader.name() != QLatin1String("YouTubeOptions"))
            continue;
        common::ReadVersionAttribute(reader, 1);
        const bool isPrivate = common::ReadBoolAttribute(reader, QStringLiteral("PrivacyEnabled"));
        {
            const common::SignalBlocker blocker(d.privacy);
            d.privacy->setChecked(isPrivate);
        }
        // Done by hand because the blocked check box did not run SlotPrivacyStateChanged.
        d.banner->setVisible(!isPrivate);
        {
            const common::SignalBlocker blocker(d.title);
            d.title->setText(
                QString::fromStdWString(common::ReadStringAttribute(reader, QStringLiteral("Title"))));
        }
        // Just stored for now: the list may not hold this timeline yet. Refresh, called through
        // ApplyOptions, selects it or falls back to the editor sequence.
        d.timelineType = int(ReadTimelineTypeAttribute(reader, QStringLiteral("TimelineType")));
        d.timelineId = common::ReadIDAttribute(reader, QStringLiteral("TimelineId"), true);
        area = ReadExportAreaAttribute(reader, QStringLiteral("ExportArea"));
        SelectScaleMode(int(ReadScaleModeAttribute(reader, QStringLiteral("ScaleMode"))));
        d.description->EditWidget()->setPlainText(
            QString::fromStdWString(common::ReadStringAttribute(reader, QStringLiteral("Description"))));
        SelectCategory(
            QString::fromStdWString(common::ReadStringAttribute(reader, QStringLiteral("Category"))));
        d.tags->EditWidget()->setPlainText(
            QString::fromStdWString(common::ReadStringAttribute(reader, QStringLiteral("Tags"))));
        // The stored type and the button are set together, since setChecked does not run
        // SlotResolutionChanged. UpdateLength can still lower a stored high definition to standard
        // for a small source.
        d.resolutionType = int(ReadResolutionTypeAttribute(reader, QStringLiteral("ResolutionType")));
        (d.resolutionType == 1 ? d.highDefinition : d.standard)->setChecked(true);
        const bool broadcast = common::ReadBoolAttribute(reader, QStringLiteral("BroadcastEnabled"));
        const common::SignalBlocker blocker(d.banner);
        d.banner->setChecked(broadcast);
    }
    ApplyOptions(int(area));
}

// The area has to be selected first, because Refresh ends in UpdateLength, which reads it from the
// list.
void VideoSharingPane::ApplyOptions(int exportArea) {
    SelectExportArea(exportArea);
    Refresh();
}

// The list is the sole store of the area, so this follows the selection at once. Without a current
// entry the result is 0.
int VideoSharingPane::ExportArea() const {
    return m_d->areaList->currentData(Qt::UserRole).toInt();
}

int VideoSharingPane::ScaleMode() const {
    return m_d->scaleList->currentData(Qt::UserRole).toInt();
}

QString VideoSharingPane::Category() const {
    return m_d->categoryList->currentData(Qt::UserRole).toString();
}

void VideoSharingPane::SelectTimeline(const kcore::KtID& id) {
    SelectTimelineEntry(m_d->timelineList, id);
}

// SelectCode blocks the list's signals, so SlotExportAreaChanged does not run and the caller has
// to update the length, as ApplyOptions does. A code that is not in the list keeps the old
// selection.
void VideoSharingPane::SelectExportArea(int area) {
    SelectCode(m_d->areaList, area);
}

void VideoSharingPane::SelectScaleMode(int mode) {
    SelectCode(m_d->scaleList, mode);
}

// Keys are compared exactly, and an unknown one leaves the current category. With the signals
// blocked, SlotCategoryChanged does not run, so a mark on the list stays.
void VideoSharingPane::SelectCategory(const QString& key) {
    for (int index = 0; index < m_d->categoryList->count(); ++index) {
        if (m_d->categoryList->itemData(index, Qt::UserRole).toString() == key) {
            const common::SignalBlocker blocker(m_d->categoryList);
            m_d->categoryList->setCurrentIndex(index);
            return;
        }
    }
}

int VideoSharingPane::TimelineType() const {
    return m_d->timelineType;
}
const kcore::KtID& VideoSharingPane::TimelineId() const {
    return m_d->timelineId;
}
int VideoSharingPane::ResolutionType() const {
    return m_d->resolutionType;
}
// Null before the first export and after CanLeave has released it. The pane keeps ownership, so
// the pointer must not be held across either a new export or a CanLeave call.
Exporter* VideoSharingPane::CurrentExporter() const {
    return m_d->exporter.get();
}
// Returned as a share, so a caller can keep the uploader alive after the pane replaces its own. It
// is null until an attempt passes validation.
std::shared_ptr<VideoSharingUploader> VideoSharingPane::CurrentUploader() const {
    return m_d->uploader;
}
common::LineEdit* VideoSharingPane::AccountField() const {
    return m_d->account;
}
common::LineEdit* VideoSharingPane::PasswordField() const {
    return m_d->password;
}
common::LineEdit* VideoSharingPane::TitleField() const {
    return m_d->title;
}
common::CheckBox* VideoSharingPane::PrivacyBox() const {
    return m_d->privacy;
}
common::ComboBox* VideoSharingPane::TimelineList() const {
    return m_d->timelineList;
}
common::ComboBox* VideoSharingPane::ExportAreaList() const {
    return m_d->areaList;
}
common::ComboBox* VideoSharingPane::ScaleModeList() const {
    return m_d->scaleList;
}
common::ComboBox* VideoSharingPane::CategoryList() const {
    return m_d->categoryList;
}
common::Label* VideoSharingPane::LengthLabel() const {
    return m_d->lengthLabel;
}
common::TextEditWrapper* VideoSharingPane::DescriptionField() const {
    return m_d->description;
}
common::TextEditWrapper* VideoSharingPane::TagsField() const {
    return m_d->tags;
}
common::ImageButton* VideoSharingPane::StandardButton() const {
    return m_d->standard;
}
common::ImageButton* VideoSharingPane::HighDefinitionButton() const {
    return m_d->highDefinition;
}
common::CheckBoxBanner* VideoSharingPane::BroadcastBanner() const {
    return m_d->banner;
}
common::Button* VideoSharingPane::ExportButton() const {
    return m_d->exportButton;
}
common::ToolButton* VideoSharingPane::MarkerOf(Marker marker) const {
    return m_d->markers[std::size_t(marker)];
}

} // namespace oxel::ui::exportscreen
