#include <exportscreen/ImageSequenceVideoProperty.h>

#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/VideoPropertySupport.h>

#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <common/kit/ComboBox.h>
#include <common/kit/Label.h>
#include <common/kit/LineEdit.h>
#include <common/kit/ScopeGuards.h>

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
constexpr CodeText kCompressions[] = {{1000, QT_TRANSLATE_NOOP("oxel::ui::exportscreen::ImageSequenceVideoProperty", "None")},
                                      {1001, QT_TRANSLATE_NOOP("oxel::ui::exportscreen::ImageSequenceVideoProperty", "RLE (run length encoding)")},
                                      {1002, QT_TRANSLATE_NOOP("oxel::ui::exportscreen::ImageSequenceVideoProperty", "Zip (per scanline)")},
                                      {1003, QT_TRANSLATE_NOOP("oxel::ui::exportscreen::ImageSequenceVideoProperty", "Zip (16 scanline blocks)")},
                                      {1004, QT_TRANSLATE_NOOP("oxel::ui::exportscreen::ImageSequenceVideoProperty", "PIZ (wavelet compression)")},
                                      {1005, "PXR24"},
                                      {1006, "B44"},
                                      {1007, "B44A"}};

constexpr int kPrefixLength = 20;

// Letters of every script, digits and underscores, as names of files anywhere may hold; never a
// separator or a dot, so the images stay in the folder chosen for them.
const QRegularExpression& PrefixPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\w+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// A prefix that could have been typed: the empty one too.
bool IsTypablePrefix(const QString& prefix) {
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
        return QString();
    }
}

} // namespace

struct ImageSequenceVideoProperty::Private {
    Private(int sourceType, const kcore::KtID& sourceId) : frame(sourceType, sourceId) {}
    FrameFields frame;
    common::Label* preview = nullptr;
    common::LineEdit* prefix = nullptr;
    common::ComboBox* codec = nullptr;
    common::ComboBox* colorDepth = nullptr;
    common::Label* compressionCaption = nullptr;
    common::ComboBox* compression = nullptr;
    SettingsPage page;
    int frameTotal = -1;
};

ImageSequenceVideoProperty::ImageSequenceVideoProperty(int sourceType, const kcore::KtID& sourceId, QWidget* parent)
    : AbstractVideoProperty(parent), m_d(std::make_unique<Private>(sourceType, sourceId)) {
    m_d->page = BuildSettingsPage(this);
    QWidget* content = m_d->page.content;

    m_d->preview = MakeCaption(QString(), content);
    m_d->prefix = new common::LineEdit(QString(), content);
    m_d->prefix->setMaxLength(kPrefixLength);
    m_d->prefix->setValidator(new QRegularExpressionValidator(PrefixPattern(), m_d->prefix));
    m_d->codec = MakeCodeList(content);
    m_d->frame.Make(content);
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

    QGridLayout* grid = m_d->page.grid;
    AddSettingsRow(grid, 0, nullptr, m_d->preview);
    AddSettingsRow(grid, 1, MakeCaption(tr("Prefix:"), content), m_d->prefix);
    AddSettingsRow(grid, 2, MakeCaption(tr("Codec:"), content), m_d->codec);
    AddSettingsRow(grid, 3, MakeCaption(tr("Width:"), content), m_d->frame.width);
    AddSettingsRow(grid, 4, MakeCaption(tr("Height:"), content), m_d->frame.height);
    AddSettingsRow(grid, 5, MakeCaption(tr("Scale Mode:"), content), m_d->frame.scaleMode);
    AddSettingsRow(grid, 6, MakeCaption(tr("Color Depth:"), content), m_d->colorDepth);
    AddSettingsRow(grid, 7, m_d->compressionCaption, m_d->compression);
    FinishSettingsGrid(grid, 8, 9);

    connect(m_d->prefix, &QLineEdit::textChanged, this, &ImageSequenceVideoProperty::SlotPrefixTextChanged);
    connect(m_d->prefix, &QLineEdit::editingFinished, this, &ImageSequenceVideoProperty::SlotPrefixEditingFinished);
    connect(m_d->codec, &QComboBox::currentIndexChanged, this, &ImageSequenceVideoProperty::SlotCodecChanged);
    ConnectFrameFields(this, m_d->frame);
}

ImageSequenceVideoProperty::ImageSequenceVideoProperty(int sourceType, const kcore::KtID& sourceId,
                                                       const project::ProjectPtr& project, QWidget* parent)
    : ImageSequenceVideoProperty(sourceType, sourceId, parent) {
    ApplyDefaults(project);
}

ImageSequenceVideoProperty::ImageSequenceVideoProperty(int sourceType, const kcore::KtID& sourceId,
                                                       const project::ProjectPtr& project, QXmlStreamReader& reader,
                                                       QWidget* parent)
    : ImageSequenceVideoProperty(sourceType, sourceId, parent) {
    ReadXml(project, reader);
}

ImageSequenceVideoProperty::~ImageSequenceVideoProperty() = default;

void ImageSequenceVideoProperty::ResetFromSource(const project::ProjectPtr& project) {
    if (const project::AudioVideoSettings* settings = m_d->frame.Bind(project))
        m_d->frame.ShowSize(settings->Width(), settings->Height());
}

void ImageSequenceVideoProperty::ApplyDefaults(const project::ProjectPtr& project) {
    m_d->frame.loading = true;
    ResetFromSource(project);
    {
        const common::SignalBlocker blocker(m_d->prefix);
        m_d->prefix->setText(QObject::tr("image"));
    }
    SelectCode(m_d->codec, ImageFormatPNG);
    CodecChange();
    SelectCode(m_d->frame.scaleMode, 2);
    SelectCode(m_d->colorDepth, FormColorDepth24);
    SelectCode(m_d->compression, 1004);
    m_d->frame.loading = false;
}

void ImageSequenceVideoProperty::ReadXml(const project::ProjectPtr& project, QXmlStreamReader& reader) {
    m_d->frame.loading = true;
    if (reader.name() != QLatin1String("Video"))
        throw common::ScreenXmlException(0, QStringLiteral("Failed to load video encoder"), QString());
    const unsigned version = common::ReadVersionAttribute(reader, 1);
    m_d->frame.Bind(project);
    const QString prefix = QString::fromStdWString(common::ReadStringAttribute(reader, QStringLiteral("Prefix")));
    // A saved prefix goes where a typed one goes: it must be one that could have been typed.
    if (!IsTypablePrefix(prefix))
        throw common::ScreenXmlException(reader.lineNumber(), QStringLiteral("Invalid attribute value"),
                                         QStringLiteral("Prefix"));
    {
        const common::SignalBlocker blocker(m_d->prefix);
        m_d->prefix->setText(prefix);
    }
    SelectCode(m_d->codec, static_cast<int>(ReadCodecAttribute(reader, QStringLiteral("Codec"))));
    CodecChange();
    m_d->frame.ReadSize(reader);
    SelectCode(m_d->frame.scaleMode, static_cast<int>(ReadScaleModeAttribute(reader, QStringLiteral("ScaleMode"))));
    SelectCode(m_d->colorDepth, static_cast<int>(ReadColorDepthAttribute(reader, QStringLiteral("ColorDepth"))));
    const int compression =
        version >= 1 ? static_cast<int>(ReadExrCompressionAttribute(reader, QStringLiteral("ExrCompression"))) : 1004;
    SelectCode(m_d->compression, compression);
    m_d->frame.loading = false;
}

void ImageSequenceVideoProperty::CodecChange() {
    const int codec = CurrentCode(m_d->codec);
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
    m_d->compression->setVisible(exr);
}

void ImageSequenceVideoProperty::UpdatePreview() {
    const int places = m_d->frameTotal < 0 ? 4 : DigitCount(m_d->frameTotal);
    m_d->preview->setText(m_d->prefix->text() + QString(places, QLatin1Char('X')) +
                          PreviewExtension(CurrentCode(m_d->codec)));
}

void ImageSequenceVideoProperty::SetFrameTotal(int frames) {
    m_d->frameTotal = frames;
    UpdatePreview();
}

void ImageSequenceVideoProperty::SetSource(const project::ProjectPtr& project, int sourceType,
                                           const kcore::KtID& sourceId) {
    m_d->frame.Rebind(sourceType, sourceId);
    ResetFromSource(project);
    m_d->frame.UpdateScaleModeEnabled();
    const int exrIndex = m_d->codec->FindData(ImageFormatEXR);
    if (exrIndex >= 0) {
        const int current = CurrentCode(m_d->codec);
        {
            const common::SignalBlocker blocker(m_d->codec);
            m_d->codec->removeItem(exrIndex);
        }
        SelectCode(m_d->codec, current == ImageFormatEXR ? int(ImageFormatPNG) : current);
        CodecChange();
    }
    EmitPropertyIsInvalid(false);
    if (layout() != nullptr)
        layout()->invalidate();
}

void ImageSequenceVideoProperty::SlotPrefixTextChanged(QString) {
    if (!m_d->frame.loading)
        UpdatePreview();
}

void ImageSequenceVideoProperty::SlotPrefixEditingFinished() {
    UpdatePreview();
}

void ImageSequenceVideoProperty::SlotCodecChanged(int) {
    CodecChange();
    if (layout() != nullptr)
        layout()->invalidate();
}

void ImageSequenceVideoProperty::SlotWidthTextChanged(QString text) {
    m_d->frame.SizeTyped(m_d->frame.width, text);
}

void ImageSequenceVideoProperty::SlotHeightTextChanged(QString text) {
    m_d->frame.SizeTyped(m_d->frame.height, text);
}

void ImageSequenceVideoProperty::SlotWidthEditingFinished() {
    m_d->frame.SizeFinished(m_d->frame.width);
}

void ImageSequenceVideoProperty::SlotHeightEditingFinished() {
    m_d->frame.SizeFinished(m_d->frame.height);
}

void ImageSequenceVideoProperty::SlotScaleModeChanged(int) {}

const kcore::KtID& ImageSequenceVideoProperty::ID() const {
    return m_d->frame.id;
}

int ImageSequenceVideoProperty::ExportFormat() const {
    return ExportFormatImageSequence;
}

void ImageSequenceVideoProperty::WriteXml(QXmlStreamWriter& writer) const {
    writer.writeStartElement(QStringLiteral("Video"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("Prefix"), Prefix());
    writer.writeAttribute(QStringLiteral("Codec"), QString::number(Codec()));
    m_d->frame.WriteSize(writer);
    writer.writeAttribute(QStringLiteral("ColorDepth"), QString::number(ColorDepth()));
    writer.writeAttribute(QStringLiteral("ExrCompression"), QString::number(ExrCompression()));
    writer.writeEndElement();
}

void ImageSequenceVideoProperty::EmitPropertyIsInvalid(bool isInvalid) {
    emit SignalPropertyIsInvalid(isInvalid);
}

int ImageSequenceVideoProperty::Width() const {
    return m_d->frame.Width();
}
int ImageSequenceVideoProperty::Height() const {
    return m_d->frame.Height();
}
int ImageSequenceVideoProperty::ScaleMode() const {
    return m_d->frame.ScaleMode();
}
QSize ImageSequenceVideoProperty::sizeHint() const {
    return m_d->page.content->sizeHint();
}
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
common::LineEdit* ImageSequenceVideoProperty::WidthEdit() const {
    return m_d->frame.width;
}
common::LineEdit* ImageSequenceVideoProperty::HeightEdit() const {
    return m_d->frame.height;
}
common::ComboBox* ImageSequenceVideoProperty::ScaleModeList() const {
    return m_d->frame.scaleMode;
}
common::ComboBox* ImageSequenceVideoProperty::ColorDepthList() const {
    return m_d->colorDepth;
}
common::ComboBox* ImageSequenceVideoProperty::CompressionList() const {
    return m_d->compression;
}

} // namespace oxel::ui::exportscreen
