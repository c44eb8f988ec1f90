#pragma once
// Media files made at test time by Debian's command-line ffmpeg: files that no code of ours wrote,
// the better fixture wherever a reader must cope with what other programs write. Where the tool is
// missing, the fixtures that our own writer can stand in for are written with it instead.

#include <filesystem>
#include <string>
#include <vector>

namespace mediatest {

// True when an ffmpeg program is on the path.
bool FfmpegToolAvailable();
// Runs ffmpeg quietly (-v error -nostdin -y) with args, no shell involved. True when it exits with
// 0; its error output is kept in *errors when given.
bool RunFfmpegTool(const std::vector<std::string>& args, std::string* errors = nullptr);

// A picture stream of frames frames at 25 per second with a key frame exactly every gop frames
// (and B-frames where the codec has them): libx264, mpeg4 or wmv2 in container (an ffmpeg muxer
// name: mp4, mov, mpegts, avi, asf). Written with ffmpeg when it is installed, else with our
// writer. Throws std::runtime_error when neither can.
void WriteGopClip(const std::filesystem::path& path, const std::string& container, const std::string& codec,
                  int frames, int gop, int width = 160, int height = 96);

} // namespace mediatest
