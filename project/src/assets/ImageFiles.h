#pragma once
// The gate in front of the image decoder for files a document names: only a regular file (after
// symbolic links) reaches QImageReader. A FIFO named as an image would block the decoder's open,
// and the thread that asked with it, until a writer came; a device would be read without end. The
// check is the one the media readers make when they open a file, which never waits.

#include <QString>

namespace oxel::project::imagefiles {

// False for a missing or unreadable file and for anything that is not a regular file.
bool IsRegularFile(const QString& path);

} // namespace oxel::project::imagefiles
