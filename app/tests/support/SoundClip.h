#pragma once
// A small movie with sound for the tests that play: 50 frames of 64 x 48 pixels and two seconds of
// stereo sound at 48 kHz, in an AVI container.

#include <TestMedia.h>

#include <QString>

namespace apptest {

inline void WriteSoundClip(const QString& path) {
    mediatest::MovieFixture movie;
    movie.container = "avi";
    mediatest::VideoFixture video;
    video.width = 64;
    video.height = 48;
    video.frames = 50;
    movie.video = video;
    mediatest::AudioFixture audio;
    audio.samples = 48000 * 2;
    movie.audio = audio;
    mediatest::WriteMovie(path.toStdString(), movie);
}

} // namespace apptest
