#pragma once
// The small frameless window an export shows while it runs: a header with a state picture and
// title, the start and elapsed times, a progress bar with an estimate of the time left, and at the
// end the written file (with Show and Play), the uploaded video's address, or the error. Cancel is
// offered while work runs, OK when it is over. Each change of state fades a grey overlay in,
// rearranges the contents while the window's height is animated, and fades it out again.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>

#include <QDateTime>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;

namespace oxel::project {
class Project;
}

namespace oxel::ui::exportscreen {

// The grey veil over the dialog's contents during a change of state; never takes a click.
class FadeOverlay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal Opacity READ Opacity WRITE SetOpacity)

public:
    explicit FadeOverlay(QWidget* parent);

    qreal Opacity() const { return m_opacity; }
    void SetOpacity(qreal opacity);
    // Animates Opacity over 300 ms from 0 to 1, or from 1 to 0 with fadeOut; SignalFadeComplete
    // follows.
    void Fade(bool fadeOut);
    void SetMargins(int left, int top, int right, int bottom);
    QMargins Margins() const { return m_margins; }

signals:
    void SignalFadeComplete();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_opacity = 0.0;
    QMargins m_margins;
};

class LORVEX_APP_API ExportProgressDialog : public common::FloatingWindow {
    Q_OBJECT

public:
    enum Option : int { Modal = 1, BlockEscape = 2 };
    enum State : int {
        Exporting = 0,
        Uploading = 1,
        ExportComplete = 2, // text: the written file or folder
        UploadComplete = 3, // text: the video's address
        ExportError = 4,    // text: the message
        UploadError = 5,
        CancellingExport = 6,
        CancellingUpload = 7,
    };

    ExportProgressDialog(const std::shared_ptr<project::Project>& project, const QString& title, int options,
                         QWidget* parent);
    ~ExportProgressDialog() override;

    // Percent done, 0 to 100; the bar is clamped to that range.
    void SetProgress(double percent);
    void SetState(int state, const QString& text);

    int GetState() const;
    QString Text() const;
    double Percent() const;
    QString HeaderTitle() const;
    QString StartedText() const;
    QString ElapsedText() const;
    QString RemainingText() const;
    // The message as written, without the break points a shown path gets.
    QString MessageText() const;
    QLabel* MessageLabel() const;
    int ProgressValue() const;
    FadeOverlay* Overlay() const;
    QWidget* ContentsWidget() const;
    QWidget* TimesGroup() const;
    QWidget* ProgressGroup() const;
    QWidget* MessageGroup() const;
    QWidget* PathRow() const;
    QWidget* ButtonRow() const;
    QPushButton* ShowButton() const;
    QPushButton* PlayButton() const;
    QPushButton* CancelButton() const;
    QPushButton* OkButton() const;
    // What the path field shows (the middle of a long path left out) and its tip, the whole path.
    QString PathText() const;
    QString PathToolTip() const;

signals:
    void SignalCancel();
    void SignalFinished();

public slots:
    void SlotExecuteMedia();
    void SlotPlayMedia();
    void SlotUpdateElapsedTime();
    void SlotAdjustContents();
    void SlotAdjustHeader();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPathInField();
    void UpdateHeader();
    void ArrangeForState();
    void UpdateRemainingTime();
    void PlaceContents();
    int ContentsTop() const;
    // The contents' height at the width they are given.
    int ContentsHeight() const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

// "2 days and 5 hours", "1 minute and 1 second", "0 seconds": the two largest units from the
// largest present, the second left out when it is 0.
LORVEX_APP_API QString FormatDuration(unsigned milliseconds);
// Shows the file in the desktop's file manager; nothing for a null path.
LORVEX_APP_API void ShowInExplorer(const QString& path);
// Opens an existing file, or an http or https address, with the desktop's own program; anything
// else, and a null path, does nothing.
LORVEX_APP_API void OpenWithShell(const QString& pathOrAddress);

// Test hooks: the clock the dialog reads (milliseconds since the epoch), the opener that
// OpenWithShell hands its URL to, the animation lengths, and the program-wide count of progress
// updates. An empty function restores the program's own; negative lengths restore 300 and 500.
LORVEX_APP_API void ReplaceExportDialogClock(std::function<qint64()> now);
LORVEX_APP_API void ReplaceExportUrlOpener(std::function<bool(const QUrl&)> opener);
LORVEX_APP_API void SetExportDialogAnimationLengths(int fadeMilliseconds, int heightMilliseconds);
LORVEX_APP_API void ResetExportProgressUpdateCount();

} // namespace oxel::ui::exportscreen
