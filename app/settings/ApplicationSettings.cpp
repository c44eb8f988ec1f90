/*
 * Turns calls such as GetMaxUndo into single reads and writes of an INI file, and works out the
 * program's folders and version text. No value is kept here between calls: the helpers in the
 * unnamed namespace open a new QSettings each time. The range-checked and boolean getters go
 * through ReadIntInRange, ReadBool or ReadLength, which settle a missing value with a default,
 * while the oxel::ui functions at the end hand over the converted value unchecked. GetContentPath
 * alone reads the system-wide file directly, and it only looks for folders where other folder
 * getters create them.
 */
#include <settings/ApplicationSettings.h>

#include <settings/FrameLimits.h>

#include <identity/ProgramIdentity.h>
#include <project/AudioVideoSettings.h>
#include <project/ProjectSettings.h>
#include <project/TimeCode.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <charconv>

namespace oxel::ui::common {
namespace {

const QString kOptions = QStringLiteral("Options");
const QString kGlobalOptions = QStringLiteral("GlobalOptions");
const QString kPaths = QStringLiteral("Paths");

// The organisation and the display name form both the INI file's path and the data folders below,
// so changing either makes the program look in a new place and leaves stored settings and the
// media cache behind.
QString Organization() {
    return QString::fromLatin1(identity::kOrganizationName);
}
QString DisplayName() {
    return QString::fromLatin1(identity::kDisplayName);
}

// The user's store; with fallbacks on (Qt's default) reads also see the system-wide file.
QSettings UserStore() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, Organization(), DisplayName());
}
QSettings SystemStore() {
    return QSettings(QSettings::IniFormat, QSettings::SystemScope, Organization(), DisplayName());
}

// A missing key gives an invalid QVariant, which later converts to 0, false or an empty text. A
// caller for whom that differs from its default asks Contains first.
QVariant Read(const QString& group, const QString& key) {
    QSettings settings = UserStore();
    settings.beginGroup(group);
    return settings.value(key);
}

bool Contains(const QString& group, const QString& key) {
    QSettings settings = UserStore();
    settings.beginGroup(group);
    return settings.contains(key);
}

// Writes the user's file even when the value was read from the system-wide one; from then on the
// user's value hides the system-wide one for that key.
void Write(const QString& group, const QString& key, const QVariant& value) {
    QSettings settings = UserStore();
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
}

// Both ends are allowed, and a value outside is replaced by the fallback, not moved to the nearest
// end. For MaxUndo (1 to 300, fallback 30) a stored 300 reads as 300, while 301, 0 and a text such
// as "many" all read as 30.
int ReadIntInRange(const QString& group, const QString& key, int low, int high, int fallback) {
    if (!Contains(group, key))
        return fallback;
    bool ok = false;
    const int value = Read(group, key).toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

// The Contains check matters where the fallback is true: a missing key would otherwise convert to
// false. A text from the file counts as false when it is empty, "0" or "false", and as true
// otherwise.
bool ReadBool(const QString& group, const QString& key, bool fallback) {
    return Contains(group, key) ? Read(group, key).toBool() : fallback;
}

// A time code at 30 frames per second whose frame count lies in [low, high].
QString ReadLength(const QString& key, int low, int high, const QString& fallback) {
    if (!Contains(kOptions, key))
        return fallback;
    const QString text = Read(kOptions, key).toString();
    const double rate = project::AudioVideoSettings::FrameRateFromEnum(project::FrameRate_30);
    project::TimeCode code;
    if (!project::TimeCode::FromString(text.toStdWString().c_str(), rate, code))
        return fallback;
    // The limits are in frames, but the stored text itself is returned, not one rebuilt from the
    // count. The upper limit both callers pass, 324000, is 3 * 3600 * 30, so exactly three hours
    // is still accepted.
    const int frames = code.ToFrame();
    return frames >= low && frames <= high ? text : fallback;
}

// A path the cache database may be kept at: an existing writable regular file, or a file to be
// made in an existing writable folder.
bool UsableDatabasePath(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && file.isWritable();
    // For a file not there yet only its direct parent counts: "/data/new/cache.db" is refused
    // while "/data/new" is missing, since nothing is created here.
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

// Creates the folder and its missing parents. The path is returned whether or not that worked, so
// the code that opens a file there has to deal with a failure.
QString MediaFolder() {
    const QString folder = GetCommonAppDataFolder() + QLatin1Char('/') + Organization() + QLatin1Char('/') +
                           DisplayName() + QStringLiteral("/Media");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

// applicationDirPath needs the application object. Before that exists, the link /proc/self/exe,
// which Linux points at the running program, leads to the folder.
QString ProgramFolder() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

int GetMaxUndo() {
    return ReadIntInRange(kOptions, QStringLiteral("MaxUndo"), 1, 300, 30);
}
// Uses the same limits as the getter, so a number accepted here is also one it returns. An
// out-of-range number is dropped silently and the stored value stays; the other integer setters
// with a range do the same.
void SetMaxUndo(int steps) {
    if (steps >= 1 && steps <= 300)
        Write(kOptions, QStringLiteral("MaxUndo"), steps);
}

int GetExportRenderLanes() {
    return ReadIntInRange(kOptions, QStringLiteral("ExportRenderLanes"), 0, 8, 0);
}
void SetExportRenderLanes(int lanes) {
    if (lanes >= 0 && lanes <= 8)
        Write(kOptions, QStringLiteral("ExportRenderLanes"), lanes);
}

int GetSequenceObjectDefaultImageLength() {
    return ReadIntInRange(kOptions, QStringLiteral("SequenceObjectDefaultImageLength"), 1, 1000, 150);
}
void SetSequenceObjectDefaultImageLength(int frames) {
    if (frames >= 1 && frames <= 1000)
        Write(kOptions, QStringLiteral("SequenceObjectDefaultImageLength"), frames);
}

QString GetCompositionDefaultLength() {
    return ReadLength(QStringLiteral("CompositionLength"), kMinCompositionFrames, kMaxTimelineFrames,
                      QString::fromLatin1(kDefaultCompositionLength));
}
// Stored without a check; a text that does not parse or has too many or too few frames is turned
// down when the getter reads it. The editor sequence length works the same way.
void SetCompositionDefaultLength(const QString& timeCode) {
    Write(kOptions, QStringLiteral("CompositionLength"), timeCode);
}

QString GetEditorSequenceDefaultLength() {
    return ReadLength(QStringLiteral("EditorSequenceLength"), kMinEditorSequenceFrames, kMaxTimelineFrames,
                      QString::fromLatin1(kDefaultEditorSequenceLength));
}
void SetEditorSequenceDefaultLength(const QString& timeCode) {
    Write(kOptions, QStringLiteral("EditorSequenceLength"), timeCode);
}

bool GetAutoSleepWakeAssets() {
    return ReadBool(kOptions, QStringLiteral("AutoSleepWakeAssets"), false);
}
void SetAutoSleepWakeAssets(bool on) {
    Write(kOptions, QStringLiteral("AutoSleepWakeAssets"), on);
}

bool GetSavePathsAsRelative() {
    return ReadBool(kOptions, QStringLiteral("SavePathsAsRelative"), false);
}
void SetSavePathsAsRelative(bool on) {
    Write(kOptions, QStringLiteral("SavePathsAsRelative"), on);
}

std::int32_t GetRenderBitDepth() {
    const int value = ReadIntInRange(kOptions, QStringLiteral("RenderBitDepth"), project::BPC_8BitInteger,
                                     project::BPC_16BitFloat, project::BPC_8BitInteger);
    return value;
}
void SetRenderBitDepth(std::int32_t bpc) {
    if (bpc == project::BPC_8BitInteger || bpc == project::BPC_16BitFloat)
        Write(kOptions, QStringLiteral("RenderBitDepth"), bpc);
}

// Asks Contains first because a missing key would convert to an invalid QColor instead of opaque
// black.
QColor GetPlaneColor() {
    if (!Contains(kOptions, QStringLiteral("PlaneColor")))
        return QColor(0, 0, 0, 255);
    return Read(kOptions, QStringLiteral("PlaneColor")).value<QColor>();
}
void SetPlaneColor(const QColor& color) {
    Write(kOptions, QStringLiteral("PlaneColor"), color);
}

bool GetSerializeScreenLayout() {
    return ReadBool(kOptions, QStringLiteral("SerializeScreenLayout"), false);
}
void SetSerializeScreenLayout(bool on) {
    Write(kOptions, QStringLiteral("SerializeScreenLayout"), on);
}

bool GetPlayAudioDuringScrub() {
    return ReadBool(kOptions, QStringLiteral("PlayAudioDuringScrub"), true);
}
void SetPlayAudioDuringScrub(bool on) {
    Write(kOptions, QStringLiteral("PlayAudioDuringScrub"), on);
}

bool GetRefreshPropertiesDuringPlayback() {
    return ReadBool(kOptions, QStringLiteral("RefreshPropertiesDuringPlayback"), false);
}
void SetRefreshPropertiesDuringPlayback(bool on) {
    Write(kOptions, QStringLiteral("RefreshPropertiesDuringPlayback"), on);
}

bool GetShowRenderTimings() {
    return ReadBool(kOptions, QStringLiteral("ShowRenderTimings"), false);
}

bool GetDeferPropertyTreeWidgetConstruction() {
    return ReadBool(kOptions, QStringLiteral("DeferPropertyTreeWidgetConstruction"), true);
}

// The user's file wins over the system-wide one even with a path that cannot be used: Read returns
// the user's path, the test refuses it, and the built-in default follows, not the system-wide
// path.
QString GetMediaCacheDB() {
    const QString stored = Read(kGlobalOptions, QStringLiteral("MediaCacheDB")).toString();
    if (UsableDatabasePath(stored))
        return stored;
    // The default is not written back: a user value would hide a machine-wide one set later.
    return GetDefaultMediaCacheDB();
}
void SetMediaCacheDB(const QString& path) {
    Write(kGlobalOptions, QStringLiteral("MediaCacheDB"), path);
}

// Any text that is not empty is accepted, and a stored folder is not created here; only the
// default one is made on the way.
QString GetMediaCacheFiles() {
    const QString stored = Read(kGlobalOptions, QStringLiteral("MediaCacheFiles")).toString();
    if (!stored.isEmpty())
        return stored;
    return GetDefaultMediaCacheFiles();
}
void SetMediaCacheFiles(const QString& path) {
    Write(kGlobalOptions, QStringLiteral("MediaCacheFiles"), path);
}

int GetDaysToKeepMediaCacheFiles() {
    return ReadIntInRange(kGlobalOptions, QStringLiteral("DaysToKeepMediaCacheFiles"), 0, 365, 30);
}
void SetDaysToKeepMediaCacheFiles(int days) {
    if (days >= 0 && days <= 365)
        Write(kGlobalOptions, QStringLiteral("DaysToKeepMediaCacheFiles"), days);
}

int GetDataChangeRefreshRate() {
    return ReadIntInRange(kGlobalOptions, QStringLiteral("DataChangeRefreshRate"), 0, 1000, 33);
}

bool GetGlaroLog() {
    return ReadBool(kGlobalOptions, QStringLiteral("GlaroLog"), false);
}

QString GetCommonAppDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString GetDefaultMediaCacheDB() {
    return MediaFolder() + QStringLiteral("/cache.db");
}

QString GetDefaultMediaCacheFiles() {
    const QString folder = MediaFolder() + QStringLiteral("/Files");
    QDir().mkpath(folder);
    return folder;
}

QString GetGlobalOptionsRegistryKey() {
    return QStringLiteral("SOFTWARE\\%1\\%2\\GlobalOptions").arg(Organization(), DisplayName());
}

QString GetContentPath(std::int32_t code) {
    QString key, suffix;
    switch (code) {
    case ContentTemplates:
        key = QStringLiteral("Templates");
        suffix = QStringLiteral("/AV");
        break;
    case ContentPlugins:
        key = QStringLiteral("Plugins");
        break;
    case ContentPresets:
        key = QStringLiteral("Presets");
        break;
    case ContentTextures:
        key = QStringLiteral("Textures");
        break;
    case ContentContent:
        key = QStringLiteral("Content");
        break;
    case ContentWorkspaces:
        // Shares the key of the templates: with "/opt/x" stored, ContentTemplates gives
        // "/opt/x/AV" and this code "/opt/x/Workspaces".
        key = QStringLiteral("Templates");
        suffix = QStringLiteral("/Workspaces");
        break;
    default:
        return QString();
    }
    // Reading the system store keeps a "Paths" entry in the user's file from redirecting the
    // installation's folders.
    QSettings settings = SystemStore();
    settings.beginGroup(kPaths);
    const QString stored = settings.value(key).toString();
    // The program's own built-in templates and preset textures stand beside its folder, as in an
    // installation.
    if ((code == ContentTemplates || code == ContentTextures) && stored.isEmpty()) {
        // With the program in "/opt/x/bin", the templates are sought in "/opt/x/templates/AV" and
        // the textures in "/opt/x/textures"; cleanPath takes out the "..".
        const QString builtIn = QDir::cleanPath(
            ProgramFolder() + (code == ContentTemplates ? QStringLiteral("/../templates") + suffix
                                                        : QStringLiteral("/../textures")));
        if (QFileInfo(builtIn).isDir())
            return builtIn;
    }
    // Past this point come only the plug-ins, with or without a stored path, and the content
    // folder when none is stored. A stored content path leaves here without a look at the disk.
    if (code != ContentPlugins && (code != ContentContent || !stored.isEmpty()))
        return stored + suffix;
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    // Never a folder relative to the working folder: the program's own installation.
    const QString besideProgram =
        QDir::cleanPath(ProgramFolder() + (code == ContentPlugins ? QStringLiteral("/../plugins")
                                                                  : QStringLiteral("/../content")));
    return QFileInfo(besideProgram).isDir() ? besideProgram : QString();
}

QString GetUserContentPath(std::int32_t code) {
    QString suffix;
    switch (code) {
    case ContentTemplates:
        suffix = QStringLiteral("/Templates/AV");
        break;
    case ContentPresets:
        suffix = QStringLiteral("/Presets");
        break;
    case ContentTextures:
        suffix = QStringLiteral("/Textures");
        break;
    case ContentContent:
        suffix = QStringLiteral("/Content");
        break;
    case ContentWorkspaces:
        suffix = QStringLiteral("/Templates/Workspaces");
        break;
    default:
        return QString();
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QLatin1Char('/') + Organization() + QLatin1Char('/') + DisplayName() + suffix;
    QDir().mkpath(folder);
    return folder;
}

QString GetApplicationVersion(bool dotted) {
    return FormatApplicationVersion(QString::fromLatin1(identity::kVersion), dotted);
}

QString FormatApplicationVersion(const QString& declared, bool dotted) {
    const QStringList fields = declared.split(QLatin1Char('.'));
    if (fields.size() != 4)
        return QString();
    QStringList numbers;
    for (const QString& field : fields) {
        bool ok = false;
        const uint value = field.toUInt(&ok);
        // A field must fit 16 bits: 65535 passes and 65536 does not. An empty field, as in
        // "1..3.4", fails to parse.
        if (!ok || value > 0xFFFF)
            return QString();
        numbers.append(QString::number(value));
    }
    return numbers.join(dotted ? QStringLiteral(".") : QString());
}

} // namespace oxel::ui::common

namespace oxel::ui {

QString UserSettingsFile() {
    return common::UserStore().fileName();
}

bool SettingsContains(const QString& group, const QString& key) {
    return common::Contains(group, key);
}

bool SystemSettingsContains(const QString& group, const QString& key) {
    return common::Contains(group, key);
}

int SettingsInt(const QString& group, const QString& key, bool* ok) {
    return common::Read(group, key).toInt(ok);
}

float SettingsFloat(const QString& group, const QString& key, bool* ok) {
    return common::Read(group, key).toFloat(ok);
}

double SettingsDouble(const QString& group, const QString& key) {
    return common::Read(group, key).toDouble();
}

bool SystemSettingsBool(const QString& group, const QString& key) {
    return common::Read(group, key).toBool();
}

QString SettingsString(const QString& group, const QString& key) {
    return common::Read(group, key).toString();
}

// A value stored as one plain text comes back as a list with one entry.
QStringList SettingsStringList(const QString& group, const QString& key) {
    return common::Read(group, key).toStringList();
}

QByteArray SettingsByteArray(const QString& group, const QString& key) {
    return common::Read(group, key).toByteArray();
}

void SetSettingsString(const QString& group, const QString& key, const QString& value) {
    common::Write(group, key, value);
}

void SetSettingsStringList(const QString& group, const QString& key, const QStringList& value) {
    common::Write(group, key, value);
}

void SetSettingsByteArray(const QString& group, const QString& key, const QByteArray& value) {
    common::Write(group, key, value);
}

void SettingsSetInt(const QString& group, const QString& key, int value) {
    common::Write(group, key, value);
}

void SettingsSetDouble(const QString& group, const QString& key, double value) {
    common::Write(group, key, value);
}

void SettingsSetFloat(const QString& group, const QString& key, float value) {
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    // to_chars adds no terminating zero, so the length is taken from the returned end pointer.
    // 0.1f becomes "0.1"; widened to a double first, its shortest form would be
    // 0.10000000149011612.
    common::Write(group, key, QString::fromLatin1(text, int(written.ptr - text)));
}

} // namespace oxel::ui
