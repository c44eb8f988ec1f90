/*
 * Passes an export job's requests on to the render engine and the sound mixers, and puts read and
 * write failures into the user's words. A picture goes through StartFrame, which renders it and
 * starts its read-back, and later through FinishFrame, which collects the oldest one started; both
 * work on one ring of buffers that lives until EndExport. The sound calls keep no state here and
 * go straight to the mixer for the kind of timeline. Failure notes have their own mutex and can be
 * shared by several of these objects, while the engine, the planes and the ring have no lock.
 */
#include <exportscreen/ExportEngines.h>

#include <exportscreen/ExportActiveObjectPrivate.h>

#include <common/gl/OxelRenderContext.h>

#include <glaro/Glaro.h>
#include <glaro/SourceReadFailure.h>
#include <vimra/CompositionAudioMixer.h>
#include <vimra/SequenceAudioMixer.h>
#include <vimra/SoundReadFailure.h>

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace oxel::ui::exportscreen {

namespace {

// The context names the worker's class, not this one, so the translations must be filed under that
// name; a text without a translation comes back as it is.
QString Tr(const char* text) {
    return QCoreApplication::translate("oxel::ui::exportscreen::ExportActiveObject", text);
}

} // namespace

// The file a clip could not read, and why, for the export's message.
QString SourceFailureText(const glaro::SourceReadFailure& failure) {
    const QString path = QDir::toNativeSeparators(QString::fromStdWString(failure.Path()));
    // The order of the tests decides: a missing file is reported as missing before its length is
    // looked at, and whatever is neither missing nor too short counts as damaged.
    return path + QLatin1Char('\n') +
           (failure.Missing()           ? Tr("The file could not be found at its location.")
            : failure.ShorterThanClip() ? Tr("The file is shorter than a clip or layer that shows it.")
                                        : Tr("Damaged or not a media file"));
}

// The file whose sound a clip could not read, and why.
QString SoundFailureText(const vimra::SoundReadFailure& failure) {
    const QString path = QDir::toNativeSeparators(QString::fromStdWString(failure.Path()));
    QString reason;
    switch (failure.Why()) {
    case vimra::SoundReadFailure::FileMissing:
        reason = Tr("The file could not be found at its location.");
        break;
    case vimra::SoundReadFailure::NotConformed:
        reason = Tr("Its sound has not been prepared for mixing yet. Export again once \"Creating audio "
                    "previews...\" has gone from the status bar.");
        break;
    case vimra::SoundReadFailure::SourceChanged:
        reason = Tr("The file changed after its sound was prepared for mixing. Reload it in the media panel, "
                    "then export again.");
        break;
    // Shares its text with default, so a reason added to the enum later still gives a message
    // instead of an empty second line.
    case vimra::SoundReadFailure::FileUnreadable:
    default:
        reason = Tr("Damaged or not a media file");
        break;
    }
    return path + QLatin1Char('\n') + reason;
}

// ENOSPC is a full device and EDQUOT a used-up quota; both get the same advice, as freeing space
// helps with either.
bool DiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// A file that could not be written, by the system's error number.
QString WriteFailureText(int error) {
    if (DiskFull(error))
        return Tr("The disk is full. Free some space on it, or export to another disk.");
    // strerror answers in the encoding of the C locale, hence fromLocal8Bit, and its buffer may be
    // reused by a later call, so the text is copied into the QString at once.
    return Tr("The system says: %1.").arg(QString::fromLocal8Bit(std::strerror(error)));
}

ExportEngines::ExportEngines(std::shared_ptr<glaro::Glaro> glaro) : m_glaro(std::move(glaro)) {}

ExportEngines::~ExportEngines() = default;

// After the swap the parameter holds the engine that was in place, and that is what the caller
// gets back to restore later. The ring is left alone, so a swap while a ring exists would pair it
// with an engine that did not fill it.
std::shared_ptr<glaro::Glaro> ExportEngines::RenderWith(std::shared_ptr<glaro::Glaro> glaro) {
    std::swap(m_glaro, glaro);
    return glaro;
}

void ExportEngines::BeginExport() {
    // A missing engine is an error here, whereas EndExport just returns, so clean-up may call that
    // one without checking.
    if (!m_glaro)
        throw std::runtime_error("There is no render engine to export with.");
    m_glaro->BeginExport();
}

void ExportEngines::EndExport() {
    if (!m_glaro)
        return;
    // There is a ring only if a frame was started or finished since the last EndExport.
    if (m_ring) {
        // The ring's buffers belong to the engine's context: they go before its export mode ends.
        try {
            m_glaro->ReleaseReadBack(*m_ring);
        } catch (...) {
            // Even when the release fails, the ring is dropped and the engine leaves its export
            // mode before the exception goes on; otherwise the next export would find an old ring
            // and an engine still in that mode.
            m_ring.reset();
            m_glaro->EndExport();
            throw;
        }
        m_ring.reset();
    }
    m_glaro->EndExport();
}

template <class Timeline>
void ExportEngines::StartFrameOf(const Timeline& timeline, int frame, std::int32_t bpc,
                                 kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                                 glaro::AspectMode aspectMode, int width, int height) {
    try {
        // With planes set, bpc and order are not passed on: the planes decide the layout of the
        // frame.
        if (m_planes)
            m_glaro->StartRenderFrame(timeline, frame, scaleMode, aspectMode, width, height, *m_planes,
                                      Ring());
        else
            m_glaro->StartRenderFrame(timeline, frame, bpc, order, scaleMode, aspectMode, width, height,
                                      Ring());
    } catch (const glaro::SourceReadFailure& failure) {
        // Noted before the rethrow, so that whoever catches the exception can already ask
        // FailureReason for this frame. Other kinds of exception pass through without a note.
        NoteFailure(frame, Stage::Picture, SourceFailureText(failure));
        throw;
    }
}

// A virtual method cannot be a template, so each kind of timeline has its own overload that a
// derived class can replace, and both lead to StartFrameOf.
void ExportEngines::StartFrame(const project::EditorSequencePtr& timeline, int frame, std::int32_t bpc,
                               kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                               glaro::AspectMode aspectMode, int width, int height) {
    StartFrameOf(timeline, frame, bpc, order, scaleMode, aspectMode, width, height);
}

void ExportEngines::StartFrame(const project::CompositionAssetPtr& timeline, int frame, std::int32_t bpc,
                               kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                               glaro::AspectMode aspectMode, int width, int height) {
    StartFrameOf(timeline, frame, bpc, order, scaleMode, aspectMode, width, height);
}

QString ExportEngines::FailureReason(int frame, Stage stage) const {
    // The string is copied while the lock is held, since a lane may be adding a note at the same
    // moment.
    const std::lock_guard lock(m_notes->mutex);
    const auto found = m_notes->reasons.find({frame, stage});
    return found != m_notes->reasons.end() ? found->second : QString();
}

void ExportEngines::NoteFailure(int frame, Stage stage, const QString& reason) {
    const std::lock_guard lock(m_notes->mutex);
    // emplace leaves an existing entry as it is, so the first reason for a frame and stage stays:
    // a second Picture note for frame 12 is dropped, while a Sound note for frame 12 has its own
    // key.
    m_notes->reasons.emplace(std::pair{frame, stage}, reason);
}

// From here on both objects write to the same notes under the same mutex, and the shared pointer
// keeps them alive whichever object goes first. Notes made here earlier are left behind, and the
// pointer itself is changed without a lock, so call this before the lane starts rendering.
void ExportEngines::ShareFailureNotesOf(const ExportEngines& job) {
    m_notes = job.m_notes;
}

bool ExportEngines::FinishFrame(std::uint32_t size, void* buffer) {
    return m_glaro->FinishRenderFrame(Ring(), size, buffer);
}

// Counts from the next ring made; one that already exists keeps its depth until EndExport drops
// it.
void ExportEngines::SetReadBackDepth(int depth) {
    m_readBackDepth = depth;
}

void ExportEngines::SetReadBackPlanes(const std::optional<glaro::YuvPlanes>& planes) {
    m_planes = planes;
}

std::shared_ptr<common::OxelRenderContext> ExportEngines::MakeLaneContext(int) {
    return std::make_shared<common::OxelRenderContext>();
}

// Only the engine and the depth are set. The planes of this object are not carried over, so the
// lane's frames are packed until SetReadBackPlanes is called on the new one, and its notes are its
// own until ShareFailureNotesOf.
std::shared_ptr<ExportEngines> ExportEngines::ForLane(std::shared_ptr<glaro::Glaro> glaro, int) {
    // A lane renders one frame at a time: its read-back waits at once.
    auto engines = std::make_shared<ExportEngines>(std::move(glaro));
    engines->SetReadBackDepth(1);
    return engines;
}

// Made on first use, so that it takes the depth in force when the first frame starts.
glaro::FrameReadBack& ExportEngines::Ring() {
    if (!m_ring)
        m_ring = std::make_unique<glaro::FrameReadBack>(m_readBackDepth);
    return *m_ring;
}

// The mixers mix at the rate given (not at the timeline's own) and, for an export, stop on a sound they
// cannot read instead of mixing silence.
unsigned ExportEngines::FrameAudioBufferSize(const project::EditorSequencePtr& timeline, int rate) {
    return vimra::SequenceAudioMixer::FrameAudioBufferSize(timeline, rate);
}
unsigned ExportEngines::FrameAudioBufferSize(const project::CompositionAssetPtr& timeline, int rate) {
    return vimra::CompositionAudioMixer::FrameAudioBufferSize(timeline, rate);
}
std::int64_t ExportEngines::FirstSampleFrame(const project::EditorSequencePtr& timeline, int rate,
                                             int frame) {
    return vimra::SequenceAudioMixer::FirstSampleFrame(timeline, 1, rate, frame);
}
std::int64_t ExportEngines::FirstSampleFrame(const project::CompositionAssetPtr& timeline, int rate,
                                             int frame) {
    return vimra::CompositionAudioMixer::FirstSampleFrame(timeline, 1, rate, frame);
}
// start counts sample frames at `rate`, so a start taken from FirstSampleFrame fits only if that
// call was given the same rate.
int ExportEngines::GetSamples(const project::ProjectPtr& project, const project::EditorSequencePtr& timeline,
                              std::int64_t start, int count, unsigned char* buffer, int size, int rate) {
    return vimra::SequenceAudioMixer::GetSamples(project, timeline, start, count, buffer, size,
                                                 vimra::MixAtGivenRate | vimra::MixForExport, rate);
}
int ExportEngines::GetSamples(const project::ProjectPtr& project,
                              const project::CompositionAssetPtr& timeline, std::int64_t start, int count,
                              unsigned char* buffer, int size, int rate) {
    return vimra::CompositionAudioMixer::GetSamples(project, timeline, start, count, buffer, size,
                                                    vimra::MixAtGivenRate | vimra::MixForExport, rate);
}

} // namespace oxel::ui::exportscreen
