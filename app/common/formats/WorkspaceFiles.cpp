/*
 * Lists, saves and deletes workspaces, one file each. The ID of a user's workspace is stored only
 * in its file name: FilePath writes it there and ReadWorkspaceXml takes it back from the base
 * name. ListWorkspaces sends each file through that reader and drops those that throw
 * ScreenXmlException. SaveWorkspace uses such a listing to find workspaces of the same name and
 * removes them through DeleteWorkspace.
 */
#include <common/formats/WorkspaceFiles.h>

#include <common/document/AtomicFile.h>
#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <settings/ApplicationSettings.h>

#include <project/XmlHelpers.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace oxel::ui::common {
namespace {

const QString kExtension = QStringLiteral("lvdn");

QString FilePath(const QString& folder, const kcore::KtID& id) {
    return QStringLiteral("%1/%2.%3").arg(folder, QString::fromStdString(id.ToStdString()), kExtension);
}

void ListFolder(const QString& folder, QList<WorkspaceInfo>& into) {
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QStringList{QStringLiteral("*.") + kExtension}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        // One unreadable file hides no other workspace.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        QString base = name;
        base.remove(QStringLiteral(".") + kExtension);
        try {
            const WorkspaceInfo workspace = ReadWorkspaceXml(text, base);
            // A text without a Workspace element names no workspace.
            if (workspace.isDefault || !workspace.id.IsNull())
                into.append(workspace);
        } catch (const ScreenXmlException&) {
        }
    }
}

} // namespace

QString UserWorkspacesFolder() {
    return GetUserContentPath(ContentWorkspaces);
}

QString InstalledWorkspacesFolder() {
    // Without an installed templates folder the content path is the bare suffix.
    if (GetContentPath(ContentTemplates) == QLatin1String("/AV"))
        return QString();
    return GetContentPath(ContentWorkspaces);
}

QList<WorkspaceInfo> ListWorkspaces() {
    QList<WorkspaceInfo> workspaces;
    const QString installed = InstalledWorkspacesFolder();
    const QString user = UserWorkspacesFolder();
    ListFolder(installed, workspaces);
    // When both paths lead to one folder, it is listed once. The test for an empty installed path
    // is needed because QDir takes an empty path as the current directory. Two missing folders
    // both have an empty canonical path and count as equal, which loses nothing.
    if (QDir(user).canonicalPath() != QDir(installed).canonicalPath() || installed.isEmpty())
        ListFolder(user, workspaces);
    return workspaces;
}

// The new file is written before any other is deleted, so a failed write costs the user nothing.
// Saving "Edit" under a new ID removes the user's "EDIT" but keeps a built-in "Edit". A removal
// that fails does not change the result.
bool SaveWorkspace(const WorkspaceInfo& workspace) {
    const QString folder = UserWorkspacesFolder();
    if (folder.isEmpty() || workspace.id.IsNull())
        return false;
    const QList<WorkspaceInfo> existing = ListWorkspaces();
    if (!WriteFileAtomically(FilePath(folder, workspace.id), WriteWorkspaceXml(workspace).toUtf8()))
        return false;
    const QString name = QString::fromStdWString(workspace.name).toLower();
    for (const WorkspaceInfo& other : existing)
        if (!other.isDefault && other.id != workspace.id &&
            QString::fromStdWString(other.name).toLower() == name)
            DeleteWorkspace(other.id);
    return true;
}

// Looks only in the user's folder. The ID of a built-in workspace is made up at each listing and
// so matches no file name.
bool DeleteWorkspace(const kcore::KtID& id) {
    const QString folder = UserWorkspacesFolder();
    return !folder.isEmpty() && !id.IsNull() && QFile::remove(FilePath(folder, id));
}

WorkspaceInfo ReadWorkspaceXml(const QString& xml, const QString& fileBaseName) {
    WorkspaceInfo workspace;
    // Checked before the parser sees the text. Line number 0 here and below means that no position
    // is given.
    if (!project::xml::NestingAcceptable(xml))
        throw ScreenXmlException(0, QStringLiteral("Failed to load workspace"), QString());
    QXmlStreamReader reader(xml);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = reader.name();
        if (name == QLatin1String("Workspace")) {
            // Version 0 is the highest one read: "1" throws, while a missing attribute counts as
            // 0.
            ReadVersionAttribute(reader, 0);
            workspace.isDefault = ReadBoolAttribute(reader, QStringLiteral("Type"));
            if (workspace.isDefault) {
                workspace.id = kcore::KtID::Generate();
            } else {
                // ListFolder catches only ScreenXmlException, so the ID's own exception has to be
                // turned into one; otherwise a single badly named file would end the whole
                // listing.
                try {
                    workspace.id = kcore::KtID(fileBaseName.toStdString());
                } catch (const std::exception&) {
                    throw ScreenXmlException(0, QStringLiteral("Invalid workspace filename"), QString());
                }
            }
        } else if (name == QLatin1String("Name")) {
            // readElementText raises a reader error on a child element, hence the check before the
            // text is used.
            const QString text = reader.readElementText();
            if (reader.hasError())
                throw ScreenXmlException(0, QStringLiteral("Failed to read workspace name"), QString());
            workspace.name = text.toStdWString();
        } else if (name == QLatin1String("Layout")) {
            const QString text = reader.readElementText();
            if (reader.hasError())
                throw ScreenXmlException(0, QStringLiteral("Failed to read workspace layout"), QString());
            workspace.layout = text.toStdWString();
        }
    }
    if (reader.hasError())
        throw ScreenXmlException(0, QStringLiteral("Failed to load workspace"), QString());
    return workspace;
}

QString WriteWorkspaceXml(const WorkspaceInfo& workspace) {
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartElement(QStringLiteral("Workspace"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("Type"), QString::number(workspace.isDefault ? 1 : 0));
    writer.writeTextElement(QStringLiteral("Name"), QString::fromStdWString(workspace.name));
    writer.writeStartElement(QStringLiteral("Layout"));
    // CDATA lets the layout hold characters such as "<" unescaped. The writer splits a "]]>" over
    // two sections, and readElementText joins them again.
    writer.writeCDATA(QString::fromStdWString(workspace.layout));
    writer.writeEndElement();
    writer.writeEndElement();
    return text;
}

} // namespace oxel::ui::common
