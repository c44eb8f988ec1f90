#pragma once
// Runs one export from the moment a pane has prepared the writer and the encoders until the result
// is shown: connects the encoders to the writer, builds the export worker, opens the progress
// dialog and queues the job; then, on the GUI thread and in the order sent, turns the worker's
// reports into progress, finalises (video encoder, audio encoder, writer) or aborts the KtMedia
// objects, and shows the outcome. A widget that is never shown; its parent is the pane.

#include <exportscreen/ExportActiveObject.h>
#include <exportscreen/ExportJobs.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace oxel::ui::exportscreen {

class AbstractWriterAdapter;
class ExportProgressDialog;
class ExportScreenModel;
class VideoSharingUploader;

class LORVEX_APP_API Exporter : public QWidget {
    Q_OBJECT

public:
    // How the exporter makes its worker; tests give a worker over scripted engines. An empty
    // function restores the real worker.
    using WorkerFactory = std::function<std::shared_ptr<ExportActiveObject>(
        const std::shared_ptr<common::OxelDocument>& document,
        const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
        const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder,
        ExportActiveObject::Callback callback)>;
    static void SetWorkerFactory(WorkerFactory factory);

    // timelineType: 1200 the project's editor sequence, 1404 the composite shot compositionId.
    Exporter(const std::shared_ptr<ExportScreenModel>& screenModel, int timelineType,
             const kcore::KtID& compositionId, ExportArea exportArea, const QString& outputPath,
             QWidget* parent);
    // An export still running is cancelled and its worker joined first.
    ~Exporter() override;

    // True when the export runs; false after the user was told why it could not start, and then no
    // SignalExportFinished follows. Either encoder may be empty.
    bool ExportToWriter(const std::shared_ptr<AbstractWriterAdapter>& writer,
                        const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
                        const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder,
                        const VideoFrameData& video, const AudioFrameData& audio);
    bool ExportImageSequence(const QString& folder, const ImageSequenceData& images);
    // A movie export into temporaryFile that, once finalised, is uploaded through the logged-in
    // uploader, followed by the notice to the sharing site when sendNotice is set and the video
    // is public. The file and its private folder are removed whatever the outcome, also when the
    // start fails.
    bool ExportForUpload(const std::shared_ptr<AbstractWriterAdapter>& writer,
                         const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
                         const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder,
                         const VideoFrameData& video, const AudioFrameData& audio,
                         const std::shared_ptr<VideoSharingUploader>& uploader, const QString& temporaryFile,
                         const QString& accountName, bool sendNotice);

    // The dialog of the running or last export; null before one was opened or once it closed.
    ExportProgressDialog* ProgressDialog() const;
    bool HasWorker() const;

signals:
    void SignalExportCallback(int progressStatus, double percentComplete, int currentFrame, int frameStatus);
    // Once per export that started, after the document's exporting flag was cleared.
    void SignalExportFinished();

public slots:
    void SlotExportCallback(int progressStatus, double percentComplete, int currentFrame, int frameStatus);
    void SlotCancelExport();
    void SlotCancelUpload();

private:
    // The worker's callback, on the worker thread: it only emits the queued signal.
    void EmitExportCallback(ExportActiveObject::ProgressStatus progressStatus, double percentComplete,
                            int currentFrame, ExportActiveObject::FrameStatus frameStatus);
    template <typename Start> bool StartExport(bool abortOnFailure, int lanes, Start&& start);
    // What a cancel left: the images written so far, or no movie.
    QString CancelledText() const;
    void AbortAll();
    void Finalise();
    void CleanUp();
    void FinishExport();
    void StartUpload();
    void UploadProgress(unsigned int bytesSent, unsigned int bytesTotal);
    void UploadFinished(int code, const std::wstring& text);

    struct ExporterPrivate;
    std::unique_ptr<ExporterPrivate> m_d;
};

} // namespace oxel::ui::exportscreen
