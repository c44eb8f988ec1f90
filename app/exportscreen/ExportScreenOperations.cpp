#include <exportscreen/ExportScreenOperations.h>

#include <common/ComboBox.h>
#include <common/KtIDMetaType.h>
#include <common/ScopeGuards.h>
#include <common/ScreenXmlException.h>
#include <common/UserPrompts.h>
#include <common/XmlAttributeReaders.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <initializer_list>

namespace oxel::ui::exportscreen {

namespace {

unsigned ReadOneOf(const QXmlStreamReader& reader, const QString& name, std::initializer_list<unsigned> accepted) {
    const unsigned value = common::ReadUIntAttribute(reader, name);
    for (const unsigned allowed : accepted)
        if (value == allowed)
            return value;
    throw common::ScreenXmlException(reader.lineNumber(), QStringLiteral("Invalid attribute value"), name);
}

} // namespace

void ShowExportBox(QMessageBox::Icon icon, const QString& text, QWidget* parent) {
    common::MessageBoxRequest request;
    request.icon = icon;
    request.title = QObject::tr("Export");
    request.text = text;
    request.buttons = QMessageBox::Ok;
    common::UserPrompts::Current().MessageBox(parent, request);
}

namespace {

void ShowCriticalExportBox(const QString& text, QWidget* parent) {
    ShowExportBox(QMessageBox::Critical, text, parent);
}

} // namespace

void ReadNextOrFail(QXmlStreamReader& reader, const QString& failure) {
    reader.readNext();
    if (reader.atEnd() || reader.hasError())
        throw common::ScreenXmlException(reader.lineNumber(), failure, QString());
}

void FailUnlessStartOf(const QXmlStreamReader& reader, const QString& name, const QString& failure) {
    if (!reader.isStartElement() || reader.name() != name)
        throw common::ScreenXmlException(0, failure, QString());
}

QString TemporaryExportPath(const QString& extension) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/lorvex-export-XXXXXX"));
    if (!folder.isValid())
        return {};
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 16; ++attempt) {
        QString name = QStringLiteral("lorvex");
        for (int i = 0; i < 8; ++i)
            name += QLatin1Char(kCharacters[QRandomGenerator::system()->bounded(int(sizeof kCharacters) - 1)]);
        const QString path = folder.path() + QLatin1Char('/') + name + extension;
        // Made here, never followed through a link that someone else put in its place.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
        if (fd >= 0) {
            ::close(fd);
            folder.setAutoRemove(false);
            return path;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

void RemoveTemporaryExport(const QString& path) {
    if (path.isEmpty())
        return;
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
}

QString ExportErrorText(int code) {
    static constexpr std::array<const char*, 17> texts = {
        QT_TRANSLATE_NOOP("QObject", "No error."),
        QT_TRANSLATE_NOOP("QObject", "Cannot initialize for export.\n\nThe file might be open in another program or "
                                     "you might not have the correct permissions to write to it."),
        QT_TRANSLATE_NOOP("QObject", "Cannot connect the video encoder to muxer."),
        QT_TRANSLATE_NOOP("QObject", "Cannot connect the audio encoder to muxer."),
        QT_TRANSLATE_NOOP("QObject", "Error when finalizing video encoding."),
        QT_TRANSLATE_NOOP("QObject", "Error when finalizing audio encoding."),
        QT_TRANSLATE_NOOP("QObject", "Error when finalizing muxing."),
        QT_TRANSLATE_NOOP("QObject", "Cannot render frame."),
        QT_TRANSLATE_NOOP("QObject", "Cannot export frame."),
        QT_TRANSLATE_NOOP("QObject", "Cannot mix audio samples for frame."),
        QT_TRANSLATE_NOOP("QObject", "Cannot export audio samples for frame."),
        QT_TRANSLATE_NOOP("QObject", "Cannot initialize H.264 video encoder."),
        QT_TRANSLATE_NOOP("QObject", "Cannot initialize AAC audio encoder."),
        QT_TRANSLATE_NOOP("QObject", "Cannot initialize AVI Uncompressed video encoder."),
        QT_TRANSLATE_NOOP("QObject", "Cannot initialize AVI DV video encoder."),
        QT_TRANSLATE_NOOP("QObject", "Cannot initialize PCM audio encoder."),
        QT_TRANSLATE_NOOP("QObject", "Failed to write image to disk.")};
    if (code < 0 || code >= static_cast<int>(texts.size()))
        return QObject::tr("Unknown error.");
    return QObject::tr(texts[static_cast<std::size_t>(code)]);
}

int ShowExportError(int code, QWidget* parent) {
    ShowCriticalExportBox(ExportErrorText(code), parent);
    return 0;
}

void ShowExportMessage(const QString& text, QWidget* parent) {
    ShowCriticalExportBox(text, parent);
}

void ClearComboBox(common::ComboBox* comboBox) {
    const common::SignalBlocker blocker(comboBox);
    comboBox->clear();
}

void AddTimelineItem(common::ComboBox* comboBox, const QString& caption, int timelineType,
                     const kcore::KtID& id) {
    const common::SignalBlocker blocker(comboBox);
    comboBox->addItem(caption, QVariant::fromValue(id));
    comboBox->setItemData(comboBox->count() - 1, timelineType, Qt::UserRole + 1);
}

QString ScaleModeName(int mode) {
    static constexpr std::array<const char*, 4> names = {
        QT_TRANSLATE_NOOP("QObject", "Center"), QT_TRANSLATE_NOOP("QObject", "Ignore Aspect Ratio"),
        QT_TRANSLATE_NOOP("QObject", "Keep Aspect Ratio"),
        QT_TRANSLATE_NOOP("QObject", "Keep Aspect Ratio By Expanding")};
    if (mode < 0 || mode >= static_cast<int>(names.size()))
        return QString();
    return QObject::tr(names[static_cast<std::size_t>(mode)]);
}

unsigned ReadUIntAttributeInRange(const QXmlStreamReader& reader, const QString& name, unsigned minimum,
                                  unsigned maximum) {
    const unsigned value = common::ReadUIntAttribute(reader, name);
    if (value < minimum || value > maximum)
        throw common::ScreenXmlException(reader.lineNumber(), QStringLiteral("Invalid attribute value"), name);
    return value;
}

unsigned ReadTimelineTypeAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadOneOf(reader, name, {1200, 1404});
}

unsigned ReadExportAreaAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadUIntAttributeInRange(reader, name, 1000, 1002);
}

unsigned ReadResolutionTypeAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadUIntAttributeInRange(reader, name, 0, 1);
}

unsigned ReadScaleModeAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadUIntAttributeInRange(reader, name, 0, 3);
}

unsigned ReadExportFormatAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadOneOf(reader, name, {1000, 1001, 1003});
}

unsigned ReadCodecAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadUIntAttributeInRange(reader, name, 1000, 1006);
}

unsigned ReadColorDepthAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadUIntAttributeInRange(reader, name, 1000, 1001);
}

unsigned ReadExrCompressionAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadUIntAttributeInRange(reader, name, 1000, 1007);
}

unsigned ReadFieldTypeAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadUIntAttributeInRange(reader, name, 1, 3);
}

unsigned ReadAspectRatioAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadUIntAttributeInRange(reader, name, 0, 7);
}

} // namespace oxel::ui::exportscreen
