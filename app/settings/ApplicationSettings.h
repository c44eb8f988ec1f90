#pragma once
// The program's settings accessors, content folders and version. Every accessor opens its store
// afresh, reads or writes one key, checks what it read against a fixed range and falls back to a
// fixed default; writes are flushed at once and report nothing.
//
// Stores, all INI files under the organisation and the display name:
// - "Options": the user's file;
// - "GlobalOptions": read through the user's file, which falls back to the system-wide file that
//   an installer writes; written to the user's file;
// - "Paths": the installation's folders, in the system-wide file only.

#include <settings/LorvexAppApi.h>

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace oxel::ui::common {

// Group "Options".
LORVEX_APP_API int GetMaxUndo();
LORVEX_APP_API void SetMaxUndo(int steps);
LORVEX_APP_API int GetSequenceObjectDefaultImageLength();
LORVEX_APP_API void SetSequenceObjectDefaultImageLength(int frames);
LORVEX_APP_API QString GetCompositionDefaultLength();
LORVEX_APP_API void SetCompositionDefaultLength(const QString& timeCode);
LORVEX_APP_API QString GetEditorSequenceDefaultLength();
LORVEX_APP_API void SetEditorSequenceDefaultLength(const QString& timeCode);
LORVEX_APP_API bool GetAutoSleepWakeAssets();
LORVEX_APP_API void SetAutoSleepWakeAssets(bool on);
LORVEX_APP_API bool GetSavePathsAsRelative();
LORVEX_APP_API void SetSavePathsAsRelative(bool on);
LORVEX_APP_API std::int32_t GetRenderBitDepth();
LORVEX_APP_API void SetRenderBitDepth(std::int32_t bpc);
LORVEX_APP_API QColor GetPlaneColor();
LORVEX_APP_API void SetPlaneColor(const QColor& color);
LORVEX_APP_API bool GetSerializeScreenLayout();
LORVEX_APP_API void SetSerializeScreenLayout(bool on);
LORVEX_APP_API bool GetPlayAudioDuringScrub();
LORVEX_APP_API void SetPlayAudioDuringScrub(bool on);
LORVEX_APP_API bool GetRefreshPropertiesDuringPlayback();
LORVEX_APP_API void SetRefreshPropertiesDuringPlayback(bool on);
LORVEX_APP_API bool GetShowRenderTimings();
// Render lanes of an export, 1 to 8; 0 (the default) lets the machine decide.
LORVEX_APP_API int GetExportRenderLanes();
LORVEX_APP_API void SetExportRenderLanes(int lanes);
LORVEX_APP_API bool GetDeferPropertyTreeWidgetConstruction();

// Group "GlobalOptions".
// The cache database: the stored path when it names a writable regular file, or a file still to be
// made in an existing writable folder; otherwise the default, which is then stored.
LORVEX_APP_API QString GetMediaCacheDB();
LORVEX_APP_API void SetMediaCacheDB(const QString& path);
// The folder of conformed audio files: the stored path when not empty, else the default (stored).
LORVEX_APP_API QString GetMediaCacheFiles();
LORVEX_APP_API void SetMediaCacheFiles(const QString& path);
LORVEX_APP_API int GetDaysToKeepMediaCacheFiles();
LORVEX_APP_API void SetDaysToKeepMediaCacheFiles(int days);
// Milliseconds between two intermediate deliveries to deferred observers: 0 to 1000, else 33.
LORVEX_APP_API int GetDataChangeRefreshRate();
// Whether the render engine writes its log.
LORVEX_APP_API bool GetGlaroLog();

// The machine's shared data folder (the XDG data home of the user on Linux, who must be able to
// write the media cache there), and the default media cache locations below it; both folders are
// created. The working folder is never changed.
LORVEX_APP_API QString GetCommonAppDataFolder();
LORVEX_APP_API QString GetDefaultMediaCacheDB();
LORVEX_APP_API QString GetDefaultMediaCacheFiles();

// "SOFTWARE\<organisation>\<display name>\GlobalOptions": where the render engine reads its keys.
LORVEX_APP_API QString GetGlobalOptionsRegistryKey();

enum ContentFolderCode : std::int32_t {
    ContentTemplates = 1000,
    ContentPlugins = 1001,
    ContentPresets = 1002,
    ContentTextures = 1003,
    ContentContent = 1004,
    ContentWorkspaces = 1005,
};

// The installation's read-only folders from "Paths". The plug-in folder falls back to "plugins"
// beside the program's folder when the stored one is missing; it is empty only when neither
// exists. The web content folder, when none is stored, is "content" beside the program's folder
// if that exists; so are the templates ("templates/AV") and the preset textures ("textures").
// Unknown codes give an empty text.
LORVEX_APP_API QString GetContentPath(std::int32_t code);
// The user's writable counterpart of a content folder, created when missing; empty for the plug-in
// folder and unknown codes.
LORVEX_APP_API QString GetUserContentPath(std::int32_t code);

// The program's version: "1.2.3.4" dotted, "1234" run together; a null text when the program was
// not built with exactly four version fields.
LORVEX_APP_API QString GetApplicationVersion(bool dotted);
// The same for a version text as the build declares it.
LORVEX_APP_API QString FormatApplicationVersion(const QString& declared, bool dotted);

} // namespace oxel::ui::common

namespace oxel::ui {

// Any group and key of the user's store, for the settings of the main window and its screens that
// have no accessor of their own: "system" reads go through the user's file like the accessors'
// (which falls back to the system-wide file). A missing key reads as 0, 0.0, false or empty.

// The user's settings file, as a path to show to the user.
LORVEX_APP_API QString UserSettingsFile();

LORVEX_APP_API bool SettingsContains(const QString& group, const QString& key);
LORVEX_APP_API bool SystemSettingsContains(const QString& group, const QString& key);
// ok, when given, tells whether the stored value reads as a number (a missing one does not).
LORVEX_APP_API int SettingsInt(const QString& group, const QString& key, bool* ok = nullptr);
LORVEX_APP_API float SettingsFloat(const QString& group, const QString& key, bool* ok = nullptr);
LORVEX_APP_API double SettingsDouble(const QString& group, const QString& key);
LORVEX_APP_API bool SystemSettingsBool(const QString& group, const QString& key);
LORVEX_APP_API QString SettingsString(const QString& group, const QString& key);
LORVEX_APP_API QStringList SettingsStringList(const QString& group, const QString& key);
LORVEX_APP_API QByteArray SettingsByteArray(const QString& group, const QString& key);
LORVEX_APP_API void SetSettingsString(const QString& group, const QString& key, const QString& value);
LORVEX_APP_API void SetSettingsStringList(const QString& group, const QString& key, const QStringList& value);
LORVEX_APP_API void SetSettingsByteArray(const QString& group, const QString& key, const QByteArray& value);
LORVEX_APP_API void SettingsSetInt(const QString& group, const QString& key, int value);
LORVEX_APP_API void SettingsSetDouble(const QString& group, const QString& key, double value);
// Written in the shortest text that reads back as the same float.
LORVEX_APP_API void SettingsSetFloat(const QString& group, const QString& key, float value);

} // namespace oxel::ui
