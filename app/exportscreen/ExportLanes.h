#pragma once
// The render side of an export job run on several render lanes at once. Each lane renders from a
// copy of the project of its own, assembled when the job starts from the snapshot the job took, with
// a render engine of its own: the document itself is never read from more than one thread. The
// expressions of every lane run on the job's one expression sequence, in frame order. Frames are
// started in order; the next free lane takes the next frame; the job takes the frames out again in
// the order it started them.

#include <common/lanes/ProjectCopies.h>
#include <settings/LorvexAppApi.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::project {
class Project;
class ProjectSnapshot;
class AbstractPluginManager;
class FontCache;
} // namespace oxel::project

namespace oxel::ui::common {
class ExpressionSequence;
class RenderLane;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

class ExportEngines;

// What an export's lane count is chosen from.
struct ExportLoad {
    int width = 0; // the output frame
    int height = 0;
    // Of the CPUs the process may use, how many the encoder keeps busy
    // (KtAbstractVideoEncoder::BusyCpus); an image sequence's writer, one.
    int encoderCpus = 1;
    // Whether the timeline shows a movie's pictures (nested shots' too): each frame decodes and
    // uploads them on its lane.
    bool movingPictures = false;
};

// How many lanes an export runs: the environment's LORVEX_EXPORT_LANES, else the setting, each
// bounded to 1 to 8, else ChosenLaneCount on this process's CPUs, the rasteriser's threads
// (LP_NUM_THREADS, else one a CPU) and the memory available.
LORVEX_APP_API int ExportLaneCount(const ExportLoad& load);

// A lane shares the rasteriser's threads with the others, so a second lane pays only where its own
// part of a frame (the scene, the uploads, the read-back) finds a CPU that neither the rasteriser
// nor the encoder keeps busy, or where that part is long enough to pay beside them (a movie's
// pictures uploaded at more than twice 1920 x 1088), and where another lane's frames fit in a
// share of the memory; more than two only share the same threads and hold more frames. Else one.
LORVEX_APP_API int ChosenLaneCount(const ExportLoad& load, int cpus, int rasteriserThreads,
                                   std::uint64_t availableBytes);

// Held while a copy of the project is made for an export and an engine set up over it: the copy
// goes through the plug-in manager, and making an engine writes GL's one function table, which
// every engine reads. One set-up at a time, on lanes, on the one-lane job and on the mixer alike.
std::mutex& ExportSetUpMutex();

class ExportLanes {
public:
    // On a lane's thread, once its copy, its engine and its engines exist (the engines in their
    // export mode): renders a frame of the copy into the pixels; true when they came as planes.
    using RenderFrame = std::function<bool(int frame, std::vector<std::uint8_t>& pixels)>;
    using Prepare =
        std::function<RenderFrame(ExportEngines& engines, const std::shared_ptr<project::Project>& copy)>;

    struct Source {
        // Taken on the program's thread as the job is queued; every copy of the job is made from it.
        std::shared_ptr<const project::ProjectSnapshot> snapshot;
        // Taken with the snapshot: a file cut short since the project read it fails in the copies
        // where it fails in the project, never black past its new end.
        common::CountedMediaFrames mediaFrames;
        // Taken with the snapshot: the shots' playheads, which the copies' expressions read.
        common::Playheads playheads;
        // Taken with the snapshot too, for the copy the job's sound is mixed from.
        common::ConformedSounds sounds;
        std::shared_ptr<project::AbstractPluginManager> pluginManager;
        std::shared_ptr<project::FontCache> fontCache;
        std::wstring registryKey;
        bool engineLog = false;
        // The lanes share the program's cache budgets (an export renders each picture once).
        int lanes = 1;
        // The copies evaluate expressions as the project does: when it has an engine for them.
        bool expressions = true;
        // With expressions: where every lane evaluates them, in frame order.
        std::shared_ptr<common::ExpressionSequence> expressionSequence;
    };

    // On the job's thread: every lane reads its copy, makes its engine and its engines (through
    // engines.ForLane) and begins its export. Returns once every lane is ready; when one is not,
    // every lane is stopped and the first failure thrown.
    ExportLanes(const std::vector<common::RenderLane*>& lanes, Source source,
                std::shared_ptr<ExportEngines> engines, Prepare prepare);
    // Stop.
    ~ExportLanes();
    ExportLanes(const ExportLanes&) = delete;
    ExportLanes& operator=(const ExportLanes&) = delete;

    int LaneCount() const;
    // Queues the frame with the buffer its pixels go into.
    void Start(int frame, std::vector<std::uint8_t> pixels);
    // Waits for the frame started earliest and not taken yet and hands its buffer back (and, into
    // `planes` when given, whether it came as planes); rethrows the failure of its render.
    std::vector<std::uint8_t> TakeOldest(bool* planes = nullptr);
    // Frames after `after` that no lane has begun are dropped from the queue and from the frames to
    // take; the first of them, or -1 when there was none.
    int Withdraw(int after);
    // No lane begins another frame; returns once each has finished the one it was on, left its
    // export mode and dropped its engine and its copy of the project.
    void Stop();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::vector<common::RenderLane*> m_lanes;
};

} // namespace oxel::ui::exportscreen
