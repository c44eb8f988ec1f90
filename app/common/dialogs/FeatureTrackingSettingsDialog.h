#pragma once
// The options every tracking run is given, kept per user in the settings group "TrackingOptions",
// and the "TRACK & STABILIZE OPTIONS" window in which the user edits them. Accepting hands the
// options back through SignalFinished, after the window has closed; the receiver stores them.
// The window deletes itself when closed.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>

#include <project/TrackingActiveObject.h>

#include <QMetaType>

#include <memory>

namespace oxel::ui::common {

class Button;
class ComboBox;
class LineEdit;
class ToolButton;

// The stored options; a key that is missing, not a number or outside the window's range (error
// tolerance 0 to 1, iterations 0 to 50, channels 0 to 1, comparison method 0 to 5) keeps that
// field's default.
LORVEX_APP_API project::TrackingOptions LoadTrackingOptions();
// Writes all four keys.
LORVEX_APP_API void SaveTrackingOptions(const project::TrackingOptions& options);

class LORVEX_APP_API FeatureTrackingSettingsDialog : public FloatingWindow {
    Q_OBJECT

public:
    FeatureTrackingSettingsDialog(const project::TrackingOptions& options, QWidget* parent);
    ~FeatureTrackingSettingsDialog() override;

    void done(int result) override;

    // Percent.
    LineEdit* ToleranceField() const;
    LineEdit* IterationsField() const;
    ComboBox* ChannelsList() const;
    ComboBox* ComparisonList() const;
    // General, Optical Flow, Template Match.
    QList<ToolButton*> ResetButtons() const;
    Button* OkButton() const;
    Button* CancelButton() const;

signals:
    void SignalFinished(project::TrackingOptions options);

public slots:
    void SlotFieldChanged();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::project::TrackingOptions)
