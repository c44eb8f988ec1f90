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
    // The data folder the process started with, which outlives every sandbox object.
    static QString ProcessDataFolder();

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
    // Writes key (group/name) of the user's file, as an earlier run would have.
    void WriteUser(const QString& key, const QVariant& value) const;
    QVariant ReadUser(const QString& key) const;
    // Installs an installation folder ("Paths"/name of the system-wide file: "Templates",
    // "Textures", ...) at a new folder of the sandbox, created; returns its path.
    QString InstallFolder(const QString& name) const;

private:
    QTemporaryDir m_folder;
    QByteArray m_previousData;
};

// The process's working folder moved to a fresh empty folder for the object's life (files the
// program looks for in the working folder, such as a user's shortcuts or screen layout).
class WorkingFolder {
public:
    WorkingFolder();
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    QString Path() const { return m_folder.path(); }
    // Writes a file of the working folder.
    bool Write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_folder;
    QString m_previous;
};

} // namespace apptest
