#pragma once
// What an export job asks of the render engine and of the sound mixers, and where it notes why a
// frame failed; a test derives from it to script failures.

#include <settings/LorvexAppApi.h>

#include <glaro/Glaro.h>
#include <media/KtMediaTypes.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace oxel::ui::common {
class OxelRenderContext;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

// What the jobs ask of the render engine and of the sound mixers. The worker's own form calls
// Glaro and Vimra's mixers; a test derives from it to script failures.
class LORVEX_APP_API ExportEngines {
public:
    explicit ExportEngines(std::shared_ptr<glaro::Glaro> glaro);
    virtual ~ExportEngines();

    virtual void BeginExport();
    virtual void EndExport();
    // A job on the program's context renders its own copy of the project through an engine of its
    // own: between the job's context taken and BeginExport it is put in place of the engine these
    // were made with, which it gives back (and the job puts back after EndExport). Whether these
    // were made with an engine at all.
    std::shared_ptr<glaro::Glaro> RenderWith(std::shared_ptr<glaro::Glaro> glaro);
    bool HasEngine() const { return m_glaro != nullptr; }
    // A frame render in two halves over the engine's read-back ring: StartFrame renders the frame
    // and starts its read-back, FinishFrame writes the oldest frame started and not yet finished into
    // the buffer of `size` channel values (Glaro::StartRenderFrame and FinishRenderFrame). Both run
    // on the thread that holds the render context; EndExport empties the ring.
    virtual void StartFrame(const project::EditorSequencePtr& timeline, int frame, std::int32_t bpc,
                            kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                            glaro::AspectMode aspectMode, int width, int height);
    virtual void StartFrame(const project::CompositionAssetPtr& timeline, int frame, std::int32_t bpc,
                            kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                            glaro::AspectMode aspectMode, int width, int height);
    // True when the frame came as the read-back planes (SetReadBackPlanes), false when packed.
    virtual bool FinishFrame(std::uint32_t size, void* buffer);
    // The frames the ring of the next export holds at most.
    void SetReadBackDepth(int depth);
    // With planes, the frames StartFrame starts from now on are read back as the writer's Y, U and V
    // planes (Glaro::PlanesBufferSize bytes) instead of packed pixels in the order given; with
    // planes.onlyWhereMixed only the frames the engine mixes into their planes are, the others packed.
    void SetReadBackPlanes(const std::optional<glaro::YuvPlanes>& planes);
    const std::optional<glaro::YuvPlanes>& ReadBackPlanes() const { return m_planes; }
    // A job on render lanes: the context of lane `index`, made on the GUI thread when the worker is
    // built (throws when it cannot be made), and the engines of a lane over the lane's own render
    // engine, made on the lane's thread when a job starts. A test derives to refuse a context or
    // to script a lane's failures.
    virtual std::shared_ptr<common::OxelRenderContext> MakeLaneContext(int index);
    virtual std::shared_ptr<ExportEngines> ForLane(std::shared_ptr<glaro::Glaro> glaro, int index);

    // The two stages whose failures can say more than their status: the picture (a clip's file that
    // could not be read, an image the disk had no room for) and the sound (a clip's sound that could
    // not be mixed). Both may fail at one frame, each for a reason of its own.
    enum class Stage { Picture, Sound };
    // Why a frame failed at a stage, in the user's words. Empty when nothing was noted. Any thread.
    QString FailureReason(int frame, Stage stage) const;
    void NoteFailure(int frame, Stage stage, const QString& reason);
    // A lane's engines note their failures where the job's engines keep theirs, so that the job
    // can say why a frame that a lane rendered failed.
    void ShareFailureNotesOf(const ExportEngines& job);

    // The mixers at the given rate, called from the job's mixer thread while frames render: bytes
    // of the longest frame, the first sample frame of a video frame, and the mix of count sample
    // frames from start (the count, or below 1 on failure).
    virtual unsigned FrameAudioBufferSize(const project::EditorSequencePtr& timeline, int rate);
    virtual unsigned FrameAudioBufferSize(const project::CompositionAssetPtr& timeline, int rate);
    virtual std::int64_t FirstSampleFrame(const project::EditorSequencePtr& timeline, int rate, int frame);
    virtual std::int64_t FirstSampleFrame(const project::CompositionAssetPtr& timeline, int rate, int frame);
    virtual int GetSamples(const project::ProjectPtr& project, const project::EditorSequencePtr& timeline,
                           std::int64_t start, int count, unsigned char* buffer, int size, int rate);
    virtual int GetSamples(const project::ProjectPtr& project, const project::CompositionAssetPtr& timeline,
                           std::int64_t start, int count, unsigned char* buffer, int size, int rate);

private:
    glaro::FrameReadBack& Ring();
    // Both kinds of timeline start a frame alike.
    template <class Timeline>
    void StartFrameOf(const Timeline& timeline, int frame, std::int32_t bpc,
                      kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                      glaro::AspectMode aspectMode, int width, int height);

    std::shared_ptr<glaro::Glaro> m_glaro;
    int m_readBackDepth = 1;
    std::optional<glaro::YuvPlanes> m_planes;
    std::unique_ptr<glaro::FrameReadBack> m_ring;
    struct FailureNotes {
        std::mutex mutex;
        std::map<std::pair<int, Stage>, QString> reasons;
    };
    std::shared_ptr<FailureNotes> m_notes = std::make_shared<FailureNotes>();
};

} // namespace oxel::ui::exportscreen
