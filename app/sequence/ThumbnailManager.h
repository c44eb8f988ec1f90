#pragma once
// The preview images of one clip view of the timeline: start and end thumbnails and film strips of
// video clips, waveforms of audio clips. Requests go to the view's worker thread; the finished
// images come back through queued signals and are handed to the view on the GUI thread, in the
// order they were asked for. The requests post nothing for clips without the stream they need.

#include <sequence/PreviewWorkers.h>
#include <settings/LorvexAppApi.h>

#include <common/document/OxelDocument.h>
#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <project/AbstractSequenceObject.h>
#include <project/EditorSequence.h>

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>

namespace oxel::ui::sequence {

class LORVEX_APP_API ThumbnailManager : public QObject {
    Q_OBJECT

public:
    // What the manager needs of the view that owns it.
    class Owner {
    public:
        virtual ~Owner() = default;
        // 100 the video view, 101 the audio view; any other has no worker.
        virtual int ViewType() const = 0;
        virtual project::EditorSequencePtr EditorSequence() const = 0;
        // A start (0) or end (1) thumbnail, or a film strip (2; a null image for a failed one).
        virtual void SetThumbnail(const kcore::KtID& clip, int type, const QImage& image) = 0;
        virtual void SetWaveForm(const kcore::KtID& clip, const QImage& image) = 0;
    };

    ThumbnailManager(const common::OxelDocumentPtr& document, Owner* owner);
    // Stops and joins the worker; nothing is delivered afterwards.
    ~ThumbnailManager() override;

    // which: 0 both, 1 the start only, 2 the end only. Only in the Start/End preview mode and
    // while requests are not blocked.
    void RequestThumbnails(int which, const project::SequenceObjectPtr& clip, double sequenceFrameRate);
    // The sound of the clip between the two sequence frames, width pixels wide.
    void RequestWaveForm(const project::SequenceObjectPtr& clip, int width, int firstVisibleFrame,
                         int lastVisibleFrame, double sequenceFrameRate);
    // The strip of the clip's visible part, xOffset pixels into the clip's rectangle.
    void RequestFilmStrip(const project::SequenceObjectPtr& clip, int xOffset, const QRectF& itemRect,
                          int visibleWidth, int firstVisibleFrame, int lastVisibleFrame,
                          double sequenceFrameRate);
    // Drops what is queued; a running job ends without a result.
    void ClearRequests();
    // Around playback: no decoding competes with it.
    void PauseWorkers();
    void ResumeWorkers();
    void SetThumbnailRequestsBlocked(bool blocked);
    // The clip left the sequence: its cached strip or waveform goes.
    void ForgetClip(const kcore::KtID& clip);
    // The audio worker's wait for conformed sound.
    AudioPreviewActiveObject* AudioWorker() const;

signals:
    void SignalFrameExtracted(QString objectID, int type, int loadErr, int frameErr, QImage frame);
    void SignalWaveFormExtracted(QString objectID, int loadErr, int getFrameErr, QImage frame);
    void SignalFilmStripExtracted(QString objectID, int type, int loadErr, int frameErr, QImage frame);

private slots:
    void SlotFrameReceived(QString objectID, int type, int loadErr, int frameErr, QImage frame);
    void SlotWaveFormReceived(QString objectID, int loadErr, int getFrameErr, QImage frame);
    void SlotFilmStripReceived(QString objectID, int type, int loadErr, int frameErr, QImage frame);

private:
    // Worker thread.
    void OnFrameExtracted(VisualPreviewActiveObject::CallBackInfo info);
    void OnFilmStripExtracted(VisualPreviewActiveObject::CallBackInfo info);
    void OnWaveFormExtracted(AudioPreviewActiveObject::CallBackInfo info);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::sequence
