/*
 * Builds and runs the settings form for AVI video export and keeps its fields consistent with the
 * chosen codec. Values come from a project source through ResetFromSource, from saved XML through
 * ReadXml, or from the user through the slots. These paths meet in CodecChange, which rebuilds the
 * lists that depend on the codec and, for DV, fixes size and frame rate. CheckDV then marks fields
 * that break the DV rules and reports the result. The DV system and aspect choice live in Private
 * beside the widgets, because the lists are emptied and refilled on a codec change.
 */
#include <exportscreen/AVIVideoProperty.h>

#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/VideoPropertySupport.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ScopeGuards.h>
#include <kit/ToolButton.h>
#include <model/SettingsNames.h>

#include <QGridLayout>
#include <QXmlStreamWriter>

#include <cfloat>

namespace oxel::ui::exportscreen {

namespace {

// ReadXml passes kPAL and kUncompressed as the lower and upper bound of the codes it accepts, so
// the order of the enum values matters.
constexpr int kPAL = AviCodecDVPAL;
constexpr int kNTSC = AviCodecDVNTSC;
constexpr int kUncompressed = AviCodecUncompressed;

bool IsDV(int codec) {
    return codec == kPAL || codec == kNTSC;
}

} // namespace

struct AVIVideoProperty::Private {
    // 0 is PAL and 1 is NTSC. It keeps the last DV system while the codec is uncompressed.
    int dvSystem = 0;
    // 0 or 1, the first or second of the two aspect ratios of the DV system. The list code is the
    // system's first code plus this: 3 + 1 = 4 for PAL, 1 + 1 = 2 for NTSC.
    int dvAspect = 0;
    common::ComboBox* codec = nullptr;
    common::ComboBox* frameRate = nullptr;
    common::Label* fieldTypeCaption = nullptr;
    common::ComboBox* fieldType = nullptr;
    common::Label* aspectCaption = nullptr;
    common::ComboBox* aspect = nullptr;
    common::ComboBox* colorDepth = nullptr;
    // In the order width, height, frame rate, the same order as the checks in CheckDV and the
    // index of WarningButton.
    common::ToolButton* warnings[3] = {};
};

// Only builds the widgets and connects them. The other two constructors delegate here first, so
// the fields exist before values are loaded into them.
AVIVideoProperty::AVIVideoProperty(int sourceType, const kcore::KtID& sourceId, QWidget* parent)
    : AbstractVideoProperty(this, sourceType, sourceId, parent), m_d(std::make_unique<Private>()) {
    Page() = BuildSettingsPage(this);
    QWidget* content = Page().content;

    m_d->codec = MakeCodeList(content);
    Frame().Make(content);
    m_d->frameRate = MakeFrameRateBox(content);
    m_d->fieldTypeCaption = MakeCaption(tr("Field Type:"), content);
    m_d->fieldType = MakeCodeList(content);
    m_d->aspectCaption = MakeCaption(tr("Aspect Ratio:"), content);
    m_d->aspect = MakeCodeList(content);
    m_d->colorDepth = MakeCodeList(content);
    for (common::ToolButton*& warning : m_d->warnings)
        warning = MakeWarningButton(QString(), content);

    AddCodeEntry(m_d->codec, QStringLiteral("DV PAL"), kPAL);
    AddCodeEntry(m_d->codec, QStringLiteral("DV NTSC"), kNTSC);
    AddCodeEntry(m_d->codec, QStringLiteral("Uncompressed"), kUncompressed);
    // Field type codes start at 1 but the names are counted from 0, so code 1 takes name 0 and
    // code 3 takes name 2.
    for (int type = 1; type <= 3; ++type)
        AddCodeEntry(m_d->fieldType, projectscreen::FieldOrderName(type - 1), type);
    AddCodeEntry(m_d->colorDepth, tr("24-bit (RGB)"), 1000);
    AddCodeEntry(m_d->colorDepth, tr("32-bit (RGBA)"), 1001);

    QGridLayout* grid = Page().grid;
    AddSettingsRow(grid, 0, MakeCaption(tr("Codec:"), content), m_d->codec);
    AddSettingsRow(grid, 1, MakeCaption(tr("Width:"), content), Frame().width, m_d->warnings[0]);
    AddSettingsRow(grid, 2, MakeCaption(tr("Height:"), content), Frame().height, m_d->warnings[1]);
    AddSettingsRow(grid, 3, MakeCaption(tr("Scale Mode:"), content), Frame().scaleMode);
    AddSettingsRow(grid, 4, MakeCaption(tr("Frame Rate:"), content), m_d->frameRate, m_d->warnings[2]);
    AddSettingsRow(grid, 5, m_d->fieldTypeCaption, m_d->fieldType);
    AddSettingsRow(grid, 6, m_d->aspectCaption, m_d->aspect);
    AddSettingsRow(grid, 7, MakeCaption(tr("Color Depth:"), content), m_d->colorDepth);
    FinishSettingsGrid(grid, 8, 9);

    // Connected after the lists are filled, so filling them runs no slot. Field type and color
    // depth have no slot here; their values are read when asked for.
    connect(m_d->codec, &QComboBox::currentIndexChanged, this, &AVIVideoProperty::SlotCodecChanged);
    ConnectFrameFields(this, Frame());
    ConnectFrameRateBox(this, m_d->frameRate);
    connect(m_d->aspect, &QComboBox::currentIndexChanged, this, &AVIVideoProperty::SlotAspectRatioChanged);
}

AVIVideoProperty::AVIVideoProperty(int sourceType, const kcore::KtID& sourceId,
                                   const project::ProjectPtr& project, QWidget* parent)
    : AVIVideoProperty(sourceType, sourceId, parent) {
    Frame().loading = true;
    ResetFromSource(project);
    // A page made from a source starts on scale mode code 2, while one made from XML takes the
    // code from its ScaleMode attribute.
    SelectCode(Frame().scaleMode, 2);
    Frame().loading = false;
}

AVIVideoProperty::AVIVideoProperty(int sourceType, const kcore::KtID& sourceId,
                                   const project::ProjectPtr& project, QXmlStreamReader& reader,
                                   QWidget* parent)
    : AVIVideoProperty(sourceType, sourceId, parent) {
    // This can throw ScreenXmlException. The constructor delegated to has finished by then, so the
    // destructor runs and the widgets are released.
    ReadXml(project, reader);
}

// Defined here because the unique_ptr can delete Private only where the struct is complete.
AVIVideoProperty::~AVIVideoProperty() = default;

void AVIVideoProperty::WriteSize(int width, int height, double frameRate) {
    Frame().ShowSize(width, height);
    // Without the blocker the new text would come back through SlotFrameRateTextChanged as if the
    // user had typed it.
    const common::SignalBlocker blocker(m_d->frameRate);
    m_d->frameRate->setEditText(common::FrameRateText(frameRate));
}

// Guesses the codec from the source: DV when its field type, aspect ratio, size and rate all fit
// one of the two systems, uncompressed otherwise. When no settings can be bound, the form keeps
// its values.
void AVIVideoProperty::ResetFromSource(const project::ProjectPtr& project) {
    const project::AudioVideoSettings* bound = Frame().Bind(project);
    if (bound == nullptr)
        return;
    const project::AudioVideoSettings& settings = *bound;
    const int width = settings.Width();
    const int height = settings.Height();
    const double rate = settings.FrameRate();
    const int fields = static_cast<int>(settings.Fields());
    // Moves the source's 0 to 2 to the list's codes 1 to 3; a value outside that range becomes 1.
    const int fieldType = fields >= 0 && fields <= 2 ? fields + 1 : 1;
    const int par = static_cast<int>(settings.PixelAspectRatio());
    const int aspect = par >= 0 && par <= 7 ? par : 0;

    int codec = kUncompressed;
    // Field type 1 rules DV out, the same rule by which ReadXml refuses it.
    if (fieldType != 1) {
        // qFuzzyCompare tolerates only about one part in 10^12, so a rate of 30000/1001 does not
        // count as 29.97. A 720x480 source at 29.97 with aspect 2 gives NTSC with dvAspect 1.
        if ((aspect == 1 || aspect == 2) && width == 720 && height == 480 && qFuzzyCompare(rate, 29.97)) {
            codec = kNTSC;
            m_d->dvSystem = 1;
            m_d->dvAspect = aspect == 2 ? 1 : 0;
        } else if ((aspect == 3 || aspect == 4) && width == 720 && height == 576 &&
                   qFuzzyCompare(rate, 25.0)) {
            codec = kPAL;
            m_d->dvSystem = 0;
            m_d->dvAspect = aspect == 4 ? 1 : 0;
        }
    }
    WriteSize(width, height, rate);
    SelectCode(m_d->codec, codec);
    // Called outright because selecting a code that is already current changes no index and so
    // emits no signal. dvAspect has to be set before this, since the aspect list is selected from
    // it.
    CodecChange();
    // Has to follow CodecChange, which refills this list. For DV it now offers 2 and 3, and the
    // source's own order is picked here.
    SelectCode(m_d->fieldType, fieldType);
}

// Brings the rest of the form in line with the codec now selected. It can run repeatedly, since
// each list it fills is emptied first.
void AVIVideoProperty::CodecChange() {
    const int codec = CurrentCode(m_d->codec);
    const bool dv = IsDV(codec);
    // For DV the field type is hidden, not unset: FieldType and WriteXml still report its code.
    m_d->fieldTypeCaption->setVisible(codec == kUncompressed);
    m_d->fieldType->setVisible(codec == kUncompressed);
    m_d->aspectCaption->setVisible(dv);
    m_d->aspect->setVisible(dv);

    // Read before the list is cleared, since clearing loses the selection.
    int fieldType = CurrentCode(m_d->fieldType);
    {
        const common::SignalBlocker blocker(m_d->fieldType);
        m_d->fieldType->clear();
    }
    if (codec == kUncompressed) {
        AddCodeEntry(m_d->fieldType, projectscreen::FieldOrderName(0), 1);
        fieldType = 1;
    } else if (dv) {
        AddCodeEntry(m_d->fieldType, projectscreen::FieldOrderName(1), 2);
        AddCodeEntry(m_d->fieldType, projectscreen::FieldOrderName(2), 3);
        // A choice of 3 survives a change between the DV systems; anything else, such as the 1
        // left by uncompressed, becomes 2.
        if (fieldType != 3)
            fieldType = 2;
    }
    SelectCode(m_d->fieldType, fieldType);

    const bool locked = dv;
    if (dv) {
        const bool pal = codec == kPAL;
        const int first = pal ? 3 : 1;
        {
            const common::SignalBlocker blocker(m_d->aspect);
            m_d->aspect->clear();
        }
        AddCodeEntry(m_d->aspect, projectscreen::PixelAspectRatioName(first), first);
        AddCodeEntry(m_d->aspect, projectscreen::PixelAspectRatioName(first + 1), first + 1);
        SelectCode(m_d->aspect, first + m_d->dvAspect);
        // DV has one fixed size and rate per system. Going back to uncompressed writes nothing
        // here, so 720x576 at 25 stays in the fields as an editable starting point.
        WriteSize(720, pal ? 576 : 480, pal ? 25.0 : 29.97);
    }
    Frame().width->setEnabled(!locked);
    Frame().height->setEnabled(!locked);
    m_d->frameRate->setEnabled(!locked);

    {
        const common::SignalBlocker blocker(m_d->colorDepth);
        m_d->colorDepth->clear();
    }
    AddCodeEntry(m_d->colorDepth, tr("24-bit (RGB)"), 1000);
    if (codec == kUncompressed)
        AddCodeEntry(m_d->colorDepth, tr("32-bit (RGBA)"), 1001);
    {
        const common::SignalBlocker blocker(m_d->colorDepth);
        // Falls back to 24-bit on each codec change, so a caller that wants 32-bit must select it
        // after this method, as ReadXml does.
        m_d->colorDepth->setCurrentIndex(0);
    }
    Frame().UpdateScaleModeEnabled();
}

// Compares the fields with the DV system's fixed values. With the uncompressed codec nothing
// counts as wrong, so the same pass removes marks left from before.
void AVIVideoProperty::CheckDV() {
    const int codec = CurrentCode(m_d->codec);
    bool wrong[3] = {false, false, false};
    QString message;
    if (IsDV(codec)) {
        // Goes by dvSystem and not by the codec, so the two must be kept in step before this is
        // called.
        const bool pal = m_d->dvSystem == 0;
        wrong[0] = Width() != 720;
        wrong[1] = Height() != (pal ? 576 : 480);
        wrong[2] = !qFuzzyCompare(FrameRate(), pal ? 25.0 : 29.97);
        message = pal ? tr("In order to export to DV PAL, the settings must be 720x576 @ 25.0fps")
                      : tr("In order to export to DV NTSC, the settings must be 720x480 @ 29.97fps");
    }
    const auto mode = [](bool bad) {
        return bad ? common::LineEdit::AlertDisplay : common::LineEdit::NormalDisplay;
    };
    Frame().width->SetDisplayMode(mode(wrong[0]));
    Frame().height->SetDisplayMode(mode(wrong[1]));
    m_d->frameRate->SetDisplayMode(mode(wrong[2]));
    const bool invalid = wrong[0] || wrong[1] || wrong[2];
    for (int i = 0; i < 3; ++i) {
        // One wrong value gives all three buttons the message, but only those beside a wrong field
        // become visible.
        if (invalid)
            m_d->warnings[i]->SetTooltipContent(
                message, QPixmap(QStringLiteral(":/Icons/Special/exclamation_large.png")));
        m_d->warnings[i]->setVisible(wrong[i]);
    }
    // Sent after each check, valid or not, so a listener also learns when the form is in order
    // again.
    EmitPropertyIsInvalid(invalid);
}

// Fills the form from a Video element and throws ScreenXmlException when the element has another
// name or its DV settings contradict each other.
void AVIVideoProperty::ReadXml(const project::ProjectPtr& project, QXmlStreamReader& reader) {
    Frame().loading = true;
    const auto refuse = [] {
        return common::ScreenXmlException(0, QStringLiteral("Failed to load video encoder"), QString());
    };
    if (reader.name() != QLatin1String("Video"))
        throw refuse();
    common::ReadVersionAttribute(reader, 1);
    Frame().Bind(project);
    SelectCode(Frame().scaleMode,
               static_cast<int>(ReadScaleModeAttribute(reader, QStringLiteral("ScaleMode"))));
    const int codec =
        static_cast<int>(ReadUIntAttributeInRange(reader, QStringLiteral("Codec"), kPAL, kUncompressed));
    const int fieldType = static_cast<int>(ReadFieldTypeAttribute(reader, QStringLiteral("FieldType")));
    const int aspect = static_cast<int>(ReadAspectRatioAttribute(reader, QStringLiteral("AspectRatio")));
    const int colorDepth = static_cast<int>(ReadColorDepthAttribute(reader, QStringLiteral("ColorDepth")));
    if (IsDV(codec)) {
        // DV allows neither field type 1 nor 32-bit color, matching the entries CodecChange offers
        // for it.
        if (fieldType == 1 || colorDepth == FormColorDepth32)
            throw refuse();
        const bool pal = codec == kPAL;
        m_d->dvSystem = pal ? 0 : 1;
        // The system's first code gives 0 and any other gives 1: for PAL, 3 becomes 0 and 4
        // becomes 1.
        m_d->dvAspect = aspect == (pal ? 3 : 1) ? 0 : 1;
        // Selected before CodecChange, which carries the current field type over into the rebuilt
        // list; a stored 3 would otherwise be lost to the default 2.
        SelectCode(m_d->fieldType, fieldType);
        // For DV the size and frame rate in the XML are not read; the system's fixed values are
        // used instead.
        WriteSize(720, pal ? 576 : 480, pal ? 25.0 : 29.97);
        SelectCode(m_d->codec, codec);
        CodecChange();
    } else {
        SelectCode(m_d->fieldType, fieldType);
        Frame().ReadSize(reader);
        const double rate =
            common::ReadDoubleAttribute(reader, QStringLiteral("FrameRate"), 0, DBL_MAX, false);
        WriteSize(Frame().Width(), Frame().Height(), rate);
        SelectCode(m_d->codec, codec);
        CodecChange();
        // Comes last because CodecChange has just reset the depth to 24-bit.
        SelectCode(m_d->colorDepth, colorDepth);
    }
    Frame().loading = false;
}

void AVIVideoProperty::SetSource(const project::ProjectPtr& project, int sourceType,
                                 const kcore::KtID& sourceId) {
    // The new source must be in place first, since ResetFromSource binds the project's settings
    // through the frame.
    Frame().Rebind(sourceType, sourceId);
    ResetFromSource(project);
    Frame().UpdateScaleModeEnabled();
    CheckDV();
}

void AVIVideoProperty::SlotCodecChanged(int index) {
    const int codec = m_d->codec->itemData(index).toInt();
    if (codec == kPAL)
        m_d->dvSystem = 0;
    else if (codec == kNTSC)
        m_d->dvSystem = 1;
    else if (codec != kUncompressed)
        return;
    // The DV values are written before they are checked, so a switch to DV is judged by the new
    // numbers and not by those of the previous codec.
    CodecChange();
    CheckDV();
}

// Turns the list code back into the 0 or 1 of dvAspect: 4 under PAL gives 1, and 1 under NTSC
// gives 0. A code that does not belong to the current system, such as the 0 read from an emptied
// list, leaves the choice alone.
void AVIVideoProperty::SlotAspectRatioChanged(int index) {
    const int code = m_d->aspect->itemData(index).toInt();
    const int codec = CurrentCode(m_d->codec);
    if (codec == kPAL && (code == 3 || code == 4))
        m_d->dvAspect = code - 3;
    else if (codec == kNTSC && (code == 1 || code == 2))
        m_d->dvAspect = code - 1;
}

void AVIVideoProperty::SlotWidthTextChanged(QString text) {
    Frame().SizeTyped(Frame().width, text);
}

void AVIVideoProperty::SlotHeightTextChanged(QString text) {
    Frame().SizeTyped(Frame().height, text);
}

// The DV check waits until editing ends and the frame accepts the value, so a half-typed number
// raises no warning.
void AVIVideoProperty::SlotWidthEditingFinished() {
    if (Frame().SizeFinished(Frame().width))
        CheckDV();
}

void AVIVideoProperty::SlotHeightEditingFinished() {
    if (Frame().SizeFinished(Frame().height))
        CheckDV();
}

// No DV rule depends on the scale mode, so there is nothing to check again.
void AVIVideoProperty::SlotScaleModeChanged(int) {}

void AVIVideoProperty::SlotFrameRateTextChanged(QString frameRate) {
    Frame().FrameRateTyped(m_d->frameRate, frameRate);
}

void AVIVideoProperty::SlotFrameRateEditingFinished() {
    // As with the size fields, typing is only passed on and the DV check runs once the rate is
    // accepted.
    if (Frame().FrameRateFinished(m_d->frameRate))
        CheckDV();
}

int AVIVideoProperty::ExportFormat() const {
    return ExportFormatAVI;
}

// Writes the attributes under the names ReadXml looks for, so a change to one side needs the same
// change on the other.
void AVIVideoProperty::WriteXml(QXmlStreamWriter& writer) const {
    writer.writeStartElement(QStringLiteral("Video"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("Codec"), QString::number(Codec()));
    Frame().WriteSize(writer);
    writer.writeAttribute(QStringLiteral("FrameRate"), common::FrameRateText(FrameRate()));
    writer.writeAttribute(QStringLiteral("FieldType"), QString::number(FieldType()));
    // The list stays empty until a DV codec has been selected once, and then 0 is written. After a
    // return to uncompressed it still holds its last DV code, because CodecChange refills it only
    // for DV.
    const int aspect = m_d->aspect->count() > 0 ? CurrentCode(m_d->aspect) : 0;
    writer.writeAttribute(QStringLiteral("AspectRatio"), QString::number(aspect));
    writer.writeAttribute(QStringLiteral("ColorDepth"), QString::number(ColorDepth()));
    writer.writeEndElement();
}

int AVIVideoProperty::Codec() const {
    return CurrentCode(m_d->codec);
}
double AVIVideoProperty::FrameRate() const {
    return FrameRateValue(m_d->frameRate);
}
int AVIVideoProperty::FieldType() const {
    return CurrentCode(m_d->fieldType);
}
// Reports the last DV system even while the codec is uncompressed, so check Codec first.
int AVIVideoProperty::DVType() const {
    return m_d->dvSystem;
}
int AVIVideoProperty::DVAspectRatio() const {
    return m_d->dvAspect;
}
int AVIVideoProperty::BitsPerPixel() const {
    return ColorDepth() == FormColorDepth32 ? 32 : 24;
}
int AVIVideoProperty::ColorDepth() const {
    return CurrentCode(m_d->colorDepth);
}
common::ComboBox* AVIVideoProperty::CodecList() const {
    return m_d->codec;
}
common::ComboBox* AVIVideoProperty::FrameRateBox() const {
    return m_d->frameRate;
}
common::ComboBox* AVIVideoProperty::FieldTypeList() const {
    return m_d->fieldType;
}
common::ComboBox* AVIVideoProperty::AspectRatioList() const {
    return m_d->aspect;
}
common::ComboBox* AVIVideoProperty::ColorDepthList() const {
    return m_d->colorDepth;
}
common::ToolButton* AVIVideoProperty::WarningButton(int which) const {
    // 0 is width, 1 height and 2 frame rate; another index gives null.
    return which >= 0 && which < 3 ? m_d->warnings[which] : nullptr;
}

} // namespace oxel::ui::exportscreen
