/*
 * Tells whether a path names a readable regular file; an empty path never does.
 */
#include "ImageFiles.h"

#include <fileio/ReadOnlyFile.h>

#include <QFile>

namespace oxel::project::imagefiles {

bool IsRegularFile(const QString& path) {
    return !path.isEmpty() && fileio::IsReadableRegularFile(QFile::encodeName(path).toStdString());
}

} // namespace oxel::project::imagefiles
