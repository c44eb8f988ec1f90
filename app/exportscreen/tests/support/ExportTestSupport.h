#pragma once
// What the export tests share: small projects, encoders and a writer that record what reaches
// them and answer with scripted codes, engines that script the render engine's side of a job, and
// a recorder of the worker's reports that a test can wait on.

#include <exportscreen/ExportActiveObject.h>
#include <exportscreen/WriterAdapters.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>

#include <media/KtAbstractAudioEncoder.h>
#include <media/KtAbstractVideoEncoder.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QSize>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace exporttest {

using oxel::ui::exportscreen::ExportActiveObject;

inline std::shared_ptr<oxel::ui::common::OxelDocument> Document() {
    return oxel::ui::common::OxelApplication::Instance()->GetDocument();
}

// A project whose sequence has the given rate and length, and composite shots of 64 x 36 at 25 fps.
inline oxel::project::ProjectPtr
MakeProject(double frameRate = 25.0, int frames = 10,
            oxel::project::AudioSamplingRate rate = oxel::project::SampleRate_48000) {
    auto project = oxel::project::Project::Create(nullptr);
    auto sequence =
        oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, frames);
    sequence->Settings().SetWidth(64);
    sequence->Settings().SetHeight(36);
    sequence->Settings().SetFrameRate(frameRate);
    sequence->Settings().SetAudioSampleRate(rate);
    project->SetSequence(sequence);
    return project;
}

inline oxel::project::CompositionAssetPtr AddComposition(const oxel::project::ProjectPtr& project, int width,
                                                         int height, int frames,
                                                         const std::wstring& name = L"Shot") {
    auto composition =
        oxel::project::CompositionAsset::Create(name, oxel::project::AudioVideoSettings::Preset_None, frames);
    composition->Settings().SetWidth(width);
    composition->Settings().SetHeight(height);
    composition->Settings().SetFrameRate(25);
    project->Assets().AddAsset(composition);
    return composition;
}

// A solid of the composition's size and pixel shape over all its frames, on top of what it holds.
inline void AddSolid(const oxel::project::ProjectPtr& project,
                     const oxel::project::CompositionAssetPtr& composition, kcore::KtColorRGBA_32f colour) {
    const int width = composition->Settings().Width();
    const int height = composition->Settings().Height();
    auto solid = oxel::project::SolidAsset::Create(L"Solid", colour, width, height,
                                                   composition->Settings().PixelAspectRatio());
    project->Assets().AddAsset(solid);
    auto layer = oxel::project::AssetLayer::Create(solid);
    layer->SetParentComposition(composition);
    layer->SetStartFrame(0);
    layer->SetEndFrame(composition->Settings().FrameCount());
    // A solid is opaque; its colour's alpha is carried by the layer.
    layer->Animation().SetStaticValue(oxel::project::keys::kOpacity, colour.A * 100.0f);
    composition->AddLayer(layer);
}

// One report of the worker.
struct Report {
    int status;
    double percent;
    int frame;
    int detail;
    friend bool operator==(const Report&, const Report&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "(" << r.status << ", " << r.percent << ", " << r.frame << ", " << r.detail << ")";
}

// Collects the callbacks of a worker, from whichever thread they come.
class Reports {
public:
    ExportActiveObject::Callback Callback() {
        return [this](ExportActiveObject::ProgressStatus status, double percent, int frame,
                      ExportActiveObject::FrameStatus detail) {
            const std::lock_guard lock(m_mutex);
            m_reports.push_back({status, percent, frame, detail});
            m_changed.notify_all();
        };
    }
    // Waits for a final report (Finished, Error or Cancelled).
    bool WaitForEnd(int milliseconds = 20000) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
            return !m_reports.empty() && m_reports.back().status != ExportActiveObject::Progress;
        });
    }
    bool WaitForCount(std::size_t count, int milliseconds = 20000) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [&] { return m_reports.size() >= count; });
    }
    void Reset() {
        const std::lock_guard lock(m_mutex);
        m_reports.clear();
    }
    std::vector<Report> All() const {
        const std::lock_guard lock(m_mutex);
        return m_reports;
    }
    Report Last() const {
        const std::lock_guard lock(m_mutex);
        return m_reports.empty() ? Report{-1, 0, 0, 0} : m_reports.back();
    }
    int Count(int status) const {
        const std::lock_guard lock(m_mutex);
        int n = 0;
        for (const Report& r : m_reports)
            n += r.status == status ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

// Engines whose render side is scripted; the mixers stay the real ones unless a test overrides them.
class ScriptedEngines : public oxel::ui::exportscreen::ExportEngines {
public:
    ScriptedEngines() : ExportEngines(nullptr) {}

    // Runs before frame f is "rendered"; may throw.
    std::function<void(int frame)> onRender;
    // Replaces the mixer's answer; empty: the real mixer.
    std::function<int(std::int64_t start, int count)> onMix;

    std::atomic<int> begins{0};
    std::atomic<int> ends{0};
    std::atomic<bool> renderedWithOwnContext{true};
    std::atomic<bool> contextCurrentAtBegin{false};
    std::mutex mutex;
    std::vector<int> renderedFrames;
    std::vector<std::int64_t> mixStarts;
    std::vector<int> mixCounts;
    std::uint32_t lastSize = 0;

    void BeginExport() override {
        contextCurrentAtBegin = IsRenderContextCurrentHere();
        ++begins;
    }
    void EndExport() override { ++ends; }
    void StartFrame(const oxel::project::EditorSequencePtr&, int frame, std::int32_t,
                    kstw::media::KtChannelOrder order, oxel::glaro::ScaleMode, oxel::glaro::AspectMode,
                    int width, int height) override {
        Start(frame, order, width, height);
    }
    void StartFrame(const oxel::project::CompositionAssetPtr&, int frame, std::int32_t,
                    kstw::media::KtChannelOrder order, oxel::glaro::ScaleMode, oxel::glaro::AspectMode,
                    int width, int height) override {
        Start(frame, order, width, height);
    }
    // A frame whose first byte is its number, so that a test sees which frame was pushed.
    bool FinishFrame(std::uint32_t size, void* buffer) override {
        if (!IsRenderContextCurrentHere())
            renderedWithOwnContext = false;
        Started oldest;
        {
            const std::lock_guard lock(mutex);
            if (started.empty())
                throw std::logic_error("no frame started");
            oldest = started.front();
            started.erase(started.begin());
            lastSize = size;
        }
        if (size >= oldest.bytes && size > 0)
            static_cast<std::uint8_t*>(buffer)[0] = static_cast<std::uint8_t>(oldest.frame);
        // A scripted engine mixes no frame into its planes: only planes asked for always are planes.
        return ReadBackPlanes() && !ReadBackPlanes()->onlyWhereMixed;
    }
    int GetSamples(const oxel::project::ProjectPtr& project, const oxel::project::EditorSequencePtr& timeline,
                   std::int64_t start, int count, unsigned char* buffer, int size, int rate) override {
        Record(start, count);
        return onMix ? onMix(start, count)
                     : ExportEngines::GetSamples(project, timeline, start, count, buffer, size, rate);
    }
    int GetSamples(const oxel::project::ProjectPtr& project,
                   const oxel::project::CompositionAssetPtr& timeline, std::int64_t start, int count,
                   unsigned char* buffer, int size, int rate) override {
        Record(start, count);
        return onMix ? onMix(start, count)
                     : ExportEngines::GetSamples(project, timeline, start, count, buffer, size, rate);
    }

    static bool IsRenderContextCurrentHere() {
        const auto context = Document()->GetRenderContext();
        return context && QOpenGLContext::currentContext() == context->Context() &&
               context->Context()->thread() == QThread::currentThread();
    }

private:
    struct Started {
        int frame = 0;
        std::uint32_t bytes = 0;
    };
    std::vector<Started> started;

    void Start(int frame, kstw::media::KtChannelOrder order, int width, int height) {
        if (!IsRenderContextCurrentHere())
            renderedWithOwnContext = false;
        {
            const std::lock_guard lock(mutex);
            renderedFrames.push_back(frame);
        }
        if (onRender)
            onRender(frame);
        const std::uint32_t channels = order == kstw::media::BGRA ? 4 : 3;
        const std::lock_guard lock(mutex);
        started.push_back({frame, static_cast<std::uint32_t>(width) * height * channels});
    }
    void Record(std::int64_t start, int count) {
        const std::lock_guard lock(mutex);
        mixStarts.push_back(start);
        mixCounts.push_back(count);
    }
};

class RecordingVideoEncoder : public kstw::media::KtAbstractVideoEncoder {
public:
    explicit RecordingVideoEncoder(kstw::media::MuxerType muxer = kstw::media::MuxerMP4) : m_muxer(muxer) {}
    // The code PushFrame answers for the n-th frame (from 0); 0 for the others.
    std::function<int(int n)> pushResult;
    int stopResult = 0;
    std::vector<std::string>* calls = nullptr; // shared journal of the exporter tests
    std::mutex mutex;
    std::vector<int> firstBytes;
    int stride = 0;
    int order = -1;
    std::atomic<int> stops{0};
    std::atomic<int> aborts{0};

    kstw::media::MuxerType SupportedMuxer() const override { return m_muxer; }
    int PushFrame(unsigned char* pixels, int rowStride, int, int,
                  kstw::media::KtChannelOrder channelOrder) override {
        const std::lock_guard lock(mutex);
        const int n = static_cast<int>(firstBytes.size());
        firstBytes.push_back(pixels[0]);
        stride = rowStride;
        order = channelOrder;
        return pushResult ? pushResult(n) : 0;
    }
    int Abort() override {
        ++aborts;
        Journal("video Abort");
        return 0;
    }
    int Stop() override {
        ++stops;
        Journal("video Stop");
        return stopResult;
    }
    void* Stream() override { return nullptr; }

private:
    void Journal(const char* what) {
        if (calls != nullptr)
            calls->push_back(what);
    }
    kstw::media::MuxerType m_muxer;
};

class RecordingAudioEncoder : public kstw::media::KtAbstractAudioEncoder {
public:
    std::function<int(int n)> pushResult;
    int stopResult = 0;
    std::vector<std::string>* calls = nullptr;
    std::mutex mutex;
    std::vector<int> byteCounts;
    std::atomic<int> stops{0};
    std::atomic<int> aborts{0};

    kstw::media::MuxerType SupportedMuxer() const override { return kstw::media::MuxerMP4; }
    int PushSamples(unsigned char*, int bytes) override {
        const std::lock_guard lock(mutex);
        const int n = static_cast<int>(byteCounts.size());
        byteCounts.push_back(bytes);
        return pushResult ? pushResult(n) : 0;
    }
    int Abort() override {
        ++aborts;
        if (calls != nullptr)
            calls->push_back("audio Abort");
        return 0;
    }
    int Stop() override {
        ++stops;
        if (calls != nullptr)
            calls->push_back("audio Stop");
        return stopResult;
    }
    void* Stream() override { return nullptr; }
};

class RecordingWriter : public oxel::ui::exportscreen::AbstractWriterAdapter {
public:
    int setVideoResult = 0;
    int setAudioResult = 0;
    int stopResult = 0;
    std::vector<std::string>* calls = nullptr;
    int videoSets = 0;
    int audioSets = 0;

    int Initialize(const QVariant&) override { return 0; }
    int SetVideoEncoder(kstw::media::KtAbstractVideoEncoder*) override {
        ++videoSets;
        Journal("writer SetVideoEncoder");
        return setVideoResult;
    }
    int SetAudioEncoder(kstw::media::KtAbstractAudioEncoder*) override {
        ++audioSets;
        Journal("writer SetAudioEncoder");
        return setAudioResult;
    }
    int Abort() override {
        Journal("writer Abort");
        return 0;
    }
    int Stop() override {
        Journal("writer Stop");
        return stopResult;
    }

private:
    void Journal(const char* what) {
        if (calls != nullptr)
            calls->push_back(what);
    }
};

// How a job whose writer an UnderWayProbe holds goes on: to its end, failing on the deepest frame
// it may begin, or cancelled with every frame under way; each for every count (of lanes, or the
// depth) given.
enum class UnderWayEnd { Finish, FailDeepest, Cancel };
struct UnderWayCase {
    int count;
    UnderWayEnd then;
};
inline std::vector<UnderWayCase> UnderWayCases(std::initializer_list<int> counts) {
    std::vector<UnderWayCase> cases;
    for (const int count : counts)
        for (const UnderWayEnd then : {UnderWayEnd::Finish, UnderWayEnd::FailDeepest, UnderWayEnd::Cancel})
            cases.push_back({count, then});
    return cases;
}

// Watches how many frames a job has under way (begun and not yet reported) and holds the writer
// at one frame until the job has begun every frame it may begin meanwhile, so that the most under
// way is reached whatever the threads' speeds. Begun and Pushing may come from any thread.
class UnderWayProbe {
public:
    // holdAt: the frame (from the job's first, counted from 0) whose push is held; bound: the most
    // frames the job may have under way.
    UnderWayProbe(const Reports& reports, int holdAt, int bound)
        : m_reports(reports), m_holdAt(holdAt), m_bound(bound) {}

    // Called in the held push once the job has begun what it may (a cancel, say).
    std::function<void()> whenFull;

    // As frame f (from 0) begins to render.
    void Begun(int frame) {
        const int reported = m_reports.Count(ExportActiveObject::Progress);
        const std::lock_guard lock(m_mutex);
        m_most = std::max(m_most, frame + 1 - reported);
        m_last = std::max(m_last, frame);
        m_changed.notify_all();
    }
    // From the video encoder, as the n-th frame is pushed.
    void Pushing(int n) {
        if (n != m_holdAt)
            return;
        {
            std::unique_lock lock(m_mutex);
            m_full = m_changed.wait_for(lock, std::chrono::seconds(20),
                                        [&] { return m_last >= m_holdAt + m_bound - 1; });
            // A moment for a frame past the bound to begin, were the job to begin one.
            m_changed.wait_for(lock, std::chrono::milliseconds(100),
                               [&] { return m_last >= m_holdAt + m_bound; });
        }
        if (whenFull)
            whenFull();
    }
    int Most() const {
        const std::lock_guard lock(m_mutex);
        return m_most;
    }
    // True when the job began every frame up to the bound while the writer was held.
    bool Filled() const {
        const std::lock_guard lock(m_mutex);
        return m_full;
    }

private:
    const Reports& m_reports;
    const int m_holdAt;
    const int m_bound;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_most = 0;
    int m_last = -1;
    bool m_full = false;
};

// Runs the GUI thread's events until condition holds.
inline bool ProcessUntil(const std::function<bool()>& condition, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace exporttest
