// Property values: conversion between the document's value variant and the QVariants of the value
// controls by control type, display texts, static values, comparison and control conversions.

#include <model/DataUtilitiesPrivate.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/PropertyValues.h>
#include <model/Scale3DLinked.h>
#include <model/ValueMetaTypes.h>

#include <QColor>
#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace oxel::ui::common::DataUtilities {
namespace {

using detail::Fail;
using detail::FromVariant;
using detail::Translate;
using project::PropertyValue;
using Control = TreeItem::Control;

// Filled in order; texts carry no other placeholders than their numbers.
QString Components(const char* text, std::initializer_list<double> components) {
    // The text is translated before it is filled, so a translation may place the numbers in
    // another order.
    QString filled = Translate(text);
    // Each arg call replaces the lowest-numbered marker still left, so the list must have as many
    // numbers as the text has markers, in marker order.
    for (const double component : components)
        filled = filled.arg(component);
    return filled;
}

// Serves the points and vectors. A tuple whose Size is not 2 is taken to have three components.
// The choice has to be made at compile time, since the branch that reads z would not compile for a
// type without it.
template <typename Tuple> QString TupleText(const Tuple& tuple) {
    if constexpr (Tuple::Size == 2)
        return Components(QT_TRANSLATE_NOOP("DataUtilities", "%1, %2"), {tuple.x, tuple.y});
    else
        return Components(QT_TRANSLATE_NOOP("DataUtilities", "%1, %2, %3"), {tuple.x, tuple.y, tuple.z});
}

// Scale3D names its components X, Y and Z and has its own overload of the work, as TupleText reads
// x, y and z.
QString ScaleText(const project::Scale3D& scale) {
    return Components(QT_TRANSLATE_NOOP("DataUtilities", "%1, %2, %3"), {scale.X, scale.Y, scale.Z});
}

// Used for the plain conversion and again by SetPropertyStaticValue when it narrows a number to a
// byte, so both show an unsigned value alike.
QString UnsignedText(unsigned int value) {
    return Translate(QT_TRANSLATE_NOOP("DataUtilities", "%1")).arg(value);
}

// Whole numbers that do not fit an int are clamped, never wrapped.
int ClampToInt(std::int64_t value) {
    // The template argument makes both int limits 64 bits wide, so the comparison happens before
    // anything is narrowed: 3000000000 gives 2147483647.
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Truncated toward zero and clamped to the target's range; NaN gives 0.
template <typename Integer> Integer Truncated(double value) {
    // NaN must be caught first: std::clamp would hand it back unchanged, and casting it to an
    // integer is undefined.
    if (std::isnan(value))
        return 0;
    // A double holds the limits of int and unsigned int exactly, so a clamped value is always in
    // range for the cast. A 64-bit Integer would not have that property.
    const double low = static_cast<double>(std::numeric_limits<Integer>::min());
    const double high = static_cast<double>(std::numeric_limits<Integer>::max());
    // For int, -3.7 gives -3, 1e12 gives 2147483647, and an infinity lands on the nearer limit.
    return static_cast<Integer>(std::clamp(std::trunc(value), low, high));
}

// Drops the sign when a signed number becomes unsigned: -5 gives 5. The 64-bit parameter lets the
// smallest int be negated without overflow, giving 2147483648.
unsigned int Magnitude(std::int64_t value) {
    return static_cast<unsigned int>(
        std::min<std::int64_t>(value < 0 ? -value : value, std::numeric_limits<unsigned int>::max()));
}

// The unsigned value of a control-1008 property, which may hold either unsigned alternative.
unsigned int UnsignedOf(const PropertyValue& value) {
    // The pointer form of boost::get answers null for another alternative, so this is a test and
    // not a failure.
    if (const auto* byte = boost::get<unsigned char>(&value))
        return *byte;
    // The reference form throws boost::bad_get if the value is not an unsigned int either.
    return boost::get<unsigned int>(value);
}

// Used for the components of points, vectors and orientations. Single floats and angles are
// compared with qFuzzyCompare in ValuesEqual instead.
bool FloatsEqual(float a, float b) {
    return kcore::matl::IsEqual(a, b);
}

// The tolerance grows with the smaller magnitude, and the added 1.0 keeps it from shrinking to
// nothing near zero. So 0 and 1e-13 are equal; at 1000 the tolerance is about 1.001e-9, so a
// difference of 5e-10 is equal and one of 2e-9 is not.
bool DoublesEqual(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::fmin(std::fabs(a) + 1.0, std::fabs(b) + 1.0);
}

// QVariant::value gives a default-constructed tuple when the variant cannot supply one, so a
// mismatched type does not throw here. The first component that differs ends the comparison.
template <typename Tuple> bool TuplesEqual(const QVariant& a, const QVariant& b) {
    const Tuple x = a.value<Tuple>();
    const Tuple y = b.value<Tuple>();
    for (int i = 0; i < Tuple::Size; ++i)
        if (!FloatsEqual(x[i], y[i]))
            return false;
    return true;
}

// Scale components are compared as doubles, one by one; the link switch is not part of this and is
// compared by ValuesEqual.
bool ScalesEqual(const project::Scale3D& a, const project::Scale3D& b) {
    return DoublesEqual(a.X, b.X) && DoublesEqual(a.Y, b.Y) && DoublesEqual(a.Z, b.Z);
}

} // namespace

// The control, not the type inside the QVariant, decides which alternative comes out, and
// PropertyValueToVariant must read the same alternative for the same control. A new control type
// therefore needs a case in both switches.
PropertyValue VariantToPropertyValue(Control control, const QVariant& value, QString& text) {
    switch (control) {
    case TreeItem::ControlPoint2D: {
        const auto point = FromVariant<kcore::matl::KtPoint2_32f>(value);
        text = TupleText(point);
        return point;
    }
    case TreeItem::ControlPoint3D: {
        const auto point = FromVariant<kcore::matl::KtPoint3_32f>(value);
        text = TupleText(point);
        return point;
    }
    case TreeItem::ControlVector2D: {
        const auto vector = FromVariant<kcore::matl::KtVector2_32f>(value);
        text = TupleText(vector);
        return vector;
    }
    case TreeItem::ControlVector3D: {
        const auto vector = FromVariant<kcore::matl::KtVector3_32f>(value);
        text = TupleText(vector);
        return vector;
    }
    case TreeItem::ControlScale: {
        const auto scale = FromVariant<project::Scale3D>(value);
        text = ScaleText(scale);
        return scale;
    }
    // Only the scale is returned, as the property value has no place for the switch. The switch
    // shows up in the text alone, and SetPropertyStaticValue stores it under its own key.
    case TreeItem::ControlScaleLinked: {
        const auto linked = FromVariant<Scale3DLinked>(value);
        const QString state = linked.linked ? Translate(QT_TRANSLATE_NOOP("DataUtilities", "Linked"))
                                            : Translate(QT_TRANSLATE_NOOP("DataUtilities", "Unlinked"));
        text = Translate(QT_TRANSLATE_NOOP("DataUtilities", "%1, %2, %3 (%4)"))
                   .arg(linked.scale.X)
                   .arg(linked.scale.Y)
                   .arg(linked.scale.Z)
                   .arg(state);
        return linked.scale;
    }
    case TreeItem::ControlInteger:
    // A choice is stored as its index, so its text is that number and not the name of the entry.
    case TreeItem::ControlChoice: {
        const int number = FromVariant<int>(value);
        text = Translate(QT_TRANSLATE_NOOP("DataUtilities", "%1")).arg(number);
        return number;
    }
    case TreeItem::ControlUnsigned: {
        const unsigned int number = FromVariant<unsigned int>(value);
        text = UnsignedText(number);
        return number;
    }
    case TreeItem::ControlFloat:
    // Float, colour channel and angle controls all yield a float; they differ at most in the text,
    // where an angle gets its unit.
    case TreeItem::ControlColorChannel: {
        const float number = FromVariant<float>(value);
        text = Translate(QT_TRANSLATE_NOOP("DataUtilities", "%1")).arg(double(number));
        return number;
    }
    case TreeItem::ControlDouble: {
        const double number = FromVariant<double>(value);
        text = Translate(QT_TRANSLATE_NOOP("DataUtilities", "%1")).arg(number);
        return number;
    }
    case TreeItem::ControlAngle: {
        const float degrees = FromVariant<float>(value);
        text = Translate(QT_TRANSLATE_NOOP("DataUtilities", "%1 Deg")).arg(double(degrees));
        return degrees;
    }
    case TreeItem::ControlSwitch:
    case TreeItem::ControlHiddenSwitch: {
        const bool on = FromVariant<bool>(value);
        text = Translate(QT_TRANSLATE_NOOP("DataUtilities", "%1"))
                   .arg(on ? Translate(QT_TRANSLATE_NOOP("DataUtilities", "True"))
                           : Translate(QT_TRANSLATE_NOOP("DataUtilities", "False")));
        return on;
    }
    // The text lists R, G and B only, while the returned value is the whole colour.
    case TreeItem::ControlColor: {
        const auto color = FromVariant<kcore::KtColorRGBA_32f>(value);
        text = Components(QT_TRANSLATE_NOOP("DataUtilities", "RGB %1, %2, %3"), {color.R, color.G, color.B});
        return color;
    }
    case TreeItem::ControlOrientation: {
        const auto angles = FromVariant<project::Orientation3D>(value);
        text = Components(QT_TRANSLATE_NOOP("DataUtilities", "%1 Deg, %2 Deg, %3 Deg"),
                          {angles.X, angles.Y, angles.Z});
        return angles;
    }
    case TreeItem::ControlLayer:
    // There is no text for a reference, so a caller that reuses one QString for several values
    // still finds the previous text in it.
    case TreeItem::ControlPluginLayer:
        return FromVariant<kcore::KtID>(value);
    default:
        // Fail has to leave the function by throwing, because no value is returned after it.
        Fail("Unknown control type");
    }
}

// Each case asks boost::get for exactly one alternative and no numeric conversion takes place: an
// int read through ControlFloat throws, even though it would fit.
QVariant PropertyValueToVariant(Control control, const PropertyValue& value) {
    switch (control) {
    case TreeItem::ControlPoint2D:
        return QVariant::fromValue(boost::get<kcore::matl::KtPoint2_32f>(value));
    case TreeItem::ControlPoint3D:
        return QVariant::fromValue(boost::get<kcore::matl::KtPoint3_32f>(value));
    case TreeItem::ControlVector2D:
        return QVariant::fromValue(boost::get<kcore::matl::KtVector2_32f>(value));
    case TreeItem::ControlVector3D:
        return QVariant::fromValue(boost::get<kcore::matl::KtVector3_32f>(value));
    case TreeItem::ControlScale:
        return QVariant::fromValue(boost::get<project::Scale3D>(value));
    // Callers that know the key use GetPropertyStaticValue, which reads the real switch; here it
    // is reported as on.
    case TreeItem::ControlScaleLinked:
        // The value alone does not know its switch.
        return QVariant::fromValue(Scale3DLinked{boost::get<project::Scale3D>(value), true});
    case TreeItem::ControlInteger:
    case TreeItem::ControlChoice:
        return QVariant(boost::get<int>(value));
    case TreeItem::ControlUnsigned:
        // The QVariant holds an int, not an unsigned int, whichever width the property has: a byte
        // of 200 gives 200, and 4294967295 gives 2147483647.
        return QVariant(ClampToInt(UnsignedOf(value)));
    case TreeItem::ControlFloat:
    case TreeItem::ControlAngle:
    case TreeItem::ControlColorChannel:
        return QVariant::fromValue(boost::get<float>(value));
    case TreeItem::ControlDouble:
        return QVariant(boost::get<double>(value));
    case TreeItem::ControlSwitch:
    case TreeItem::ControlHiddenSwitch:
        return QVariant(boost::get<bool>(value));
    case TreeItem::ControlColor:
        return QVariant::fromValue(boost::get<kcore::KtColorRGBA_32f>(value));
    case TreeItem::ControlOrientation:
        return QVariant::fromValue(boost::get<project::Orientation3D>(value));
    case TreeItem::ControlLayer:
    case TreeItem::ControlPluginLayer:
        return QVariant::fromValue(boost::get<kcore::KtID>(value));
    default:
        Fail("Unknown control type");
    }
}

// Chooses by the alternative the value holds, so unlike PropertyValueToVariant it cannot meet a
// mismatch for the kinds listed. Unsigned values keep their own type and full range here, and a
// byte stays an unsigned char.
QVariant PropertyValueAsVariant(const PropertyValue& value) {
    switch (value.which()) {
    case project::KindInt32:
        return QVariant(boost::get<int>(value));
    case project::KindUInt32:
        return QVariant(boost::get<unsigned int>(value));
    case project::KindUInt8:
        return QVariant::fromValue(boost::get<unsigned char>(value));
    case project::KindFloat:
        return QVariant::fromValue(boost::get<float>(value));
    case project::KindDouble:
        return QVariant(boost::get<double>(value));
    case project::KindBool:
        return QVariant(boost::get<bool>(value));
    case project::KindScale3D:
        return QVariant::fromValue(boost::get<project::Scale3D>(value));
    case project::KindOrientation3D:
        return QVariant::fromValue(boost::get<project::Orientation3D>(value));
    case project::KindColor:
        return QVariant::fromValue(boost::get<kcore::KtColorRGBA_32f>(value));
    case project::KindPoint2:
        return QVariant::fromValue(boost::get<kcore::matl::KtPoint2_32f>(value));
    case project::KindPoint3:
        return QVariant::fromValue(boost::get<kcore::matl::KtPoint3_32f>(value));
    case project::KindVector2:
        return QVariant::fromValue(boost::get<kcore::matl::KtVector2_32f>(value));
    case project::KindVector3:
        return QVariant::fromValue(boost::get<kcore::matl::KtVector3_32f>(value));
    // What is left is taken to be an identifier; an alternative added to the variant without a
    // case here would end in boost::bad_get.
    default:
        return QVariant::fromValue(boost::get<kcore::KtID>(value));
    }
}

Control ControlTypeOfValue(const PropertyValue& value) {
    // Indexed directly by which(), so the rows must follow the order of the variant's
    // alternatives, with one row for each. An alternative appended without a row would read past
    // the end of the table.
    static constexpr Control controls[] = {
        TreeItem::ControlInteger,  TreeItem::ControlUnsigned,    TreeItem::ControlUnsigned,
        TreeItem::ControlFloat,    TreeItem::ControlDouble,      TreeItem::ControlSwitch,
        TreeItem::ControlScale,    TreeItem::ControlOrientation, TreeItem::ControlColor,
        TreeItem::ControlPoint2D,  TreeItem::ControlPoint3D,     TreeItem::ControlVector2D,
        TreeItem::ControlVector3D, TreeItem::ControlNone,
    };
    // Both unsigned widths map to ControlUnsigned, and a scale maps to the plain ControlScale,
    // since the value does not tell whether a switch goes with it. The last row, ControlNone, is
    // one that PropertyValueToVariant does not accept.
    return controls[value.which()];
}

namespace {

// Getter and setter both build the name of the switch here, so they cannot drift apart: "Scale"
// gives "ScaleLinked". The c_str() of the returned temporary is valid only until the end of the
// calling expression.
std::string LinkKey(const std::string& key) {
    return key + "Linked";
}

} // namespace

// A linked scale is put together from two properties, so both must exist with the expected
// alternatives: a Scale3D under the key and a bool under the link key. Other controls need the one
// property.
QVariant GetPropertyStaticValue(project::PropertyManager& manager, Control control, const std::string& key) {
    if (control == TreeItem::ControlScaleLinked)
        return QVariant::fromValue(
            Scale3DLinked{boost::get<project::Scale3D>(manager.StaticValue(key.c_str())),
                          boost::get<bool>(manager.StaticValue(LinkKey(key).c_str()))});
    return PropertyValueToVariant(control, manager.StaticValue(key.c_str()));
}

// Only the property's own default is read. For a linked scale the switch is therefore reported as
// on, without asking for the default of the switch property.
QVariant GetPropertyDefaultValue(project::PropertyManager& manager, Control control, const std::string& key) {
    return PropertyValueToVariant(control, manager.DefaultValue(key.c_str()));
}

// Runs in the order check, convert, narrow, write, so a value that fails to convert leaves the
// manager as it was.
QString SetPropertyStaticValue(project::PropertyManager& manager, Control control, const std::string& key,
                               const QVariant& value) {
    // Both keys are checked before anything is written, so that a scale never changes without its
    // switch.
    if (!manager.HasProperty(key.c_str()) ||
        (control == TreeItem::ControlScaleLinked && !manager.HasProperty(LinkKey(key).c_str())))
        Fail("unknown property");
    QString text;
    PropertyValue converted = VariantToPropertyValue(control, value, text);
    // Looked at before the write, because the width the property has now decides how the new
    // number is stored.
    const PropertyValue& stored = manager.StaticValue(key.c_str());
    // An unsigned property keeps the width it was made with: a byte stays a byte.
    if (control == TreeItem::ControlUnsigned && stored.which() == project::KindUInt8) {
        // The conversion always yields an unsigned int, so the number is limited before the cast,
        // which would otherwise wrap: 300 is stored as 255, where a bare cast would give 44.
        const auto byte = static_cast<unsigned char>(std::min(boost::get<unsigned int>(converted), 255u));
        converted = byte;
        // The first text still shows the number before limiting, so it is made again from what is
        // really stored.
        text = UnsignedText(byte);
    }
    manager.SetStaticValue(key.c_str(), converted);
    // The converted value has lost the switch, so it is taken from the QVariant once more and
    // written as a separate bool.
    if (control == TreeItem::ControlScaleLinked)
        manager.SetStaticValue(LinkKey(key).c_str(), value.value<Scale3DLinked>().linked);
    return text;
}

// Both variants are read as the control's type, whatever they hold. How strict the test is depends
// on the control: tolerant for most floating-point values, exact for integers, switches, texts,
// identifiers and colour channels.
bool ValuesEqual(Control control, const QVariant& a, const QVariant& b) {
    switch (control) {
    case TreeItem::ControlPoint2D:
        return TuplesEqual<kcore::matl::KtPoint2_32f>(a, b);
    case TreeItem::ControlVector2D:
        return TuplesEqual<kcore::matl::KtVector2_32f>(a, b);
    case TreeItem::ControlPoint3D:
        return TuplesEqual<kcore::matl::KtPoint3_32f>(a, b);
    case TreeItem::ControlVector3D:
        return TuplesEqual<kcore::matl::KtVector3_32f>(a, b);
    case TreeItem::ControlOrientation: {
        const auto x = a.value<project::Orientation3D>();
        const auto y = b.value<project::Orientation3D>();
        return FloatsEqual(x.X, y.X) && FloatsEqual(x.Y, y.Y) && FloatsEqual(x.Z, y.Z);
    }
    case TreeItem::ControlScale:
        return ScalesEqual(a.value<project::Scale3D>(), b.value<project::Scale3D>());
    case TreeItem::ControlScaleLinked: {
        const auto x = a.value<Scale3DLinked>();
        const auto y = b.value<Scale3DLinked>();
        // The same scale with the switch flipped counts as a different value.
        return ScalesEqual(x.scale, y.scale) && x.linked == y.linked;
    }
    // A choice is an index: two equal indexes are the same choice.
    case TreeItem::ControlInteger:
    case TreeItem::ControlChoice:
        return a.toInt() == b.toInt();
    case TreeItem::ControlUnsigned:
        return a.toUInt() == b.toUInt();
    case TreeItem::ControlFloat:
        // Both sides are narrowed to float first, so a difference that a float cannot hold is
        // ignored: 1.0 and 1.00000001 are equal. The fuzzy test is relative to the smaller of the
        // two magnitudes.
        return qFuzzyCompare(static_cast<float>(a.toDouble()), static_cast<float>(b.toDouble()));
    case TreeItem::ControlDouble:
        return qFuzzyCompare(a.toDouble(), b.toDouble());
    case TreeItem::ControlAngle:
        return qFuzzyCompare(a.toFloat(), b.toFloat());
    case TreeItem::ControlSwitch:
    case TreeItem::ControlHiddenSwitch:
        return a.toBool() == b.toBool();
    case TreeItem::ControlColor:
        return a.value<kcore::KtColorRGBA_32f>() == b.value<kcore::KtColorRGBA_32f>();
    // Widget colours and texts can be compared here, but the two property converters have no case
    // for them and fail.
    case TreeItem::ControlWidgetColor:
        return a.value<QColor>() == b.value<QColor>();
    case TreeItem::ControlText:
        return a.toString() == b.toString();
    case TreeItem::ControlLayer:
    case TreeItem::ControlPluginLayer:
        return a.value<kcore::KtID>() == b.value<kcore::KtID>();
    case TreeItem::ControlColorChannel:
        return a.toFloat() == b.toFloat();
    default:
        return false;
    }
}

// Converts within three families only: 2D and 3D points, 2D and 3D vectors, and the four plain
// number controls. A point never becomes a vector, and an angle does not become a float although
// both hold one.
QVariant ConvertControlValue(Control from, const QVariant& value, Control to) {
    if (from == to)
        return value;
    switch (from) {
    case TreeItem::ControlPoint2D:
        // Going up adds a zero z and going down drops z, so (1, 2, 3) taken to 2D and back becomes
        // (1, 2, 0).
        if (to == TreeItem::ControlPoint3D) {
            const auto p = value.value<kcore::matl::KtPoint2_32f>();
            return QVariant::fromValue(kcore::matl::KtPoint3_32f(p.x, p.y, 0.0f));
        }
        break;
    case TreeItem::ControlPoint3D:
        if (to == TreeItem::ControlPoint2D) {
            const auto p = value.value<kcore::matl::KtPoint3_32f>();
            return QVariant::fromValue(kcore::matl::KtPoint2_32f(p.x, p.y));
        }
        break;
    case TreeItem::ControlVector2D:
        if (to == TreeItem::ControlVector3D) {
            const auto v = value.value<kcore::matl::KtVector2_32f>();
            return QVariant::fromValue(kcore::matl::KtVector3_32f(v.x, v.y, 0.0f));
        }
        break;
    case TreeItem::ControlVector3D:
        if (to == TreeItem::ControlVector2D) {
            const auto v = value.value<kcore::matl::KtVector3_32f>();
            return QVariant::fromValue(kcore::matl::KtVector2_32f(v.x, v.y));
        }
        break;
    case TreeItem::ControlInteger:
    case TreeItem::ControlUnsigned: {
        // Widened to 64 bits so that every int and every unsigned int fits before the target's
        // rule is applied.
        const std::int64_t number =
            from == TreeItem::ControlInteger ? std::int64_t(value.toInt()) : std::int64_t(value.toUInt());
        // Equal controls have already returned, so the source here is unsigned, and 4000000000
        // becomes 2147483647.
        if (to == TreeItem::ControlInteger)
            return QVariant(ClampToInt(number));
        if (to == TreeItem::ControlUnsigned)
            return QVariant(Magnitude(number));
        // A float holds whole numbers exactly only up to 16777216; larger ones may be rounded, as
        // 16777217 is.
        if (to == TreeItem::ControlFloat)
            return QVariant::fromValue(static_cast<float>(number));
        if (to == TreeItem::ControlDouble)
            return QVariant(static_cast<double>(number));
        break;
    }
    case TreeItem::ControlFloat:
    case TreeItem::ControlDouble: {
        // A float fits a double exactly, so one path serves both sources.
        const double number = from == TreeItem::ControlFloat ? double(value.toFloat()) : value.toDouble();
        if (to == TreeItem::ControlInteger)
            return QVariant(Truncated<int>(number));
        // The sign is dropped before truncating, as for whole numbers: -3.7 becomes 3 and not 0.
        if (to == TreeItem::ControlUnsigned)
            return QVariant(Truncated<unsigned int>(std::fabs(number)));
        if (to == TreeItem::ControlFloat)
            return QVariant::fromValue(static_cast<float>(number));
        if (to == TreeItem::ControlDouble)
            return QVariant(number);
        break;
    }
    default:
        break;
    }
    // Reached for every pair without a conversion. Callers can tell it from a converted value with
    // isValid().
    return QVariant();
}

} // namespace oxel::ui::common::DataUtilities
