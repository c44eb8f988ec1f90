#pragma once
// One short call per settings value of the main window and its screens. Each call opens the store
// afresh, enters the group, reads or writes one key and drops the store. The user store is the
// user's settings file; "system" reads go through the user's file, which falls back to the
// system-wide file an installer writes. A missing key reads as 0, 0.0, false or empty. Writers
// flush at once and report nothing. GUI thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace oxel::ui {

// The user's settings file, as a path to show to the user.
QString UserSettingsFile();

bool SettingsContains(const QString& group, const QString& key);
bool SystemSettingsContains(const QString& group, const QString& key);
// ok, when given, tells whether the stored value reads as a number (a missing one does not).
int SettingsInt(const QString& group, const QString& key, bool* ok = nullptr);
float SettingsFloat(const QString& group, const QString& key, bool* ok = nullptr);
double SettingsDouble(const QString& group, const QString& key);
bool SystemSettingsBool(const QString& group, const QString& key);
QString SettingsString(const QString& group, const QString& key);
QStringList SettingsStringList(const QString& group, const QString& key);
QByteArray SettingsByteArray(const QString& group, const QString& key);
void SetSettingsString(const QString& group, const QString& key, const QString& value);
void SetSettingsStringList(const QString& group, const QString& key, const QStringList& value);
void SetSettingsByteArray(const QString& group, const QString& key, const QByteArray& value);
void SettingsSetInt(const QString& group, const QString& key, int value);
void SettingsSetDouble(const QString& group, const QString& key, double value);
// Written in the shortest text that reads back as the same float.
void SettingsSetFloat(const QString& group, const QString& key, float value);

} // namespace oxel::ui
