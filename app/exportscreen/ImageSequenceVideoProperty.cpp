/*
 * Builds the settings form of an image-sequence export and keeps its fields consistent with each
 * other. The widgets themselves hold the settings: ApplyDefaults, ReadXml and SetSource fill them,
 * the getters and WriteXml read them back. CodecChange is the centre: it fits the colour depth
 * list to the codec, redraws the sample file name and shows or hides the compression row, so it
 * has to run after each change of codec and before a depth is selected. Size and scale mode are
 * left to the shared Frame() fields, whose loading flag is set while a form is being filled.
 */
#include <exportscreen/ImageSequenceVideoProperty.h>

#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/VideoPropertySupport.h>

#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ScopeGuards.h>

#include <QGridLayout>
#include <QRegularExpressionValidator>
#include <QXmlStreamWriter>

namespace oxel::ui::exportscreen {

namespace {

struct CodeText {
    int code;
    const char* text;
};

constexpr CodeText kCodecs[] = {
    {ImageFormatPNG, "PNG"}, {ImageFormatJPEG, "JPG"}, {ImageFormatBMP, "BMP"}, {ImageFormatEXR, "EXR"}};
// The marked texts are only collected for translation here; the constructor translates them with
// tr() when it fills the list. The codes are the ones WriteExrImage takes, 1000 above OpenEXR's
// own numbers.
constexpr CodeText kCompressions[] = {
    {1000, QT_TRANSLATE_NOOP("oxel::ui::exportscreen::ImageSequenceVideoProperty", "None")},
    {1001,
     QT_TRANSLATE_NOOP("oxel::ui::exportscreen::ImageSequenceVideoProperty", "RLE (run length encoding)")},
    {1002, QT_TRANSLATE_NOOP("oxel::ui::exportscreen::ImageSequenceVideoProperty", "Zip (per scanline)")},
    {1003,
     QT_TRANSLATE_NOOP("oxel::ui::exportscreen::ImageSequenceVideoProperty", "Zip (16 scanline blocks)")},
    {1004,
     QT_TRANSLATE_NOOP("oxel::ui::exportscreen::ImageSequenceVideoProperty", "PIZ (wavelet compression)")},
    {1005, "PXR24"},
    {1006, "B44"},
    {1007, "B44A"}};

// Limits both the typed prefix and a loaded one, through the line edit and IsTypablePrefix.
constexpr int kPrefixLength = 20;

// Letters of every script, digits and underscores, as names of files anywhere may hold; never a
// separator or a dot, so the images stay in the folder chosen for them. Anchored at the very end:
// "$" would let one line break after the name through.
const QRegularExpression& PrefixPattern() {
    // Built once and shared by the field's validator and IsTypablePrefix, so typing and loading
    // follow the same rule.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("\\w+")),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// A prefix that could have been typed: the empty one too.
bool IsTypablePrefix(const QString& prefix) {
    // The pattern needs at least one character, so the empty prefix is let through separately: a
    // user can clear the field. "shot_01" passes, "a/b" and "shot.1" do not.
    return prefix.size() <= kPrefixLength && (prefix.isEmpty() || PrefixPattern().match(prefix).hasMatch());
}

QString PreviewExtension(int codec) {
    switch (codec) {
    case ImageFormatPNG:
        return QStringLiteral(".png");
    case ImageFormatJPEG:
        return QStringLiteral(".jpg");
    case ImageFormatBMP:
        return QStringLiteral(".bmp");
    case ImageFormatEXR:
        return QStringLiteral(".exr");
    default:
        // An unknown code, or no selection, gives a preview without an extension.
        return QString();
    }
}

} // namespace

// Plain pointers, since the widgets belong to their Qt parents.
struct ImageSequenceVideoProperty::Private {
    common::Label* preview = nullptr;
    common::LineEdit* prefix = nullptr;
    common::ComboBox* codec = nullptr;
    common::ComboBox* colorDepth = nullptr;
    // Kept, unlike the other captions, because CodecChange hides it together with its list.
    common::Label* compressionCaption = nullptr;
    common::ComboBox* compression = nullptr;
    // Negative while the number of frames is unknown; UpdatePreview then shows four places.
    int frameTotal = -1;
};

// Builds and connects the widgets but chooses no settings. The two constructors below delegate to
// it and then fill the form, from defaults or from XML, which is also when CodecChange first
// brings the preview and the compression row in line.
ImageSequenceVideoProperty::ImageSequenceVideoProperty(int sourceType, const kcore::KtID& sourceId,
                                                       QWidget* parent)
    : AbstractVideoProperty(this, sourceType, sourceId, parent), m_d(std::make_unique<Private>()) {
    Page() = BuildSettingsPage(this);
    QWidget* content = Page().content;

    m_d->preview = MakeCaption(QString(), content);
    m_d->prefix = new common::LineEdit(QString(), content);
    m_d->prefix->setMaxLength(kPrefixLength);
    m_d->prefix->setValidator(new QRegularExpressionValidator(PrefixPattern(), m_d->prefix));
    m_d->codec = MakeCodeList(content);
    Frame().Make(content);
    m_d->colorDepth = MakeCodeList(content);
    m_d->compressionCaption = MakeCaption(tr("Compression:"), content);
    m_d->compression = MakeCodeList(content);
    m_d->prefix->setFixedWidth(220);

    for (const CodeText& codec : kCodecs)
        AddCodeEntry(m_d->codec, QString::fromLatin1(codec.text), codec.code);
    AddCodeEntry(m_d->colorDepth, tr("24-bit (RGB)"), FormColorDepth24);
    AddCodeEntry(m_d->colorDepth, tr("32-bit (RGBA)"), FormColorDepth32);
    for (const CodeText& method : kCompressions)
        AddCodeEntry(m_d->compression, tr(method.text), method.code);

    QGridLayout* grid = Page().grid;
    AddSettingsRow(grid, 0, nullptr, m_d->preview);
    AddSettingsRow(grid, 1, MakeCaption(tr("Prefix:"), content), m_d->prefix);
    AddSettingsRow(grid, 2, MakeCaption(tr("Codec:"), content), m_d->codec);
    AddSettingsRow(grid, 3, MakeCaption(tr("Width:"), content), Frame().width);
    AddSettingsRow(grid, 4, MakeCaption(tr("Height:"), content), Frame().height);
    AddSettingsRow(grid, 5, MakeCaption(tr("Scale Mode:"), content), Frame().scaleMode);
    AddSettingsRow(grid, 6, MakeCaption(tr("Color Depth:"), content), m_d->colorDepth);
    AddSettingsRow(grid, 7, m_d->compressionCaption, m_d->compression);
    FinishSettingsGrid(grid, 8, 9);

    // Connected only after the lists are filled: the first entry added to an empty combo box
    // becomes current and emits a change, which would run CodecChange on a half-built form.
    connect(m_d->prefix, &QLineEdit::textChanged, this, &ImageSequenceVideoProperty::SlotPrefixTextChanged);
    connect(m_d->prefix, &QLineEdit::editingFinished, this,
            &ImageSequenceVideoProperty::SlotPrefixEditingFinished);
    connect(m_d->codec, &QComboBox::currentIndexChanged, this, &ImageSequenceVideoProperty::SlotCodecChanged);
    ConnectFrameFields(this, Frame());
}

ImageSequenceVideoProperty::ImageSequenceVideoProperty(int sourceType, const kcore::KtID& sourceId,
                                                       const project::ProjectPtr& project, QWidget* parent)
    : ImageSequenceVideoProperty(sourceType, sourceId, parent) {
    ApplyDefaults(project);
}

ImageSequenceVideoProperty::ImageSequenceVideoProperty(int sourceType, const kcore::KtID& sourceId,
                                                       const project::ProjectPtr& project,
                                                       QXmlStreamReader& reader, QWidget* parent)
    : ImageSequenceVideoProperty(sourceType, sourceId, parent) {
    // ReadXml may throw. The delegated constructor has finished by then, so the destructor runs
    // and the widgets already built are released.
    ReadXml(project, reader);
}

ImageSequenceVideoProperty::~ImageSequenceVideoProperty() = default;

// Shows the size of the source's settings; when Bind yields none, the size fields keep what they
// hold.
void ImageSequenceVideoProperty::ResetFromSource(const project::ProjectPtr& project) {
    if (const project::AudioVideoSettings* settings = Frame().Bind(project))
        Frame().ShowSize(settings->Width(), settings->Height());
}

void ImageSequenceVideoProperty::ApplyDefaults(const project::ProjectPtr& project) {
    Frame().loading = true;
    ResetFromSource(project);
    {
        const common::SignalBlocker blocker(m_d->prefix);
        m_d->prefix->setText(QObject::tr("image"));
    }
    SelectCode(m_d->codec, ImageFormatPNG);
    // Called directly because PNG may already be the current entry, and Qt then emits no change.
    // It must come before the depth is selected, since it may rebuild that list.
    CodecChange();
    SelectCode(Frame().scaleMode, 2);
    SelectCode(m_d->colorDepth, FormColorDepth24);
    SelectCode(m_d->compression, 1004);
    Frame().loading = false;
}

// Fills the form from a "Video" element, the counterpart of WriteXml. A wrong element name or a
// prefix that could not have been typed ends it with a ScreenXmlException.
void ImageSequenceVideoProperty::ReadXml(const project::ProjectPtr& project, QXmlStreamReader& reader) {
    Frame().loading = true;
    if (reader.name() != QLatin1String("Video"))
        throw common::ScreenXmlException(0, QStringLiteral("Failed to load video encoder"), QString());
    const unsigned version = common::ReadVersionAttribute(reader, 1);
    // Only binds the project: the size is read from the element below, not taken from the source
    // as in ResetFromSource.
    Frame().Bind(project);
    const QString prefix =
        QString::fromStdWString(common::ReadStringAttribute(reader, QStringLiteral("Prefix")));
    // A saved prefix goes where a typed one goes: it must be one that could have been typed.
    if (!IsTypablePrefix(prefix))
        throw common::ScreenXmlException(reader.lineNumber(), QStringLiteral("Invalid attribute value"),
                                         QStringLiteral("Prefix"));
    {
        const common::SignalBlocker blocker(m_d->prefix);
        // setText does not consult the validator, so the check above is what keeps separators and
        // dots out.
        m_d->prefix->setText(prefix);
    }
    SelectCode(m_d->codec, static_cast<int>(ReadCodecAttribute(reader, QStringLiteral("Codec"))));
    // Decides which depths the list offers, so it precedes the saved depth. If the form showed BMP
    // and the element says PNG with 32 bits, the 32-bit entry exists only after this call.
    CodecChange();
    Frame().ReadSize(reader);
    SelectCode(Frame().scaleMode,
               static_cast<int>(ReadScaleModeAttribute(reader, QStringLiteral("ScaleMode"))));
    SelectCode(m_d->colorDepth,
               static_cast<int>(ReadColorDepthAttribute(reader, QStringLiteral("ColorDepth"))));
    // An element of version 0 is not asked for the attribute and gets 1004 (PIZ), the same value
    // as in ApplyDefaults.
    const int compression =
        version >= 1 ? static_cast<int>(ReadExrCompressionAttribute(reader, QStringLiteral("ExrCompression")))
                     : 1004;
    SelectCode(m_d->compression, compression);
    Frame().loading = false;
}

// Makes depth list, preview and compression row follow the current codec. Going from PNG at 32
// bits to JPG removes the 32-bit entry and selects 24; going back to PNG restores the entry but
// leaves 24 selected, as the earlier choice is not kept.
void ImageSequenceVideoProperty::CodecChange() {
    const int codec = CurrentCode(m_d->codec);
    // Read before the list is touched, since clearing it or removing an entry changes the
    // selection.
    const int remembered = CurrentCode(m_d->colorDepth);
    // Only PNG and EXR keep an alpha channel.
    if (codec == ImageFormatPNG || codec == ImageFormatEXR) {
        if (!HasCode(m_d->colorDepth, FormColorDepth32)) {
            {
                const common::SignalBlocker blocker(m_d->colorDepth);
                m_d->colorDepth->clear();
            }
            AddCodeEntry(m_d->colorDepth, tr("24-bit (RGB)"), FormColorDepth24);
            AddCodeEntry(m_d->colorDepth, tr("32-bit (RGBA)"), FormColorDepth32);
            SelectCode(m_d->colorDepth, remembered);
        }
    } else if (HasCode(m_d->colorDepth, FormColorDepth32)) {
        {
            const common::SignalBlocker blocker(m_d->colorDepth);
            m_d->colorDepth->removeItem(m_d->colorDepth->FindData(FormColorDepth32));
        }
        SelectCode(m_d->colorDepth, remembered == FormColorDepth32 ? int(FormColorDepth24) : remembered);
    }
    UpdatePreview();
    const bool exr = codec == ImageFormatEXR;
    m_d->compressionCaption->setVisible(exr);
    // Hiding the list does not change its selection, so the chosen method is still there when EXR
    // is picked again.
    m_d->compression->setVisible(exr);
}

// Shows the pattern of the file names, with an X for each digit of the frame number. With prefix
// "image", PNG and no known total this is "imageXXXX.png"; a known total sets the number of places
// through DigitCount.
void ImageSequenceVideoProperty::UpdatePreview() {
    const int places = m_d->frameTotal < 0 ? 4 : DigitCount(m_d->frameTotal);
    m_d->preview->setText(m_d->prefix->text() + QString(places, QLatin1Char('X')) +
                          PreviewExtension(CurrentCode(m_d->codec)));
}

void ImageSequenceVideoProperty::SetFrameTotal(int frames) {
    m_d->frameTotal = frames;
    UpdatePreview();
}

// Moves the form to another source: the size is taken anew, while prefix, depth and compression
// stay unless losing EXR forces a change. EXR is taken off the codec list and nothing here puts it
// back, so later calls skip that block.
void ImageSequenceVideoProperty::SetSource(const project::ProjectPtr& project, int sourceType,
                                           const kcore::KtID& sourceId) {
    Frame().Rebind(sourceType, sourceId);
    ResetFromSource(project);
    Frame().UpdateScaleModeEnabled();
    const int exrIndex = m_d->codec->FindData(ImageFormatEXR);
    if (exrIndex >= 0) {
        const int current = CurrentCode(m_d->codec);
        {
            // Removing the current entry makes Qt pick a neighbour and emit a change. The signal
            // is held back so that CodecChange runs once, on the codec selected below.
            const common::SignalBlocker blocker(m_d->codec);
            m_d->codec->removeItem(exrIndex);
        }
        // A form that stood on EXR falls back to PNG, which also offers both depths; any other
        // codec is kept.
        SelectCode(m_d->codec, current == ImageFormatEXR ? int(ImageFormatPNG) : current);
        CodecChange();
    }
    EmitPropertyIsInvalid(false);
    if (layout() != nullptr)
        layout()->invalidate();
}

void ImageSequenceVideoProperty::SlotPrefixTextChanged(QString) {
    // While the form is being filled, CodecChange draws the preview once prefix and codec are both
    // set.
    if (!Frame().loading)
        UpdatePreview();
}

void ImageSequenceVideoProperty::SlotPrefixEditingFinished() {
    UpdatePreview();
}

void ImageSequenceVideoProperty::SlotCodecChanged(int) {
    CodecChange();
    // The compression row may have appeared or gone, so the layout has to compute its size again.
    if (layout() != nullptr)
        layout()->invalidate();
}

// This slot and the three after it only pass the field on to Frame(); no size rule is kept here.
void ImageSequenceVideoProperty::SlotWidthTextChanged(QString text) {
    Frame().SizeTyped(Frame().width, text);
}

void ImageSequenceVideoProperty::SlotHeightTextChanged(QString text) {
    Frame().SizeTyped(Frame().height, text);
}

void ImageSequenceVideoProperty::SlotWidthEditingFinished() {
    Frame().SizeFinished(Frame().width);
}

void ImageSequenceVideoProperty::SlotHeightEditingFinished() {
    Frame().SizeFinished(Frame().height);
}

// Nothing to update: preview, depth list and compression row do not depend on the scale mode.
void ImageSequenceVideoProperty::SlotScaleModeChanged(int) {}

int ImageSequenceVideoProperty::ExportFormat() const {
    return ExportFormatImageSequence;
}

// Writes the codes as numbers under the attribute names ReadXml looks for. Version 1 is what makes
// ReadXml read ExrCompression, which is written for every codec, so the method survives saving a
// PNG form.
void ImageSequenceVideoProperty::WriteXml(QXmlStreamWriter& writer) const {
    writer.writeStartElement(QStringLiteral("Video"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("Prefix"), Prefix());
    writer.writeAttribute(QStringLiteral("Codec"), QString::number(Codec()));
    Frame().WriteSize(writer);
    writer.writeAttribute(QStringLiteral("ColorDepth"), QString::number(ColorDepth()));
    writer.writeAttribute(QStringLiteral("ExrCompression"), QString::number(ExrCompression()));
    writer.writeEndElement();
}

// The getters from here on read the widgets directly, so they return what the form shows at that
// moment, including a prefix still being typed or left empty.
QString ImageSequenceVideoProperty::Prefix() const {
    return m_d->prefix->text();
}
int ImageSequenceVideoProperty::Codec() const {
    return CurrentCode(m_d->codec);
}
int ImageSequenceVideoProperty::ColorDepth() const {
    return CurrentCode(m_d->colorDepth);
}
int ImageSequenceVideoProperty::ExrCompression() const {
    return CurrentCode(m_d->compression);
}
QString ImageSequenceVideoProperty::PreviewText() const {
    return m_d->preview->text();
}
common::LineEdit* ImageSequenceVideoProperty::PrefixEdit() const {
    return m_d->prefix;
}
common::ComboBox* ImageSequenceVideoProperty::CodecList() const {
    return m_d->codec;
}
common::ComboBox* ImageSequenceVideoProperty::ColorDepthList() const {
    return m_d->colorDepth;
}
common::ComboBox* ImageSequenceVideoProperty::CompressionList() const {
    return m_d->compression;
}

} // namespace oxel::ui::exportscreen
