/*
 * Free functions shared by the export screen's panes and exporters: choosing a timeline and the
 * frames to export, building and filling widgets, reading saved settings, making temporary files
 * and reporting errors. They keep no state of their own, so results go back through return values,
 * reference parameters or the project's metadata. Saved values are checked as they are read, and a
 * bad one throws ScreenXmlException instead of being replaced by a default. A path from
 * TemporaryExportPath is the caller's to hand to RemoveTemporaryExport later.
 */
#include <exportscreen/ExportScreenOperations.h>
#include <model/MetadataKeys.h>

#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/ScopeGuards.h>
#include <model/AssetQueries.h>
#include <model/DataType.h>
#include <model/KtIDMetaType.h>
#include <model/UserPrompts.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <initializer_list>

namespace oxel::ui::exportscreen {

namespace {

// For codes with gaps, where a range check would let too much through. With 1000, 1001 and 1003
// accepted, 1002 throws with the reader's line and the attribute's name.
unsigned ReadOneOf(const QXmlStreamReader& reader, const QString& name,
                   std::initializer_list<unsigned> accepted) {
    const unsigned value = common::ReadUIntAttribute(reader, name);
    for (const unsigned allowed : accepted)
        if (value == allowed)
            return value;
    throw common::ScreenXmlException(reader.lineNumber(), QStringLiteral("Invalid attribute value"), name);
}

} // namespace

// Goes through the current UserPrompts object instead of opening a QMessageBox itself, so whatever
// prompt handler is installed gets export messages too.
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

std::shared_ptr<project::CompositionAsset> FindComposition(const std::shared_ptr<project::Project>& project,
                                                           const kcore::KtID& id) {
    if (!project || id.IsNull())
        return nullptr;
    // The dynamic cast also gives null when the ID belongs to an asset of another kind, so callers
    // need just one null test.
    return std::dynamic_pointer_cast<project::CompositionAsset>(project->Assets().GetByID(id));
}

void AdoptRequestedTimeline(project::Project& project, std::uint32_t requestKey, bool clearRequest, int& type,
                            kcore::KtID& id) {
    // Kept by the editing screens under the project's own ID: the timeline the user works on.
    constexpr std::uint32_t kViewedTimelineType = common::MetadataKeyTimelineKind;
    constexpr std::uint32_t kViewedTimelineId = common::MetadataKeyTimelineId;
    project::ProjectMetadata& metadata = project.Metadata();
    const kcore::KtID& owner = project.ID();
    // The flag is looked up with true as its default, so a project without a stored flag adopts
    // the viewed timeline. When the flag is false, type and id keep the caller's values.
    if (metadata.GetOrSetBooleanValue(owner, requestKey, true)) {
        type = metadata.GetOrSetIntegerValue(owner, kViewedTimelineType, common::DataTypeSequence);
        id = metadata.GetOrSetKtIDValue(owner, kViewedTimelineId, kcore::KtID());
    }
    // Cleared after the test above and whether or not the request was set, so the next call with
    // this key leaves the caller's choice alone.
    if (clearRequest)
        metadata.SetBooleanValue(owner, requestKey, false);
}

// Starts from the whole sequence and then narrows it to the area, or switches to the composition.
// A composition ID that is not found leaves the sequence's settings and full length in place. The
// project must not be null, and settings is an address taken from the timeline, so the result must
// not outlive it.
ExportRange ChosenExportRange(const std::shared_ptr<project::Project>& project, int type,
                              const kcore::KtID& id, int area) {
    constexpr int kWorkArea = 1001;
    constexpr int kContentArea = 1002;
    const project::EditorSequencePtr sequence = project->Sequence();
    ExportRange range;
    range.settings = &sequence->Settings();
    range.end = range.settings->FrameCount();
    if (type == common::DataTypeSequence) {
        if (area == kWorkArea) {
            range.start = sequence->InPoint();
            range.end = sequence->OutPoint();
        } else if (area == kContentArea &&
                   !common::GetSequenceContentRange(*sequence, range.start, range.end)) {
            // Both ends are reset so that nothing a failed query may have written is kept; the
            // empty flag marks a timeline without content.
            range.start = range.end = 0;
            range.empty = true;
        }
    } else if (const auto composition = FindComposition(project, id)) {
        range.settings = &composition->Settings();
        range.start = 0;
        range.end = range.settings->FrameCount();
        if (area == kWorkArea) {
            range.start = composition->InPoint();
            range.end = composition->OutPoint();
        } else if (area == kContentArea &&
                   !common::GetCompositionContentRange(*composition, range.start, range.end)) {
            range.start = range.end = 0;
            range.empty = true;
        }
    }
    return range;
}

void PaintPaneBackground(QWidget& pane) {
    QPainter painter(&pane);
    QLinearGradient gradient(0, 0, 0, pane.height());
    gradient.setColorAt(0, QColor(89, 89, 89));
    gradient.setColorAt(1, QColor(76, 76, 76));
    painter.setPen(Qt::NoPen);
    painter.fillRect(pane.rect(), gradient);
}

// The button is returned through exportButton, which must not be null. Qt ownership runs from pane
// to bar to button, so the caller deletes neither, but it still has to place the bar in the pane's
// layout.
QWidget* MakeExportBar(QWidget* pane, int buttonFlags, common::Button** exportButton) {
    auto* bar = new QWidget(pane);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Without this a plain child widget would not paint the palette's window colour, and the green
    // set below would not show.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QColor(131, 176, 36));
    palette.setColor(QPalette::Base, QColor(131, 176, 36));
    bar->setPalette(palette);
    *exportButton = new common::Button(QObject::tr("Export"), QPixmap(QStringLiteral(":/Icons/16/film.png")),
                                       buttonFlags, bar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(10);
    row->addStretch();
    row->addWidget(*exportButton, 0, Qt::AlignRight);
    return bar;
}

void SelectTimelineEntry(common::ComboBox* list, const kcore::KtID& id) {
    const int index = list->FindData(QVariant::fromValue(id));
    // An ID that is not in the list leaves the current selection as it was.
    if (index < 0)
        return;
    // Keeps this selection made by code from reaching the slots that react to a user's choice.
    const common::SignalBlocker blocker(list);
    list->setCurrentIndex(index);
}

// The end of the document counts as failure too, so call this only where more XML must follow,
// such as inside an element still open.
void ReadNextOrFail(QXmlStreamReader& reader, const QString& failure) {
    reader.readNext();
    if (reader.atEnd() || reader.hasError())
        throw common::ScreenXmlException(reader.lineNumber(), failure, QString());
}

void FailUnlessStartOf(const QXmlStreamReader& reader, const QString& name, const QString& failure) {
    if (!reader.isStartElement() || reader.name() != name)
        throw common::ScreenXmlException(0, failure, QString());
}

// Creates a private folder with an empty file in it and returns the file's path, or an empty
// string on failure. The extension is appended as given, so it must bring its own dot.
QString TemporaryExportPath(const QString& extension) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/lorvex-export-XXXXXX"));
    if (!folder.isValid())
        return {};
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 16; ++attempt) {
        QString name = QStringLiteral("lorvex");
        // sizeof counts the terminating zero: 63 bytes less 1 gives 62, so bounded yields 0 to 61
        // and the zero is never picked.
        for (int i = 0; i < 8; ++i)
            name +=
                QLatin1Char(kCharacters[QRandomGenerator::system()->bounded(int(sizeof kCharacters) - 1)]);
        const QString path = folder.path() + QLatin1Char('/') + name + extension;
        // Made here, never followed through a link that someone else put in its place.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            // Switched off only on success, so the folder outlives this function; on the failing
            // ways out its destructor removes it.
            folder.setAutoRemove(false);
            return path;
        }
        // Only a name already taken is worth another try; other errors, such as a full disk, would
        // come back with the next name.
        if (errno != EEXIST)
            break;
    }
    return {};
}

void RemoveTemporaryExport(const QString& path) {
    if (path.isEmpty())
        return;
    // The file has to go first, since rmdir removes only an empty folder. Pass nothing but paths
    // from TemporaryExportPath: for another path this would delete the file and then its folder if
    // that was left empty.
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
}

QString ExportErrorText(int code) {
    // The code is the index, so order matters and a new text goes at the end. Code 7 gives "Cannot
    // render frame.", 16 the last entry, and -1 or 17 "Unknown error.". The macro only marks the
    // texts for translation; tr looks them up when called.
    static constexpr std::array<const char*, 17> texts = {
        QT_TRANSLATE_NOOP("QObject", "No error."),
        QT_TRANSLATE_NOOP("QObject",
                          "Cannot initialize for export.\n\nThe file might be open in another program or "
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

// Code 0 is not skipped and would show "No error." in a critical box, so callers test for success
// first. The result is 0 whatever the code.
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
    // The type is stored one role above Qt::UserRole, so it does not overwrite the ID, which
    // SelectTimelineEntry searches for.
    comboBox->setItemData(comboBox->count() - 1, timelineType, Qt::UserRole + 1);
}

// Indexed by the same 0 to 3 that ReadScaleModeAttribute accepts, so 2 gives "Keep Aspect Ratio";
// outside that range the name is a null string.
QString ScaleModeName(int mode) {
    static constexpr std::array<const char*, 4> names = {
        QT_TRANSLATE_NOOP("QObject", "Center"), QT_TRANSLATE_NOOP("QObject", "Ignore Aspect Ratio"),
        QT_TRANSLATE_NOOP("QObject", "Keep Aspect Ratio"),
        QT_TRANSLATE_NOOP("QObject", "Keep Aspect Ratio By Expanding")};
    if (mode < 0 || mode >= static_cast<int>(names.size()))
        return QString();
    return QObject::tr(names[static_cast<std::size_t>(mode)]);
}

// Both limits are accepted: with 1000 and 1002, the value 1002 passes and 1003 throws.
unsigned ReadUIntAttributeInRange(const QXmlStreamReader& reader, const QString& name, unsigned minimum,
                                  unsigned maximum) {
    const unsigned value = common::ReadUIntAttribute(reader, name);
    if (value < minimum || value > maximum)
        throw common::ScreenXmlException(reader.lineNumber(), QStringLiteral("Invalid attribute value"),
                                         name);
    return value;
}

unsigned ReadTimelineTypeAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadOneOf(reader, name, {1200, 1404});
}

// 1001 and 1002 are the work and content areas in ChosenExportRange; 1000 matches neither branch
// there and so means the whole timeline.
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

// Starts at 1, so a stored 0 is rejected here, unlike in the scale mode and aspect ratio readers.
unsigned ReadFieldTypeAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadUIntAttributeInRange(reader, name, 1, 3);
}

unsigned ReadAspectRatioAttribute(const QXmlStreamReader& reader, const QString& name) {
    return ReadUIntAttributeInRange(reader, name, 0, 7);
}

} // namespace oxel::ui::exportscreen
