/*
 * Redirects the places where settings and data are looked up, which are state of the whole
 * process: the QSettings paths and the XDG variables. EnterProcessSandbox sets up a base folder
 * first; each SettingsSandbox then switches to its own folder and its destructor switches back.
 * The read and write methods open the settings files by full path, so they reach a sandbox's files
 * directly.
 */
#include "SettingsSandbox.h"

#include <identity/ProgramIdentity.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QVariant>

namespace apptest {
namespace {

// QSettings objects that already exist keep their files; only those made afterwards follow the new
// paths.
void PointSettingsAt(const QString& root) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + QStringLiteral("/user"));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, root + QStringLiteral("/system"));
}

// Must build the same path as QSettings does under PointSettingsAt: root, scope, organization,
// then program name with ".ini". The scope is "user" or "system", matching the folder names there.
QString StoreFile(const QString& root, const char* scope) {
    return root + QLatin1Char('/') + QLatin1String(scope) + QLatin1Char('/') +
           QLatin1String(identity::kOrganizationName) + QLatin1Char('/') +
           QLatin1String(identity::kDisplayName) + QStringLiteral(".ini");
}

// Lives until the process ends: the application object reads from it at any time.
QTemporaryDir& ProcessFolder() {
    static QTemporaryDir folder;
    return folder;
}

} // namespace

void SettingsSandbox::EnterProcessSandbox() {
    QTemporaryDir& folder = ProcessFolder();
    const QByteArray root = folder.path().toLocal8Bit();
    qputenv("XDG_CONFIG_HOME", root + "/user");
    qputenv("XDG_CONFIG_DIRS", root + "/system");
    qputenv("XDG_DATA_HOME", root + "/data");
    PointSettingsAt(folder.path());
    // The test programs' application object loads no control page (a browser process for each
    // test); the web tests install one for their own controls.
    const QString content = folder.path() + QStringLiteral("/content");
    QDir().mkpath(content);
    QSettings system(StoreFile(folder.path(), "system"), QSettings::IniFormat);
    system.setValue(QStringLiteral("Paths/Content"), content);
    // Written out at once, so that settings objects made next find the entry in the file.
    system.sync();
}

QString SettingsSandbox::ProcessDataFolder() {
    return ProcessFolder().path() + QStringLiteral("/data");
}

// The old data folder is saved in the initializer, before the body overwrites the variable.
SettingsSandbox::SettingsSandbox() : m_previousData(qgetenv("XDG_DATA_HOME")) {
    PointSettingsAt(m_folder.path());
    qputenv("XDG_DATA_HOME", DataFolder().toLocal8Bit());
}

// The body runs before m_folder is destroyed, so the paths have left the folder by the time it is
// deleted.
SettingsSandbox::~SettingsSandbox() {
    PointSettingsAt(ProcessFolder().path());
    qputenv("XDG_DATA_HOME", m_previousData);
}

QString SettingsSandbox::UserFile() const {
    return StoreFile(m_folder.path(), "user");
}

QString SettingsSandbox::SystemFile() const {
    return StoreFile(m_folder.path(), "system");
}

QString SettingsSandbox::DataFolder() const {
    return m_folder.path() + QStringLiteral("/data");
}

void SettingsSandbox::WriteSystem(const QString& key, const QVariant& value) const {
    QSettings settings(SystemFile(), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

QVariant SettingsSandbox::ReadSystem(const QString& key) const {
    return QSettings(SystemFile(), QSettings::IniFormat).value(key);
}

void SettingsSandbox::WriteUser(const QString& key, const QVariant& value) const {
    QSettings settings(UserFile(), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

// InstallFolder("Textures") creates install/Textures in the sandbox and stores its path under
// Paths/Textures.
QString SettingsSandbox::InstallFolder(const QString& name) const {
    const QString folder = m_folder.path() + QStringLiteral("/install/") + name;
    QDir().mkpath(folder);
    WriteSystem(QStringLiteral("Paths/") + name, folder);
    return folder;
}

// An absent key gives an invalid QVariant.
QVariant SettingsSandbox::ReadUser(const QString& key) const {
    return QSettings(UserFile(), QSettings::IniFormat).value(key);
}

WorkingFolder::WorkingFolder() : m_previous(QDir::currentPath()) {
    QDir::setCurrent(m_folder.path());
}

// Leaves the folder before the member m_folder removes it.
WorkingFolder::~WorkingFolder() {
    QDir::setCurrent(m_previous);
}

// Replaces an existing file. False if the file can't be opened, as when name lies in a subfolder
// that doesn't exist, or if fewer bytes were taken than given.
bool WorkingFolder::Write(const QString& name, const QByteArray& bytes) const {
    QFile file(QDir(m_folder.path()).filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace apptest
