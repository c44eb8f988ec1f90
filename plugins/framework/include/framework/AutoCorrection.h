#pragma once
// The automatic corrections: statistics gathered on the CPU from the analysed frame (read back from
// the GPU as floats) and one program that applies them. Auto Levels stretches each channel between
// its own black and white points; Auto Contrast stretches luma; Auto Color removes the average
// colour cast in YUV and then stretches luma with points from the red component's histogram.

#include <framework/PluginEntry.h>

#include <string>

namespace oxel::framework::auto_correction {

enum class Kind { Levels, Color, Contrast };

// The black and white points per channel (Levels) or in element 0 (the other two), and Auto
// Color's shift of U and V.
struct Points {
    float black[3] = {0, 0, 0};
    float white[3] = {1, 1, 1};
    float uvShift[2] = {0, 0};
};

// An image read back from a texture: components floats per pixel (4 for Levels, 3 for the other
// two), stride floats per row, width x height pixels analysed from the lower-left corner.
struct ReadBackImage {
    const float* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int components = 4;
};

// The histograms (bin (int)(v * 260), counted when 0 <= bin < 256) and the points that clip the
// share threshold (0 ... 0.25) of the pixels at each end.
Points Analyse(const ReadBackImage& image, Kind kind, float threshold);

// The fragment stage of the kind's program.
const std::string& FragmentSource(Kind kind);

// The message handlers the three modules share.
std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api);
// Message 7: "Frame Number" is enabled while "Select Frame" is ticked.
std::int32_t PropertyChanged(OxelHost* host, tagOxelAPI* api);
std::int32_t RenderSetup(tagOxelAPI* api, Kind kind, const char* title, const char* programName);
std::int32_t Render(OxelHost* host, tagOxelAPI* api, Kind kind, const char* programName);

} // namespace oxel::framework::auto_correction
