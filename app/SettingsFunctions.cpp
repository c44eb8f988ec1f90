#include <SettingsFunctions.h>

#include <identity/ProgramIdentity.h>

#include <QSettings>
#include <QVariant>

#include <charconv>

namespace oxel::ui {
namespace {

// Reads of the user store also see the system-wide file (Qt's fallbacks), so the system values
// are read through it as well; the user's own value, when there is one, wins.
QSettings Store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromLatin1(identity::kOrganizationName),
                     QString::fromLatin1(identity::kDisplayName));
}

QVariant Read(const QString& group, const QString& key) {
    QSettings settings = Store();
    settings.beginGroup(group);
    return settings.value(key);
}

} // namespace

QString UserSettingsFile() {
    return Store().fileName();
}

namespace {

bool Contains(const QString& group, const QString& key) {
    QSettings settings = Store();
    settings.beginGroup(group);
    return settings.contains(key);
}

void Write(const QString& group, const QString& key, const QVariant& value) {
    QSettings settings = Store();
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    settings.status();
}

} // namespace

bool SettingsContains(const QString& group, const QString& key) {
    return Contains(group, key);
}

bool SystemSettingsContains(const QString& group, const QString& key) {
    return Contains(group, key);
}

int SettingsInt(const QString& group, const QString& key, bool* ok) {
    return Read(group, key).toInt(ok);
}

float SettingsFloat(const QString& group, const QString& key, bool* ok) {
    return Read(group, key).toFloat(ok);
}

double SettingsDouble(const QString& group, const QString& key) {
    return Read(group, key).toDouble();
}

bool SystemSettingsBool(const QString& group, const QString& key) {
    return Read(group, key).toBool();
}

QString SettingsString(const QString& group, const QString& key) {
    return Read(group, key).toString();
}

QStringList SettingsStringList(const QString& group, const QString& key) {
    return Read(group, key).toStringList();
}

QByteArray SettingsByteArray(const QString& group, const QString& key) {
    return Read(group, key).toByteArray();
}

void SetSettingsString(const QString& group, const QString& key, const QString& value) {
    Write(group, key, value);
}

void SetSettingsStringList(const QString& group, const QString& key, const QStringList& value) {
    Write(group, key, value);
}

void SetSettingsByteArray(const QString& group, const QString& key, const QByteArray& value) {
    Write(group, key, value);
}

void SettingsSetInt(const QString& group, const QString& key, int value) {
    Write(group, key, value);
}

void SettingsSetDouble(const QString& group, const QString& key, double value) {
    Write(group, key, value);
}

void SettingsSetFloat(const QString& group, const QString& key, float value) {
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    Write(group, key, QString::fromLatin1(text, int(written.ptr - text)));
}

} // namespace oxel::ui
