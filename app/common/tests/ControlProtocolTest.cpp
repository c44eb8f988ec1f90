// Every value control of the kit answers the meta-object cast to the control interface, which is
// how property rows and panels reach the value of a widget they did not make.

#include <common/kit/AbstractControl.h>
#include <common/kit/CheckBox.h>
#include <common/kit/ColorBlockWidget.h>
#include <common/kit/ColorChannelWidget.h>
#include <common/kit/ColorControlWidget.h>
#include <common/kit/ColorCorrectionControlWidget.h>
#include <common/kit/ComboBox.h>
#include <common/kit/Component3DControls.h>
#include <common/kit/Dial.h>
#include <common/kit/FrameTimeEdit.h>
#include <common/kit/LabelScrubber.h>
#include <common/kit/LineEdit.h>
#include <common/kit/Orientation3DControlWidget.h>
#include <common/kit/PipetteButton.h>
#include <common/kit/RotationControlWidget.h>
#include <common/kit/Slider.h>
#include <common/kit/SliderControl.h>
#include <common/propertytree/HistogramLevelsWidget.h>
#include <common/propertytree/LayerControlWidget.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace oxel::ui::common;

TEST(ControlProtocol, EveryControlIsReachedThroughTheInterface) {
    const struct {
        const char* name;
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
        std::unique_ptr<QWidget> widget(c.make());
        EXPECT_NE(qobject_cast<AbstractControl*>(widget.get()), nullptr) << c.name;
        // The cast by the interface's name, as code that knows no control class asks for it.
        EXPECT_EQ(widget->qt_metacast("AbstractControl"), qobject_cast<AbstractControl*>(widget.get()))
            << c.name;
    }
}
