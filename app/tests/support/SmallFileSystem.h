#pragma once
// A file system of its own at a folder for the object's life: the real way to meet a full or a
// read-only disk. Mounting needs the right to (root, as here and in CI); without it the tests that
// need one say so and are skipped.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mount.h>

namespace apptest {

class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, const char* options, unsigned long flags)
        : m_folder(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", flags, options) == 0;
        if (!m_mounted)
            m_error = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    std::string m_error;
};

} // namespace apptest
