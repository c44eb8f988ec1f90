#pragma once
// Small real files for the tests of the relink and monitor code: a three-frame AVI, a short WAV and
// a solid-colour PNG, written into a folder of the test.

#include <TestMedia.h>

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <string>

namespace mediafiles {

inline void WriteClip(const QString& path) {
    mediatest::MovieFixture movie;
    movie.container = "avi";
    movie.video = mediatest::VideoFixture{};
    mediatest::WriteMovie(path.toStdString(), movie);
}

inline void WriteSound(const QString& path) {
    mediatest::WriteWav(path.toStdString());
}

inline bool WriteImage(const QString& path, const QColor& colour, int width = 8, int height = 8) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "png");
}

// Makes the folders on the way.
inline QString Place(const QString& root, const QString& relative) {
    const QString path = QDir(root).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

} // namespace mediafiles
