// Every value control of the kit answers the meta-object cast to the control interface, which is
// how property rows and panels reach the value of a widget they did not make.

#include <kit/AbstractControl.h>
#include <kit/CheckBox.h>
#include <kit/ColorBlockWidget.h>
#include <kit/ColorChannelWidget.h>
#include <kit/ColorControlWidget.h>
#include <kit/ColorCorrectionControlWidget.h>
#include <kit/ComboBox.h>
#include <kit/Component3DControls.h>
#include <kit/Dial.h>
#include <kit/FrameTimeEdit.h>
#include <kit/LabelScrubber.h>
#include <kit/LineEdit.h>
#include <kit/Orientation3DControlWidget.h>
#include <kit/PipetteButton.h>
#include <kit/RotationControlWidget.h>
#include <kit/Slider.h>
#include <kit/SliderControl.h>
#include <propertytree/HistogramLevelsWidget.h>
#include <propertytree/LayerControlWidget.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace oxel::ui::common;

// Runs through a table of named factories, builds one control at a time and asks each for the
// control interface in two ways. The failures are not fatal, so one run reports every control that
// does not answer, by name.
TEST(ControlProtocol, EveryControlIsReachedThroughTheInterface) {
    const struct {
        const char* name;
        // The lambdas return pointers to different classes, and std::function brings them to the
        // one type QWidget*. It also puts off the construction until the loop calls it, so no
        // widget exists while the table is being filled.
        std::function<QWidget*()> make;
    } controls[] = {
        {"LineEdit", [] { return new LineEdit(); }},
        {"FrameTimeEdit", [] { return new FrameTimeEdit(); }},
        {"ComboBox", [] { return new ComboBox(ComboBox::IntegerData, ComboBox::Editable); }},
        {"LayerControlWidget", [] { return new LayerControlWidget(); }},
        {"CheckBox", [] { return new CheckBox(); }},
        {"Slider", [] { return new Slider(0, 100, 0, {}, QColor(), QColor()); }},
        {"LabelScrubber", [] { return new LabelScrubber(LabelScrubber::DoubleType, 0, 1, 0); }},
        {"SliderControl",
         [] {
             return new SliderControl(LabelScrubber::DoubleType, SliderControl::SliderAndScrubber, 0, 1, {},
                                      {}, {}, {}, {});
         }},
        {"Scale3DControlWidget", [] { return new Scale3DControlWidget(1000, 0, 100); }},
        {"Vector3DControlWidget", [] { return new Vector3DControlWidget(0, Vector3DControlFactoryData()); }},
        {"Point3DControlWidget", [] { return new Point3DControlWidget(0, Point3DControlFactoryData()); }},
        {"Dial", [] { return new Dial(); }},
        {"RotationControlWidget",
         [] { return new RotationControlWidget(1000, RotationControlFactoryData()); }},
        {"Orientation3DControlWidget", [] { return new Orientation3DControlWidget(1001, 0, 360); }},
        {"PipetteButton", [] { return new PipetteButton(); }},
        {"ColorBlockWidget", [] { return new ColorBlockWidget(QSize(22, 16), Qt::black); }},
        {"ColorChannelWidget", [] { return new ColorChannelWidget(1001, 1000); }},
        {"ColorControlWidget", [] { return new ColorControlWidget(1001, 1000); }},
        {"HistogramLevelsWidget", [] { return new HistogramLevelsWidget(1001, HistogramFactoryData()); }},
        {"ColorCorrectionControlWidget",
         [] { return new ColorCorrectionControlWidget(1001, ColorCorrectionControlFactoryData()); }},
    };
    for (const auto& c : controls) {
        // Owns the widget for one round, so each control is destroyed before the next is made.
        std::unique_ptr<QWidget> widget(c.make());
        // Inheriting the interface is not enough for this cast: a class must also list it in
        // Q_INTERFACES, or the result is null. A new control that forgets this compiles and fails
        // only here.
        EXPECT_NE(qobject_cast<AbstractControl*>(widget.get()), nullptr) << c.name;
        // The cast by the interface's name, as code that knows no control class asks for it.
        EXPECT_EQ(widget->qt_metacast("AbstractControl"), qobject_cast<AbstractControl*>(widget.get()))
            << c.name;
    }
}
