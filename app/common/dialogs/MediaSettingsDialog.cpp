/*
 * Builds the property window of a video or audio file, either as a full form with VIDEO, AUDIO and
 * ALPHA groups or as a short relink form, and collects the edits into a record. The constructor
 * derives a few flags from the asset and the load codes; these decide which widgets exist, and
 * later code tests the flags before it uses those widgets. The full form is made in a fixed order:
 * fields, rows, tab order, connections, and last the starting values, which pass through the same
 * slots as the user's edits. The slots keep frameRate and pixelAspectRatio in Private up to date,
 * and done() sends them once the window has closed.
 */
#include <common/dialogs/MediaSettingsDialog.h>

#include <model/AssetQueries.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <common/document/RelinkAsset.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ColorBlockWidget.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PipetteButton.h>
#include <kit/PropertyContainerWidget.h>

#include <kit/UiTheme.h>
#include <model/SettingsNames.h>

#include <media/KtAbstractCodecInfo.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <project/TimeCode.h>

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

#include <algorithm>

namespace oxel::ui::common {

namespace {

// Compared for equality in the constructor: a stream of 32 bits per pixel gets the ALPHA group,
// one of 24 does not.
constexpr int kVideoAlphaBits = 32;

// Result codes of the media library that still let the file be shown.
bool IsReadableLoadStatus(int status) {
    return status == 0 || status == 13 || status == 15;
}

// The code is the index into the table, so the order of the entries must not change: code 4 gives
// "MPEG-4" and code 12, the last, "MP3 Audio File". Code 13 or a negative one gives an empty text.
QString ContainerName(int code) {
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "Unknown"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "Image Sequence"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "AVI"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "QuickTime"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "MPEG-4"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "MPEG Elementary Stream"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "MPEG-1 Program Stream"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "MPEG-2 Program Stream"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "MPEG-2 Transport Stream"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "Material eXchange Format (MXF)"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "Microsoft Advanced Systems Format (ASF, WMV, WMA)"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "Waveform Audio File Format (WAV)"),
        QT_TRANSLATE_NOOP("MediaSettingsDialog", "MP3 Audio File")};
    if (code < 0 || code >= int(std::size(names)))
        return QString();
    return MediaSettingsDialog::tr(names[code]);
}

QString CodecName(const kstw::media::KtCodecInfoPtr& info) {
    // A stream the reader describes without codec information still opens the window.
    if (!info)
        return MediaSettingsDialog::tr("Unknown");
    return QString::fromStdString(info->Name());
}

} // namespace

// The widgets are children of the window's content, so these raw pointers do not own them. Those
// of a group that was not built stay null.
struct MediaSettingsDialog::Private {
    project::MediaAssetPtr asset;
    project::ProjectPtr project;
    OxelDocumentPtr document;
    project::MediaVideoStreamPtr video;
    project::MediaAudioStreamPtr audio;

    bool relinkForm = true;
    // True only when the asset reports video and the stream pointer is set, so code behind this
    // flag may use video without a test. hasAudio works the same way for audio.
    bool hasVideo = false;
    // Tells whether the frame rate and aspect rows are shown. The widgets for them exist whenever
    // hasVideo is true in the full form.
    bool videoDecodable = false;
    bool hasAudio = false;
    bool hasAlpha = false;

    LineEdit* name = nullptr;
    LineEdit* path = nullptr;
    Label* message = nullptr;
    // Read-only value labels by the key that ValueLabel() takes. A key is absent when its row was
    // not built.
    QHash<int, Label*> values;
    QHash<QString, QWidget*> groups;
    CheckBox* frameRateFromFile = nullptr;
    CheckBox* aspectFromFile = nullptr;
    ComboBox* frameRates = nullptr;
    ComboBox* aspects = nullptr;
    ComboBox* alphaTypes = nullptr;
    ColorBlockWidget* swatch = nullptr;
    PipetteButton* pipette = nullptr;
    CheckBox* invertAlpha = nullptr;
    Button* relink = nullptr;
    Button* ok = nullptr;

    int alphaType = 0;
    // The rate that done() sends. The 25 stands until ApplyFrameRate runs, which happens only in
    // the full form with video.
    double frameRate = project::AudioVideoSettings::FrameRateFromEnum(project::FrameRate_25);
    int pixelAspectRatio = project::PAR_Square;

    QHash<int, QString> firstColumn;
    QHash<int, QString> secondColumn;
    QHash<int, QString> alphaTypeNames;
    QHash<int, QString> frameRateNames;
    QHash<int, QString> fieldNames;
    QHash<int, QString> aspectNames;

    int FirstColumnWidth() const { return LabelColumnWidth(firstColumn.values()); }
    int SecondColumnWidth() const { return LabelColumnWidth(secondColumn.values()); }
    // Makes the label and files it under its key in one step, so that ValueLabel() and the
    // duration update can find it. A second label under the same key would replace the first in
    // the table.
    Label* AddValue(int key, const QString& text, QWidget* parent, bool indented) {
        Label* label = MakeValueLabel(text, parent, indented);
        values.insert(key, label);
        return label;
    }
    // The choices and the OK button, made before the rows that hold them so the buddies can point at them.
    void MakeFullFormFields(QWidget* content, const QString& fromFile, int comboWidth) {
        Private& d = *this;
        // Depends on hasVideo and not on videoDecodable: BuildFullForm connects and fills these
        // widgets, and done() reads them, even when FillVideoGroup hides them.
        if (d.hasVideo) {
            d.frameRateFromFile = new CheckBox(fromFile, content);
            d.aspectFromFile = new CheckBox(fromFile, content);
            d.frameRates = new ComboBox(ComboBox::IntegerData, ComboBox::Editable, content);
            d.frameRates->SetCompact(true);
            // An editable combo box completes typed text from its list by default, which could
            // turn a rate being typed into a listed one.
            d.frameRates->setCompleter(nullptr);
            // Keeps Enter from adding the typed rate to the list as a new row.
            d.frameRates->setInsertPolicy(QComboBox::NoInsert);
            d.frameRates->lineEdit()->setTextMargins(6, 0, 0, 0);
            d.frameRates->lineEdit()->setValidator(MakeDoubleValidator(0, 2147483647, 3, d.frameRates));
            // These items carry no code, unlike the aspects below, because the rate is taken from
            // the text, which may be one that is not in the list.
            for (int code = 0; code <= 8; ++code)
                d.frameRates->addItem(d.frameRateNames.value(code));
            d.aspects = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, content);
            d.aspects->SetCompact(true);
            for (int code = 0; code <= 7; ++code)
                d.aspects->addItem(d.aspectNames.value(code), code);
            d.frameRates->setFixedWidth(comboWidth);
            d.aspects->setFixedWidth(comboWidth);
        }
        if (d.hasAlpha) {
            d.alphaTypes = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, content);
            d.alphaTypes->SetCompact(true);
            d.alphaTypes->addItem(d.alphaTypeNames.value(0), 0);
            d.alphaTypes->setFixedWidth(comboWidth);
            d.swatch = new ColorBlockWidget(QSize(40, 26), QColor(0, 0, 0, 255), content);
            d.pipette = new PipetteButton(content);
            // Reached by a click but not by Tab, which is why BuildFullForm leaves the pipette out
            // of its tab chain.
            d.pipette->setFocusPolicy(Qt::ClickFocus);
            d.invertAlpha = new CheckBox(content);
        }
        d.ok = MakeBarButton(MediaSettingsDialog::tr("OK"), true, content);
    }

    // Adds an empty titled group to the layout and returns it with its grid for a Fill method to
    // complete. The title is also the object name and the key for Group(), so changing or
    // translating it breaks lookups by the old text.
    std::pair<PropertyContainerWidget*, QGridLayout*> AddGroup(QVBoxLayout* groups, QWidget* content,
                                                               const QString& title, int firstWidth) {
        auto* group = new PropertyContainerWidget(title, 15, 7, content);
        group->setObjectName(title);
        // The layout parameter hides the table of the same name, so this-> is needed to reach the
        // member.
        this->groups.insert(title, group);
        groups->addWidget(group);
        QGridLayout* grid = MakeGroupGrid(group->ContentWidget());
        grid->setColumnMinimumWidth(0, firstWidth);
        grid->setColumnStretch(2, 1);
        return std::pair{group, grid};
    }

    // With a decodable stream the rows are frame rate 0, aspect 1, field type 2, resolution and
    // color depth together in 3, and codec 4. Otherwise resolution and codec take rows 0 and 1 and
    // a message row 2. That second case comes up only when the asset also has audio, since the
    // constructor chooses the relink form for it otherwise.
    void FillVideoGroup(PropertyContainerWidget* group, QGridLayout* grid, int secondWidth) {
        Private& d = *this;
        QWidget* inner = group->ContentWidget();
        grid->setColumnMinimumWidth(1, 120);
        grid->setColumnMinimumWidth(2, secondWidth);
        grid->setColumnStretch(3, 100);
        const QString resolution = QStringLiteral("%1 x %2").arg(d.asset->Width()).arg(d.asset->Height());
        const QString codec = CodecName(d.video->CodecInfo());
        int row = 0;
        if (d.videoDecodable) {
            // Puts a list and its From File box side by side. The trailing stretch takes the spare
            // width, so the two stay together on the left.
            const auto pair = [&](ComboBox* list, CheckBox* box) {
                auto* line = new QHBoxLayout;
                line->setSpacing(10);
                line->setContentsMargins(0, 0, 20, 0);
                line->addWidget(list);
                line->addWidget(box);
                line->addStretch();
                return line;
            };
            Label* rateLabel = MakeRowLabel(d.firstColumn.value(1005), inner);
            Label* aspectLabel = MakeRowLabel(d.firstColumn.value(1007), inner);
            rateLabel->setBuddy(d.frameRates);
            aspectLabel->setBuddy(d.aspects);
            grid->addWidget(rateLabel, row, 0);
            // row moves on only here, after the label has been placed, so that label and list
            // share a row.
            grid->addLayout(pair(d.frameRates, d.frameRateFromFile), row++, 1, 1, 3);
            grid->addWidget(aspectLabel, row, 0);
            grid->addLayout(pair(d.aspects, d.aspectFromFile), row++, 1, 1, 3);
            AddFormRow(grid, row++, d.firstColumn.value(1006),
                       d.AddValue(FieldTypeText, d.fieldNames.value(d.video->FieldsType()), inner, true), 3);
            // row is not advanced yet, because the bit depth goes into columns 2 and 3 of this
            // same row; the row++ comes with that last cell.
            AddFormRow(grid, row, d.firstColumn.value(1011),
                       d.AddValue(ResolutionText, resolution, inner, true));
            grid->addWidget(MakeRowLabel(d.secondColumn.value(1012), inner), row, 2);
            grid->addWidget(
                d.AddValue(BitDepthText, QStringLiteral("%1-bit").arg(d.video->PixelBitCount()), inner, true),
                row++, 3);
            AddFormRow(grid, row++, d.firstColumn.value(1013), d.AddValue(VideoCodecText, codec, inner, true),
                       3);
            // An image sequence has no choice between file and override: done() sends its rate as
            // an override whatever this box holds.
            if (d.asset->IsImageSequence())
                d.frameRateFromFile->hide();
        } else {
            // The choices stay with the window, unseen, so that the record carries them unchanged.
            for (QWidget* unseen : std::initializer_list<QWidget*>{d.frameRates, d.frameRateFromFile,
                                                                   d.aspects, d.aspectFromFile})
                unseen->hide();
            // The hidden lists and boxes were given to no layout. Left visible, they would be
            // drawn over the content at its top left corner.
            AddFormRow(grid, row++, d.firstColumn.value(1011),
                       d.AddValue(ResolutionText, resolution, inner, true), 3);
            AddFormRow(grid, row++, d.firstColumn.value(1013), d.AddValue(VideoCodecText, codec, inner, true),
                       3);
            // In the full form MessageLabel() returns this label; for a decodable stream it
            // returns null.
            d.message = new Label(MediaSettingsDialog::tr("The video stream is not supported"),
                                  HeadingFont(14), inner);
            d.message->setAlignment(Qt::AlignCenter);
            grid->addWidget(d.message, row++, 0, 1, 4);
        }
    }

    void FillAudioGroup(PropertyContainerWidget* group, QGridLayout* grid, int secondWidth) {
        Private& d = *this;
        QWidget* inner = group->ContentWidget();
        grid->setColumnMinimumWidth(1, 120);
        grid->setColumnMinimumWidth(2, secondWidth);
        grid->setColumnStretch(3, 100);
        // The blank at the end is for the word that follows: 16 bits and two channels give "16-bit
        // Stereo". Other counts than one and two add no word.
        QString format = QStringLiteral("%1-bit ").arg(d.audio->BitsPerSample());
        if (d.audio->ChannelCount() == 1)
            format += MediaSettingsDialog::tr("Mono");
        else if (d.audio->ChannelCount() == 2)
            format += MediaSettingsDialog::tr("Stereo");
        // A codec code of 0 means "Unknown" without asking for the codec information; CodecName
        // covers the case where that information is null.
        const QString codec =
            d.audio->Codec() != 0 ? CodecName(d.audio->CodecInfo()) : MediaSettingsDialog::tr("Unknown");
        AddFormRow(grid, 0, d.firstColumn.value(1014), d.AddValue(AudioFormatText, format, inner, true));
        grid->addWidget(MakeRowLabel(d.secondColumn.value(1008), inner), 0, 2);
        grid->addWidget(d.AddValue(SampleRateText,
                                   QString::number(d.audio->SampleRate()) + MediaSettingsDialog::tr(" Hz"),
                                   inner, true),
                        0, 3);
        AddFormRow(grid, 1, d.firstColumn.value(1015), d.AddValue(AudioCodecText, codec, inner, true), 3);
    }

    void FillAlphaGroup(PropertyContainerWidget* group, QGridLayout* grid) {
        Private& d = *this;
        QWidget* inner = group->ContentWidget();
        AddFormRow(grid, 0, d.firstColumn.value(1001), d.alphaTypes);
        auto* colorRow = new QHBoxLayout;
        colorRow->setSpacing(5);
        colorRow->addWidget(d.swatch);
        colorRow->addWidget(d.pipette);
        colorRow->addStretch();
        Label* colorLabel = MakeRowLabel(d.firstColumn.value(1002), inner);
        colorLabel->setBuddy(d.swatch);
        grid->addWidget(colorLabel, 1, 0);
        grid->addLayout(colorRow, 1, 1);
        AddFormRow(grid, 2, d.firstColumn.value(1003), d.invertAlpha);
        // The picked color goes straight from the pipette to the swatch, with no slot of the
        // window between them.
        QObject::connect(d.pipette, &PipetteButton::SignalCurrentColor, d.swatch,
                         &ColorBlockWidget::SlotSetCurrentColor);
    }

    void AddInformationRows(QVBoxLayout* column, QWidget* content, int firstWidth, const QString& duration) {
        Private& d = *this;
        QGridLayout* information = MakeFormGrid(30, 0, 20, 0, firstWidth);
        information->setHorizontalSpacing(19);
        information->setColumnStretch(2, 1);
        // There may be no media file object; type 0 then stands in, which ContainerName turns into
        // "Unknown".
        const kstw::media::KtAbstractMediaFile* file = d.asset->MediaFile();
        AddFormRow(information, 0, d.firstColumn.value(1009),
                   d.AddValue(ContainerText, ContainerName(file ? file->Type() : 0), content, false));
        // SlotFrameRateTextChanged rewrites this label, so it has to exist before BuildFullForm
        // sets the first frame rate.
        AddFormRow(information, 1, d.firstColumn.value(1010),
                   d.AddValue(DurationText, duration, content, false));
        // Asked of the disk when the window is built. If the file is not there the row is left out
        // and ValueLabel(FileSizeText) returns null.
        const QFileInfo onDisk(QString::fromStdWString(d.asset->Filename()));
        if (onDisk.exists())
            AddFormRow(information, 2, d.firstColumn.value(1016),
                       d.AddValue(FileSizeText, FormatFileSize(double(onDisk.size())), content, false));
        column->addLayout(information);
    }
};

MediaSettingsDialog::MediaSettingsDialog(const project::MediaAssetPtr& asset,
                                         const project::ProjectPtr& project, const OxelDocumentPtr& document,
                                         int loadStatus, int videoProblem, QWidget* parent)
    : FloatingWindow(kSettingsDialogFlags, tr("MEDIA PROPERTIES"), parent, FloatingTitleBar::BlueLook, false,
                     false),
      m_d(std::make_unique<Private>()) {
    RegisterSettingsDialogTypes();
    Private& d = *m_d;
    d.asset = asset;
    d.project = project;
    d.document = document;
    // Two keys share the text "Codec:", 1013 for the video row and 1015 for the audio row.
    // LabelColumnWidth gets every text in the table, also those of groups that this asset does not
    // show.
    d.firstColumn = {{1000, tr("Name:")},         {1001, tr("Type:")},       {1002, tr("Color:")},
                     {1003, tr("Invert Alpha:")}, {1005, tr("Frame Rate:")}, {1006, tr("Field Type:")},
                     {1007, tr("Aspect:")},       {1009, tr("Container:")},  {1010, tr("Duration:")},
                     {1011, tr("Resolution:")},   {1013, tr("Codec:")},      {1014, tr("Format:")},
                     {1015, tr("Codec:")},        {1016, tr("File Size:")},  {1017, tr("Path:")}};
    d.secondColumn = {{1012, tr("Color:")}, {1008, tr("Sample Rate:")}};
    d.alphaTypeNames = {{0, tr("None / Ignore")}};
    // The upper bounds of the frame rate and aspect loops must match the loops in
    // MakeFullFormFields; a code without an entry here would show as an empty row.
    for (int code = 0; code <= 8; ++code)
        d.frameRateNames.insert(code, projectscreen::FrameRateName(code));
    for (int code = 0; code <= 2; ++code)
        d.fieldNames.insert(code, projectscreen::FieldOrderName(code));
    for (int code = 0; code <= 7; ++code)
        d.aspectNames.insert(code, projectscreen::PixelAspectRatioName(code));

    // The full form needs both a file status of Ok and a readable load status; either one alone
    // leaves relinkForm true.
    if (asset->MediaFileStatus() == project::MediaAsset::Ok && IsReadableLoadStatus(loadStatus))
        d.relinkForm = false;
    // Bad video alone does not rule out the full form. With a video problem and audio present the
    // window still shows the audio and a message in the VIDEO group; without audio there is
    // nothing left to show, so the relink form is used.
    if (asset->HasVideo() && videoProblem != 0 && !asset->HasAudio())
        d.relinkForm = true;
    d.video = asset->VideoStream();
    d.audio = asset->AudioStream();
    d.hasVideo = asset->HasVideo() && d.video;
    d.hasAudio = asset->HasAudio() && d.audio;
    d.videoDecodable = videoProblem == 0;
    // Computed after relinkForm and hasVideo, since it relies on both. The hasVideo test comes
    // before the stream is used.
    d.hasAlpha = !d.relinkForm && d.hasVideo && d.video->PixelBitCount() == kVideoAlphaBits;

    d.name = new LineEdit(ContentWidget());
    d.path = new LineEdit(ContentWidget());
    d.name->setText(QString::fromStdWString(asset->Name()));
    d.path->setText(QString::fromStdWString(asset->Filename()));
    d.path->setReadOnly(true);
    d.path->setCursorPosition(0);

    // Both forms place the name and path fields made above, so those must exist before either
    // method runs.
    if (d.relinkForm)
        BuildRelinkForm();
    else
        BuildFullForm();
}

// The body runs while m_d still exists. After it, m_d is destroyed before the child widgets, and a
// late editingFinished would then lead SlotFrameRateEditingFinished to a dead Private.
MediaSettingsDialog::~MediaSettingsDialog() {
    // Hidden while the fields' slots can still run: a focused field reports the end of its editing.
    hide();
}

void MediaSettingsDialog::BuildFullForm() {
    Private& d = *m_d;
    QWidget* content = ContentWidget();
    const int comboWidth = WidestText(d.alphaTypeNames.values() + d.aspectNames.values()) + 50;
    // Comes before the rows and groups because they place these widgets and set label buddies to
    // them; it also makes the OK button used at the end.
    d.MakeFullFormFields(content, tr("From File"), comboWidth);

    const int firstWidth = d.FirstColumnWidth();
    const int secondWidth = d.SecondColumnWidth();
    QVBoxLayout* column = MakeContentColumn(content);
    QGridLayout* top = MakeFormGrid(30, 20, 20, 0, firstWidth);
    AddFormRow(top, 0, d.firstColumn.value(1000), d.name);
    AddFormRow(top, 1, d.firstColumn.value(1017), d.path);
    column->addLayout(top);
    column->addSpacing(14);

    auto* groups = new QVBoxLayout;
    groups->setSpacing(10);
    groups->setContentsMargins(20, 0, 20, 0);
    if (d.hasVideo) {
        auto [group, grid] = d.AddGroup(groups, content, QStringLiteral("VIDEO"), firstWidth);
        d.FillVideoGroup(group, grid, secondWidth);
    }
    if (d.hasAudio) {
        auto [group, grid] = d.AddGroup(groups, content, QStringLiteral("AUDIO"), firstWidth);
        d.FillAudioGroup(group, grid, secondWidth);
    }
    if (d.hasAlpha) {
        auto [group, grid] = d.AddGroup(groups, content, QStringLiteral("ALPHA"), firstWidth);
        d.FillAlphaGroup(group, grid);
    }
    column->addLayout(groups);
    column->addSpacing(14);

    // The video's length wins over the audio's. For video it is worked out from the frame count at
    // the stream's current rate; audio brings its own time code; with neither stream the text is
    // empty.
    const QString duration = d.hasVideo   ? DurationAt(d.video->FrameRate())
                             : d.hasAudio ? QString::fromStdString(d.audio->DurationTimeCode())
                                          : QString();
    d.AddInformationRows(column, content, firstWidth, duration);
    column->addSpacing(20);

    // MakeButtonBar has to set this pointer, which the next lines use without a test.
    QHBoxLayout* barRow = nullptr;
    column->addWidget(MakeButtonBar(content, barRow, 0));
    barRow->addStretch();
    barRow->addWidget(d.ok, 0, Qt::AlignRight);

    connect(d.ok, &QPushButton::clicked, this, &QDialog::accept);
    d.ok->setDefault(true);
    // Links only the widgets that exist, and previous moves on only to those. For a file with
    // audio alone the chain is name, path, OK.
    QWidget* previous = d.name;
    for (QWidget* next : std::initializer_list<QWidget*>{d.path, d.frameRates, d.aspects, d.alphaTypes,
                                                         d.swatch, d.invertAlpha, d.ok}) {
        if (!next)
            continue;
        setTabOrder(previous, next);
        previous = next;
    }

    if (d.hasVideo) {
        // Connected before the values are set, so that setting them runs the slots once.
        connect(d.frameRates->lineEdit(), &QLineEdit::editingFinished, this,
                &MediaSettingsDialog::SlotFrameRateEditingFinished);
        // This signal comes with each change of the text, so the duration follows the typing;
        // editingFinished above comes once, at the end, and tidies the entry.
        connect(d.frameRates, &QComboBox::editTextChanged, this,
                &MediaSettingsDialog::SlotFrameRateTextChanged);
        connect(d.aspects, &QComboBox::currentIndexChanged, this,
                &MediaSettingsDialog::SlotAspectRatioChanged);
        connect(d.frameRateFromFile, &QCheckBox::stateChanged, this,
                &MediaSettingsDialog::SlotFrameRateCheckBoxChanged);
        connect(d.aspectFromFile, &QCheckBox::stateChanged, this,
                &MediaSettingsDialog::SlotAspectRatioCheckBoxChanged);
    }
    if (d.hasAlpha)
        connect(d.alphaTypes, &QComboBox::currentIndexChanged, this,
                &MediaSettingsDialog::SlotAlphaTypeChanged);
    if (d.hasVideo) {
        // The starting state comes from the asset's own override flags, not from comparing values.
        // Both calls need the lists filled and the rows built.
        ApplyFrameRate(d.asset->Override().OverrideFrameRate.load());
        ApplyAspectRatio(d.asset->Override().OverridePAR.load());
    }
}

void MediaSettingsDialog::BuildRelinkForm() {
    Private& d = *m_d;
    // A reason is worked out only for a missing file. One that is there but cannot be read gets
    // the form with an empty reason.
    const bool offline = d.asset->MediaFileStatus() == project::MediaAsset::Missing;
    // The readers answer a moved file and a damaged one alike: the file itself tells which.
    const QString reason =
        offline ? OfflineReasonSentence(OfflineReasonOf(QString::fromStdWString(d.asset->Filename())))
                : QString();
    // The qualified name is needed: this method has the same name as the shared function and would
    // hide it.
    const RelinkFormParts parts =
        common::BuildRelinkForm(ContentWidget(), d.name, d.path, d.firstColumn.value(1000),
                                d.firstColumn.value(1017), offline, reason);
    d.message = parts.message;
    d.relink = parts.relink;
    d.ok = parts.ok;
    connect(d.relink, &QPushButton::clicked, this, &MediaSettingsDialog::SlotRelinkAsset);
    connect(d.ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Reads the video stream without a test, so callers must check hasVideo first. The frame count is
// fixed and only the rate varies: 250 frames last ten seconds at 25 and five at 50.
QString MediaSettingsDialog::DurationAt(double rate) const {
    return QString::fromStdString(project::TimeCode::FromFrame(m_d->video->FrameCount(), rate).ToString());
}

// Switches between the stream's current rate with the list open and the file's original rate with
// the list locked. A typed rate is lost on the way: tick From File and untick it, and the stream's
// rate is back, not the typed one. A real change of the box calls this method again through its
// slot; the box is already set by then, so it stops there.
void MediaSettingsDialog::ApplyFrameRate(bool override) {
    Private& d = *m_d;
    d.frameRates->setEnabled(override);
    const double rate = override ? d.video->FrameRate() : d.video->OriginalFrameRate();
    d.frameRateFromFile->setChecked(!override);
    d.frameRate = rate;
    // A changed text runs SlotFrameRateTextChanged, which reads the rate back from the text and
    // refreshes the duration label.
    d.frameRates->setEditText(FrameRateText(rate));
}

// Works like ApplyFrameRate, but the value without an override is the stream's original ratio,
// where ImageSettingsDialog falls back to square.
void MediaSettingsDialog::ApplyAspectRatio(bool override) {
    Private& d = *m_d;
    d.aspects->setEnabled(override);
    const int code = override ? d.video->AspectRatio() : d.video->OriginalAspectRatio();
    d.aspectFromFile->setChecked(!override);
    d.pixelAspectRatio = code;
    d.aspects->setCurrentIndex(d.aspects->FindData(code));
}

void MediaSettingsDialog::SlotFrameRateTextChanged(const QString& text) {
    Private& d = *m_d;
    const std::optional<double> rate = ReadFrameRateText(d.frameRates, text);
    // Text that gives no rate, such as a half-typed entry, leaves the last good rate and its
    // duration in place.
    if (!rate)
        return;
    d.frameRate = *rate;
    // The label is looked up by key, so the contains test guards against using a null pointer when
    // the row was not built.
    if (d.hasVideo && d.values.contains(DurationText))
        d.values.value(DurationText)->setText(DurationAt(*rate));
}

// Replaces the entry with its snapped form. If the text changes, SlotFrameRateTextChanged runs
// inside setEditText and stores the new rate; the display mode is reset last, after that slot has
// handed the list to ReadFrameRateText.
void MediaSettingsDialog::SlotFrameRateEditingFinished() {
    Private& d = *m_d;
    d.frameRates->setEditText(projectscreen::SnappedFrameRateText(d.frameRates->currentText()));
    d.frameRates->SetDisplayMode(LineEdit::NormalDisplay);
}

void MediaSettingsDialog::SlotAlphaTypeChanged(int index) {
    m_d->alphaType = m_d->alphaTypes->itemData(index).toInt();
}

void MediaSettingsDialog::SlotAspectRatioChanged(int index) {
    m_d->pixelAspectRatio = m_d->aspects->itemData(index).toInt();
}

// Reacts to the user's click and also to the setChecked in ApplyFrameRate. A state without an
// answer is ignored, here and in the aspect slot below.
void MediaSettingsDialog::SlotFrameRateCheckBoxChanged(int state) {
    if (const std::optional<bool> override = OverrideOfFromFileState(state))
        ApplyFrameRate(*override);
}

void MediaSettingsDialog::SlotAspectRatioCheckBoxChanged(int state) {
    if (const std::optional<bool> override = OverrideOfFromFileState(state))
        ApplyAspectRatio(*override);
}

// Needs a missing file and a document, so the button has no effect for a file that is there but
// damaged. After a successful relink the window closes as accepted and also sends the name.
void MediaSettingsDialog::SlotRelinkAsset() {
    Private& d = *m_d;
    if (d.asset->MediaFileStatus() != project::MediaAsset::Missing || !d.document)
        return;
    if (RelinkAsset(d.asset, *d.document, this))
        accept();
}

void MediaSettingsDialog::done(int result) {
    Private& d = *m_d;
    // Guards the reads below: the rate and aspect widgets exist only in the full form with video.
    // On a cancel it also skips finishing the rate entry.
    const bool overrides = result == QDialog::Accepted && !d.relinkForm && d.hasVideo;
    const bool overrideRate = overrides && (d.asset->IsImageSequence() || !d.frameRateFromFile->isChecked());
    // OK can be reached while the rate is still being edited. The entry has to be finished before
    // info.frameRate takes its value from d.frameRate.
    if (overrideRate)
        FinishFrameRateEntry(d.frameRates, d.frameRate);
    // Read before the window closes: a field that loses the focus puts back a refused entry.
    MediaAssetInfo info;
    info.name = d.name->text().toStdWString();
    // When this is skipped, as in the relink form or for audio alone, the record carries the name
    // and otherwise the defaults of MediaAssetInfo.
    if (overrides) {
        info.overrideFrameRate = overrideRate;
        info.frameRate = d.frameRate;
        info.overridePixelAspectRatio = !d.aspectFromFile->isChecked();
        info.pixelAspectRatio = static_cast<project::PAR>(d.pixelAspectRatio);
    }
    FloatingWindow::done(result);
    // Sent after the base class has closed the window, and only on acceptance. It still reads m_d,
    // so the window must outlive the call to done() above.
    if (result == QDialog::Accepted)
        emit SignalFinished(d.asset->ID(), info);
}

bool MediaSettingsDialog::IsRelinkForm() const {
    return m_d->relinkForm;
}
LineEdit* MediaSettingsDialog::NameField() const {
    return m_d->name;
}
LineEdit* MediaSettingsDialog::PathEdit() const {
    return m_d->path;
}
Button* MediaSettingsDialog::OkButton() const {
    return m_d->ok;
}
Button* MediaSettingsDialog::RelinkButton() const {
    return m_d->relink;
}
Label* MediaSettingsDialog::MessageLabel() const {
    return m_d->message;
}
// Null for a row that was not built, for example the field type when the video cannot be decoded.
Label* MediaSettingsDialog::ValueLabel(int text) const {
    return m_d->values.value(text, nullptr);
}
// Not null when the video cannot be decoded: the list exists then, but hidden.
ComboBox* MediaSettingsDialog::FrameRateList() const {
    return m_d->frameRates;
}
CheckBox* MediaSettingsDialog::FrameRateFromFile() const {
    return m_d->frameRateFromFile;
}
ComboBox* MediaSettingsDialog::AspectList() const {
    return m_d->aspects;
}
CheckBox* MediaSettingsDialog::AspectFromFile() const {
    return m_d->aspectFromFile;
}
ComboBox* MediaSettingsDialog::AlphaTypeList() const {
    return m_d->alphaTypes;
}
ColorBlockWidget* MediaSettingsDialog::AlphaColorSwatch() const {
    return m_d->swatch;
}
PipetteButton* MediaSettingsDialog::AlphaPipette() const {
    return m_d->pipette;
}
CheckBox* MediaSettingsDialog::InvertAlphaBox() const {
    return m_d->invertAlpha;
}
// Takes the untranslated title, such as "ALPHA", and returns null if that group was not built.
QWidget* MediaSettingsDialog::Group(const QString& title) const {
    return m_d->groups.value(title, nullptr);
}
// The last rate that could be read, which may differ from the text in the list while an entry is
// unfinished. It is 25 in the relink form and for audio alone.
double MediaSettingsDialog::EditedFrameRate() const {
    return m_d->frameRate;
}

} // namespace oxel::ui::common
