// oneTBB names a member "emit", which Qt's keyword macro would rewrite: TBB comes before any Qt header.
#include <tbb/concurrent_queue.h>

#include <core/RenderContext.h>
#include <prefetch/SequencePrefetcher.h>

#include <project/AssetList.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>

#include <sync/Event.h>

#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <boost/shared_array.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <iostream>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace oxel::glaro::lib {

using namespace oxel::project;

namespace {

constexpr int kMaxWidth = 1920;
constexpr int kMaxHeight = 1088;

// The key text "SOFTWARE\<org>\<app>\<group...>" as a system-scope settings file and the group in it.
struct SettingsLocation {
    QString organization;
    QString application;
    QString group;
};

SettingsLocation LocationOf(const std::wstring& key) {
    QStringList parts =
        QString::fromStdWString(key).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().compare(QStringLiteral("SOFTWARE"), Qt::CaseInsensitive) == 0)
        parts.pop_front();
    SettingsLocation location;
    if (!parts.isEmpty())
        location.organization = parts.takeFirst();
    if (!parts.isEmpty())
        location.application = parts.takeFirst();
    location.group = parts.join(QLatin1Char('/'));
    return location;
}

// C's wide text-to-int: leading blanks and a sign, then digits; anything else gives 0.
std::int32_t WideTextToInt(const QString& text) {
    const std::wstring wide = text.toStdWString();
    const long value = std::wcstol(wide.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp(value, -2147483647L - 1, 2147483647L));
}

std::string Utf8(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// A clip about to start, with what reading its first picture needs.
struct Upcoming {
    PrefetchEntry entry;
    std::string assetText;
    VideoFrameSourcePtr stream;
    std::wstring filename;
};

// What one fetch needs, taken on the engine's thread.
struct FetchRequest {
    std::int32_t frame = 0;
    double frameRate = 25.0;
    std::shared_ptr<Project> project;
    std::set<std::string> onScreen;
    std::vector<Upcoming> upcoming;
};

VideoFrameSourcePtr DefaultStream(const AssetPtr& asset) {
    const auto media = std::dynamic_pointer_cast<MediaAsset>(asset);
    if (!media)
        return nullptr;
    const MediaVideoStreamPtr stream = media->VideoStream();
    return stream ? StreamFrameSource(stream) : nullptr;
}

// The worker thread and its task queue. Local to this file, so that the library exports nothing of
// the thread state made for it.
class Executor {
public:
    using Task = std::function<void()>;

    Executor()
        : wake(sync::Event::Mode::AutoReset), clear(sync::Event::Mode::AutoReset),
          cleared(sync::Event::Mode::AutoReset) {}
    ~Executor() {
        if (thread.joinable()) {
            Push([this] { Quit(); });
            thread.join();
        }
    }

    // False when the thread could not be started.
    bool Start() {
        try {
            thread = std::thread([this] { Run(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    void Push(Task task) {
        queue.push(std::move(task));
        wake.Set();
    }
    void Quit() { quit = true; }

    std::atomic<bool> quit{false};
    std::thread thread;
    sync::Event wake;
    sync::Event clear;
    sync::Event cleared;
    tbb::concurrent_queue<Task> queue;

private:
    void Run() {
        while (!quit) {
            // A clear is seen between tasks only: whoever asks for it also waits for the running one.
            if (clear.TryWait()) {
                Task dropped;
                while (queue.try_pop(dropped))
                    dropped = nullptr;
                cleared.Set();
            }
            Task task;
            if (queue.try_pop(task))
                task();
            else
                wake.Wait();
        }
    }
};

} // namespace

struct SequencePrefetcher_Impl {
    SequencePrefetcher::ProjectSource project;
    SequencePrefetcher::StreamSource streams;
    std::wstring registryKey;
    bool traceOn = false;
    std::int32_t lookAheadSeconds = 2;
    std::int32_t lookAheadFrames = -1;
    std::int32_t lastFrame = -1;
    sync::Event cancel{sync::Event::Mode::ManualReset};
    std::unordered_map<std::string, PrefetchEntry> fetched;
    std::atomic<std::int32_t> pendingTasks{0};
    std::uint32_t bufferSize = 0;
    boost::shared_array<std::uint8_t> buffer;
    boost::shared_array<std::uint8_t> workBuffer;
    unsigned workBufferSize = 0;
    bool running = false;
    std::shared_ptr<PlaybackReadAhead> readAhead;
    // Last member: its destructor ends the worker before anything the tasks touch goes away.
    Executor executor;

    void ReadSettings();
    FetchRequest Snapshot(std::int32_t frame) const;
    void Fetch(const FetchRequest& request);
    // Asks the worker to empty its queue (cancelling the running fetch between clips when asked)
    // and waits until it has.
    void ClearQueue(bool cancelRunning);
    void Forget();
};

void SequencePrefetcher_Impl::ReadSettings() {
    if (registryKey.empty())
        return;
    const SettingsLocation location = LocationOf(registryKey);
    QSettings settings(QSettings::IniFormat, QSettings::SystemScope, location.organization,
                       location.application);
    if (!location.group.isEmpty())
        settings.beginGroup(location.group);
    const QVariant seconds = settings.value(QStringLiteral("GlaroPrefetchScanAheadSecs"));
    if (seconds.isValid())
        lookAheadSeconds = WideTextToInt(seconds.toString());
    const QVariant trace = settings.value(QStringLiteral("GlaroPrefetchLog"));
    traceOn = trace.isValid() && trace.toString() == QStringLiteral("true");
}

FetchRequest SequencePrefetcher_Impl::Snapshot(std::int32_t frame) const {
    FetchRequest request;
    request.frame = frame;
    request.project = project ? project() : nullptr;
    const EditorSequencePtr sequence = request.project ? request.project->Sequence() : nullptr;
    if (!sequence)
        return request;
    request.frameRate = sequence->Settings().FrameRate();
    const AssetList& assets = request.project->Assets();
    for (const VideoTrackPtr& track : sequence->VideoTracks()) {
        const SequenceObjectPtr clip = track->Objects().FindOnFrame(frame);
        if (clip && clip->AssetType() == AssetType::MediaAsset)
            request.onScreen.insert(clip->AssetID().ToStdString());
    }
    for (const VideoTrackPtr& track : sequence->VideoTracks()) {
        for (const SequenceObjectPtr& clip : track->Objects().FindInRange(frame, frame + lookAheadFrames)) {
            if (clip->AssetType() != AssetType::MediaAsset || clip->StartFrame() < frame)
                continue;
            Upcoming upcoming;
            upcoming.entry =
                PrefetchEntry{clip->AssetID(), clip->ID(), clip->StartFrame(), clip->AssetInstanceStart()};
            upcoming.assetText = clip->AssetID().ToStdString();
            // A clip of a file on screen (the other side of a cut within one file) is started in a
            // lane of its own, with a decoder of its own; read once without lanes, it would move the
            // decoder of the clip on screen.
            if (readAhead || !request.onScreen.count(upcoming.assetText)) {
                const AssetPtr asset = assets.GetByID(clip->AssetID());
                if (asset) {
                    upcoming.stream = streams ? streams(asset) : DefaultStream(asset);
                    if (const auto media = std::dynamic_pointer_cast<MediaAsset>(asset))
                        upcoming.filename = media->Filename();
                }
            }
            request.upcoming.push_back(std::move(upcoming));
        }
    }
    return request;
}

void SequencePrefetcher_Impl::Fetch(const FetchRequest& request) {
    const std::int32_t f = request.frame;
    if (bufferSize == 0) {
        buffer = boost::shared_array<std::uint8_t>(new std::uint8_t[StagingBufferSize]);
        bufferSize = StagingBufferSize;
    }
    // One read per asset, of its earliest upcoming clip not read ahead yet.
    std::unordered_map<std::string, const Upcoming*> earliest;
    std::vector<const Upcoming*> order;
    for (const Upcoming& upcoming : request.upcoming) {
        if (!readAhead && request.onScreen.count(upcoming.assetText))
            continue;
        const auto done = fetched.find(upcoming.assetText);
        if (done != fetched.end() && done->second.startFrame > f)
            continue;
        const auto known = earliest.find(upcoming.assetText);
        if (known == earliest.end()) {
            earliest.emplace(upcoming.assetText, &upcoming);
            order.push_back(&upcoming);
        } else if (upcoming.entry.startFrame < known->second->entry.startFrame) {
            std::replace(order.begin(), order.end(), known->second, &upcoming);
            known->second = &upcoming;
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const Upcoming* a, const Upcoming* b) {
        return a->entry.startFrame < b->entry.startFrame;
    });

    for (const Upcoming* upcoming : order) {
        if (cancel.TryWait())
            return; // whoever cancelled resets the count
        if (!upcoming->stream)
            continue;
        const std::int32_t source = upcoming->entry.assetInstanceStart;
        if (source < 0 || source >= upcoming->stream->FrameCount(request.frameRate))
            continue;
        if (readAhead) {
            // The render names the lane by the clip and by where source frame 0 lies on the sequence.
            readAhead->Prime({upcoming->entry.clipID, upcoming->entry.startFrame - source}, upcoming->stream,
                             request.frameRate, kMaxWidth, kMaxHeight, source);
        } else {
            int width = 0, height = 0;
            upcoming->stream->GetFrame(request.frameRate, source, kMaxWidth, kMaxHeight, workBuffer,
                                       workBufferSize, buffer, bufferSize, &width, &height, 0);
        }
        fetched[upcoming->assetText] = upcoming->entry;
        if (traceOn)
            std::cout << "SequencePrefetch::Fetched(" << f << ") asset: " << Utf8(upcoming->filename)
                      << ", source: " << source << ", object: " << upcoming->entry.startFrame << std::endl;
    }
    --pendingTasks;
}

void SequencePrefetcher_Impl::ClearQueue(bool cancelRunning) {
    if (cancelRunning)
        cancel.Set();
    executor.clear.Set();
    executor.wake.Set();
    executor.cleared.Wait();
    pendingTasks = 0;
}

void SequencePrefetcher_Impl::Forget() {
    lastFrame = -1;
    lookAheadFrames = -1;
    fetched.clear();
    cancel.Reset();
}

SequencePrefetcher::SequencePrefetcher(ProjectSource project, const std::wstring& registryKey,
                                       StreamSource streams)
    : impl_(std::make_unique<SequencePrefetcher_Impl>()) {
    impl_->project = std::move(project);
    impl_->streams = std::move(streams);
    impl_->registryKey = registryKey;
    impl_->running = impl_->executor.Start();
    if (!impl_->running)
        std::cout << "SequencePrefetcher: the prefetch thread could not be started; no frames are read ahead"
                  << std::endl;
    impl_->ReadSettings();
}

SequencePrefetcher::~SequencePrefetcher() {
    Stop();
}

void SequencePrefetcher::SetCurrentFrame(std::int32_t n) {
    SequencePrefetcher_Impl& d = *impl_;
    if (!d.running)
        return;
    if (d.lastFrame != -1) {
        if (n % 10 != 0)
            return;
        if (d.lastFrame + d.lookAheadFrames < n) {
            // Playback jumped past the window: what was queued or read is of no use any more.
            d.ClearQueue(true);
            d.Forget();
        }
    }
    if (d.lookAheadFrames == -1) {
        const std::shared_ptr<Project> project = d.project ? d.project() : nullptr;
        const EditorSequencePtr sequence = project ? project->Sequence() : nullptr;
        const double rate = sequence ? sequence->Settings().FrameRate() : 0.0;
        const double seconds = std::clamp(d.lookAheadSeconds, 0, 3600);
        d.lookAheadFrames = static_cast<std::int32_t>(std::ceil(rate * seconds));
    }
    if (d.pendingTasks > 5)
        d.ClearQueue(false);
    if (d.traceOn)
        std::cout << "SequencePrefetcher::SetCurrentFrame(" << n << ")" << std::endl;
    ++d.pendingTasks;
    auto request = std::make_shared<const FetchRequest>(d.Snapshot(n));
    SequencePrefetcher_Impl* impl = impl_.get();
    d.executor.Push([impl, request] {
        try {
            impl->Fetch(*request);
        } catch (...) {
            // A failed read costs that fetch only; the worker goes on with the next one.
            if (impl->traceOn)
                std::cout << "SequencePrefetch::Failed(" << request->frame << ")" << std::endl;
            --impl->pendingTasks;
        }
    });
    d.lastFrame = n;
}

void SequencePrefetcher::Stop() {
    SequencePrefetcher_Impl& d = *impl_;
    if (!d.running)
        return;
    if (d.traceOn)
        std::cout << "SequencePrefetcher::Stop()" << std::endl;
    d.ClearQueue(true);
    d.Forget();
}

void SequencePrefetcher::SetReadAhead(std::shared_ptr<PlaybackReadAhead> readAhead) {
    // Read by the worker: set while it is idle.
    if (impl_->running) {
        impl_->ClearQueue(true);
        impl_->Forget();
    }
    impl_->readAhead = std::move(readAhead);
}

bool SequencePrefetcher::IsRunning() const {
    return impl_->running;
}
bool SequencePrefetcher::TraceOn() const {
    return impl_->traceOn;
}
std::int32_t SequencePrefetcher::LookAheadSeconds() const {
    return impl_->lookAheadSeconds;
}
std::int32_t SequencePrefetcher::LookAheadFrames() const {
    return impl_->lookAheadFrames;
}
std::int32_t SequencePrefetcher::LastFrame() const {
    return impl_->lastFrame;
}
std::int32_t SequencePrefetcher::PendingTasks() const {
    return impl_->pendingTasks;
}
std::map<std::string, PrefetchEntry> SequencePrefetcher::Fetched() const {
    return {impl_->fetched.begin(), impl_->fetched.end()};
}

} // namespace oxel::glaro::lib
