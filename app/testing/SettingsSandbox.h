#pragma once
// Settings and data folders of a test in a private temporary folder: the user's and the
// system-wide settings files and the data folder (media cache, user content). A sandbox object
// gives each test fresh ones and puts the previous ones back when it goes.

#include <QString>
#include <QTemporaryDir>

namespace apptest {

class SettingsSandbox {
public:
    // The folders of the whole test process, set before any settings object exists.
    static void EnterProcessSandbox();

    SettingsSandbox();
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    QString UserFile() const;   // the user's settings file of the program
    QString SystemFile() const; // the system-wide one
    QString DataFolder() const;
    // Writes key (group/name) of the system-wide file, as an installer would.
    void WriteSystem(const QString& key, const QVariant& value) const;
    QVariant ReadSystem(const QString& key) const;
    QVariant ReadUser(const QString& key) const;

private:
    QTemporaryDir m_folder;
    QByteArray m_previousData;
};

} // namespace apptest
