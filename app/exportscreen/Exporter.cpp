/*
 * Runs one export, from its start to the message that ends it. The three public starts, for a
 * movie, an image sequence or a movie to upload, store their settings in the shared private state
 * and meet in StartExport, which finds the timeline, makes the worker and opens the progress
 * dialog. The worker's reports are handed to the program's thread and reach SlotExportCallback,
 * which advances the dialog or closes the export down. A finished movie goes through Finalise and,
 * when an uploader is set, on to StartUpload, whose callbacks then take over the ending. Both
 * endings let go of the worker in CleanUp before FinishExport clears the document's exporting flag
 * and signals the end.
 */
#include <exportscreen/Exporter.h>

#include <exportscreen/ExportLanes.h>

#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/LorvexBroadcastAssistant.h>
#include <exportscreen/VideoSharingStatus.h>
#include <exportscreen/VideoSharingUploader.h>
#include <exportscreen/WriterAdapters.h>

#include <common/document/OxelDocument.h>
#include <common/lanes/HandOver.h>
#include <model/DataType.h>
#include <settings/ApplicationSettings.h>

#include <kcore/thread/UsableCpus.h>
#include <media/KtAbstractVideoEncoder.h>

#include <servicestatus/ServiceStatus.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <exception>
#include <variant>

#include <sys/statvfs.h>

namespace oxel::ui::exportscreen {

namespace {

// One factory for the whole process, made on first use. While it is empty, StartExport builds an
// ordinary ExportActiveObject.
Exporter::WorkerFactory& Factory() {
    static Exporter::WorkerFactory factory;
    return factory;
}

// Turns a frame status into the text for the dialog. QT_TR_NOOP just marks the literals for
// translation; the lookup happens in the translate call at the end, so each literal must stay
// exactly as marked. A status without a case gets a text that names no frame.
QString FrameStatusMessage(int frameStatus, int frame) {
    const char* text = nullptr;
    switch (frameStatus) {
    case ExportActiveObject::RenderFailed:
        text = QT_TR_NOOP("Failed to render frame %1.");
        break;
    case ExportActiveObject::PushFrameFailed:
        text = QT_TR_NOOP("Failed to push frame %1.");
        break;
    case ExportActiveObject::MixSamplesFailed:
        text = QT_TR_NOOP("Failed to mix samples on frame %1.");
        break;
    case ExportActiveObject::PushSamplesFailed:
        text = QT_TR_NOOP("Failed to push samples on frame %1.");
        break;
    case ExportActiveObject::WriteFrameFailed:
        text = QT_TR_NOOP("Failed to write frame %1 to disk.");
        break;
    case ExportActiveObject::OutOfVideoMemory:
        text =
            QT_TR_NOOP("Failed to render frame %1.\n\nThe GPU does not have enough video memory available.");
        break;
    case ExportActiveObject::OutOfMemory:
        text = QT_TR_NOOP("Failed to render frame %1.\n\nThere is not enough memory available.  Please close "
                          "some other applications and try again.");
        break;
    default:
        return QApplication::translate("oxel::ui::exportscreen::Exporter", "Failed to render.");
    }
    return QApplication::translate("oxel::ui::exportscreen::Exporter", text).arg(frame);
}

// Less room than a frame needs: a write that failed there found the disk full.
bool NoRoomBeside(const QString& path) {
    // 1 << 20 is 1048576 bytes. With 200 free blocks of 4096 bytes there are 819200 bytes left, so
    // the answer is true; with 300 blocks it is 1228800 and the answer is false. A failed statvfs
    // also gives false, so the disk is not blamed without evidence.
    constexpr unsigned long long kRoom = 1 << 20;
    struct ::statvfs disk {};
    // The folder is asked about rather than the movie, as the movie's file may not exist, while
    // its folder shows the same disk.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::statvfs(folder.constData(), &disk) == 0 &&
           static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kRoom;
}

// Shared reason text, appended to the frame message when the movie's disk turns out to be full.
QString DiskFullText() {
    return QApplication::translate("oxel::ui::exportscreen::Exporter",
                                   "The disk is full. Free some space on it, or export to another disk.");
}

using Timeline = std::variant<std::monostate, project::EditorSequencePtr, project::CompositionAssetPtr>;

// Whether the asset is, or a shot nests, a movie's pictures, which each frame decodes and uploads.
bool ShowsMovingPictures(const project::AssetPtr& asset, const project::AssetList& assets, int depth) {
    // Recursive search that stops at the first movie found. Null assets, such as a layer whose
    // asset is no longer in the list, count as showing no movie.
    if (!asset)
        return false;
    // This test stands before the depth test, so a media asset placed directly in the deepest
    // searched shot still counts.
    if (asset->Type() == project::AssetType::MediaAsset)
        return asset->HasVideo();
    // The first shot has depth 0 and each nesting adds one, so shots at depths 0 to 16 are
    // searched and one at 17 is not. Without the limit, a shot that nests itself would recurse
    // until the stack ran out.
    const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(asset);
    // A shot that nests itself shows a placeholder there, not pictures.
    if (!shot || depth > 16)
        return false;
    for (const project::LayerPtr& layer : shot->Layers())
        if (const auto placed = std::dynamic_pointer_cast<project::AssetLayer>(layer);
            placed && ShowsMovingPictures(placed->Asset(assets), assets, depth + 1))
            return true;
    return false;
}

// Entry for a resolved timeline. A composite shot is searched directly; for the editor sequence
// every clip on the video tracks starts a search of its own at depth 0. An unresolved timeline
// gives false.
bool ShowsMovingPictures(
    const std::variant<std::monostate, project::EditorSequencePtr, project::CompositionAssetPtr>& timeline,
    const project::AssetList& assets) {
    if (const auto* shot = std::get_if<project::CompositionAssetPtr>(&timeline))
        return ShowsMovingPictures(*shot, assets, 0);
    const auto* sequence = std::get_if<project::EditorSequencePtr>(&timeline);
    if (!sequence || !*sequence)
        return false;
    for (const project::VideoTrackPtr& track : (*sequence)->VideoTracks()) {
        const project::SequenceObjectList& clips = track->Objects();
        for (std::uint32_t i = 0; i < clips.Count(); ++i)
            if (ShowsMovingPictures(clips[i]->Asset(assets), assets, 0))
                return true;
    }
    return false;
}

} // namespace

// State of one export, kept between the start methods and the callbacks that arrive later. The
// worker pointer doubles as the mark of an unfinished export: it stays set through an upload,
// until CleanUp, and the destructor relies on that.
struct Exporter::ExporterPrivate {
    QWidget* parentWidget = nullptr;
    std::shared_ptr<ExportScreenModel> screenModel;
    int timelineType = common::DataTypeSequence;
    kcore::KtID compositionId;
    ExportArea exportArea = EntireTimeline;
    QString outputPath;
    // Set by ExportForUpload and empty for other exports. CleanUp clears it after removal, so that
    // a later clean-up or the destructor does not ask for the same file again.
    QString temporaryFile;
    QString accountName;
    bool sendNotice = false;
    // The dialog deletes itself when it closes.
    QPointer<ExportProgressDialog> progressDialog;
    std::shared_ptr<ExportActiveObject> worker;
    // The writer receives the encoders as bare pointers, so these references must outlive its use
    // of them. Members are destroyed in reverse order, which lets the writer go before the
    // encoders; keep it declared after them.
    std::shared_ptr<kstw::media::KtAbstractVideoEncoder> videoEncoder;
    std::shared_ptr<kstw::media::KtAbstractAudioEncoder> audioEncoder;
    std::shared_ptr<AbstractWriterAdapter> writer;
    std::shared_ptr<VideoSharingUploader> uploader;
    // The upload's callbacks hold it weakly: they do nothing once the exporter is going.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    // True from just before Upload is called until UploadFinished runs or the upload is refused at
    // once. SlotExportCallback reads it to decide whether the export is over.
    bool uploading = false;
    // What a cancelled image sequence leaves: the images written so far, named as the job names them.
    bool images = false;
    QString imageFolder;
    QString imagePrefix;
    QString imageExtension;
    // The number of frames in the chosen range. CancelledText passes it to ImageFileName along
    // with each index and also shows it as the total.
    int imageTotal = 0;
    int imagesWritten = 0;

    std::shared_ptr<common::OxelDocument> Document() const {
        return screenModel ? screenModel->GetDocument() : nullptr;
    }

    // The timeline to export, looked up before anything is built.
    Timeline Resolve(const project::ProjectPtr& project) const {
        if (!project)
            return {};
        if (timelineType == common::DataTypeSequence)
            return project->Sequence();
        // The identifier may belong to an asset that was deleted or is of another kind. The cast
        // then gives null and the result is the empty alternative, which StartExport reports as a
        // missing timeline.
        if (timelineType == common::DataTypeCompositionAsset) {
            if (auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(
                    project->Assets().GetByID(compositionId)))
                return composition;
        }
        return {};
    }
};

// Replaces the worker for exports started afterwards; an empty function brings back the ordinary
// one. A factory is not told the lane count.
void Exporter::SetWorkerFactory(WorkerFactory factory) {
    Factory() = std::move(factory);
}

Exporter::Exporter(const std::shared_ptr<ExportScreenModel>& screenModel, int timelineType,
                   const kcore::KtID& compositionId, ExportArea exportArea, const QString& outputPath,
                   QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<ExporterPrivate>()) {
    m_d->parentWidget = parent;
    m_d->screenModel = screenModel;
    m_d->timelineType = timelineType;
    m_d->compositionId = compositionId;
    m_d->exportArea = exportArea;
    m_d->outputPath = outputPath;
    // Emitted on the program's thread (EmitExportCallback hands it there).
    connect(this, &Exporter::SignalExportCallback, this, &Exporter::SlotExportCallback);
}

// Order matters here. The token goes first, so that callbacks caused by cancelling the upload find
// it expired and leave this object alone. The worker is cancelled and released before AbortAll, so
// its thread no longer uses the encoders and writer being aborted. The exporting flag is cleared
// here just when a worker is left, because otherwise the export either never started or has
// already gone through CleanUp.
Exporter::~Exporter() {
    m_d->alive.reset();
    if (m_d->uploading && m_d->uploader)
        m_d->uploader->Cancel();
    RemoveTemporaryExport(m_d->temporaryFile);
    if (m_d->worker) {
        m_d->worker->Cancel();
        m_d->worker.reset();
        AbortAll();
        if (const auto document = m_d->Document())
            document->SetExporting(false);
    }
}

// Null before StartExport has opened the dialog, and again once the dialog has deleted itself.
ExportProgressDialog* Exporter::ProgressDialog() const {
    return m_d->progressDialog;
}

bool Exporter::HasWorker() const {
    return m_d->worker != nullptr;
}

// Attaches the given encoders to the writer and starts the movie. Either encoder may be null for
// an export without picture or without sound. An encoder with no writer, or one the writer
// refuses, ends the attempt with error 2 for video or 3 for audio; the writer is not aborted on
// that path, which leaves it to the caller.
bool Exporter::ExportToWriter(const std::shared_ptr<AbstractWriterAdapter>& writer,
                              const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
                              const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder,
                              const VideoFrameData& video, const AudioFrameData& audio) {
    // The old writer is replaced before the old encoders are released, since it may still hold
    // bare pointers to them.
    m_d->writer = writer;
    m_d->videoEncoder.reset();
    m_d->audioEncoder.reset();
    if (videoEncoder) {
        m_d->videoEncoder = videoEncoder;
        if (!writer || writer->SetVideoEncoder(videoEncoder.get()) != 0) {
            ShowExportError(2, m_d->parentWidget);
            return false;
        }
    }
    if (audioEncoder) {
        m_d->audioEncoder = audioEncoder;
        if (!writer || writer->SetAudioEncoder(audioEncoder.get()) != 0) {
            ShowExportError(3, m_d->parentWidget);
            return false;
        }
    }
    // The load describes what competes for the processor: the frame size, the share the encoder
    // takes of the usable CPUs, and whether movies must be decoded for the pictures.
    // ExportLaneCount turns it into the number of lanes for the worker.
    ExportLoad load;
    load.width = video.width;
    load.height = video.height;
    load.encoderCpus = videoEncoder ? videoEncoder->BusyCpus(kcore::thread::UsableCpus()) : 0;
    if (const project::ProjectPtr project = m_d->screenModel ? m_d->screenModel->GetProject() : nullptr)
        load.movingPictures = ShowsMovingPictures(m_d->Resolve(project), project->Assets());
    const int lanes = ExportLaneCount(load);
    // StartExport calls this after it has ruled out the empty alternative, so whatever is not the
    // editor sequence must be a composite shot and std::get cannot throw.
    return StartExport(true, lanes, [&](ExportActiveObject& worker, const Timeline& timeline) {
        if (const auto* sequence = std::get_if<project::EditorSequencePtr>(&timeline))
            worker.ExportVideo(*sequence, m_d->exportArea, video, audio);
        else
            worker.ExportVideo(std::get<project::CompositionAssetPtr>(timeline), m_d->exportArea, video,
                               audio);
    });
}

// Writes numbered images to a folder, with no encoders and no writer adapter. Clearing those three
// also tells Finalise that there is nothing to stop, so a finished sequence goes straight to the
// completion state.
bool Exporter::ExportImageSequence(const QString& folder, const ImageSequenceData& images) {
    m_d->writer.reset();
    m_d->videoEncoder.reset();
    m_d->audioEncoder.reset();
    m_d->images = true;
    m_d->imageFolder = folder;
    m_d->imagePrefix = images.prefix;
    m_d->imageExtension = ExtensionForImageFormat(images.imageFormat);
    m_d->imagesWritten = 0;
    if (const project::ProjectPtr project = m_d->screenModel ? m_d->screenModel->GetProject() : nullptr) {
        const ExportRange range =
            ChosenExportRange(project, m_d->timelineType, m_d->compositionId, m_d->exportArea);
        // A range from 100 to 250 gives 150 images, with indexes 0 to 149. An empty range of 0 to
        // 0 gives 0, and max keeps a reversed range from giving a negative total.
        m_d->imageTotal = std::max(0, range.end - range.start);
    }
    // Each image is encoded on the writer's thread.
    ExportLoad load;
    load.width = images.width;
    load.height = images.height;
    load.encoderCpus = 1;
    const int lanes = ExportLaneCount(load);
    // False because there is no encoder or writer to abort when the start fails.
    return StartExport(false, lanes, [&](ExportActiveObject& worker, const Timeline& timeline) {
        if (const auto* sequence = std::get_if<project::EditorSequencePtr>(&timeline))
            worker.ExportImageSequence(*sequence, folder, m_d->exportArea, images);
        else
            worker.ExportImageSequence(std::get<project::CompositionAssetPtr>(timeline), folder,
                                       m_d->exportArea, images);
    });
}

// Exports to a temporary movie first; the upload follows from Finalise once the file is complete.
// On success this object takes charge of the temporary file, and on failure it is removed before
// returning.
bool Exporter::ExportForUpload(const std::shared_ptr<AbstractWriterAdapter>& writer,
                               const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
                               const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder,
                               const VideoFrameData& video, const AudioFrameData& audio,
                               const std::shared_ptr<VideoSharingUploader>& uploader,
                               const QString& temporaryFile, const QString& accountName, bool sendNotice) {
    // The uploader must be stored before the export starts, as its presence is what makes Finalise
    // go on to the upload and what suppresses the message after a cancel.
    m_d->uploader = uploader;
    m_d->temporaryFile = temporaryFile;
    m_d->accountName = accountName;
    m_d->sendNotice = sendNotice;
    // When StartExport is what failed, AbortAll has already aborted the writer and the code below
    // does so again, so an adapter's Abort has to stand a second call.
    if (ExportToWriter(writer, videoEncoder, audioEncoder, video, audio))
        return true;
    // A half-made movie of the user's must not stay behind in the temporary folder.
    if (writer)
        writer->Abort();
    RemoveTemporaryExport(m_d->temporaryFile);
    m_d->temporaryFile.clear();
    return false;
}

// Common start of all exports. Each failure shows its message, aborts the encoders and writer if
// asked, and returns false with no dialog opened and the document not marked as exporting. True
// means that the outcome will arrive later through SlotExportCallback.
template <typename Start> bool Exporter::StartExport(bool abortOnFailure, int lanes, Start&& start) {
    const auto document = m_d->Document();
    const project::ProjectPtr project = m_d->screenModel ? m_d->screenModel->GetProject() : nullptr;
    // Before the worker takes the GUI thread's context: a timeline that is gone ends here.
    const Timeline timeline = m_d->Resolve(project);
    if (std::holds_alternative<std::monostate>(timeline) || !document) {
        ShowExportMessage(tr("The timeline you have chosen no longer exists."), m_d->parentWidget);
        if (abortOnFailure)
            AbortAll();
        return false;
    }
    const ExportActiveObject::Callback callback = [this](ExportActiveObject::ProgressStatus status,
                                                         double percent, int frame,
                                                         ExportActiveObject::FrameStatus detail) {
        EmitExportCallback(status, percent, frame, detail);
    };
    // Making the worker can throw, and the exception's text then becomes the reason in the
    // message. A factory may instead return null, which is handled after the block with an empty
    // reason.
    try {
        m_d->worker = Factory()
                          ? Factory()(document, m_d->videoEncoder, m_d->audioEncoder, callback)
                          : std::make_shared<ExportActiveObject>(document, m_d->videoEncoder,
                                                                 m_d->audioEncoder, callback, nullptr,
                                                                 ExportActiveObject::kPipelineDepth, lanes);
    } catch (const std::exception& error) {
        m_d->worker.reset();
        ShowExportMessage(
            tr("Could not initialise the export renderer.\n\n%1").arg(QString::fromUtf8(error.what())),
            m_d->parentWidget);
        if (abortOnFailure)
            AbortAll();
        return false;
    }
    if (!m_d->worker) {
        // The empty argument takes the place of %1, which would otherwise be visible to the user.
        ShowExportMessage(tr("Could not initialise the export renderer.\n\n%1").arg(QString()),
                          m_d->parentWidget);
        if (abortOnFailure)
            AbortAll();
        return false;
    }
    // The plain pointer is not deleted here, since the dialog deletes itself on closing. The
    // member tracks it as a QPointer, which is why later code tests it before each use.
    auto* dialog = new ExportProgressDialog(project, tr("EXPORT"),
                                            ExportProgressDialog::Modal | ExportProgressDialog::BlockEscape,
                                            document->GetMainWindow());
    m_d->progressDialog = dialog;
    connect(dialog, &ExportProgressDialog::SignalCancel, this, &Exporter::SlotCancelExport);
    // The dialog is shown and stored before the worker starts, so that the first report already
    // has a dialog to go to.
    dialog->show();
    start(*m_d->worker, timeline);
    document->SetExporting(true);
    return true;
}

// Called by the worker through the callback made in StartExport. The values are captured by copy,
// because the worker's own variables may be gone or changed by the time the signal is emitted.
void Exporter::EmitExportCallback(ExportActiveObject::ProgressStatus progressStatus, double percentComplete,
                                  int currentFrame, ExportActiveObject::FrameStatus frameStatus) {
    // From the export's worker: what the worker did before it, the encoders' last writes among
    // them, comes before the slot that may end the export and free them.
    common::HandOver(this, [this, progressStatus, percentComplete, currentFrame, frameStatus] {
        emit SignalExportCallback(progressStatus, percentComplete, currentFrame, frameStatus);
    });
}

// Decides what each report means for the export. Progress returns at once; Finished, Error and
// Cancelled end it, except that a running upload postpones the end to UploadFinished. The case
// order inside each ending matters, since CleanUp destroys the worker that the failure reasons
// come from.
void Exporter::SlotExportCallback(int progressStatus, double percentComplete, int currentFrame,
                                  int frameStatus) {
    ExportProgressDialog* dialog = m_d->progressDialog;
    switch (progressStatus) {
    case ExportActiveObject::Progress:
        // Each report follows a frame that was written.
        ++m_d->imagesWritten;
        if (dialog)
            dialog->SetProgress(percentComplete);
        return;
    case ExportActiveObject::Finished:
        Finalise();
        // The upload's end finishes the export.
        if (m_d->uploading)
            return;
        // Reached when no upload is running: the export is complete, Finalise failed, or the
        // upload was refused at its start. In each case FinishExport below ends the export.
        break;
    case ExportActiveObject::Error: {
        // Asked before the clean-up lets go of the worker and the abort frees the movie's room.
        // Picture and sound may both fail at the frame, each for its own reason: the message says
        // the reason of the failure it names, or names the other failure when only that one knows
        // its reason (a render that failed on the file whose sound could not be mixed).
        using Stage = ExportEngines::Stage;
        const auto reasonAt = [&](Stage stage) {
            return m_d->worker ? m_d->worker->FailureReason(currentFrame, stage) : QString();
        };
        const bool sound = frameStatus == ExportActiveObject::MixSamplesFailed ||
                           frameStatus == ExportActiveObject::PushSamplesFailed;
        QString reason = reasonAt(sound ? Stage::Sound : Stage::Picture);
        // The other stage is consulted just for render and mix failures. A failed push keeps its
        // own status, so that the disk check below can still recognise it.
        if (reason.isEmpty() && (frameStatus == ExportActiveObject::RenderFailed ||
                                 frameStatus == ExportActiveObject::MixSamplesFailed)) {
            reason = reasonAt(sound ? Stage::Picture : Stage::Sound);
            if (!reason.isEmpty())
                frameStatus = sound ? ExportActiveObject::RenderFailed : ExportActiveObject::MixSamplesFailed;
        }
        // An encoder cannot tell a full disk from any other refusal; the movie's folder can.
        if (reason.isEmpty() && !m_d->images &&
            (frameStatus == ExportActiveObject::PushFrameFailed ||
             frameStatus == ExportActiveObject::PushSamplesFailed) &&
            !m_d->outputPath.isEmpty() && NoRoomBeside(m_d->outputPath)) {
            // A movie that fails with PushFrameFailed at frame 42 on a disk with 800 KB left is
            // thus reported as "Failed to write frame 42 to disk." followed by the text about the
            // full disk.
            frameStatus = ExportActiveObject::WriteFrameFailed;
            reason = DiskFullText();
        }
        AbortAll();
        CleanUp();
        // The reason is appended after the frame number has been filled in, so a percent sign in
        // it cannot be taken for a placeholder.
        QString message = FrameStatusMessage(frameStatus, currentFrame);
        if (!reason.isEmpty())
            message += QStringLiteral("\n\n") + reason;
        if (dialog)
            dialog->SetState(ExportProgressDialog::ExportError, message);
        break;
    }
    // The worker has now stopped after SlotCancelExport. Closing the dialog was left until here,
    // so that it stays up while the cancel is still under way.
    case ExportActiveObject::Cancelled: {
        AbortAll();
        CleanUp();
        if (dialog)
            dialog->reject();
        FinishExport();
        // The user learns what the cancel left behind, once the export is over.
        if (!m_d->uploader)
            ShowExportBox(QMessageBox::Information, CancelledText(), m_d->parentWidget);
        return;
    }
    default:
        break;
    }
    FinishExport();
}

QString Exporter::CancelledText() const {
    if (!m_d->images)
        return tr("The export was cancelled. No movie was written.");
    // SlotExportCallback adds one for each progress report, so this counts finished images and not
    // the frame that was being made at the cancel.
    const int written = m_d->imagesWritten;
    if (written <= 0)
        return tr("The export was cancelled before any image was written.");
    const QString first = ImageFileName(m_d->imagePrefix, m_d->imageExtension, 0, m_d->imageTotal);
    if (written == 1)
        return tr("The export was cancelled. One image was written to %1: %2.")
            .arg(QDir::toNativeSeparators(m_d->imageFolder), first);
    // Indexes start at 0: after 25 images of 100 the first name uses index 0 and the last uses 24.
    const QString last = ImageFileName(m_d->imagePrefix, m_d->imageExtension, written - 1, m_d->imageTotal);
    // The folder and the names go in with a single arg call, which replaces its placeholders in
    // one pass. With separate calls, a folder whose name contains something like "%4" would have
    // that part replaced by a file name.
    return tr("The export was cancelled. %1 of %2 images were written to %3: %4 to %5.")
        .arg(written)
        .arg(m_d->imageTotal)
        .arg(QDir::toNativeSeparators(m_d->imageFolder), first, last);
}

// Ends the encoding once the worker has reported its last frame. The encoders are stopped before
// the writer they are attached to, so that it is closed down after their final output. A refusal
// is shown as error 4 for video, 5 for audio or 6 for the writer.
void Exporter::Finalise() {
    ExportProgressDialog* dialog = m_d->progressDialog;
    // Leaves the dialog open on the error. FinishExport is not called here, as SlotExportCallback
    // does that once Finalise has returned.
    const auto fail = [&](int code) {
        CleanUp();
        if (dialog)
            dialog->SetState(ExportProgressDialog::ExportError, ExportErrorText(code));
    };
    if (m_d->videoEncoder && m_d->videoEncoder->Stop() != 0) {
        if (m_d->writer)
            m_d->writer->Abort();
        fail(4);
        return;
    }
    if (m_d->audioEncoder && m_d->audioEncoder->Stop() != 0) {
        if (m_d->writer)
            m_d->writer->Abort();
        fail(5);
        return;
    }
    if (m_d->writer && m_d->writer->Stop() != 0) {
        fail(6);
        return;
    }
    // No CleanUp on this path: it would delete the temporary movie that is about to be uploaded.
    if (m_d->uploader) {
        StartUpload();
        return;
    }
    if (dialog)
        dialog->SetState(ExportProgressDialog::ExportComplete, m_d->outputPath);
    QApplication::beep();
    CleanUp();
}

// Discards a partial movie. The null tests let it serve image sequences and exports with just one
// encoder.
void Exporter::AbortAll() {
    if (m_d->videoEncoder)
        m_d->videoEncoder->Abort();
    if (m_d->audioEncoder)
        m_d->audioEncoder->Abort();
    if (m_d->writer)
        m_d->writer->Abort();
}

// Safe to reach more than once, because the path is cleared and the worker reset. Read anything
// needed from the worker, such as FailureReason, before calling it.
void Exporter::CleanUp() {
    RemoveTemporaryExport(m_d->temporaryFile);
    m_d->temporaryFile.clear();
    // The last reference: the worker's thread is joined and the GUI thread has its context back.
    m_d->worker.reset();
}

// Run it after CleanUp, so that the worker is gone when the document stops counting as exporting
// and the listeners hear of the end.
void Exporter::FinishExport() {
    if (const auto document = m_d->Document())
        document->SetExporting(false);
    emit SignalExportFinished();
}

// Just asks the worker to stop. The clean-up waits for the worker's Cancelled report, since frames
// may still be in progress.
void Exporter::SlotCancelExport() {
    if (ExportProgressDialog* dialog = m_d->progressDialog)
        dialog->SetState(ExportProgressDialog::CancellingExport, QString());
    if (m_d->worker)
        m_d->worker->Cancel();
}

void Exporter::StartUpload() {
    if (ExportProgressDialog* dialog = m_d->progressDialog) {
        // The null receiver removes every connection of this signal. Without it, a cancel during
        // the upload would also run SlotCancelExport and put the dialog into the wrong state.
        disconnect(dialog, &ExportProgressDialog::SignalCancel, nullptr, nullptr);
        connect(dialog, &ExportProgressDialog::SignalCancel, this, &Exporter::SlotCancelUpload);
        dialog->SetState(ExportProgressDialog::Uploading, QString());
    }
    // The callbacks must capture the weak pointer. A shared copy would keep the token from
    // expiring when the destructor resets it, and they would then use a destroyed exporter.
    const std::weak_ptr<int> alive = m_d->alive;
    // Set before the call, so that the state is already right if the uploader reports from within
    // Upload.
    m_d->uploading = true;
    const int code = m_d->uploader->Upload(
        m_d->temporaryFile.toStdWString(),
        [this, alive](unsigned int sent, unsigned int total) {
            if (!alive.expired())
                UploadProgress(sent, total);
        },
        [this, alive](int status, const std::wstring& text) {
            if (!alive.expired())
                UploadFinished(status, text);
        });
    if (code == 0)
        return;
    // The upload did not start, so UploadFinished is not awaited. Clearing the flag makes
    // SlotExportCallback carry on to FinishExport.
    m_d->uploading = false;
    if (ExportProgressDialog* dialog = m_d->progressDialog)
        dialog->SetState(ExportProgressDialog::UploadError,
                         videosharing::UploadErrorMessage(code, QString()));
    // The worker's report that led here finishes the export.
    CleanUp();
}

// 3000000 of 12000000 bytes gives 25.0. The conversion to double comes before the division, which
// in whole numbers would give 0 until the very end; an unknown total of 0 shows as 0 percent.
void Exporter::UploadProgress(unsigned int bytesSent, unsigned int bytesTotal) {
    if (ExportProgressDialog* dialog = m_d->progressDialog)
        dialog->SetProgress(bytesTotal == 0 ? 0.0 : double(bytesSent) / double(bytesTotal) * 100.0);
}

// Ends an export whose upload had started. On code 0 the text is the new video's identifier, on an
// error it is detail for the message, and code 8 closes the dialog without a message.
void Exporter::UploadFinished(int code, const std::wstring& text) {
    m_d->uploading = false;
    ExportProgressDialog* dialog = m_d->progressDialog;
    const QString detail = QString::fromStdWString(text);
    if (code == 0) {
        // setPath replaces any path in the configured address, so an identifier of "abc123" gives
        // an address ending in "/watch?v=abc123".
        QUrl watch(videosharing::ServiceSetting(QStringLiteral("WatchAddress")));
        watch.setPath(QStringLiteral("/watch"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("v"), detail);
        watch.setQuery(query);
        const QString watchAddress = watch.toString(QUrl::FullyEncoded);
        // Stays 0 when no notice is sent, which is the case for a private video or when the user
        // did not ask for one. A failed notice does not undo the upload: the dialog still shows
        // completion and a separate warning follows.
        int noticeCode = 0;
        if (!m_d->uploader->IsPrivate() && m_d->sendNotice) {
            LorvexBroadcastAssistant notice(common::GetApplicationVersion(false), this);
            noticeCode =
                notice.PostNotice(watchAddress, detail, QString::fromStdWString(m_d->uploader->Title()),
                                  QString::fromStdWString(m_d->uploader->Description()), m_d->accountName,
                                  QString::fromStdWString(m_d->uploader->Tags()),
                                  QString::fromStdWString(m_d->uploader->Category()));
        }
        if (dialog)
            dialog->SetState(ExportProgressDialog::UploadComplete, watchAddress);
        QApplication::beep();
        if (noticeCode != 0)
            ShowExportBox(QMessageBox::Warning, servicestatus::ServiceUploadErrorText(noticeCode),
                          m_d->parentWidget);
    } else if (code == 8) {
        if (dialog)
            dialog->reject();
    } else if (dialog) {
        dialog->SetState(ExportProgressDialog::UploadError, videosharing::UploadErrorMessage(code, detail));
    }
    // The temporary movie is removed whether the upload succeeded, failed or was cancelled.
    CleanUp();
    FinishExport();
}

// As with SlotCancelExport, this only passes on the request. The dialog is closed and the export
// finished when the uploader reports back through UploadFinished.
void Exporter::SlotCancelUpload() {
    if (ExportProgressDialog* dialog = m_d->progressDialog)
        dialog->SetState(ExportProgressDialog::CancellingUpload, QString());
    if (m_d->uploader)
        m_d->uploader->Cancel();
}

} // namespace oxel::ui::exportscreen
