/*
 * Saves a project as one XML document and reads it back, turning each failure into a result code
 * and a text for the user. Writing serialises the project, optionally makes its asset paths
 * relative to the target file, adds the open composite shots and the screens, and hands the bytes
 * to an atomic write. Reading goes the other way in strict order: raw bytes, decoded text, a
 * piecewise parse, absolute paths, the project object, its assets, the links between assets and
 * their users, then repairs. The caller's project is replaced only after the last of these steps
 * has succeeded. Reading runs the event loop while its progress dialog is up, so the dialog may
 * vanish between two steps, and the code must stay on the GUI thread.
 */
#include <common/application/ProjectFile.h>
#include <model/MetadataKeys.h>

#include <common/application/OxelApplication.h>
#include <common/document/AtomicFile.h>
#include <common/document/OxelDocument.h>
#include <common/expressions/ExpressionEngine.h>
#include <kit/ProgressDialog.h>
#include <model/UserPrompts.h>
#include <settings/ApplicationSettings.h>

#include <kcore/KtID.h>
#include <media/KtAbstractMediaFile.h>
#include <project/AbstractAssetInstance.h>
#include <project/AbstractLayer.h>
#include <project/AbstractPluginManager.h>
#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/DocumentCheck.h>
#include <project/EditorSequence.h>
#include <project/Exceptions.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <project/VisualObject.h>
#include <project/XmlHelpers.h>
#include <pyrel/PyrelFactory.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oxel::ui::common {
namespace {

// The project metadata of the timeline on view: its kind (1200 the editor sequence, 1404 a
// composite shot) and the composite shot's identifier.
constexpr std::uint32_t kViewedTimelineKind = common::MetadataKeyTimelineKind;
constexpr std::uint32_t kViewedTimelineId = common::MetadataKeyTimelineId;
constexpr int kSequenceTimeline = 1200;
// The reader state of a media file put to sleep.
constexpr int kMediaAsleep = 19;

// The free functions here have no tr() of their own, so their texts are looked up under the fixed
// context "ProjectFile". Renaming that context would detach existing translations.
QString Tr(const char* text) {
    return QCoreApplication::translate("ProjectFile", text);
}

// Declared early because ReadProjectFile uses it; the definition stands in a later unnamed
// namespace of the same enclosing namespace, which makes it the same function.
bool RewriteAssetPathsOf(QDomElement projectElement, const QString& projectFilePath, bool toRelative);

QString ElementText(const QDomNode& node) {
    QString text;
    QTextStream stream(&text);
    node.save(stream, 1);
    return text;
}

// The document element of a fragment's text; null for an empty or malformed text.
QDomElement FragmentElement(const QString& text, QDomDocument& holder) {
    // The returned element is a handle into holder's tree, so the caller keeps holder in scope for
    // as long as it uses the element.
    if (text.isEmpty() || !project::xml::ParseDocument(holder, text))
        return QDomElement();
    return holder.documentElement();
}

// The fragment's element belongs to a document of its own, so importNode first makes a deep copy
// owned by the target document. An empty or malformed text adds nothing, which is how a caller
// passes "no such part".
void AppendFragment(QDomDocument& document, QDomElement& parent, const QString& text) {
    QDomDocument fragment;
    const QDomElement element = FragmentElement(text, fragment);
    if (!element.isNull())
        parent.appendChild(document.importNode(element, true));
}

// Puts the viewed timeline back whatever happens while the project is serialised.
class ViewedTimelineGuard {
public:
    // The initialisers read the present kind and identifier before the body overwrites them; the
    // sequence and a null identifier are the defaults for a project that has neither. The guard
    // holds a plain reference, so the project must outlive it.
    ViewedTimelineGuard(project::Project& project, bool keep)
        : m_project(project), m_keep(keep), m_kind(project.Metadata().GetOrSetIntegerValue(
                                                project.ID(), kViewedTimelineKind, kSequenceTimeline)),
          m_id(project.Metadata().GetOrSetKtIDValue(project.ID(), kViewedTimelineId, kcore::KtID())) {
        // When the screen layout is not to be saved, the file is written as though the editor
        // sequence were on view. Kind and identifier change as a pair: a composite shot's
        // identifier beside the sequence's kind would contradict it.
        if (!m_keep) {
            m_project.Metadata().SetIntegerValue(m_project.ID(), kViewedTimelineKind, kSequenceTimeline);
            m_project.Metadata().SetKtIDValue(m_project.ID(), kViewedTimelineId, kcore::KtID());
        }
    }
    // Runs on a normal exit and also when Serialize throws, so a failed save leaves the user's
    // view as it was.
    ~ViewedTimelineGuard() {
        if (!m_keep) {
            m_project.Metadata().SetIntegerValue(m_project.ID(), kViewedTimelineKind, m_kind);
            m_project.Metadata().SetKtIDValue(m_project.ID(), kViewedTimelineId, m_id);
        }
    }
    // A copy would write the saved values back a second time, at a moment nobody chose.
    ViewedTimelineGuard(const ViewedTimelineGuard&) = delete;
    ViewedTimelineGuard& operator=(const ViewedTimelineGuard&) = delete;

private:
    project::Project& m_project;
    bool m_keep;
    int m_kind;
    kcore::KtID m_id;
};

// Sets the document's "project load in progress" flag for the reader's run.
class LoadingFlag {
public:
    // Without an application object there is no document, and the flag then does nothing. Holding
    // the document by shared pointer keeps it alive for the destructor, even though events run in
    // between.
    LoadingFlag() {
        if (OxelApplication* app = OxelApplication::Instance())
            m_document = app->GetDocument();
        if (m_document) {
            // The earlier value is kept, not assumed false: a load nested inside another then
            // leaves the flag set for the outer one.
            m_was = m_document->IsLoadingProject();
            m_document->SetLoadingProject(true);
        }
    }
    ~LoadingFlag() {
        if (m_document)
            m_document->SetLoadingProject(m_was);
    }
    LoadingFlag(const LoadingFlag&) = delete;
    LoadingFlag& operator=(const LoadingFlag&) = delete;

private:
    std::shared_ptr<OxelDocument> m_document;
    bool m_was = false;
};

// A path as the old program wrote it on Windows: "C:\..." or "\\server\...". Such a path is
// absolute, though not here; it loads offline and goes through the offline files dialog.
bool IsWindowsAbsolutePath(const QString& path) {
    // A separator is required after the colon: "C:\a" and "C:/a" match, "C:a" does not. The
    // regular expression is static so that it is built once and not for each asset.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return path.startsWith(QStringLiteral("\\\\")) || drive.match(path).hasMatch();
}

// Example with the folder /p/film: the stored path /p/media/a.png becomes "../media/a.png" when
// made relative. On reading, "..\media\a.png" first gets forward slashes, is joined to the folder,
// and is cleaned to /p/media/a.png.
QString RewrittenPath(const QString& stored, const QDir& folder, bool toRelative) {
    if (toRelative)
        return folder.relativeFilePath(stored);
    // Both cases must be settled before the backslashes are replaced. An empty name joined to the
    // folder would turn into the folder itself, and "C:\a.png" counts as a relative path on this
    // system, so it would end up below the project's folder.
    if (stored.isEmpty() || IsWindowsAbsolutePath(stored))
        return stored;
    // Relative names written on Windows separate with backslashes.
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QDir::isRelativePath(path))
        return path;
    return QDir::cleanPath(folder.absoluteFilePath(path));
}

// The 32 characters Windows-1252 puts at 0x80 to 0x9F; the five unassigned bytes keep their
// Latin-1 meaning.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

// Tries strict UTF-8 first and falls back to Windows-1252 for the whole text on the first sign of
// an error; the two are not mixed within a file. The fallback cannot fail, since it has a
// character for each of the 256 byte values.
QString DecodeProjectFileText(const QByteArray& bytes) {
    // Stateless treats the bytes as the complete input, so a multi-byte sequence cut off at the
    // end is an error and not a remainder waiting for more data.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type is written out on purpose: decode() returns a proxy that does its work when
    // converted to a QString. With auto, hasError() below would be asked before anything had been
    // decoded.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QString decoded;
    decoded.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed; without the cast a byte such as 0xE9 would be negative and
        // miss the comparisons below.
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 to 0x9F go through the table: 0x80 takes entry 0 and gives U+20AC. The others
        // equal their code point, so 0xE9 gives U+00E9. One character comes from each byte, which
        // makes the reserve above exact.
        decoded.append(QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte)));
    }
    return decoded;
}

namespace {

// Groups the system's error numbers by what the user can do about them.
// ProjectFileWriteFailureText has advice of its own for the first three groups and shows the
// system's message for the rest.
int WriteFailureCode(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return ProjectFileNoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
        return ProjectFileNoPermission;
    case ENOENT:
    case ENOTDIR:
        return ProjectFileFolderMissing;
    default:
        return ProjectFileCannotOpen;
    }
}

} // namespace

// Returns ProjectFileOk or a code for ProjectFileWriteFailureText. Nothing touches the disk until
// the document is complete in memory, so a project that fails to serialise leaves an existing file
// alone.
int WriteProjectFile(const QString& path, const std::shared_ptr<project::Project>& project,
                     const QString& openCompositeShots, const QString& effectsScreen,
                     const QString& exportScreen, const QString& currentScreen, int* systemError) {
    // Cleared first because some failures below have no system error behind them; zero is how the
    // failure text recognises those. The pointer may be null.
    if (systemError != nullptr)
        *systemError = 0;
    if (!project)
        return ProjectFileCannotOpen;
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("OxelProject"));
    root.setAttribute(QStringLiteral("AppVersion"), GetApplicationVersion(true));
    root.setAttribute(QStringLiteral("CurrentScreen"), currentScreen);
    document.appendChild(root);

    QString projectXml;
    // The guard's scope is this block, so the viewed timeline is already back in place before any
    // path is rewritten or the file is written.
    try {
        const ViewedTimelineGuard guard(*project, GetSerializeScreenLayout());
        projectXml = QString::fromStdWString(project->Serialize());
    } catch (const std::exception&) {
        return ProjectFileCannotOpen;
    }
    // The paths are made relative to the folder of the file being written, not of the one the
    // project came from, so saving under another folder gives names that fit there. The live
    // project keeps its own paths: the change is made in the serialised text.
    if (GetSavePathsAsRelative())
        projectXml = RewriteAssetPaths(projectXml, path, true);

    AppendFragment(document, root, projectXml);
    AppendFragment(document, root, openCompositeShots);
    // Added even when both screens are empty: ReadProjectFile refuses a file that has no Screens
    // element.
    QDomElement screens = document.createElement(QStringLiteral("Screens"));
    AppendFragment(document, screens, effectsScreen);
    AppendFragment(document, screens, exportScreen);
    root.appendChild(screens);

    // UTF-8, as the declaration says.
    int error = 0;
    if (WriteFileAtomically(path, document.toString(1).toUtf8(), nullptr, &error))
        return ProjectFileOk;
    if (systemError != nullptr)
        *systemError = error;
    // The same number goes out twice: raw through systemError, for the system's own wording, and
    // here as the group it falls into.
    return WriteFailureCode(error);
}

// Gives two paragraphs, what failed and why. The folder and file name come from path alone, so the
// text can be made after the write has failed and without the file existing.
QString ProjectFileWriteFailureText(int code, int systemError, const QString& path) {
    const QFileInfo file(path);
    const QString cannot = Tr("%1 cannot write '%2'.").arg(PromptTitle(), file.fileName());
    QString reason;
    switch (code) {
    case ProjectFileNoSpace:
        reason = Tr("The disk is full. Free some space on it, or save the project on another disk.");
        break;
    case ProjectFileNoPermission:
        reason = Tr("It may not be written there. Check the file permissions, or save the project somewhere "
                    "else.");
        break;
    case ProjectFileFolderMissing:
        reason = Tr("The folder '%1' does not exist (it may have been moved or removed). Save the project in "
                    "another folder.")
                     .arg(QDir::toNativeSeparators(file.absolutePath()));
        break;
    default:
        // systemError counts only in this general case; zero means the failure did not come from
        // the system, as when the project could not be serialised.
        reason = systemError != 0
                     ? Tr("The system says: %1.").arg(QString::fromLocal8Bit(std::strerror(systemError)))
                     : Tr("Check the file permissions.");
        break;
    }
    return cannot + QStringLiteral("\n\n") + reason;
}

namespace {

// Why the file at path, of that status, is not one a project is read from; empty when it is.
QString NotAProjectFileText(const QString& path, const struct stat& status) {
    // Judges a status handed in instead of asking the system itself, so one set of rules serves
    // the check by name, the check of the open file and a file that grows while it is read.
    if (S_ISDIR(status.st_mode))
        return Tr("It is a folder, not a file.");
    // canonicalFilePath follows symbolic links, so the user sees the device itself and not the
    // link that led to it.
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return Tr("It is a device ('%1'), not a file.")
            .arg(QDir::toNativeSeparators(QFileInfo(path).canonicalFilePath()));
    if (S_ISFIFO(status.st_mode))
        return Tr("It is a pipe, not a file: a project is read whole from a file on a disk.");
    if (S_ISSOCK(status.st_mode))
        return Tr("It is a socket, not a file.");
    if (!S_ISREG(status.st_mode))
        return Tr("It is not a file.");
    // Reached by regular files alone, for which st_size is a true length. A file of exactly the
    // limit still passes.
    if (status.st_size > kMaxProjectFileBytes)
        return Tr("It is %1 long, longer than a project file can be (%2 at most).")
            .arg(QLocale().formattedDataSize(status.st_size),
                 QLocale().formattedDataSize(kMaxProjectFileBytes));
    return QString();
}

// The file's bytes, or the code and reason of a path that gives none. What is not a regular file of
// a project's size is refused before it is read, and a pipe before it is opened: its open would
// wait for a writer, and a device or a pipe never ends.
int ReadProjectFileBytes(const QString& path, QByteArray& bytes, QString& errorText) {
    // For a missing file, or one that cannot be examined, opened or read, the code says it all and
    // errorText gets no reason. ProjectFileNotAFile comes with its reason.
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    // stat follows symbolic links, so a link to a project file is judged by its target. ENOTDIR
    // counts as missing too: a part of the path is not a folder.
    if (::stat(native.constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ProjectFileMissing : ProjectFileCannotOpen;
    if (errorText = NotAProjectFileText(path, status); !errorText.isEmpty())
        return ProjectFileNotAFile;
    // Not blocking, should the path have become a pipe since.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ProjectFileCannotOpen;
    // Closes the descriptor on every return below, including the refusals inside the read loop.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The checks are repeated on the open descriptor because the name may have come to mean
    // another file between stat and open. From here on the status describes the very file that is
    // read.
    if (::fstat(fd, &status) != 0)
        return ProjectFileCannotOpen;
    if (errorText = NotAProjectFileText(path, status); !errorText.isEmpty())
        return ProjectFileNotAFile;
    // The reported size is a first guess, not a promise: the loop below copes with a file that has
    // since grown or shrunk.
    bytes.resize(qsizetype(status.st_size));
    qsizetype filled = 0;
    // A full buffer must grow before the next read, since a read of zero bytes returns 0 and would
    // look like the end of the file. A 100,000-byte file fills the buffer, which grows to 200,000,
    // and the next read returns 0. An empty file starts at 64 KiB. At the loop's head filled is at
    // most the limit, so the cap of limit plus one leaves room for at least one byte.
    for (;;) {
        // One byte beyond the limit tells a file that grew past it.
        if (filled == bytes.size())
            bytes.resize(std::min<qsizetype>(std::max<qsizetype>(2 * filled, 64 * 1024),
                                             qsizetype(kMaxProjectFileBytes) + 1));
        const ssize_t got = ::read(fd, bytes.data() + filled, std::size_t(bytes.size() - filled));
        // A signal arrived before any byte was transferred; the read is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ProjectFileCannotOpen;
        if (got == 0)
            break;
        filled += got;
        if (filled > kMaxProjectFileBytes) {
            // The number of bytes read so far stands in for the size, so that the shared check
            // words the same "too long" refusal.
            status.st_size = filled;
            errorText = NotAProjectFileText(path, status);
            return ProjectFileNotAFile;
        }
    }
    // Cuts off the part of the buffer that was grown in search of the end, which would otherwise
    // reach the decoder as extra bytes.
    bytes.resize(filled);
    return ProjectFileOk;
}

// Why the parse refused the text, in the program's words.
QString TextFaultText(const project::xml::TextFault& fault) {
    using Kind = project::xml::TextFault::Kind;
    // Without a default label, the compiler can warn when a kind is added and not worded here.
    // None, meaning that no particular fault was located, drops to the general sentence at the
    // end.
    switch (fault.kind) {
    case Kind::Empty:
        return Tr("The file is empty.");
    case Kind::NotXml:
        return Tr("It is not a project file: its text is not XML (line %1).").arg(fault.line);
    case Kind::CutShort:
        return Tr("The file is cut short: it ends at line %1, inside an element.").arg(fault.line);
    case Kind::AfterEnd:
        return Tr("It is damaged at line %1: there is more after the end of the project.").arg(fault.line);
    case Kind::TooDeep:
        return Tr("Its elements nest deeper than %1 levels (line %2), deeper than any project goes.")
            .arg(project::xml::kMaxElementDepth)
            .arg(fault.line);
    case Kind::EntityExpansion:
        return Tr("An entity of its type declaration expands beyond what a project file may hold (line %1).")
            .arg(fault.line);
    case Kind::Malformed:
        return Tr("It is damaged at line %1, column %2: %3")
            .arg(fault.line)
            .arg(fault.column)
            .arg(fault.reason);
    case Kind::None:
        break;
    }
    return Tr("It is not a well-formed project file.");
}

QString PlaceText(const project::ValueTextPlace& place, const QString& what) {
    // These strings come from the damaged file and may themselves contain "%1". The form of arg
    // that takes several strings replaces all markers in one pass, so such text is shown as it is;
    // chained calls would substitute inside it.
    const QString element = QString::fromStdString(place.element);
    const QString owner = QString::fromStdString(place.owner);
    const QString text = QString::fromStdString(place.text);
    if (!place.attribute.empty())
        return Tr("It is damaged: the attribute %1 of an element <%2> in <%3> holds '%4', %5.")
            .arg(QString::fromStdString(place.attribute), element, owner, text, what);
    return Tr("It is damaged: an element <%1> in <%2> holds '%3', %4.").arg(element, owner, text, what);
}

// What the user is told of a reader's exception: the document's errors speak to the user, the rest
// does not.
QString ReadFailureText(const std::exception& e) {
    // The two exceptions that know their place come first, so that they are told by element and
    // attribute and not by their what() text. The order of these tests matters wherever one type
    // derives from another.
    if (const auto* bad = dynamic_cast<const project::BadIdentifierException*>(&e))
        return PlaceText(bad->Place(), Tr("which is not an identifier"));
    if (const auto* bad = dynamic_cast<const project::BadBooleanException*>(&e))
        return PlaceText(bad->Place(), Tr("where 0 or 1 belongs"));
    if (dynamic_cast<const project::XmlParseException*>(&e) ||
        dynamic_cast<const project::ProjectException*>(&e) ||
        dynamic_cast<const project::MissingPluginException*>(&e) ||
        dynamic_cast<const project::InvalidPluginVersionException*>(&e))
        return QString::fromLocal8Bit(e.what());
    // Told apart from damage: the file may be sound and open once memory is free.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return Tr("There is not enough memory to read it.");
    return Tr("It is damaged: a value in it cannot be read.");
}

// What a repair names, as "the clip 'A' on the track 'Video 1'".
QString RepairedObjectText(const project::DocumentRepair& repair) {
    using Object = project::DocumentRepair::Object;
    // The name can be any text the user gave, so where a holder joins it, both go into one arg
    // call, which keeps a "%2" inside a name from being filled in.
    const QString name = QString::fromStdWString(repair.name);
    const QString holder = QString::fromStdWString(repair.holder);
    switch (repair.object) {
    case Object::MediaAsset:
        return Tr("the media file '%1'").arg(name);
    case Object::ImageAsset:
        return Tr("the picture '%1'").arg(name);
    case Object::SolidAsset:
        return Tr("the plane '%1'").arg(name);
    case Object::CompositionAsset:
        return Tr("the composite shot '%1'").arg(name);
    case Object::BinFolder:
        return Tr("the bin folder '%1'").arg(name);
    case Object::Sequence:
        return Tr("the editor sequence");
    case Object::Track:
        return Tr("the track '%1'").arg(name);
    case Object::Clip:
        // A clip whose track has no name, or is not given, is described without "on the track ''".
        return holder.isEmpty() ? Tr("the clip '%1'").arg(name)
                                : Tr("the clip '%1' on the track '%2'").arg(name, holder);
    case Object::Transition:
        return Tr("the transition '%1' of the clip '%2'").arg(name, holder);
    case Object::Effect:
        return Tr("the effect '%1' of '%2'").arg(name, holder);
    case Object::Layer:
        return Tr("the layer '%1' of the composite shot '%2'").arg(name, holder);
    case Object::Mask:
        return Tr("the mask '%1' of the layer '%2'").arg(name, holder);
    }
    return name;
}

QString RepairText(const project::DocumentRepair& repair) {
    using Kind = project::DocumentRepair::Kind;
    QString object = RepairedObjectText(repair);
    // The description opens the sentence here: "the track 'Video 1'" becomes "The track 'Video 1'
    // had no identifier; it has one now."
    object[0] = object[0].toUpper();
    switch (repair.kind) {
    case Kind::SharedIdentifier:
        return Tr("%1 had the identifier of another item; it has one of its own now.").arg(object);
    case Kind::MissingIdentifier:
        return Tr("%1 had no identifier; it has one now.").arg(object);
    case Kind::MissingAsset:
        return Tr("%1 showed an item the project does not hold; it was taken out.").arg(object);
    case Kind::DanglingLink:
        return Tr("%1 was linked to a clip the sequence does not hold; the link was removed.").arg(object);
    case Kind::DanglingTransition:
        return Tr("%1 led to a clip the sequence does not hold; it ends at its own clip now.").arg(object);
    case Kind::DanglingParent:
        return Tr("%1 had a parent the composite shot does not hold; it has no parent now.").arg(object);
    case Kind::WrongHolder:
        return Tr("%1 named another item as its holder; it names its own now.").arg(object);
    case Kind::RepeatedBinEntry:
        return Tr("%1 was filed in the bin more than once; it is filed once now.").arg(object);
    case Kind::HeldElsewhere:
        return Tr("%1 belonged to another clip; it was taken off this one.").arg(object);
    }
    return object;
}

// The repairs the check made, the first few by name.
QString RepairsText(const std::vector<project::DocumentRepair>& repairs) {
    // Keeps the message to a readable height. With 13 repairs, ten are named and the next line
    // says "- and 3 more."; with exactly ten there is no such line.
    constexpr std::size_t kNamed = 10;
    QStringList lines{Tr("The project file was damaged, and was repaired as it opened:")};
    for (std::size_t i = 0; i < std::min(repairs.size(), kNamed); ++i)
        lines << QStringLiteral("- ") + RepairText(repairs[i]);
    if (repairs.size() > kNamed)
        lines << Tr("- and %1 more.").arg(repairs.size() - kNamed);
    lines << Tr("Save the project to keep the repairs in its file.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The project parameter changes only when ProjectFileOk is returned. The screen strings may be
// written before a later step fails, so they count only with that code. The two screens and the
// composite shots are appended to, so the caller passes them in empty. noticeText may be null.
int ReadProjectFile(QWidget* parent, const QString& path, std::shared_ptr<project::Project>& project,
                    QString& currentScreen, QString& openCompositeShots, QString& effectsScreen,
                    QString& exportScreen,
                    const std::shared_ptr<project::AbstractPluginManager>& pluginManager, QString& errorText,
                    QString* noticeText) {
    // The file is read before the loading flag is set and the dialog opened, so a path that cannot
    // be read returns without either.
    QByteArray bytes;
    if (const int read = ReadProjectFileBytes(path, bytes, errorText); read != ProjectFileOk)
        return read;

    // Declared before the dialog's closer and therefore destroyed after it: the document still
    // counts as loading while the dialog is taken down.
    const LoadingFlag loading;
    // Lives until the reader returns, on every path; something may close it (and so delete it)
    // while events run.
    QPointer<ProgressDialog> progress = new ProgressDialog(
        Tr("LOAD PROJECT"), ProgressDialog::WindowModal | ProgressDialog::NoCancelButton, parent);
    // Refers to the QPointer and not to the dialog: if something has deleted the dialog meanwhile,
    // the pointer is null and the delete does nothing.
    struct DialogCloser {
        QPointer<ProgressDialog>& dialog;
        ~DialogCloser() { delete dialog.data(); }
    } closer{progress};
    progress->ProgressBar()->setRange(0, 100);
    progress->ProgressBar()->setValue(0);
    progress->open();
    // Running the events lets the bar repaint, and it is also the moment at which the dialog may
    // be deleted. Any use of the dialog after a call needs a fresh check of progress.
    const auto advance = [&progress](int to) {
        if (progress)
            progress->ProgressBar()->setValue(to);
        QCoreApplication::processEvents();
    };

    // Nesting beyond the readers' limit is refused before the DOM: parsing and writing back a deep
    // tree takes minutes and overflows the stack. The sequence's clips stay text until the reader
    // takes each: the DOM of them all would hold ten times the file.
    project::xml::PiecewiseDocument document;
    // Kept until the pieces are read, to say where a refused text goes wrong; the document shares it.
    QString text = DecodeProjectFileText(bytes);
    // The decoded text now holds everything, so the raw bytes are let go before the parse needs
    // its own memory.
    bytes = QByteArray();
    // Searches the text a second time for the exact fault, a cost paid only on refusal. It needs
    // text intact, so text may be cleared only after its last possible call.
    const auto refuseText = [&] {
        errorText = TextFaultText(project::xml::FindTextFault(text));
        return ProjectFileInvalid;
    };
    {
        // The project states the paths of its pieces without the file's outer element. In a file
        // the project lies inside OxelProject, so that name goes in front of each path; otherwise
        // the pieces would not be found by their place.
        std::vector<project::xml::ElementPath> pieces = project::Project::PieceElementPaths();
        for (project::xml::ElementPath& piece : pieces)
            piece.insert(piece.begin(), QStringLiteral("OxelProject"));
        if (!document.Parse(text, pieces))
            return refuseText();
    }
    const QDomElement root = document.Document().documentElement();
    if (root.tagName() != QLatin1String("OxelProject")) {
        errorText = Tr("It is not a project file: its document element is <%1>, not <OxelProject>.")
                        .arg(root.tagName());
        return ProjectFileInvalid;
    }
    currentScreen = root.attribute(QStringLiteral("CurrentScreen"));
    const QDomElement projectElement = root.firstChildElement(QStringLiteral("Project"));
    if (projectElement.isNull()) {
        errorText = Tr("It holds no project: its element <Project> is missing.");
        return ProjectFileInvalid;
    }

    // The file's one parse serves every step: the readers take the project element as it lies in
    // the document, its file names made absolute in place.
    std::shared_ptr<project::Project> loaded;
    // Has to exist before the project is built, because names are cut while it is read; its count
    // goes into the notice at the end.
    const project::xml::NameCutCounter cutNames;
    try {
        // Must come before CreateFromXml, which takes the file names from this element. The result
        // is not looked at: a missing asset list is refused further down, by
        // RestoreAssetInstancesOf.
        RewriteAssetPathsOf(projectElement, path, false);
        const pyrel::PyrelFactory factory;
        loaded = project::Project::CreateFromXml(projectElement, ProjectTexturesFolder().toStdWString(),
                                                 pluginManager, factory);
        // The first parse left the pieces as unparsed text, so damage inside one shows only now
        // that the reader has taken them. A project that was built without an exception is still
        // refused if a piece was malformed.
        if (!document.PiecesWellFormed())
            return refuseText();
        document.Release();
        // Past the last use of refuseText, so the file's text can be freed before the assets load.
        text = QString();
    } catch (const project::InvalidProjectVersionException&) {
        // A malformed piece outranks the version message: a damaged file should not send the user
        // looking for an update.
        if (!document.PiecesWellFormed())
            return refuseText();
        errorText = Tr("This project file was saved by a newer version of Lorvex than what you are using.\n\n"
                       "Please get the latest version of Lorvex from the Lorvex web site.");
        return ProjectFileInvalid;
    } catch (const std::exception& e) {
        // A clip that is not even XML makes the file so, as a parse of the whole file would say.
        if (!document.PiecesWellFormed())
            return refuseText();
        errorText = ReadFailureText(e);
        return ProjectFileInvalid;
    }

    // From here on the half-built project is dropped on any failure; the caller's stays.
    std::vector<project::DocumentRepair> repairs;
    try {
        // The bar goes from 0 to 50 here, LoadAssets adds up to 25, and the step after the repairs
        // sets 100. If the dialog has gone, the number is not used.
        advance(progress ? progress->ProgressBar()->value() + 50 : 50);
        // The document's own engine, used on this (the GUI) thread: the panels' values and a pane that
        // renders here. The viewer's lanes and an export evaluate on engines of their own copies.
        loaded->SetExpressionEngine(std::make_shared<ExpressionEngine>(loaded));
        LoadAssets(loaded, progress);
        // Connects assets to the clips and layers that use them, so it needs the finished project
        // as well as the element it was built from. It comes before the repair, which then sees
        // the links too.
        if (!RestoreAssetInstancesOf(loaded, projectElement)) {
            errorText = Tr("It is damaged: the project's list of assets, or the ID of an asset, is missing.");
            return ProjectFileInvalid;
        }
        // Once, here, before any view holds the project: the views take the document as it is.
        repairs = project::DocumentCheck::Repair(*loaded);
        advance(100);

        // Optional, unlike Screens: a file without open composite shots gives an empty string.
        QString compositeShots;
        const QDomElement shots = root.firstChildElement(QStringLiteral("OpenCompositeShots"));
        if (!shots.isNull())
            compositeShots = ElementText(shots);
        const QDomElement screens = root.firstChildElement(QStringLiteral("Screens"));
        if (screens.isNull()) {
            errorText = Tr("It is damaged: its element <Screens> is missing.");
            return ProjectFileInvalid;
        }
        openCompositeShots += compositeShots;
        // With the layout setting off, the effects screen is passed over, though its Type has
        // still been checked. The export screen is taken whatever the setting.
        const bool keepLayout = GetSerializeScreenLayout();
        for (QDomElement screen = screens.firstChildElement(); !screen.isNull();
             screen = screen.nextSiblingElement()) {
            if (!screen.hasAttribute(QStringLiteral("Type"))) {
                errorText =
                    Tr("It is damaged: an element <%1> of its screens has no Type.").arg(screen.tagName());
                return ProjectFileInvalid;
            }
            const QString type = screen.attribute(QStringLiteral("Type"));
            if (type == QLatin1String("Effects")) {
                if (keepLayout)
                    effectsScreen += ElementText(screen);
            } else if (type == QLatin1String("Export")) {
                exportScreen += ElementText(screen);
            } else {
                // The type is text from the file, so at most 40 characters of it are shown.
                errorText =
                    Tr("It is damaged: it holds a screen of the unknown type '%1'.").arg(type.left(40));
                return ProjectFileInvalid;
            }
        }
    } catch (const std::exception& e) {
        errorText = ReadFailureText(e);
        return ProjectFileInvalid;
    }
    // The one place where the caller's project is replaced; the failing paths have all returned
    // before it.
    project = loaded;
    if (noticeText != nullptr) {
        QStringList notices;
        const QString limit = QString::number(project::xml::kMaxNameLength);
        // One arg call fills both places of "%1" in this sentence, since arg replaces every
        // occurrence of the lowest marker.
        if (cutNames.Count() == 1)
            notices << Tr("A name longer than %1 characters was cut to its first %1.").arg(limit);
        else if (cutNames.Count() > 1)
            notices << Tr("%1 names longer than %2 characters were cut to their first %2.")
                           .arg(cutNames.Count())
                           .arg(limit);
        if (!repairs.empty())
            notices << RepairsText(repairs);
        *noticeText = notices.join(QStringLiteral("\n\n"));
    }
    return ProjectFileOk;
}

namespace {

// The asset file names of a "Project" element rewritten in place; false when it is not one or
// holds no asset list.
bool RewriteAssetPathsOf(QDomElement projectElement, const QString& projectFilePath, bool toRelative) {
    // The element comes by value, yet the edits reach the caller's document: DOM elements are
    // handles to shared nodes. Relative names are resolved against the project file's folder, not
    // the working directory.
    const QDir folder(QFileInfo(projectFilePath).absolutePath());
    // A null element gives a null child, so the chain needs no check in between and one test
    // covers both levels.
    const QDomElement assets = projectElement.firstChildElement(QStringLiteral("AssetList"))
                                   .firstChildElement(QStringLiteral("Assets"));
    if (assets.isNull() || projectElement.tagName() != QLatin1String("Project"))
        return false;
    QDomDocument document = projectElement.ownerDocument();
    for (QDomElement asset = assets.firstChildElement(); !asset.isNull();
         asset = asset.nextSiblingElement()) {
        // Other kinds of asset keep whatever they hold, even if it has a child called Filename.
        if (asset.tagName() != QLatin1String("ImageAsset") && asset.tagName() != QLatin1String("MediaAsset"))
            continue;
        const QDomElement filename = asset.firstChildElement(QStringLiteral("Filename"));
        if (filename.isNull())
            continue;
        const QString rewritten =
            QDir::toNativeSeparators(RewrittenPath(filename.text(), folder, toRelative));
        // The whole element is exchanged because its text may consist of no text node, or of
        // several. The loop is not disturbed: the exchange happens below asset, while the loop
        // steps along asset's siblings.
        QDomElement replacement = document.createElement(QStringLiteral("Filename"));
        replacement.appendChild(document.createTextNode(rewritten));
        asset.replaceChild(replacement, filename);
    }
    return true;
}

} // namespace

// Follows the Instance entries under each asset in the XML, finds the clip or layer each one names
// in the built project and registers it with the asset. False can come after earlier assets were
// linked, so the project is then only partly restored and should not be used.
bool RestoreAssetInstancesOf(const std::shared_ptr<project::Project>& project,
                             const QDomElement& projectElement) {
    if (!project || projectElement.tagName() != QLatin1String("Project"))
        return false;
    const QDomElement list = projectElement.firstChildElement(QStringLiteral("AssetList"));
    const QDomElement assets = list.firstChildElement(QStringLiteral("Assets"));
    if (list.isNull() || assets.isNull())
        return false;
    const project::EditorSequencePtr sequence = project->Sequence();
    for (QDomElement element = assets.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        const QDomElement idElement = element.firstChildElement(QStringLiteral("ID"));
        // An asset without an ID spoils the whole list, whereas one without instances is simply
        // not in use.
        if (idElement.isNull())
            return false;
        const kcore::KtID assetId = project::xml::ParseID(idElement.text(), idElement);
        const QDomElement instances = element.firstChildElement(QStringLiteral("Instances"));
        if (instances.isNull() || !instances.hasChildNodes())
            continue;
        const project::AssetPtr asset = project->Assets().GetByID(assetId);
        for (QDomElement instance = instances.firstChildElement(QStringLiteral("Instance"));
             !instance.isNull(); instance = instance.nextSiblingElement(QStringLiteral("Instance"))) {
            bool ok = false;
            using Instance = project::AbstractAssetInstance;
            // A missing Type reads as 0, and one that is not a number makes the entry be skipped.
            // The cast comes before that check, but its value is not used when the check fails. A
            // number matching none of the branches below finds no user.
            const auto type = Instance::Type(
                instance.attribute(QStringLiteral("Type"), QStringLiteral("0")).toInt(&ok, 10));
            if (!ok)
                continue;
            const kcore::KtID id = project::xml::ParseID(instance.attribute(QStringLiteral("ID")), instance,
                                                         QStringLiteral("ID"));
            // Tested after the instance's ID is parsed, so the ID is examined even when the
            // project does not hold the asset.
            if (!asset)
                continue;
            std::shared_ptr<project::AbstractAssetInstance> user;
            if (type == Instance::VisualObjectInstance && sequence) {
                user = sequence->FindVisualObjectByID(id);
            } else if (type == Instance::AudioObjectInstance && sequence) {
                user = sequence->FindAudioObjectByID(id);
            } else if (type == Instance::AssetLayerInstance) {
                // A layer is found in two steps: CompID leads to the composite shot, then ID to
                // the layer within it. If CompID names nothing, or an asset of another kind, the
                // cast gives null and the entry is dropped.
                const kcore::KtID compositionId = project::xml::ParseID(
                    instance.attribute(QStringLiteral("CompID")), instance, QStringLiteral("CompID"));
                if (const auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(
                        project->Assets().GetByID(compositionId)))
                    user = std::dynamic_pointer_cast<project::AbstractAssetInstance>(
                        composition->FindLayerByID(id));
            }
            // An entry whose user is not found is left out without failing the load.
            if (user)
                asset->AddInstance(user);
        }
    }
    return true;
}

QString ProjectTexturesFolder() {
    QString textures = GetContentPath(ContentTextures);
    // Makes sure of a closing slash, so that a file name can be appended directly.
    if (!textures.endsWith(QLatin1Char('/')))
        textures += QLatin1Char('/');
    return textures;
}

// Pictures are woken without a condition. Media files are woken only when their status is Ok, a
// reader exists and it is asleep; one that is offline is left as it is. Other assets, and a null
// pointer, match neither cast and nothing happens.
void WakeAsset(const std::shared_ptr<project::AbstractAsset>& asset) {
    if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset)) {
        image->Wake();
    } else if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset)) {
        if (media->MediaFileStatus() == project::MediaAsset::Ok && media->MediaFile() != nullptr &&
            media->MediaFile()->Status() == kMediaAsleep)
            media->Wake();
    }
}

// The text form of the rewrite, used when saving. Text that does not parse, or is not a project
// with an asset list, comes back unchanged. Otherwise the text is written anew from the DOM, so
// its layout may differ even where no path did.
QString RewriteAssetPaths(const QString& projectXml, const QString& projectFilePath, bool toRelative) {
    QDomDocument document;
    if (!project::xml::ParseDocument(document, projectXml) ||
        !RewriteAssetPathsOf(document.documentElement(), projectFilePath, toRelative))
        return projectXml;
    return document.toString(1);
}

// For callers that hold the project's XML as text; ReadProjectFile passes the element it has
// already parsed and saves this second parse.
bool RestoreAssetInstances(const std::shared_ptr<project::Project>& project, const QString& projectXml) {
    QDomDocument document;
    if (!project || !project::xml::ParseDocument(document, projectXml))
        return false;
    return RestoreAssetInstancesOf(project, document.documentElement());
}

// Wakes the assets one by one, running events after each so that the window stays responsive. The
// dialog may be null, in which case no progress is shown.
void LoadAssets(const std::shared_ptr<project::Project>& project, ProgressDialog* progressDialog) {
    if (!project)
        return;
    const project::AssetPtrList assets = project->Assets().All();
    const int n = static_cast<int>(assets.size());
    // The caller's raw pointer would dangle if an event deleted the dialog, so the loop watches it
    // through a QPointer.
    const QPointer<ProgressDialog> progress = progressDialog;
    // Read once, before the loop: the steps are counted from here. With a start of 50 and four
    // assets the bar shows 56, 62, 68 and 75. Multiplying before dividing keeps the integer steps
    // from all being zero, and with no assets the loop does not run, so n is not zero in the
    // division.
    const int start = progress ? progress->ProgressBar()->value() : 0;
    int k = 0;
    for (const project::AssetPtr& asset : assets) {
        WakeAsset(asset);
        ++k;
        if (progress)
            progress->ProgressBar()->setValue(start + 25 * k / n);
        QCoreApplication::processEvents();
    }
}

} // namespace oxel::ui::common
