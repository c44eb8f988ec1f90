#pragma once
// One family of the picture matrix run through every path under every switch it takes, and the
// invariants checked on what came back: the paths agree (the same pictures, or an MP4 movie within
// the codec's tolerance of the PNG files), a run again gives the same, a cell that draws something
// without a switch still draws something with it and is not black where it was lit, and a module
// at the values the matrix gives it changes the picture. Each finding names its cell, switch and
// path and says what differed, so that the fault can be found from the message alone.

#include "MatrixContent.h"
#include "MatrixPaths.h"

#include <functional>
#include <string>
#include <vector>

namespace matrixtest {

struct Family {
    std::string name;
    // The family's batch under a switch.
    std::function<Batch(Switch)> build;
    // None first; Quality runs the viewer's paths of the None batch at half quality.
    std::vector<Switch> switches;
    // For module families: the same cells without their modules, and each cell's values.
    std::function<Batch()> bare;
    std::vector<std::string> values;
    // Every cell draws something without a switch; a module may well leave nothing (an alpha
    // inverted on an opaque clip), and answers to the picture without it instead.
    bool everyCellDraws = true;
};

// The export and viewer paths every batch takes; the first is the reference the others answer to.
std::vector<Path> AllPaths();

// Every finding of the family, one line each; none when every cell holds.
std::vector<std::string> RunFamily(const Family& family, PicturePaths& paths);

// The batch's project becomes the document's, drawn by the program's engine.
void Open(const Batch& batch);

// What an MP4 movie keeps of the PNG files of the same frames: its luma's PSNR, and its chroma's
// over the blocks 4:2:0 keeps (the encoder's and the decoder's chroma filters differ from a mean).
inline constexpr double kMovieLuma = 40.0;
inline constexpr double kMovieChroma = 30.0;

} // namespace matrixtest
