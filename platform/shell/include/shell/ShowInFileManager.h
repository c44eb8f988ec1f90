#pragma once
// Shows a file in the desktop's file manager with the file selected. The request goes to the file
// manager of the session bus (org.freedesktop.FileManager1.ShowItems with the file's URI); when no
// file manager answers, or there is no session bus, the file's folder is opened as a URL instead.
// The path is only ever passed as data: file names may hold quotes, blanks or semicolons, and no
// command line is built from them. Neither way reports a failure: the caller has nothing to tell
// the user. GUI thread only; the answer of the bus is awaited in the event loop, never blocking.

#include <QString>
#include <QUrl>

#include <functional>

namespace shell {

void ShowInFileManager(const QString& path);

// The URI handed to the file manager: the absolute path as a file URL.
QString FileManagerUri(const QString& path);

// For tests of the callers: replaces what ShowInFileManager does; an empty function restores it.
void ReplaceShowInFileManager(std::function<void(const QString& path)> replacement);
// For tests of the fallback: replaces the folder opener (QDesktopServices::openUrl); an empty
// function restores it.
void ReplaceFolderOpener(std::function<bool(const QUrl& folder)> opener);

} // namespace shell
