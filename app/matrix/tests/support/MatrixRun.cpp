#include "MatrixRun.h"

#include "ExportTestSupport.h"
#include "RenderEngine.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace matrixtest {

namespace {

// A cell drawn without a switch draws at least this many pixels; with the switch on it must still
// draw a tenth of them.
constexpr int kLeastDrawn = 20;
constexpr int kDrawnShare = 10;
// Pixels a switch may leave black inside what the picture without it lit: the thin lines a motion
// blur spreads out.
constexpr double kNewlyBlackShare = 0.002;
// At a lower render quality thin lines and fine patterns (grain, text) fall between the samples.
constexpr double kResampledBlackShare = 0.02;
// Levels of luma by which a frame turned into the encoder's planes may round away from the same
// frame's luma worked out from its packed pixels.
constexpr int kPlanesRounding = 2;
// The frames a finding lists before it counts the rest.
constexpr int kFramesListed = 3;

struct Run {
    Path path;
    Rendered rendered;
};

const Picture* FrameOf(const Rendered& rendered, int frame) {
    if (frame < 0 || std::size_t(frame) >= rendered.frames.size() ||
        rendered.frames[std::size_t(frame)].Empty())
        return nullptr;
    return &rendered.frames[std::size_t(frame)];
}

// The cell that owns a frame of the timeline.
const Cell* CellAt(const Batch& batch, int frame) {
    for (const Cell& cell : batch.cells)
        if (frame >= cell.first && frame < cell.first + cell.count)
            return &cell;
    return nullptr;
}

std::string Tag(const std::string& content, Switch s, const std::string& path) {
    return "[" + content + " | " + SwitchName(s) + " | " + path + "] ";
}

// Frames of one cell that broke one rule, said once: the first few with what differed, and how many.
class FrameList {
public:
    void Add(int frame, const std::string& what) {
        if (int(m_lines.size()) < kFramesListed)
            m_lines.push_back("frame " + std::to_string(frame) + ": " + what);
        ++m_count;
    }
    bool Empty() const { return m_count == 0; }
    std::string Text(int cellFrames) const {
        std::string text;
        for (const std::string& line : m_lines)
            text += (text.empty() ? "" : "; ") + line;
        if (m_count > kFramesListed)
            text += "; and " + std::to_string(m_count - kFramesListed) + " more";
        return text + " (" + std::to_string(m_count) + " of the cell's " + std::to_string(cellFrames) +
               " frames)";
    }

private:
    std::vector<std::string> m_lines;
    int m_count = 0;
};

// The two pictures of a finding, kept beside the test's output for a person to look at (the first
// few of a run); the text names them.
std::string KeepPictures(const Picture& expected, const Picture& got) {
    constexpr int kPairsKept = 24;
    static int kept = 0;
    if (kept >= kPairsKept)
        return {};
    // Named after the test, as CTest runs each in a process of its own in one folder.
    std::string test = "matrix";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.')
            c = '_';
    const std::string stem = test + "-" + std::to_string(++kept);
    Save(expected, stem + "-expected.png");
    Save(got, stem + "-got.png");
    return " [" + stem + "-expected.png, " + stem + "-got.png]";
}

std::string Decibels(double psnr) {
    std::ostringstream out;
    out.precision(3);
    out << psnr << " dB";
    return out.str();
}

// Where a cell's picture differs from another's outside a rectangle (a still's place).
Difference CompareOutside(const Picture& a, const Picture& b, const Cell& cell, int timelineWidth) {
    constexpr int kMargin = 2;
    // A view of lower quality holds the timeline's pixels shrunk by a whole factor.
    const int k = a.width > 0 ? (timelineWidth + a.width - 1) / a.width : 1;
    const int left = cell.stillX / k - kMargin, top = cell.stillY / k - kMargin;
    const int right = (cell.stillX + cell.stillWidth + k - 1) / k + kMargin;
    const int bottom = (cell.stillY + cell.stillHeight + k - 1) / k + kMargin;
    Picture maskedA = a, maskedB = b;
    for (int y = std::max(0, top); y < std::min(a.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(a.width, right); ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (std::size_t(y) * a.width + x) * 3 + c;
                if (i < maskedA.rgb.size() && i < maskedB.rgb.size())
                    maskedA.rgb[i] = maskedB.rgb[i] = 0;
            }
    return Compare(maskedA, maskedB);
}

// An export that stopped at a damaged still's frame and named its file did what it should.
bool StoppedAsItShould(const Batch& batch, const Rendered& rendered) {
    const Cell* cell = CellAt(batch, rendered.stoppedAt);
    if (!cell || cell->damagedFile.empty())
        return false;
    const std::string name = QFileInfo(QString::fromStdWString(cell->damagedFile)).fileName().toStdString();
    return rendered.message.find(name) != std::string::npos;
}

// The paths of one batch against its reference, and again against each other.
void CheckAgreement(const Batch& batch, Switch s, const std::vector<Run>& runs,
                    std::vector<std::string>& findings) {
    const Run& reference = runs.front();
    const Run* firstMovie = nullptr;
    for (const Run& run : runs) {
        const std::string path = run.path.Name();
        const Rendered& r = run.rendered;
        if (!r.trouble.empty())
            findings.push_back(Tag("every cell", s, path) + r.trouble);
        if (r.stopped && !StoppedAsItShould(batch, r)) {
            const Cell* cell = CellAt(batch, r.stoppedAt);
            findings.push_back(Tag(cell ? cell->content : "every cell", s, path) + "the export " + r.message);
        }
        const bool movie = run.path.kind == PathKind::Mp4;
        if (movie && !firstMovie && !r.stopped && r.trouble.empty())
            firstMovie = &run;
        const int expected = r.stopped ? std::max(0, r.stoppedAt) : batch.timeline.frames;
        if (!r.stopped && r.trouble.empty() && int(r.frames.size()) != expected)
            findings.push_back(Tag("every cell", s, path) + std::to_string(r.frames.size()) +
                               " frames, not " + std::to_string(expected));
        for (int f = 0; f < std::min(expected, int(r.frames.size())); ++f)
            if (!FrameOf(r, f)) {
                const Cell* cell = CellAt(batch, f);
                findings.push_back(Tag(cell ? cell->content : "every cell", s, path) +
                                   "no picture of frame " + std::to_string(f));
            }
        if (&run == &reference)
            continue;
        for (const Cell& cell : batch.cells) {
            // A movie answers to the PNG files within what its codec keeps, and the frames it handed
            // its encoder to the first movie's exactly; the others answer to the PNG files exactly.
            FrameList frames, encoded, handed, decoded;
            for (int f = cell.first; f < cell.first + cell.count; ++f) {
                const Picture* mine = FrameOf(r, f);
                const Picture* theirs = FrameOf(reference.rendered, f);
                if (mine && theirs && movie && std::size_t(f) < r.decoded.size()) {
                    const Fidelity kept = MovieFidelity(*theirs, r.decoded[std::size_t(f)], r.bt709);
                    if (kept.luma < kMovieLuma || kept.chroma < kMovieChroma)
                        frames.Add(f, "luma PSNR " + Decibels(kept.luma) + ", chroma " +
                                          Decibels(kept.chroma) + " against the " + reference.path.Name() +
                                          ", where the codec keeps " + Decibels(kMovieLuma) + " and " +
                                          Decibels(kMovieChroma) + " (" + Compare(*theirs, *mine).Text() +
                                          ")" + KeepPictures(*theirs, *mine));
                } else if (mine && theirs) {
                    if (const Difference d = Compare(*theirs, *mine); !d.Same())
                        frames.Add(f, d.Text() + " from the " + reference.path.Name() +
                                          KeepPictures(*theirs, *mine));
                }
                const std::size_t i = std::size_t(f);
                // What the export hands its encoder is the picture the PNG export writes, but for the
                // rounding of a conversion to planes.
                if (movie && theirs && i < r.encodedLuma.size())
                    if (const Difference d = CompareLuma(StreamLuma(*theirs, r.bt709), r.encodedLuma[i]);
                        d.levels > kPlanesRounding)
                        handed.Add(f, "luma " + d.Text() + " from the " + reference.path.Name() +
                                          KeepPictures(*theirs, r.encoded[i]));
                if (!movie || !firstMovie || firstMovie == &run)
                    continue;
                if (mine && i < firstMovie->rendered.frames.size())
                    if (const Difference d = Compare(firstMovie->rendered.frames[i], *mine); !d.Same())
                        decoded.Add(f, d.Text() + " from the " + firstMovie->path.Name() +
                                           KeepPictures(firstMovie->rendered.frames[i], *mine));
                if (i < r.encoded.size() && i < firstMovie->rendered.encoded.size())
                    if (const Difference d = Compare(firstMovie->rendered.encoded[i], r.encoded[i]);
                        !d.Same())
                        encoded.Add(f, d.Text() + " from the frame the " + firstMovie->path.Name() +
                                           " handed its encoder" +
                                           KeepPictures(firstMovie->rendered.encoded[i], r.encoded[i]));
            }
            if (!frames.Empty())
                findings.push_back(Tag(cell.content, s, path) + frames.Text(cell.count));
            if (!handed.Empty())
                findings.push_back(Tag(cell.content, s, path) +
                                   "the frames handed to the encoder are not the PNG " +
                                   "export's: " + handed.Text(cell.count));
            if (!decoded.Empty())
                findings.push_back(
                    Tag(cell.content, s, path) +
                    "the movie decodes to other frames: " + decoded.Text(cell.count) +
                    (encoded.Empty() ? ", though the export handed its encoder the same ones" : ""));
            if (!encoded.Empty())
                findings.push_back(Tag(cell.content, s, path) +
                                   "the frames handed to the encoder differ: " + encoded.Text(cell.count));
        }
    }
    // A still that cannot be read is its own clip's trouble: the rest of its frame renders as beside
    // the healthy still (the cell before it, over the same frames of the clip).
    for (std::size_t c = 1; c < batch.cells.size(); ++c) {
        const Cell& cell = batch.cells[c];
        const Cell& healthy = batch.cells[c - 1];
        if (cell.damagedFile.empty())
            continue;
        for (const Run& run : runs) {
            FrameList frames;
            for (int i = 0; i < cell.count; ++i) {
                const Picture* damaged = FrameOf(run.rendered, cell.first + i);
                const Picture* twin = FrameOf(run.rendered, healthy.first + i);
                if (!damaged || !twin)
                    continue;
                if (const Difference d = CompareOutside(*twin, *damaged, cell, batch.timeline.width);
                    !d.Same())
                    frames.Add(cell.first + i, "outside the still " + d.Text() +
                                                   " from the frame beside the healthy still (" +
                                                   std::to_string(DrawnPixels(*damaged)) +
                                                   " pixels drawn of " +
                                                   std::to_string(damaged->width * damaged->height) + ")" +
                                                   KeepPictures(*twin, *damaged));
            }
            if (!frames.Empty())
                findings.push_back(Tag(cell.content, s, run.path.Name()) +
                                   "the rest of the frame does not render: " + frames.Text(cell.count));
        }
    }
}

// A switch keeps what the cell draws: not nothing where it drew without it, and not black where it
// was lit. without is the reference of the batch without the switch, with the one of the switch.
void CheckSwitch(const Batch& batch, Switch s, const std::string& path, const Rendered& without,
                 const Rendered& with, std::vector<std::string>& findings) {
    for (const Cell& cell : batch.cells) {
        if (!cell.damagedFile.empty())
            continue;
        FrameList nothing, black;
        for (int f = cell.first; f < cell.first + cell.count; ++f) {
            const Picture* plain = FrameOf(without, f);
            const Picture* switched = FrameOf(with, f);
            if (!plain || !switched)
                continue;
            // A view of lower quality draws fewer pixels: the reference is brought to its size.
            const int factor = switched->width < plain->width && switched->width > 0
                                   ? (plain->width + switched->width - 1) / switched->width
                                   : 1;
            const Picture reference = factor > 1 ? Shrunk(*plain, factor) : *plain;
            const int drawnWithout = DrawnPixels(reference);
            const int drawnWith = DrawnPixels(*switched);
            if (drawnWithout >= kLeastDrawn && drawnWith < std::max(1, drawnWithout / kDrawnShare))
                nothing.Add(f, std::to_string(drawnWith) + " pixels drawn with the switch, " +
                                   std::to_string(drawnWithout) + " without" +
                                   KeepPictures(reference, *switched));
            const int newly = NewlyBlack(factor > 1 ? Shrunk(*plain, factor, true) : *plain, *switched);
            const int allowed = int((s == Switch::Quality ? kResampledBlackShare : kNewlyBlackShare) *
                                    reference.width * reference.height);
            if (newly > allowed)
                black.Add(f, std::to_string(newly) + " pixels black that are lit without the switch (" +
                                 std::to_string(allowed) + " allowed)" + KeepPictures(reference, *switched));
        }
        if (!nothing.Empty())
            findings.push_back(
                Tag(cell.content, s, path) +
                "draws nothing where it draws without the switch: " + nothing.Text(cell.count));
        if (!black.Empty())
            findings.push_back(Tag(cell.content, s, path) +
                               "black where it is lit without the switch: " + black.Text(cell.count));
    }
}

std::vector<Run> RunAll(const Batch& batch, const std::vector<Path>& which, PicturePaths& paths) {
    std::vector<Run> runs;
    for (const Path& path : which)
        runs.push_back({path, paths.Run(batch.timeline, path)});
    return runs;
}

} // namespace

std::vector<Path> AllPaths() {
    return {{PathKind::Png, 1, false}, {PathKind::Png, 1, true}, {PathKind::Png, 2, false},
            {PathKind::Mp4, 1, false}, {PathKind::Mp4, 1, true}, {PathKind::Mp4, 2, false},
            {PathKind::Lane},          {PathKind::Inline},       {PathKind::OutOfOrder}};
}

void Open(const Batch& batch) {
    exporttest::Document()->SetProject(batch.project);
    apptest::UseEngine(exporttest::Document(), batch.project);
    // As the program's first picture of it does.
    batch.project->Snapshot();
    if (batch.afterOpen)
        batch.afterOpen();
}

std::vector<std::string> RunFamily(const Family& family, PicturePaths& paths) {
    std::vector<std::string> findings;
    Rendered plainReference, plainInline;
    Batch plain;
    for (const Switch s : family.switches) {
        if (s == Switch::Quality)
            continue;
        const Batch batch = family.build(s);
        Open(batch);
        const std::vector<Run> runs = RunAll(batch, AllPaths(), paths);
        CheckAgreement(batch, s, runs, findings);
        const Rendered& reference = runs.front().rendered;
        if (s == Switch::None) {
            // A cell that draws nothing at all could hide any fault: the matrix says so.
            for (const Cell& cell : batch.cells) {
                int drawn = 0;
                for (int f = cell.first; f < cell.first + cell.count; ++f)
                    if (const Picture* picture = FrameOf(reference, f))
                        drawn = std::max(drawn, DrawnPixels(*picture));
                if (family.everyCellDraws && drawn < kLeastDrawn && cell.damagedFile.empty() &&
                    !reference.stopped)
                    findings.push_back(Tag(cell.content, s, runs.front().path.Name()) +
                                       "draws nothing in any of its frames: the matrix cannot judge it");
            }
            plain = batch;
            plainReference = reference;
            for (const Run& run : runs)
                if (run.path.kind == PathKind::Inline)
                    plainInline = run.rendered;
        } else {
            CheckSwitch(batch, s, runs.front().path.Name(), plainReference, reference, findings);
        }
    }
    if (std::find(family.switches.begin(), family.switches.end(), Switch::Quality) != family.switches.end()) {
        // The viewer's render qualities below its best, at which the export never renders: full
        // size without anti-aliasing (the viewer's own default) and half size.
        const Batch batch = family.build(Switch::None);
        Open(batch);
        for (const int quality : {2, 1}) {
            const std::vector<Run> runs = RunAll(batch,
                                                 {{PathKind::Lane, 1, false, quality},
                                                  {PathKind::Inline, 1, false, quality},
                                                  {PathKind::OutOfOrder, 1, false, quality}},
                                                 paths);
            CheckAgreement(batch, Switch::Quality, runs, findings);
            CheckSwitch(batch, Switch::Quality, runs.front().path.Name(), plainReference,
                        runs.front().rendered, findings);
        }
    }
    if (family.bare) {
        // A module at its values changes the picture of the layer without it.
        const Batch bare = family.bare();
        Open(bare);
        const Rendered without = paths.Inline(bare.timeline, 3);
        if (plain.cells.empty() || plainInline.frames.empty())
            findings.push_back("[" + family.name +
                               " | values] no picture without a switch to judge the values by");
        for (std::size_t c = 0; c < plain.cells.size(); ++c) {
            const Cell& cell = plain.cells[c];
            bool changed = false;
            for (int f = cell.first; f < cell.first + cell.count && !changed; ++f) {
                const Picture* with = FrameOf(plainInline, f);
                const Picture* none = FrameOf(without, f);
                changed = with && none && !Compare(*none, *with).Same();
            }
            if (!changed)
                findings.push_back("[" + cell.content + " | values | viewer inline] the module at " +
                                   (c < family.values.size() ? family.values[c] : std::string("its values")) +
                                   " changes nothing against the same layer without it");
        }
    }
    return findings;
}

} // namespace matrixtest
