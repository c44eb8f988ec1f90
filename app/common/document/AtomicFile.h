#pragma once
// Writing a file so that a crash, a kill or a full disk at any moment leaves either the old file
// or the new one whole at its name, never a torn one: the bytes go to a temporary file in the
// same folder (fileio::OutputFile, whose record lets a later run remove it when the writer was
// killed), which is synced and renamed over the target; then the folder is synced so that the new
// name survives a power cut. Project files, workspaces, presets and composition templates are
// written through it.

#include <settings/LorvexAppApi.h>

#include <QByteArray>
#include <QString>

namespace oxel::ui::common {

// True when the whole text reached the disk under path. On false an existing file at path is
// unchanged and no temporary file is left behind; opened, when given, tells whether the failure
// came after the file could be opened for writing, and error the system's error number of the
// step that failed (ENOSPC, EACCES, ENOENT, ...). A file that the user may not write is not
// replaced (EACCES), as with any writer that opens it.
LORVEX_APP_API bool WriteFileAtomically(const QString& path, const QByteArray& bytes, bool* opened = nullptr,
                                        int* error = nullptr);

} // namespace oxel::ui::common
