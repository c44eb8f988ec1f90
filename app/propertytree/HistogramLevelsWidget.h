#pragma once
// The levels control of effects with a histogram: the image histogram of the chosen channel with
// input black, gamma and white stops above an output bar with black and white stops. It edits 25
// properties, five per channel group (composite RGB, red, green, blue, alpha), through the keyed
// value operations, and reports each stop by its property key.

#include <common/document/PluginHostServices.h>
#include <kit/AbstractControl.h>
#include <model/ControlFactoryData.h>
#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <QHash>
#include <QMap>
#include <QVector>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace oxel::ui::common {

// The histogram with the three input stops. Histograms come from effect modules: every read is
// bounded by that histogram's own length, the bin count being the red one's.
class LORVEX_APP_API InputLevels : public QWidget {
    Q_OBJECT

public:
    enum InputStop : int { NoStop = 10, BlackStop = 11, WhiteStop = 12, GammaStop = 13 };
    Q_ENUM(InputStop)

    explicit InputLevels(QWidget* parent = nullptr);
    ~InputLevels() override;

    // Black, white or the gamma (not its position); 0 for another code.
    double StopValue(int stop) const;
    // Black and white as given, without ordering; a gamma is turned into its position.
    // Non-finite values are ignored.
    void SetStopValue(int stop, double value);
    double GammaPosition() const;
    void SetChannel(int channel);
    // Red, green, blue, alpha and the composite.
    void SetHistograms(const std::array<QVector<float>, 5>& histograms);
    int HoverStop() const;
    int DragStop() const;
    // The left edge of a stop's picture.
    int StopPictureX(int stop) const;

    // Gamma 5.0 at the black stop to 0.01 at the white stop.
    static double GammaFromPosition(double position);
    static double PositionFromGamma(double gamma);

signals:
    void SignalInputLevelChanged(oxel::ui::common::InputLevels::InputStop type, int32_t notifyChangeType);
    void SignalInputLevelCommitted(oxel::ui::common::InputLevels::InputStop type);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The output bar with its black and white stops, which move freely: black may pass white.
class OutputLevels : public QWidget {
    Q_OBJECT

public:
    enum OutputStop : int { NoStop = 10, BlackStop = 11, WhiteStop = 12 };
    Q_ENUM(OutputStop)

    explicit OutputLevels(QWidget* parent = nullptr);
    ~OutputLevels() override;

    LORVEX_APP_API double StopValue(int stop) const;
    // Non-finite values are ignored.
    void SetStopValue(int stop, double value);
    int HoverStop() const;
    int StopPictureX(int stop) const;

signals:
    void SignalOutputLevelChanged(oxel::ui::common::OutputLevels::OutputStop type, int32_t notifyChangeType);
    void SignalOutputLevelCommitted(oxel::ui::common::OutputLevels::OutputStop type);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API HistogramLevelsWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    // The tree mode has no effect.
    HistogramLevelsWidget(int treeMode, const HistogramFactoryData& data, QWidget* parent = nullptr);
    ~HistogramLevelsWidget() override;

    // The keyed forms carry the values; the plain ones give an invalid variant and set nothing.
    QVariant Value(const std::string& field) const override;
    QVariant Value() const override;
    QVariant CommittedValue(const std::string& field) const override;
    QVariant CommittedValue() const override;
    void SetValue(const std::string& field, const QVariant& value) override;
    void SetValue(const QVariant& value) override;

    // 1 composite (red, green and blue overlaid), 2 composite (its own histogram), 3 red, 4 green,
    // 5 blue, 6 alpha.
    void SetChannel(int channel);
    int Channel() const;
    void SetHistogram(const QVector<float>& red, const QVector<float>& green, const QVector<float>& blue,
                      const QVector<float>& alpha, const QVector<float>& composite, int count);
    void SetHistogram(const PluginHostServices::HistogramData& data);

    InputLevels* InputPart() const;
    OutputLevels* OutputPart() const;

signals:
    void SignalValueChanged(oxel::ui::common::TreeItem::Control controlType, const std::string& propertyName,
                            int32_t notifyChangedType);
    void SignalValueCommitted(oxel::ui::common::TreeItem::Control controlType,
                              const std::string& propertyName);

public slots:
    void SlotInputLevelChanged(oxel::ui::common::InputLevels::InputStop type, int32_t notifyChangeType);
    void SlotInputLevelCommitted(oxel::ui::common::InputLevels::InputStop type);
    void SlotOutputLevelChanged(oxel::ui::common::OutputLevels::OutputStop type, int32_t notifyChangeType);
    void SlotOutputLevelCommitted(oxel::ui::common::OutputLevels::OutputStop type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int GroupIndex() const;
    // The key of an index 1 to 25.
    const std::string& KeyOf(int index) const;
    // Keeps the value of the stop at `place` (0 to 4) among the shown group's five; gives its key.
    const std::string& KeepStop(int place, double value);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
