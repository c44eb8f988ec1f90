#pragma once
// The field in which the user reads and types a position in time: a frame shown as a time code or
// as a frame count (chosen from its context menu), typed in the shown form, clamped to a maximum
// duration and reported as a frame number. Editors derive from it to move their playheads and to
// store the timeline's display format through the two hooks.

#include <kit/LineEdit.h>
#include <settings/LorvexAppApi.h>

#include <project/TimelineFormats.h>

#include <QMetaType>

#include <memory>

class QAction;

namespace oxel::ui::common {

class LORVEX_APP_API FrameTimeEdit : public LineEdit {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    explicit FrameTimeEdit(QWidget* parent = nullptr);
    ~FrameTimeEdit() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // The frame, as an int.
    QVariant Value() const override;
    // The frame at the last press or focus-in.
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    int Frame() const;
    // Shows the frame; nothing is emitted.
    void SetFrame(int frame);
    double FrameRate() const;
    // Shows the frame at the new rate, then finishes the entry as typed, which clamps the frame to
    // the new maximum and reports it.
    void SetFrameRate(double frameRate);
    project::TimeFormat DisplayFormat() const;
    void SetDisplayFormat(project::TimeFormat format);
    int MaximumSeconds() const;
    void SetMaximumSeconds(int seconds);
    QAction* TimeAction() const;
    QAction* FramesAction() const;

    // Called after a typed entry changed the frame.
    virtual void FrameChanged(int frame);
    // Called after the user chose a display format.
    virtual void DisplayFormatChanged(project::TimeFormat format);

signals:
    void SignalTimeWasChanged(oxel::project::FrameNumber frame);

public slots:
    void SlotEditingFinished();
    void SlotTextEdited(const QString& text);
    void SlotDisplayActionTriggered(QAction* action);

protected:
    bool event(QEvent* event) override;

private:
    void RefreshText();
    int MaximumFrames() const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::project::TimeFormat)
