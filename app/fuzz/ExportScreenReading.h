#pragma once
// The export screen's panes as the screen reads and writes them; a target of its own, so that only
// the targets that read the export screen's text link its folder.

#include <project/Project.h>

#include <QString>

namespace appfuzz {

// Reads the export screen's text into its two panes over a document of its own holding project (a
// fresh one when null), as the screen does; true when the screen took the text. Whatever the panes
// then show is written, and that text must read back into fresh panes and write again the same.
bool ReadExportScreen(const QString& text, const oxel::project::ProjectPtr& project);

// The export screen's text of panes over project that export in that format (1000 MP4, 1001 AVI,
// 1003 images): what a save writes.
QString WriteExportScreen(const oxel::project::ProjectPtr& project, int exportFormat);

} // namespace appfuzz
