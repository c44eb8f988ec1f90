#include <common/formats/CompositionTemplates.h>

#include <common/document/AtomicFile.h>
#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <kit/ApplicationConstants.h>
#include <model/UserPrompts.h>
#include <settings/ApplicationSettings.h>

#include <project/XmlHelpers.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QXmlStreamReader>

#include <exception>

namespace oxel::ui::common {
namespace {

Q_LOGGING_CATEGORY(lcTemplates, "lorvex.common.templates")

const QString kExtension = QStringLiteral(".lvkw");
const QString kVersion = QStringLiteral("1.0.0");

QString FilePath(const QString& folder, const kcore::KtID& id) {
    return QStringLiteral("%1/%2%3").arg(folder, QString::fromStdString(id.ToStdString()), kExtension);
}

// One "template" element, the reader on its start. False, with the reader past the element, when
// the template is of no type this program knows or one of its values does not read.
bool ReadTemplate(QXmlStreamReader& reader, const QString& fileBaseName, CompositionTemplate& record) {
    const QStringView type = reader.attributes().value(QStringLiteral("type"));
    if (type == QLatin1String("0")) {
        record.ID = kcore::KtID::Generate();
        record.BuiltIn = true;
    } else if (type == QLatin1String("1")) {
        try {
            record.ID = kcore::KtID(fileBaseName.toStdString());
        } catch (const std::exception&) {
            qCWarning(lcTemplates) << "template skipped: its file name" << fileBaseName << "is no ID";
            reader.skipCurrentElement();
            return false;
        }
    } else {
        qCWarning(lcTemplates) << "template skipped: unknown type" << type.toString() << "in" << fileBaseName;
        reader.skipCurrentElement();
        return false;
    }
    bool valid = true;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        try {
            if (name == QLatin1String("name")) {
                record.Name = reader.readElementText(QXmlStreamReader::IncludeChildElements).toStdWString();
                continue;
            }
            if (name == QLatin1String("video")) {
                // The values the settings dialog takes, which is where templates are made: any
                // other is as good as no number.
                using Rules = project::AudioVideoSettings::ReadingRules;
                record.Width = ReadIntAttribute(reader, QStringLiteral("width"), 1, MaxFrameWidth, true);
                record.Height = ReadIntAttribute(reader, QStringLiteral("height"), 1, MaxFrameHeight, true);
                record.FrameRate = ReadDoubleAttribute(reader, QStringLiteral("framerate"), kMinFrameRate,
                                                       kMaxFrameRate, true);
                record.PixelAspectValue =
                    ReadDoubleAttribute(reader, QStringLiteral("pixelaspectratio"), Rules::kMinCustomRatio,
                                        Rules::kMaxCustomRatio, true);
                record.PixelAspectRatio = project::AudioVideoSettings::PARFromValue(record.PixelAspectValue);
            } else if (name == QLatin1String("audio")) {
                record.SampleRate = project::AudioVideoSettings::AudioSampleRateFromValue(
                    ReadIntAttribute(reader, QStringLiteral("samplerate"), 0, 0, false));
            }
        } catch (const ScreenXmlException& error) {
            qCWarning(lcTemplates) << "template skipped in" << fileBaseName << ":" << error.what();
            valid = false;
        }
        reader.skipCurrentElement();
    }
    return valid;
}

void ListFolder(const QString& folder, QList<CompositionTemplate>& into) {
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QStringList{QLatin1Char('*') + kExtension},
                                            QDir::Files | QDir::CaseSensitive, QDir::Name);
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcTemplates) << "template file skipped: cannot read" << file.fileName();
            continue;
        }
        if (!ReadCompositionTemplates(file.readAll(), name.chopped(kExtension.size()), into))
            qCWarning(lcTemplates) << "template file skipped: no XML" << file.fileName();
    }
}

QString Translated(const char* text) {
    return QCoreApplication::translate("CompositionTemplates", text);
}

// The number the file holds: the table's ratio for a fixed code, the template's own for a custom one.
double WrittenAspectValue(const CompositionTemplate& settings) {
    return settings.PixelAspectRatio == project::PAR_Custom
               ? settings.PixelAspectValue
               : project::AudioVideoSettings::PARValue(settings.PixelAspectRatio);
}

// A custom ratio the listing would skip: saving it would report success for a template that is
// never offered again.
bool WritableAspect(const CompositionTemplate& settings) {
    using Rules = project::AudioVideoSettings::ReadingRules;
    const double value = WrittenAspectValue(settings);
    return settings.PixelAspectRatio != project::PAR_Custom ||
           (value >= Rules::kMinCustomRatio && value <= Rules::kMaxCustomRatio);
}

} // namespace

QString UserTemplatesFolder() {
    return GetUserContentPath(ContentTemplates);
}

QString InstalledTemplatesFolder() {
    const QString folder = GetContentPath(ContentTemplates);
    // Without an installed templates folder the content path is the bare suffix.
    return folder == QLatin1String("/AV") ? QString() : folder;
}

bool ReadCompositionTemplates(const QByteArray& text, const QString& fileBaseName,
                              QList<CompositionTemplate>& into) {
    if (!project::xml::NestingAcceptable(text))
        return false;
    QList<CompositionTemplate> read;
    QXmlStreamReader reader(text);
    if (reader.readNextStartElement()) {
        while (reader.readNextStartElement()) {
            if (reader.name() != QLatin1String("template")) {
                reader.skipCurrentElement();
                continue;
            }
            if (reader.attributes().value(QStringLiteral("version")) != kVersion) {
                qCWarning(lcTemplates) << "template skipped: version"
                                       << reader.attributes().value(QStringLiteral("version")).toString()
                                       << "in" << fileBaseName;
                reader.skipCurrentElement();
                continue;
            }
            CompositionTemplate record;
            if (ReadTemplate(reader, fileBaseName, record))
                read.append(record);
        }
    }
    while (!reader.atEnd())
        reader.readNext();
    // A document broken anywhere gives nothing, as one that cannot be parsed at all.
    if (reader.hasError())
        return false;
    into.append(read);
    return true;
}

QByteArray WriteCompositionTemplate(const QString& name, const CompositionTemplate& settings) {
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("templates"));
    doc.appendChild(root);
    QDomElement element = doc.createElement(QStringLiteral("template"));
    element.setAttribute(QStringLiteral("version"), kVersion);
    element.setAttribute(QStringLiteral("type"), QStringLiteral("1"));
    root.appendChild(element);
    QDomElement nameElement = doc.createElement(QStringLiteral("name"));
    nameElement.appendChild(doc.createTextNode(name));
    element.appendChild(nameElement);
    QDomElement video = doc.createElement(QStringLiteral("video"));
    video.setAttribute(QStringLiteral("width"), QString::number(settings.Width));
    video.setAttribute(QStringLiteral("height"), QString::number(settings.Height));
    video.setAttribute(QStringLiteral("framerate"), QString::number(settings.FrameRate, 'g', 6));
    video.setAttribute(QStringLiteral("pixelaspectratio"),
                       QString::number(WrittenAspectValue(settings), 'f', 12));
    element.appendChild(video);
    QDomElement audio = doc.createElement(QStringLiteral("audio"));
    audio.setAttribute(
        QStringLiteral("samplerate"),
        QString::number(project::AudioVideoSettings::AudioSampleRateValue(settings.SampleRate)));
    element.appendChild(audio);
    return doc.toString(1).toUtf8();
}

QList<CompositionTemplate> ListCompositionTemplates() {
    QList<CompositionTemplate> templates;
    const QString installed = InstalledTemplatesFolder();
    const QString user = UserTemplatesFolder();
    ListFolder(installed, templates);
    if (installed.isEmpty() || QDir(user).canonicalPath() != QDir(installed).canonicalPath())
        ListFolder(user, templates);
    return templates;
}

bool SaveCompositionTemplate(const kcore::KtID& id, const QString& name,
                             const CompositionTemplate& settings) {
    const QString folder = UserTemplatesFolder();
    if (folder.isEmpty() || id.IsNull() || !WritableAspect(settings))
        return false;
    return WriteFileAtomically(FilePath(folder, id), WriteCompositionTemplate(name, settings));
}

bool DeleteCompositionTemplate(const kcore::KtID& id, QWidget* parent, bool* removalFailed) {
    if (removalFailed)
        *removalFailed = false;
    const QMessageBox::StandardButton answer = AskQuestion(
        parent,
        Translated(
            "Are you sure you want to permanently remove this custom template?\n\nThis cannot be undone."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    const QString folder = UserTemplatesFolder();
    const QString path = folder.isEmpty() || id.IsNull() ? QString() : FilePath(folder, id);
    const bool removed = !path.isEmpty() && QFile::remove(path) && !QFileInfo::exists(path);
    if (removalFailed)
        *removalFailed = !removed;
    return removed;
}

} // namespace oxel::ui::common
