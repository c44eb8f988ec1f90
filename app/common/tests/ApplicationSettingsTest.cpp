// The settings accessors against real settings files in a private folder: ranges and defaults,
// the user/system split, the media cache locations, the content folders and the version.

#include "SettingsSandbox.h"

#include <settings/ApplicationSettings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace oxel::ui::common;

namespace {

// One row of the integer table: the value written under a key and what the matching getter must
// then return. A QVariant lets the same column hold a number, a text or nothing.
struct IntCase {
    const char* key; // group/name
    QVariant stored; // invalid: absent
    int expected;
};

// Writes to the user's ini file through a QSettings object of its own, so the getters are tested
// against the file's contents and not against their own setters. An invalid value removes the key,
// so a row for an absent setting works even after an earlier row stored something there.
void Store(const apptest::SettingsSandbox& sandbox, const QString& key, const QVariant& value) {
    QSettings settings(sandbox.UserFile(), QSettings::IniFormat);
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
    settings.sync();
}

} // namespace

TEST(ApplicationSettings, IntegersOutsideTheirRangeReadAsTheDefault) {
    // Rows find their getter by key, and at() throws for a key that is not listed, so a row with a
    // new key needs an entry here too. The lambda makes the conversion to int explicit.
    const std::map<std::string, std::function<int()>> getters = {
        {"Options/MaxUndo", GetMaxUndo},
        {"Options/SequenceObjectDefaultImageLength", GetSequenceObjectDefaultImageLength},
        {"Options/RenderBitDepth", [] { return int(GetRenderBitDepth()); }},
        {"GlobalOptions/DaysToKeepMediaCacheFiles", GetDaysToKeepMediaCacheFiles},
        {"GlobalOptions/DataChangeRefreshRate", GetDataChangeRefreshRate},
    };
    // The rows sit on both sides of the limits: MaxUndo takes 1 and 300, while 0 and 301 read as
    // 30. Values are not clamped, or 301 would give 300. For DaysToKeepMediaCacheFiles and
    // DataChangeRefreshRate zero is a valid value and must not be taken for a missing one.
    const IntCase cases[] = {
        {"Options/MaxUndo", QVariant(), 30},
        {"Options/MaxUndo", 0, 30},
        {"Options/MaxUndo", 1, 1},
        {"Options/MaxUndo", 300, 300},
        {"Options/MaxUndo", 301, 30},
        {"Options/MaxUndo", "many", 30},
        {"Options/SequenceObjectDefaultImageLength", QVariant(), 150},
        {"Options/SequenceObjectDefaultImageLength", 1000, 1000},
        {"Options/SequenceObjectDefaultImageLength", 1001, 150},
        {"Options/RenderBitDepth", QVariant(), 1000},
        {"Options/RenderBitDepth", 1001, 1001},
        {"Options/RenderBitDepth", 1002, 1000},
        {"GlobalOptions/DaysToKeepMediaCacheFiles", 0, 0},
        {"GlobalOptions/DaysToKeepMediaCacheFiles", 365, 365},
        {"GlobalOptions/DaysToKeepMediaCacheFiles", 366, 30},
        {"GlobalOptions/DataChangeRefreshRate", QVariant(), 33},
        {"GlobalOptions/DataChangeRefreshRate", 0, 0},
        {"GlobalOptions/DataChangeRefreshRate", 1000, 1000},
        {"GlobalOptions/DataChangeRefreshRate", 1001, 33},
        {"GlobalOptions/DataChangeRefreshRate", -5, 33},
    };
    // All rows share one sandbox, so values pile up in the file. That does no harm because each
    // row sets or removes its own key before reading it.
    apptest::SettingsSandbox sandbox;
    for (const IntCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        Store(sandbox, QString::fromLatin1(c.key), c.stored);
        EXPECT_EQ(getters.at(c.key)(), c.expected);
    }
}

// A value out of range is ignored, neither clamped nor replaced by the default. The valid value
// goes in first so that a wrongly accepted one would overwrite it: after 12, 0 and 301 the file
// must still hold 12.
TEST(ApplicationSettings, SettersStoreOnlyValuesInRange) {
    apptest::SettingsSandbox sandbox;
    SetMaxUndo(12);
    SetMaxUndo(0);
    SetMaxUndo(301);
    EXPECT_EQ(sandbox.ReadUser("Options/MaxUndo").toInt(), 12);
    SetRenderBitDepth(1001);
    SetRenderBitDepth(999);
    EXPECT_EQ(GetRenderBitDepth(), 1001);
    SetDaysToKeepMediaCacheFiles(0);
    SetDaysToKeepMediaCacheFiles(366);
    // Zero shows that 366 was refused: had it been stored, the getter would read it as 30.
    EXPECT_EQ(GetDaysToKeepMediaCacheFiles(), 0);
    SetSequenceObjectDefaultImageLength(1001);
    // The file is searched for the key because the getter could not tell the cases apart: it
    // returns 150 both for an absent key and for a stored 1001.
    EXPECT_FALSE(QSettings(sandbox.UserFile(), QSettings::IniFormat)
                     .contains("Options/SequenceObjectDefaultImageLength"));
}

// Each text is stored under both keys because the two getters differ in default and lower bound.
// At 30 frames a second the defaults are 900 and 9000 frames. 00:00:00:29 is 29 frames, enough for
// a composition but below the 30 a sequence needs; 03:00:00:01 is 324001 frames, one too many for
// both.
TEST(ApplicationSettings, LengthsAreTimeCodesAt30FramesWithinTheirBounds) {
    struct Case {
        const char* stored;
        const char* composition;
        const char* sequence;
    } cases[] = {
        {nullptr, "00:00:30:00", "00:05:00:00"},
        {"03:00:00:00", "03:00:00:00", "03:00:00:00"}, // 324000 frames, the longest
        {"03:00:00:01", "00:00:30:00", "00:05:00:00"},
        {"00:00:00:29", "00:00:00:29", "00:05:00:00"}, // under one second: a composite shot only
        {"00:00:01:00", "00:00:01:00", "00:00:01:00"},
        {"00:00:00:00", "00:00:30:00", "00:05:00:00"},
        {"-00:00:10:00", "00:00:30:00", "00:05:00:00"},
        {"thirty seconds", "00:00:30:00", "00:05:00:00"},
    };
    apptest::SettingsSandbox sandbox;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // A null pointer must become an invalid QVariant, which Store takes as a removal. A
        // QVariant made from an empty QString is valid and would be stored as an empty text.
        const QVariant stored = c.stored ? QVariant(QString::fromLatin1(c.stored)) : QVariant();
        Store(sandbox, "Options/CompositionLength", stored);
        Store(sandbox, "Options/EditorSequenceLength", stored);
        EXPECT_EQ(GetCompositionDefaultLength().toStdString(), c.composition);
        EXPECT_EQ(GetEditorSequenceDefaultLength().toStdString(), c.sequence);
    }
}

// The defaults are read first, while nothing has been stored. Each value set afterwards differs
// from its default, so a getter that ignored the file would fail; the alpha of 40 also shows that
// transparency survives storing.
TEST(ApplicationSettings, FlagsAndColourHaveTheirDefaultsAndKeepWhatIsStored) {
    apptest::SettingsSandbox sandbox;
    EXPECT_FALSE(GetAutoSleepWakeAssets());
    EXPECT_FALSE(GetSavePathsAsRelative());
    EXPECT_FALSE(GetSerializeScreenLayout());
    EXPECT_TRUE(GetPlayAudioDuringScrub());
    EXPECT_FALSE(GetRefreshPropertiesDuringPlayback());
    EXPECT_FALSE(GetShowRenderTimings());
    EXPECT_TRUE(GetDeferPropertyTreeWidgetConstruction());
    EXPECT_EQ(GetPlaneColor(), QColor(0, 0, 0, 255));

    SetPlayAudioDuringScrub(false);
    SetAutoSleepWakeAssets(true);
    SetPlaneColor(QColor(10, 20, 30, 40));
    EXPECT_FALSE(GetPlayAudioDuringScrub());
    EXPECT_TRUE(GetAutoSleepWakeAssets());
    EXPECT_EQ(GetPlaneColor(), QColor(10, 20, 30, 40));
}

// A read takes the user's value first and then the system's. The 7 can only come from the system
// file, as the built-in default is 30. After the setter the user's 9 wins, and the system file
// must still hold 7.
TEST(ApplicationSettings, GlobalOptionsFallBackToTheSystemFileAndAreWrittenForTheUser) {
    apptest::SettingsSandbox sandbox;
    sandbox.WriteSystem("GlobalOptions/DaysToKeepMediaCacheFiles", 7);
    sandbox.WriteSystem("GlobalOptions/GlaroLog", true);
    EXPECT_EQ(GetDaysToKeepMediaCacheFiles(), 7);
    EXPECT_TRUE(GetGlaroLog());

    SetDaysToKeepMediaCacheFiles(9);
    EXPECT_EQ(GetDaysToKeepMediaCacheFiles(), 9);
    EXPECT_EQ(sandbox.ReadUser("GlobalOptions/DaysToKeepMediaCacheFiles").toInt(), 9);
    EXPECT_EQ(sandbox.ReadSystem("GlobalOptions/DaysToKeepMediaCacheFiles").toInt(), 7);
}

TEST(ApplicationSettings, TheMediaCacheDefaultsLieInTheDataFolderAndAreCreated) {
    apptest::SettingsSandbox sandbox;
    const QString working = QDir::currentPath();
    const QString media = sandbox.DataFolder() + "/Kestrow/Lorvex/Media";
    EXPECT_EQ(GetCommonAppDataFolder(), sandbox.DataFolder());
    EXPECT_EQ(GetMediaCacheDB(), media + "/cache.db");
    EXPECT_EQ(GetMediaCacheFiles(), media + "/Files");
    // The folders exist only as a side effect of the getters called above, so these checks have to
    // come after them.
    EXPECT_TRUE(QFileInfo(media).isDir());
    EXPECT_TRUE(QFileInfo(media + "/Files").isDir());
    // No default is written back, so machine-wide values set later apply; no accessor moved the
    // working folder.
    EXPECT_FALSE(sandbox.ReadUser("GlobalOptions/MediaCacheDB").isValid());
    EXPECT_FALSE(sandbox.ReadUser("GlobalOptions/MediaCacheFiles").isValid());
    EXPECT_EQ(QDir::currentPath(), working);
    const QString shared = sandbox.DataFolder() + "/shared";
    // The folder must exist before the database path points into it, since a path in an absent
    // folder gives way to the default.
    QDir().mkpath(shared);
    sandbox.WriteSystem("GlobalOptions/MediaCacheDB", shared + "/cache.db");
    sandbox.WriteSystem("GlobalOptions/MediaCacheFiles", shared + "/Files");
    EXPECT_EQ(GetMediaCacheDB(), shared + "/cache.db");
    EXPECT_EQ(GetMediaCacheFiles(), shared + "/Files");
}

// The setter stores whatever it is given, and the getter decides at reading time whether the path
// is usable. The fallback is returned but not stored, so the user's choice stays in the file.
TEST(ApplicationSettings, AStoredCacheDatabaseIsKeptOnlyWhereItCanBeWritten) {
    apptest::SettingsSandbox sandbox;
    const QString own = sandbox.DataFolder() + "/own";
    QDir().mkpath(own);
    const QString defaultPath = sandbox.DataFolder() + "/Kestrow/Lorvex/Media/cache.db";

    QFile writable(own + "/cache.db");
    ASSERT_TRUE(writable.open(QIODevice::WriteOnly));
    writable.close();
    QFile readOnly(own + "/locked.db");
    ASSERT_TRUE(readOnly.open(QIODevice::WriteOnly));
    readOnly.close();
    // Mode 0444 takes write permission from the owner as well. The call is asserted because the
    // row for locked.db would prove nothing if the file stayed writable.
    ASSERT_EQ(chmod(QFile::encodeName(readOnly.fileName()).constData(), 0444), 0);
    const bool root = geteuid() == 0; // root writes through any mode

    struct Case {
        QString stored;
        QString expected;
    } cases[] = {
        {own + "/cache.db", own + "/cache.db"},
        // Not made yet, in a folder that can take it: the cache creates it there.
        {own + "/new.db", own + "/new.db"},
        {own + "/locked.db", root ? own + "/locked.db" : defaultPath},
        {sandbox.DataFolder() + "/gone/cache.db", defaultPath},
        {own, defaultPath}, // a folder, not a file
        {QString(), defaultPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        SetMediaCacheDB(c.stored);
        EXPECT_EQ(GetMediaCacheDB(), c.expected);
        // QString treats null and empty as equal, so the last row passes whichever of the two is
        // read back.
        EXPECT_EQ(sandbox.ReadUser("GlobalOptions/MediaCacheDB").toString(), c.stored) << "kept as set";
    }
}

TEST(ApplicationSettings, ContentFoldersComeFromTheInstallationsPaths) {
    apptest::SettingsSandbox sandbox;
    // Nothing recorded: the suffixes alone, and the plug-ins and the built-in templates beside the
    // program's folder.
    const QString templates = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../templates/AV");
    // Whether a templates folder lies beside the program depends on where the test runs, so the
    // expected value is chosen to match.
    EXPECT_EQ(GetContentPath(ContentTemplates),
              QFileInfo(templates).isDir() ? templates : QStringLiteral("/AV"));
    EXPECT_EQ(GetContentPath(ContentWorkspaces), "/Workspaces");
    EXPECT_EQ(GetContentPath(ContentPresets), "");
    EXPECT_EQ(GetContentPath(999), "");
    EXPECT_EQ(GetContentPath(1006), "");
    const QString beside = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../plugins");
    EXPECT_EQ(GetContentPath(ContentPlugins), QFileInfo(beside).isDir() ? beside : QString());
    // The build draws the presets' textures where an installation puts them.
    const QString textures = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../textures");
    // The texture must be in place before the next check means anything, so the test stops here if
    // it is not.
    ASSERT_TRUE(QFileInfo(textures + "/sparksStreak.png").isFile());
    EXPECT_EQ(GetContentPath(ContentTextures), textures);

    const QString plugins = sandbox.DataFolder() + "/installed-plugins";
    QDir().mkpath(plugins);
    // Templates and workspaces share this one recorded path and differ only in the suffix, /AV or
    // /Workspaces. The test never creates the /opt folders: their paths must come back as
    // recorded.
    sandbox.WriteSystem("Paths/Templates", "/opt/lorvex/templates");
    sandbox.WriteSystem("Paths/Plugins", plugins);
    sandbox.WriteSystem("Paths/Textures", "/opt/lorvex/textures");
    EXPECT_EQ(GetContentPath(ContentTemplates), "/opt/lorvex/templates/AV");
    EXPECT_EQ(GetContentPath(ContentWorkspaces), "/opt/lorvex/templates/Workspaces");
    EXPECT_EQ(GetContentPath(ContentTextures), "/opt/lorvex/textures");
    EXPECT_EQ(GetContentPath(ContentPlugins), plugins);

    // A user's own file cannot redirect the installation's folders.
    Store(sandbox, "Paths/Textures", "/home/someone/textures");
    // This is the opposite of GlobalOptions, where the user's value wins over the system's.
    EXPECT_EQ(GetContentPath(ContentTextures), "/opt/lorvex/textures");
}

TEST(ApplicationSettings, UserContentFoldersAreWritableAndMadeOnRequest) {
    apptest::SettingsSandbox sandbox;
    const QString base = sandbox.DataFolder() + "/Kestrow/Lorvex";
    const std::pair<std::int32_t, QString> cases[] = {
        {ContentTemplates, base + "/Templates/AV"},
        {ContentPresets, base + "/Presets"},
        {ContentTextures, base + "/Textures"},
        {ContentContent, base + "/Content"},
        {ContentWorkspaces, base + "/Templates/Workspaces"},
    };
    for (const auto& [code, folder] : cases) {
        // This call has to come before the folder is examined, because asking for the path is what
        // creates it.
        EXPECT_EQ(GetUserContentPath(code), folder);
        EXPECT_TRUE(QFileInfo(folder).isDir() && QFileInfo(folder).isWritable()) << folder.toStdString();
    }
    // There is no user folder for plug-ins, and the answer is an empty string.
    EXPECT_EQ(GetUserContentPath(ContentPlugins), "");
}

TEST(ApplicationSettings, TheVersionNeedsFourFields) {
    struct Case {
        const char* declared;
        const char* dotted;
        const char* digits;
    } cases[] = {
        {"1.2.3.45", "1.2.3.45", "12345"}, {"0.1.0.0", "0.1.0.0", "0100"}, {"1.2.3", nullptr, nullptr},
        {"1.2.3.4.5", nullptr, nullptr},   {"1.2.x.4", nullptr, nullptr},  {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        const QString dotted = FormatApplicationVersion(c.declared, true);
        const QString digits = FormatApplicationVersion(c.declared, false);
        if (c.dotted == nullptr) {
            // isNull is stricter than isEmpty: an empty but non-null string would fail here.
            EXPECT_TRUE(dotted.isNull());
            EXPECT_TRUE(digits.isNull());
        } else {
            EXPECT_EQ(dotted.toStdString(), c.dotted);
            EXPECT_EQ(digits.toStdString(), c.digits);
        }
    }
    // The build declares four fields.
    ASSERT_FALSE(GetApplicationVersion(true).isNull());
    EXPECT_EQ(GetApplicationVersion(true).count('.'), 3);
    // The two forms are compared with each other and not with a fixed number, so the check holds
    // when the declared version changes.
    EXPECT_EQ(GetApplicationVersion(false), GetApplicationVersion(true).remove('.'));
    EXPECT_EQ(GetGlobalOptionsRegistryKey(), "SOFTWARE\\Kestrow\\Lorvex\\GlobalOptions");
}
