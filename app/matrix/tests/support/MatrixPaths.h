#pragma once
// The paths a picture of the program takes, each run over the document's project as the program
// runs it: the export to PNG files and to an MP4 movie (decoded again with FFmpeg's libraries) on
// one render lane or several, the viewer pane's render lane asked frame by frame in order or out of
// it, and the viewer's render inline on the program's thread. Each gives every frame of a timeline
// as a picture, or says where and why it stopped. GUI thread, with the program's render context.

#include "MatrixPicture.h"

#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace matrixtest {

// The editor sequence or one composite shot of the document's project.
struct Timeline {
    oxel::project::EditorSequencePtr sequence;
    oxel::project::CompositionAssetPtr composition;
    int width = 0;
    int height = 0;
    int frames = 0;
};

enum class PathKind { Png, Mp4, Lane, Inline, OutOfOrder };

struct Path {
    PathKind kind = PathKind::Png;
    // Exports: the render lanes (1 renders on the program's own context); a second run of the same.
    int lanes = 1;
    bool again = false;
    // Viewer paths: the render quality (0 quarter, 1 half, 2 full, 3 anti-aliased), which is also
    // the view's downsample as the pane makes its view.
    int quality = 3;

    // "PNG export, 2 lanes", "viewer lane, half quality", ...
    std::string Name() const;
};

// The viewer's render qualities as a finding names them ("half quality").
std::string QualityName(int quality);

struct Rendered {
    std::vector<Picture> frames;
    // A movie's frames as the export handed them to its encoder, before the codec: the same from
    // run to run and on any number of lanes, where libx264's rate control on several threads need
    // not code them the same way twice.
    std::vector<Picture> encoded;
    // A movie's decoded planes (its frames above are these in colours).
    std::vector<Planes> decoded;
    // Their luma as the encoder's planes hold it (the planes themselves when it was handed planes),
    // and the weights of its stream.
    std::vector<std::vector<std::uint8_t>> encodedLuma;
    bool bt709 = false;
    // An export that stopped: at which frame, and why as the export's message would say it (the
    // frame status and the reason the job noted for the picture, if any).
    bool stopped = false;
    int stoppedAt = -1;
    std::string message;
    // What went wrong in the path itself (an export that never ended, a lane without pictures).
    std::string trouble;
};

class PicturePaths {
public:
    // scratch: a folder for the files the exports write.
    explicit PicturePaths(QString scratch);

    Rendered Run(const Timeline& timeline, const Path& path);

    Rendered ExportPng(const Timeline& timeline, int lanes);
    Rendered ExportMp4(const Timeline& timeline, int lanes);
    // The viewer pane's lane asked each frame of order in turn, each once its picture came back.
    Rendered Lane(const Timeline& timeline, int quality, const std::vector<int>& order);
    // The pane's render on the program's thread, frame after frame through one view.
    Rendered Inline(const Timeline& timeline, int quality);

    // Every frame, in an order that jumps back and forth: late, early, and each neighbour apart.
    static std::vector<int> Scrambled(int frames);

private:
    QString NewFolder(const char* kind);

    QString m_scratch;
    int m_runs = 0;
};

} // namespace matrixtest
