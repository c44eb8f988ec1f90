// Property values by control type: static values stored with their display texts and read back,
// defaults, the value's own alternative, refusals, comparison and conversion between controls.

#include "DataTestObjects.h"

#include <model/KeyFrameMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/Scale3DLinked.h>
#include <model/ValueMetaTypes.h>

#include <QColor>

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <climits>

#include <project/PropertyKeys.h>

using namespace datatest;
using Control = oxel::ui::common::TreeItem::Control;
using project::PropertyManager;
using project::PropertyValue;

namespace {

// A manager with one property of every value kind the controls edit.
class PropertyValues : public ::testing::Test {
protected:
    // Runs before each test body, so every test starts from the values below whatever another test
    // has written.
    void SetUp() override {
        // The C++ type of each initial value picks the variant alternative the property holds: 0
        // is an int, 1u an unsigned int, 1.0f a float, 1.0 a double. Dropping a suffix or the cast
        // on "level" would change the kind under test. Several keys share an alternative, such as
        // "count" and "choice", because different controls edit them.
        const std::pair<const char*, PropertyValue> properties[] = {
            {"anchor", kcore::matl::KtPoint2_32f(0, 0)},
            {project::keys::kPosition, kcore::matl::KtPoint3_32f(0, 0, 0)},
            {"offset", kcore::matl::KtVector2_32f(0, 0)},
            {"direction", kcore::matl::KtVector3_32f(0, 0, 1)},
            {"size", project::Scale3D{}},
            {project::keys::kScale, project::Scale3D{}},
            {"count", 0},
            {"choice", 0},
            {"seed", 1u},
            {"level", static_cast<unsigned char>(10)},
            {project::keys::kOpacity, 1.0f},
            {"gain", 1.0},
            {"rotation", 0.0f},
            {"channel", 0.0f},
            {"enabled", false},
            {project::keys::kMotionPath, true},
            {project::keys::kColor, kcore::KtColorRGBA_32f{0, 0, 0, 1}},
            {project::keys::kOrientation, project::Orientation3D{}},
            {"layerID", kcore::KtID()},
        };
        // A fatal assertion leaves SetUp at the first property that is not created, and googletest
        // then skips the test body, so nothing runs on a half-filled manager.
        for (const auto& [key, value] : properties)
            ASSERT_EQ(manager->CreateProperty(key, value, PropertyManager::Animatable),
                      PropertyManager::kCreated);
        // The switch that goes with kScale. The other scale, "size", gets none, and the linked
        // scale test relies on that difference.
        ASSERT_EQ(manager->CreateProperty(project::keys::kScaleLinked, true, PropertyManager::StaticSwitch),
                  PropertyManager::kCreated);
    }

    // googletest builds a new fixture object for each test, so this initializer gives each one its
    // own manager.
    project::PropertyManagerPtr manager = PropertyManager::Create();
};

// Each row goes through a full round trip: write through the control, check the returned text and
// the stored alternative, then read back through the same control.
TEST_F(PropertyValues, EachControlStoresItsValueAndNamesItInItsDisplayText) {
    // A generated ID differs from the default one the fixture stores, so the write to "layerID" is
    // a real change. Its display text is nevertheless empty.
    const kcore::KtID layer = kcore::KtID::Generate();
    struct Row {
        Control control;
        const char* key;
        QVariant value;
        const char* text;
        int which; // the alternative stored
    };
    // The last column is the index from which(), so reordering the variant's alternatives means
    // renumbering these rows. Controls that share an alternative can still differ in their text:
    // 45.5 under the angle control gets " Deg", while a plain float shows the number alone. The
    // color's text leaves out alpha, so the 0.25 is checked by the read back and not by the text.
    const Row rows[] = {
        {Control::ControlPoint2D, "anchor", QVariant::fromValue(kcore::matl::KtPoint2_32f(1.5f, 2)), "1.5, 2",
         9},
        {Control::ControlPoint3D, project::keys::kPosition,
         QVariant::fromValue(kcore::matl::KtPoint3_32f(1, 2, 3.25f)), "1, 2, 3.25", 10},
        {Control::ControlVector2D, "offset", QVariant::fromValue(kcore::matl::KtVector2_32f(1.5f, 2)),
         "1.5, 2", 11},
        {Control::ControlVector3D, "direction", QVariant::fromValue(kcore::matl::KtVector3_32f(0, -1, 0.5f)),
         "0, -1, 0.5", 12},
        {Control::ControlScale, "size", QVariant::fromValue(project::Scale3D{100, 50, 25}), "100, 50, 25", 6},
        {Control::ControlInteger, "count", QVariant(-3), "-3", 0},
        {Control::ControlChoice, "choice", QVariant(2), "2", 0},
        // Written as an unsigned int, read as an int.
        {Control::ControlUnsigned, "seed", QVariant(7), "7", 1},
        {Control::ControlFloat, project::keys::kOpacity, QVariant::fromValue(0.1f), "0.1", 3},
        {Control::ControlDouble, "gain", QVariant(0.25), "0.25", 4},
        {Control::ControlAngle, "rotation", QVariant::fromValue(45.5f), "45.5 Deg", 3},
        {Control::ControlColorChannel, "channel", QVariant::fromValue(0.5f), "0.5", 3},
        {Control::ControlSwitch, "enabled", QVariant(true), "True", 5},
        {Control::ControlHiddenSwitch, project::keys::kMotionPath, QVariant(false), "False", 5},
        {Control::ControlColor, project::keys::kColor,
         QVariant::fromValue(kcore::KtColorRGBA_32f{1, 0.5f, 0, 0.25f}), "RGB 1, 0.5, 0", 8},
        {Control::ControlOrientation, project::keys::kOrientation,
         QVariant::fromValue(project::Orientation3D{10, 20, 30}), "10 Deg, 20 Deg, 30 Deg", 7},
        {Control::ControlLayer, "layerID", QVariant::fromValue(layer), "", 13},
        {Control::ControlPluginLayer, "layerID", QVariant::fromValue(kcore::KtID()), "", 13},
    };
    // The rows share one manager and run in order. The two "layerID" rows depend on it, since the
    // second overwrites the first.
    for (const Row& row : rows) {
        // A failure inside the loop reports the same source line for each row; the trace adds the
        // control and key that tell them apart.
        SCOPED_TRACE(::testing::Message() << row.control << " " << row.key);
        EXPECT_EQ(DataUtilities::SetPropertyStaticValue(*manager, row.control, row.key, row.value),
                  QString::fromUtf8(row.text));
        // The text cannot show which kind was stored: 7 reads "7" both as an int and as an
        // unsigned int. The index settles it.
        EXPECT_EQ(manager->StaticValue(row.key).which(), row.which);
        const QVariant read = DataUtilities::GetPropertyStaticValue(*manager, row.control, row.key);
        // The type is checked separately because ValuesEqual accepts differing numeric types, such
        // as 4u and 4 under the unsigned control. "seed" holds an unsigned int, yet must come back
        // as an int like the 7 that was written.
        EXPECT_EQ(read.metaType(), row.value.metaType()) << read.metaType().name();
        // Compared by the control's own rule, which reaches the custom value types as well as the
        // plain numbers.
        EXPECT_TRUE(DataUtilities::ValuesEqual(row.control, read, row.value));
    }
    // The last row wrote a default ID over the generated one, so an empty layer choice is stored
    // as a value and clears the earlier one.
    EXPECT_EQ(boost::get<kcore::KtID>(manager->StaticValue("layerID")), kcore::KtID());
}

// One Scale3DLinked is split over two properties, the scale under its own key and the flag under
// kScaleLinked, and a read joins them again.
TEST_F(PropertyValues, ALinkedScaleStoresItsSwitchBesideIt) {
    // The fixture starts with the switch on, so writing false is a change that the checks can see.
    const Scale3DLinked unlinked{{100, 100, 100}, false};
    EXPECT_EQ(DataUtilities::SetPropertyStaticValue(*manager, Control::ControlScaleLinked,
                                                    project::keys::kScale, QVariant::fromValue(unlinked)),
              QStringLiteral("100, 100, 100 (Unlinked)"));
    EXPECT_FALSE(boost::get<bool>(manager->StaticValue(project::keys::kScaleLinked)));
    const auto stored =
        DataUtilities::GetPropertyStaticValue(*manager, Control::ControlScaleLinked, project::keys::kScale)
            .value<Scale3DLinked>();
    // The joined read must take the flag from the stored switch; a fixed true would pass for the
    // fixture's state but not here.
    EXPECT_FALSE(stored.linked);
    // The default knows nothing of the switch and reports it on.
    EXPECT_TRUE(
        DataUtilities::GetPropertyDefaultValue(*manager, Control::ControlScaleLinked, project::keys::kScale)
            .value<Scale3DLinked>()
            .linked);

    // Turning the switch on again shows that the flag is written in both directions, not only
    // cleared.
    EXPECT_EQ(DataUtilities::SetPropertyStaticValue(*manager, Control::ControlScaleLinked,
                                                    project::keys::kScale,
                                                    QVariant::fromValue(Scale3DLinked{{50, 60, 70}, true})),
              QStringLiteral("50, 60, 70 (Linked)"));
    EXPECT_TRUE(boost::get<bool>(manager->StaticValue(project::keys::kScaleLinked)));
    // Being linked does not level the axes: 50, 60, 70 is stored as given, so Y is 60 and not a
    // copy of X.
    EXPECT_EQ(boost::get<project::Scale3D>(manager->StaticValue(project::keys::kScale)).Y, 60.0);

    // A scale whose switch is missing is refused before either is written.
    EXPECT_EQ(InvalidArgument([&] {
                  // "size" itself exists, so the unknown property reported here is the switch that
                  // should accompany it.
                  DataUtilities::SetPropertyStaticValue(*manager, Control::ControlScaleLinked, "size",
                                                        QVariant::fromValue(Scale3DLinked{{1, 2, 3}, true}));
              }),
              "unknown property");
    // X is still the 100 of a default Scale3D; had the scale been written before the switch was
    // looked up, it would be 1.
    EXPECT_EQ(boost::get<project::Scale3D>(manager->StaticValue("size")).X, 100.0);
}

// Refusals are told apart by their message, and the stored values are read afterwards to show that
// a refused write left no trace.
TEST_F(PropertyValues, BadKeysControlsAndValuesChangeNothing) {
    struct Refusal {
        Control control;
        const char* key;
        QVariant value;
        const char* message;
    };
    // The rows follow the order of the checks: key, then control, then value. An invalid QVariant
    // is refused instead of being stored as 0, and so is text that is no number. A QColor is
    // refused for the color control, which takes a KtColorRGBA_32f, although both describe a
    // color.
    const Refusal refusals[] = {
        // The key is checked first, so a bad control with a bad key reports the key.
        {Control::ControlNone, "missing", QVariant(1), "unknown property"},
        {Control::ControlInteger, "missing", QVariant(1), "unknown property"},
        {Control::ControlUnassigned, "count", QVariant(1), "Unknown control type"},
        {Control::ControlText, "count", QVariant(1), "Unknown control type"},
        {Control(999), "count", QVariant(1), "Unknown control type"},
        {Control::ControlInteger, "count", QVariant(), "Invalid value"},
        {Control::ControlInteger, "count", QVariant(QStringLiteral("many")), "Invalid value"},
        {Control::ControlPoint2D, "anchor", QVariant::fromValue(1.5f), "Invalid value"},
        {Control::ControlColor, project::keys::kColor, QVariant::fromValue(QColor(Qt::red)), "Invalid value"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(::testing::Message() << refusal.control << " " << refusal.key);
        // The exact message is compared, so rewording one in DataUtilities breaks the matching
        // rows here.
        EXPECT_EQ(InvalidArgument([&] {
                      DataUtilities::SetPropertyStaticValue(*manager, refusal.control, refusal.key,
                                                            refusal.value);
                  }),
                  refusal.message);
    }
    // The refused rows for "count" with a usable value offered 1, so 0 shows that none of them got
    // through.
    EXPECT_EQ(boost::get<int>(manager->StaticValue("count")), 0);
    // The row for "anchor" offered a lone float of 1.5, which must not end up as one of the
    // point's components.
    EXPECT_EQ(boost::get<kcore::matl::KtPoint2_32f>(manager->StaticValue("anchor")).x, 0.0f);

    // The same refusal on the reading side, for enum numbers that have no conversion from a
    // property value.
    for (const int control : {1000, 1014, 1016, 1017, 1018, 1020, 1024, 1026}) {
        SCOPED_TRACE(control);
        // No manager or key takes part in this call, so the control alone causes the refusal.
        EXPECT_EQ(InvalidArgument(
                      [&] { DataUtilities::PropertyValueToVariant(Control(control), PropertyValue(1)); }),
                  "Unknown control type");
        // "count" is an existing key, so the lookup succeeds and the control is what gets refused.
        EXPECT_EQ(InvalidArgument(
                      [&] { DataUtilities::GetPropertyDefaultValue(*manager, Control(control), "count"); }),
                  "Unknown control type");
    }
    // A value that does not hold the control's alternative fails in the variant's own access.
    EXPECT_THROW(DataUtilities::PropertyValueToVariant(Control::ControlFloat, PropertyValue(1)),
                 boost::bad_get);
}

// One control serves two widths. The alternative the property already holds decides what is
// stored, so "seed" stays an unsigned int and "level" a byte.
TEST_F(PropertyValues, AnUnsignedPropertyKeepsItsWidth) {
    // A byte stays a byte: a larger value is clamped to 255 and named as stored.
    EXPECT_EQ(
        DataUtilities::SetPropertyStaticValue(*manager, Control::ControlUnsigned, "level", QVariant(300u)),
        QStringLiteral("255"));
    // The text "255" would look the same for an unsigned int, so the kind is checked too. Plain
    // truncation of 300 would have given 44.
    EXPECT_EQ(manager->StaticValue("level").which(), project::KindUInt8);
    EXPECT_EQ(DataUtilities::GetPropertyStaticValue(*manager, Control::ControlUnsigned, "level"),
              QVariant(255));
    EXPECT_EQ(
        DataUtilities::SetPropertyStaticValue(*manager, Control::ControlUnsigned, "level", QVariant(12)),
        QStringLiteral("12"));
    // boost::get throws if the alternative is another one, so this also shows that writing a
    // signed 12 did not turn the byte into an int.
    EXPECT_EQ(boost::get<unsigned char>(manager->StaticValue("level")), 12);

    // Read as an int, an unsigned value beyond its range is clamped, never wrapped negative.
    manager->SetStaticValue("seed", 3000000000u);
    // 3000000000 is above INT_MAX, 2147483647. A plain cast to a 32-bit int would give
    // -1294967296, which an unsigned control must not show.
    EXPECT_EQ(DataUtilities::GetPropertyStaticValue(*manager, Control::ControlUnsigned, "seed"),
              QVariant(INT_MAX));
}

// These conversions start from the value alone, with no control to guide them. An unsigned int
// therefore keeps its type here, while reading it through the unsigned control gives an int.
TEST(PropertyValueKinds, EachAlternativeGivesItsOwnQVariantAndControl) {
    struct Row {
        PropertyValue value;
        QMetaType type;
        Control control;
    };
    // The way back to a control is not one to one. An int gives the integer control though choices
    // also hold ints, a float gives the float control though angles and channels hold floats, and
    // both unsigned widths share one control. An ID gives ControlNone, so callers must be ready
    // for a value without an editing control.
    const Row rows[] = {
        {PropertyValue(5), QMetaType::fromType<int>(), Control::ControlInteger},
        {PropertyValue(5u), QMetaType::fromType<unsigned int>(), Control::ControlUnsigned},
        {PropertyValue(static_cast<unsigned char>(5)), QMetaType::fromType<unsigned char>(),
         Control::ControlUnsigned},
        {PropertyValue(0.5f), QMetaType::fromType<float>(), Control::ControlFloat},
        {PropertyValue(0.5), QMetaType::fromType<double>(), Control::ControlDouble},
        {PropertyValue(true), QMetaType::fromType<bool>(), Control::ControlSwitch},
        {PropertyValue(project::Scale3D{}), QMetaType::fromType<project::Scale3D>(), Control::ControlScale},
        {PropertyValue(project::Orientation3D{}), QMetaType::fromType<project::Orientation3D>(),
         Control::ControlOrientation},
        {PropertyValue(kcore::KtColorRGBA_32f{}), QMetaType::fromType<kcore::KtColorRGBA_32f>(),
         Control::ControlColor},
        {PropertyValue(kcore::matl::KtPoint2_32f()), QMetaType::fromType<kcore::matl::KtPoint2_32f>(),
         Control::ControlPoint2D},
        {PropertyValue(kcore::matl::KtPoint3_32f()), QMetaType::fromType<kcore::matl::KtPoint3_32f>(),
         Control::ControlPoint3D},
        {PropertyValue(kcore::matl::KtVector2_32f()), QMetaType::fromType<kcore::matl::KtVector2_32f>(),
         Control::ControlVector2D},
        {PropertyValue(kcore::matl::KtVector3_32f()), QMetaType::fromType<kcore::matl::KtVector3_32f>(),
         Control::ControlVector3D},
        {PropertyValue(kcore::KtID::Generate()), QMetaType::fromType<kcore::KtID>(), Control::ControlNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value.which());
        EXPECT_EQ(DataUtilities::PropertyValueAsVariant(row.value).metaType(), row.type);
        EXPECT_EQ(DataUtilities::ControlTypeOfValue(row.value), row.control);
    }
    // 200 lies above 127, the top of a signed byte, so this covers the upper half of the byte's
    // range.
    EXPECT_EQ(DataUtilities::PropertyValueAsVariant(PropertyValue(static_cast<unsigned char>(200)))
                  .value<unsigned char>(),
              200);
    // A generated ID is needed because value() returns a default-constructed one on a type
    // mismatch, and a default ID would hide that.
    const kcore::KtID id = kcore::KtID::Generate();
    EXPECT_EQ(DataUtilities::PropertyValueAsVariant(PropertyValue(id)).value<kcore::KtID>(), id);
}

// The control picks the comparison, so the same small difference can count as equal under one
// control and unequal under another.
TEST(ControlValues, ValuesCompareByTheirControlsKind) {
    using kcore::matl::KtPoint2_32f;
    const auto point = [](float x, float y) { return QVariant::fromValue(KtPoint2_32f(x, y)); };
    // Only X and the flag vary, so an unequal result comes from one of these two.
    const auto scale = [](double x, bool linked) {
        return QVariant::fromValue(Scale3DLinked{{x, 100, 100}, linked});
    };
    struct Row {
        Control control;
        QVariant a, b;
        bool equal;
    };
    // The integer control compares as ints, so 3.4 counts as 3. Controls without a value kind
    // report unequal even for identical values. 90.0000001f rounds to exactly 90.0f, so that angle
    // row needs no tolerance, whereas 0.5000001f is a distinct float and differs. 100 + 1e-14 is a
    // distinct double as well, so the linked scale row does exercise the tolerance. Alpha counts
    // for colors, although the display text leaves it out.
    const Row rows[] = {
        {Control::ControlDouble, QVariant(0.1), QVariant(0.1), true},
        {Control::ControlDouble, QVariant(0.1), QVariant(0.1000001), false},
        {Control::ControlInteger, QVariant(3), QVariant(3.4), true},
        {Control::ControlChoice, QVariant(2), QVariant(2), true},
        {Control::ControlChoice, QVariant(2), QVariant(1), false},
        {Control::ControlUnsigned, QVariant(4u), QVariant(4), true},
        {Control::ControlNoControl, QVariant(1), QVariant(1), false},
        {Control::ControlUnassigned, QVariant(1), QVariant(1), false},
        // Near zero the components of points compare with a tolerance; floats do not.
        {Control::ControlPoint2D, point(0.000001f, 0), point(0, 0), true},
        {Control::ControlPoint2D, point(1.0f, 0), point(1.001f, 0), false},
        {Control::ControlFloat, QVariant::fromValue(0.000001f), QVariant::fromValue(0.0f), false},
        {Control::ControlFloat, QVariant::fromValue(0.0f), QVariant::fromValue(0.0f), true},
        {Control::ControlAngle, QVariant::fromValue(90.0f), QVariant::fromValue(90.0000001f), true},
        {Control::ControlColorChannel, QVariant::fromValue(0.5f), QVariant::fromValue(0.5000001f), false},
        {Control::ControlScaleLinked, scale(100, true), scale(100, false), false},
        {Control::ControlScaleLinked, scale(100, true), scale(100 + 1e-14, true), true},
        {Control::ControlSwitch, QVariant(true), QVariant(1), true},
        {Control::ControlColor, QVariant::fromValue(kcore::KtColorRGBA_32f{1, 0, 0, 1}),
         QVariant::fromValue(kcore::KtColorRGBA_32f{1, 0, 0, 0.999f}), false},
        {Control::ControlWidgetColor, QVariant::fromValue(QColor(10, 20, 30)),
         QVariant::fromValue(QColor(10, 20, 30)), true},
        {Control::ControlText, QVariant(QStringLiteral("a")), QVariant(QStringLiteral("A")), false},
        {Control::ControlLayer, QVariant::fromValue(kcore::KtID::Generate()),
         QVariant::fromValue(kcore::KtID()), false},
        {Control::ControlOrientation, QVariant::fromValue(project::Orientation3D{0, 0, 1e-6f}),
         QVariant::fromValue(project::Orientation3D{}), true},
    };
    // The message names the control first because toString() gives an empty string for types that
    // have no text conversion.
    for (const Row& row : rows)
        EXPECT_EQ(DataUtilities::ValuesEqual(row.control, row.a, row.b), row.equal)
            << row.control << " " << row.a.toString().toStdString() << " " << row.b.toString().toStdString();
}

// The pair of source and target control selects the conversion; a pair without one gives an
// invalid QVariant and does not throw.
TEST(ControlValues, ValuesConvertBetweenRelatedControls) {
    using namespace kcore::matl;
    struct Row {
        Control from;
        QVariant value;
        Control to;
        QVariant expected; // invalid: no conversion
    };
    // To unsigned, the magnitude is taken: -5 becomes 5, and INT_MIN becomes 2147483648, which
    // negating an int could not produce. Fractions are cut toward zero, so -2.7 gives -2 as an
    // integer and 2 as unsigned. Out-of-range values stop at the limit: 1e20 gives INT_MAX, and
    // -1e12 gives 4294967295. Going from 2D to 3D sets Z to 0, and going back drops it. Points and
    // vectors do not convert into each other, even with matching components.
    const Row rows[] = {
        {Control::ControlInteger, QVariant(-5), Control::ControlUnsigned, QVariant(5u)},
        {Control::ControlInteger, QVariant(INT_MIN), Control::ControlUnsigned, QVariant(2147483648u)},
        {Control::ControlInteger, QVariant(-5), Control::ControlFloat, QVariant::fromValue(-5.0f)},
        {Control::ControlInteger, QVariant(7), Control::ControlDouble, QVariant(7.0)},
        {Control::ControlUnsigned, QVariant(4000000000u), Control::ControlInteger, QVariant(INT_MAX)},
        {Control::ControlUnsigned, QVariant(9u), Control::ControlDouble, QVariant(9.0)},
        {Control::ControlFloat, QVariant::fromValue(-2.7f), Control::ControlInteger, QVariant(-2)},
        {Control::ControlFloat, QVariant::fromValue(-2.7f), Control::ControlUnsigned, QVariant(2u)},
        {Control::ControlFloat, QVariant::fromValue(1e20f), Control::ControlInteger, QVariant(INT_MAX)},
        {Control::ControlFloat, QVariant::fromValue(0.5f), Control::ControlDouble, QVariant(0.5)},
        {Control::ControlDouble, QVariant(-3.9), Control::ControlInteger, QVariant(-3)},
        {Control::ControlDouble, QVariant(-1e12), Control::ControlUnsigned, QVariant(4294967295u)},
        {Control::ControlDouble, QVariant(0.25), Control::ControlFloat, QVariant::fromValue(0.25f)},
        {Control::ControlPoint2D, QVariant::fromValue(KtPoint2_32f(1, 2)), Control::ControlPoint3D,
         QVariant::fromValue(KtPoint3_32f(1, 2, 0))},
        {Control::ControlPoint3D, QVariant::fromValue(KtPoint3_32f(1, 2, 3)), Control::ControlPoint2D,
         QVariant::fromValue(KtPoint2_32f(1, 2))},
        {Control::ControlVector2D, QVariant::fromValue(KtVector2_32f(1, 2)), Control::ControlVector3D,
         QVariant::fromValue(KtVector3_32f(1, 2, 0))},
        {Control::ControlVector3D, QVariant::fromValue(KtVector3_32f(1, 2, 3)), Control::ControlVector2D,
         QVariant::fromValue(KtVector2_32f(1, 2))},
        {Control::ControlSwitch, QVariant(true), Control::ControlSwitch, QVariant(true)},
        {Control::ControlPoint2D, QVariant::fromValue(KtPoint2_32f(1, 2)), Control::ControlVector3D,
         QVariant()},
        {Control::ControlInteger, QVariant(1), Control::ControlSwitch, QVariant()},
        {Control::ControlColor, QVariant(1), Control::ControlFloat, QVariant()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.from << " -> " << row.to);
        const QVariant converted = DataUtilities::ConvertControlValue(row.from, row.value, row.to);
        // QVariant equality converts between numeric types, so 5 and 5u would compare equal. The
        // type check is what catches a result of the wrong kind.
        EXPECT_EQ(converted.metaType(), row.expected.metaType()) << converted.metaType().name();
        // Where no conversion is expected both sides are invalid, and two invalid QVariants
        // compare equal, so those rows need no branch of their own.
        EXPECT_EQ(converted, row.expected);
    }
}

} // namespace
