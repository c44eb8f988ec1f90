#include <exportscreen/ExportLanes.h>

#include <exportscreen/ExportActiveObject.h>

#include <common/expressions/ExpressionSequence.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <common/lanes/ProjectCopies.h>
#include <common/lanes/RenderLane.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <kcore/thread/UsableCpus.h>
#include <project/Project.h>

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace oxel::ui::exportscreen {

namespace {

constexpr int kMostLanes = 8;

int ReadCount(const char* text) {
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != nullptr && *end == '\0' && value > 0 && value < INT_MAX ? static_cast<int>(value) : 0;
}

} // namespace

std::mutex& ExportSetUpMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {

// The rasteriser's threads: the software rasteriser takes LP_NUM_THREADS, else one a CPU.
int RasteriserThreads(int cpus) {
    const char* const text = std::getenv("LP_NUM_THREADS");
    if (text != nullptr && std::strcmp(text, "0") == 0)
        return 0;
    const int given = ReadCount(text);
    return given > 0 ? given : cpus;
}

// The memory the system can still give without swapping: MemAvailable, else the free pages.
std::uint64_t AvailableBytes() {
    if (std::FILE* file = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kilobytes = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, file) != nullptr)
            found = std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
        std::fclose(file);
        if (found)
            return std::uint64_t(kilobytes) * 1024;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

} // namespace

int ChosenLaneCount(const ExportLoad& load, int cpus, int rasteriserThreads, std::uint64_t availableBytes) {
    const int spare = cpus - std::max(rasteriserThreads, 0) - std::clamp(load.encoderCpus, 0, cpus);
    // Measured with H.264 on every CPU: a movie's 3840 x 2160 pictures, decoded and uploaded on the
    // lane, made two lanes 0.84 to 0.90 of one's time on a ten-clip sequence, where at 1920 x 1080,
    // and on a dissolve of two stills at either size, one lane was the fastest.
    const std::uint64_t pixels =
        std::uint64_t(std::max(load.width, 0)) * std::uint64_t(std::max(load.height, 0));
    const bool longUploads = load.movingPictures && pixels > 2 * std::uint64_t(1920) * 1088;
    if (spare < 1 && !longUploads)
        return 1;
    // A lane's own memory: its canvases, its frames under way and its decoders' pictures, measured
    // at 3840 x 2160 as some 10 frames of the output's size in RGBA on a dissolve of two stills and
    // 18 on ten clips with colour effects, and its copy of the project.
    constexpr std::uint64_t kLaneFrames = 18;
    constexpr std::uint64_t kLaneFixedBytes = std::uint64_t(64) << 20;
    const std::uint64_t frameBytes = pixels * 4;
    const std::uint64_t laneBytes = kLaneFrames * frameBytes + kLaneFixedBytes;
    return laneBytes <= availableBytes / 2 ? 2 : 1;
}

int ExportLaneCount(const ExportLoad& load) {
    if (const int forced = ReadCount(std::getenv("LORVEX_EXPORT_LANES")); forced > 0)
        return std::min(forced, kMostLanes);
    if (const int chosen = common::GetExportRenderLanes(); chosen > 0)
        return std::min(chosen, kMostLanes);
    const int cpus = kcore::thread::UsableCpus();
    return ChosenLaneCount(load, cpus, RasteriserThreads(cpus), AvailableBytes());
}

struct ExportLanes::Shared {
    struct Done {
        std::vector<std::uint8_t> pixels;
        bool planes = false;
        std::exception_ptr failure;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<int, std::vector<std::uint8_t>>> queued; // not begun by a lane
    std::deque<int> started;                                      // started and not taken, in order
    std::map<int, Done> done;
    int firstFailure = INT_MAX;
    bool stopping = false;
    int lanes = 0;
    int ready = 0;
    int finished = 0;
    std::exception_ptr setupFailure;
    // Every lane takes its clips' pictures from here: each placement is decoded once, forward,
    // however the frames are spread over the lanes.
    std::shared_ptr<glaro::SharedSourceReads> reads;

    // One lane's part of the job, on its thread.
    void Serve(common::RenderLane& lane, const Source& source, const std::shared_ptr<ExportEngines>& engines,
               const Prepare& prepare) {
        std::shared_ptr<project::Project> copy;
        std::shared_ptr<ExportEngines> laneEngines;
        RenderFrame render;
        bool begun = false;
        try {
            // Until every lane is ready none renders: the set-up (GL's function table among what
            // it writes) runs one lane at a time.
            const std::lock_guard making(ExportSetUpMutex());
            if (!source.snapshot)
                throw std::runtime_error("The export has no snapshot of the project to render.");
            copy = common::LoadProjectCopy(*source.snapshot, source.pluginManager, source.mediaFrames,
                                           source.playheads);
            if (!source.expressions)
                copy->SetExpressionEngine(nullptr);
            const int share = std::max(source.lanes, 1);
            common::EngineRecipe recipe;
            recipe.textureCacheBudget = std::max(recipe.textureCacheBudget / share, 16);
            recipe.pixelCacheBudget = std::max(recipe.pixelCacheBudget / share, 64);
            lane.SetEngine(common::MakeEngine(lane.Context(), copy, source.fontCache, source.registryKey,
                                              source.engineLog, recipe));
            lane.Engine()->ShareSourceReads(reads);
            laneEngines = engines->ForLane(lane.Engine(), lane.Index());
            laneEngines->ShareFailureNotesOf(*engines);
            laneEngines->BeginExport();
            begun = true;
            render = prepare(*laneEngines, copy);
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!setupFailure)
                setupFailure = std::current_exception();
        }
        bool serving = false;
        {
            const std::lock_guard lock(mutex);
            ++ready;
            serving = static_cast<bool>(render);
        }
        changed.notify_all();
        while (serving) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stopping || !queued.empty(); });
            if (stopping)
                break;
            auto [frame, pixels] = std::move(queued.front());
            queued.pop_front();
            common::ExpressionSequence* const expressions = source.expressionSequence.get();
            // Begun under the queue's lock, so in the order the frames leave it.
            if (expressions != nullptr)
                expressions->Begin(frame);
            Done result;
            // Past a failure nothing is written: the frame is not rendered either.
            if (frame < firstFailure) {
                lock.unlock();
                try {
                    const common::ExpressionSequence::Frame turn(expressions, frame);
                    result.planes = render(frame, pixels);
                } catch (...) {
                    result.failure = std::current_exception();
                }
                lock.lock();
                if (result.failure)
                    firstFailure = std::min(firstFailure, frame);
            } else if (expressions != nullptr) {
                expressions->End(frame);
            }
            result.pixels = std::move(pixels);
            done[frame] = std::move(result);
            changed.notify_all();
        }
        render = nullptr;
        if (begun) {
            try {
                laneEngines->EndExport();
            } catch (...) {
                qWarning("render lane %d: the render engine failed to leave its export mode", lane.Index());
            }
        }
        laneEngines.reset();
        lane.SetEngine(nullptr);
        copy.reset();
        {
            const std::lock_guard lock(mutex);
            ++finished;
        }
        changed.notify_all();
    }
};

ExportLanes::ExportLanes(const std::vector<common::RenderLane*>& lanes, Source source,
                         std::shared_ptr<ExportEngines> engines, Prepare prepare)
    : m_shared(std::make_shared<Shared>()), m_lanes(lanes) {
    if (m_lanes.empty())
        throw std::logic_error("An export on render lanes needs one lane at least.");
    m_shared->lanes = static_cast<int>(m_lanes.size());
    // Only the frames on the lanes still read pictures (those rendered and waiting for the writer
    // do not), and they lie at most this far apart: a picture stays that long for the lanes. Each
    // frame more keeps one more decoded picture of every placement being read.
    m_shared->reads = std::make_shared<glaro::SharedSourceReads>(
        m_shared->lanes, m_shared->lanes + ExportActiveObject::kLaneFramesQueued - 1);
    const auto shared = std::make_shared<const Source>(std::move(source));
    for (common::RenderLane* lane : m_lanes)
        lane->Post([state = m_shared, shared, engines, prepare](common::RenderLane& l) {
            state->Serve(l, *shared, engines, prepare);
        });
    std::exception_ptr failure;
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->changed.wait(lock, [&] { return m_shared->ready == m_shared->lanes; });
        failure = m_shared->setupFailure;
    }
    if (failure) {
        Stop();
        std::rethrow_exception(failure);
    }
}

ExportLanes::~ExportLanes() {
    Stop();
}

int ExportLanes::LaneCount() const {
    return static_cast<int>(m_lanes.size());
}

void ExportLanes::Start(int frame, std::vector<std::uint8_t> pixels) {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->queued.emplace_back(frame, std::move(pixels));
        m_shared->started.push_back(frame);
    }
    m_shared->changed.notify_all();
}

std::vector<std::uint8_t> ExportLanes::TakeOldest(bool* planes) {
    Shared::Done result;
    {
        std::unique_lock lock(m_shared->mutex);
        if (m_shared->started.empty())
            throw std::logic_error("No frame has been started on the render lanes.");
        const int oldest = m_shared->started.front();
        m_shared->changed.wait(lock, [&] { return m_shared->done.count(oldest) != 0 || m_shared->stopping; });
        const auto found = m_shared->done.find(oldest);
        if (found == m_shared->done.end())
            throw std::runtime_error("The render lanes stopped before the frame was rendered.");
        result = std::move(found->second);
        m_shared->done.erase(found);
        m_shared->started.pop_front();
    }
    if (result.failure)
        std::rethrow_exception(result.failure);
    if (planes)
        *planes = result.planes;
    return std::move(result.pixels);
}

int ExportLanes::Withdraw(int after) {
    const std::lock_guard lock(m_shared->mutex);
    int first = -1;
    auto& queued = m_shared->queued;
    for (auto item = queued.begin(); item != queued.end();) {
        if (item->first <= after) {
            ++item;
            continue;
        }
        if (first < 0 || item->first < first)
            first = item->first;
        auto& started = m_shared->started;
        started.erase(std::find(started.begin(), started.end(), item->first));
        item = queued.erase(item);
    }
    return first;
}

void ExportLanes::Stop() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->queued.clear();
    m_shared->changed.notify_all();
    m_shared->changed.wait(lock, [&] { return m_shared->finished == m_shared->lanes; });
    // No lane reads any more: the decoders and their pictures go now, not with the job.
    m_shared->reads.reset();
}

} // namespace oxel::ui::exportscreen
