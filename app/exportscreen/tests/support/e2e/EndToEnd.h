#pragma once
// What the end-to-end test shares with its main(): the program's main window once it shows, and
// the folder the test keeps its pictures in.

#include <QString>

class QWidget;

namespace e2e {

// The main window of the running program; null before it shows.
QWidget* MainWindow();
// A picture of the main window and every dialog over it, as "<step>.png" in the artefact folder.
void Screenshot(const QString& step);

} // namespace e2e
