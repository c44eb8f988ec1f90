/*
 * Checks the variant value type of the properties: the fixed order of its kinds, its equality for
 * each kind, and the XML writer and reader that carry it. Write builds a holder element from a
 * value and Holder parses one from text, so writer and reader are tested apart; the round trip
 * test joins them through real document text. SameBits compares more strictly than the type's own
 * ==, which lets small differences pass for some kinds.
 */
#include <project/testing/PropertyTestSupport.h>

#include <project/Exceptions.h>
#include <project/PropertyValue.h>
#include <project/PropertyValueXml.h>
#include <project/XmlHelpers.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace oxel::project;
namespace px = oxel::project::xml;

namespace {
// Writes value into a "Value" holder and returns the holder.
QDomElement Write(QDomDocument& doc, const PropertyValue& value) {
    // Each caller passes an empty document, so the holder becomes its document element, which is
    // what the round trip reads back.
    QDomElement holder = doc.createElement("Value");
    doc.appendChild(holder);
    px::AppendPropertyValueElement(doc, holder, value);
    return holder;
}

// A holder element parsed from text, e.g. "<Value><float>1</float></Value>".
QDomElement Holder(QDomDocument& doc, const char* text) {
    px::ParseDocument(doc, QString::fromUtf8(text));
    return doc.documentElement();
}

// The held components as doubles (exact for every kind), so that round trips are shown to be
// bit-exact rather than within the tolerant equality.
struct Components : boost::static_visitor<std::vector<double>> {
    // A 32-bit integer or a float fits the 53-bit mantissa of a double without rounding, so
    // comparing the doubles compares the held values.
    std::vector<double> operator()(int v) const { return {double(v)}; }
    std::vector<double> operator()(unsigned v) const { return {double(v)}; }
    std::vector<double> operator()(unsigned char v) const { return {double(v)}; }
    std::vector<double> operator()(float v) const { return {double(v)}; }
    std::vector<double> operator()(double v) const { return {v}; }
    std::vector<double> operator()(bool v) const { return {double(v)}; }
    std::vector<double> operator()(const Scale3D& v) const { return {v.X, v.Y, v.Z}; }
    std::vector<double> operator()(const Orientation3D& v) const { return {v.X, v.Y, v.Z}; }
    std::vector<double> operator()(const KtColorRGBA_32f& v) const { return {v.R, v.G, v.B, v.A}; }
    template <typename Tuple> std::vector<double> operator()(const Tuple& v) const {
        std::vector<double> out;
        for (int i = 0; i < Tuple::Size; ++i)
            out.push_back(v[i]);
        return out;
    }
    // An identifier becomes the character codes of its text, so equal lists mean equal texts.
    std::vector<double> operator()(const KtID& v) const {
        std::vector<double> out;
        for (char c : v.ToStdString())
            out.push_back(c);
        return out;
    }
};

// The kinds are compared besides the components, since int 1 and float 1 both give {1.0}. The size
// check keeps the loop within both lists.
bool SameBits(const PropertyValue& a, const PropertyValue& b) {
    const std::vector<double> x = boost::apply_visitor(Components(), a);
    const std::vector<double> y = boost::apply_visitor(Components(), b);
    if (a.which() != b.which() || x.size() != y.size())
        return false;
    // For == zero and negative zero are equal, so the sign is compared separately; without it a
    // lost sign of the -0.0f in the round trip would go unnoticed. NaN never matches, as it does
    // not equal itself.
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::signbit(x[i]) != std::signbit(y[i]) || !(x[i] == y[i]))
            return false;
    return true;
}
} // namespace

TEST(PropertyValue, KindIndicesAndDefaultsAreFixed) {
    EXPECT_EQ(PropertyValue().which(), 0);
    EXPECT_EQ(boost::get<int>(PropertyValue()), 0);
    // Each value stands at the position that must be its kind's index in the variant, so swapping
    // kinds, or putting a new one before the last, fails here.
    const std::vector<PropertyValue> kinds = {1,
                                              1u,
                                              (unsigned char)1,
                                              1.0f,
                                              1.0,
                                              true,
                                              Scale3D(),
                                              Orientation3D(),
                                              KtColorRGBA_32f(),
                                              KtPoint2_32f(),
                                              KtPoint3_32f(),
                                              KtVector2_32f(),
                                              KtVector3_32f(),
                                              KtID()};
    for (int i = 0; i < int(kinds.size()); ++i)
        EXPECT_EQ(kinds[i].which(), i);

    // A default scale is 100 on each axis, not 0 or 1; the writer test relies on this when it
    // writes Scale3D().
    const Scale3D scale;
    EXPECT_EQ(scale.X, 100.0);
    EXPECT_EQ(scale.Y, 100.0);
    EXPECT_EQ(scale.Z, 100.0);
    EXPECT_TRUE(KtID().IsNull());
}

// The tolerances are relative to the size of the values. 1000 and 1000.005 differ by 0.005, which
// is 5e-6 of the value and so within 1e-5. For Scale3D, 1e-11 on 100 is 1e-13 of it, within 1e-12,
// while 1e-9 is 1e-11 of it and beyond. Plain floats and colours must match exactly.
TEST(PropertyValue, EqualityUsesEachKindsTolerance) {
    struct Case {
        const char* what;
        PropertyValue a, b;
        bool equal;
    } cases[] = {
        {"kinds differ", 1, 1.0f, false},
        {"float exact", 0.1f, 0.1f, true},
        {"float one ulp", 1.0f, std::nextafter(1.0f, 2.0f), false},
        {"point within 1e-5", KtPoint2_32f(1.0f, 0.0f), KtPoint2_32f(1.000005f, 0.0f), true},
        {"point beyond 1e-5", KtPoint2_32f(1.0f, 0.0f), KtPoint2_32f(1.0001f, 0.0f), false},
        {"vector within 1e-5", KtVector3_32f(0, 0, 1000), KtVector3_32f(0, 0, 1000.005f), true},
        {"orientation within 1e-5", Orientation3D{0, 90, 0}, Orientation3D{0, 90.0005f, 0}, true},
        {"orientation beyond", Orientation3D{0, 90, 0}, Orientation3D{0, 90.01f, 0}, false},
        {"scale within 1e-12", Scale3D{100, 100, 100}, Scale3D{100 + 1e-11, 100, 100}, true},
        {"scale beyond 1e-12", Scale3D{100, 100, 100}, Scale3D{100 + 1e-9, 100, 100}, false},
        {"colour exact", KtColorRGBA_32f{1, 0, 0, 1}, KtColorRGBA_32f{1, 0, 0, 0.99999f}, false},
        {"colour NaN", KtColorRGBA_32f{NAN, 0, 0, 1}, KtColorRGBA_32f{NAN, 0, 0, 1}, false},
        {"identifiers", KtID(std::string("00000000-0000-0000-0000-000000000001")), KtID(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
}

// The expected texts show nine significant digits for a float (0.100000001) and seventeen for a
// double (29.969999999999999), enough to read the same bits back. Trailing zeros are dropped, so
// 1.0f is written as 1.
TEST(PropertyValueXml, WriterTextsAndAttributes) {
    struct TextCase {
        PropertyValue value;
        const char* tag;
        const char* text;
    } texts[] = {
        {PropertyValue(), "int32_t", "0"},
        {-42, "int32_t", "-42"},
        {4000000000u, "uint32_t", "4000000000"},
        {(unsigned char)200, "uint8_t", "200"},
        {0.1f, "float", "0.100000001"},
        {29.97, "double", "29.969999999999999"},
        {true, "bool", "1"},
        {false, "bool", "0"},
        {KtID(std::string("6BA7B810-9DAD-11D1-80B4-00C04FD430C8")), "KtID",
         "6ba7b810-9dad-11d1-80b4-00c04fd430c8"},
    };
    for (const TextCase& c : texts) {
        QDomDocument doc;
        const QDomElement element = Write(doc, c.value).firstChildElement();
        EXPECT_EQ(element.tagName().toStdString(), c.tag);
        EXPECT_EQ(element.text().toStdString(), c.text) << c.tag;
        EXPECT_TRUE(element.attributes().isEmpty());
    }

    QDomDocument doc;
    // The two further values go into the same holder, beside the colour; each is then found by its
    // tag, which for the colour is OxelColor and not the name of its C++ type.
    QDomElement holder = Write(doc, KtColorRGBA_32f{1.0f, 0.5f, 0.25f, 0.1f});
    px::AppendPropertyValueElement(doc, holder, Scale3D());
    px::AppendPropertyValueElement(doc, holder, KtPoint2_32f(12345.678f, -3.0f));
    const QDomElement colour = holder.firstChildElement("OxelColor");
    EXPECT_EQ(colour.attribute("R"), "1");
    EXPECT_EQ(colour.attribute("B"), "0.25");
    EXPECT_EQ(colour.attribute("A"), "0.100000001");
    EXPECT_FALSE(colour.hasChildNodes());
    const QDomElement scale = holder.firstChildElement("Scale3D");
    for (const char* axis : {"X", "Y", "Z"})
        EXPECT_EQ(scale.attribute(axis), "100");
    const QDomElement point = holder.firstChildElement("KtPoint2_32f");
    EXPECT_EQ(point.attribute("X"), "12345.6777");
    EXPECT_EQ(point.attribute("Y"), "-3");
    EXPECT_FALSE(point.hasAttribute("Z"));

    // The largest 32-bit unsigned value: passed through a signed number it would be written as -1.
    px::AppendUIntElement(doc, holder, "Count", 4294967295u);
    EXPECT_EQ(holder.firstChildElement("Count").text(), "4294967295");
}

TEST(PropertyValueXml, EveryKindRoundTripsBitForBit) {
    // Ends of integer ranges, fractions with no finite binary form, very large and very small
    // exponents and a negative zero: values that a writer with too few digits or a narrower type
    // would change.
    const std::vector<PropertyValue> values = {
        std::numeric_limits<int>::min(),
        4294967295u,
        (unsigned char)255,
        3.1415926f,
        1.0 / 3.0,
        true,
        Scale3D{12.345678901234567, -0.1, 1e-300},
        Orientation3D{12.3456789f, -720.0f, 1e-20f},
        KtColorRGBA_32f{0.1f, 0.2f, 0.3f, 1.0f / 3.0f},
        KtPoint2_32f(12345.678f, -0.0f),
        KtPoint3_32f(1e30f, -1e-30f, 7.0f),
        KtVector2_32f(0.333333343f, 2.0f),
        KtVector3_32f(-1.5f, 0.0f, 123456789.0f),
        KtID::Generate(),
    };
    for (const PropertyValue& value : values) {
        QDomDocument doc;
        // The value passes through document text into a second document, so the reader works on
        // parsed text and not on the nodes the writer made.
        px::ParseDocument(doc, px::DocumentText([&] {
                              QDomDocument out;
                              Write(out, value);
                              return out;
                          }()));
        // An int of -1 is not among the values, so a reader that assigned nothing would fail the
        // comparison.
        PropertyValue read = -1;
        px::ReadPropertyValueElement(doc.documentElement(), read);
        EXPECT_TRUE(SameBits(read, value)) << "kind " << value.which();
    }
}

// A number that cannot be read gives zero and no exception: 12abc is 0, not 12, and 1e400 is 0,
// not infinity. An out-of-range uint32_t also gives 0, while a uint8_t keeps the low eight bits,
// so 300 becomes 300 - 256 = 44.
TEST(PropertyValueXml, ReaderRulesForNumbersAndUnknownElements) {
    struct Case {
        const char* text;
        PropertyValue expected;
    } cases[] = {
        {"<Value><uint32_t>-1</uint32_t></Value>", 0u},
        {"<Value><uint8_t>256</uint8_t></Value>", (unsigned char)0},
        {"<Value><uint8_t>300</uint8_t></Value>", (unsigned char)44},
        {"<Value><int32_t>12abc</int32_t></Value>", 0},
        {"<Value><float>abc</float></Value>", 0.0f},
        {"<Value><double>1e400</double></Value>", 0.0},
        {"<Value><KtPoint2_32f X=\"1.5\" Y=\"x\"/></Value>", KtPoint2_32f(1.5f, 0.0f)},
        // Two value elements: the first counts.
        {"<Value><float>2</float><int32_t>3</int32_t></Value>", 2.0f},
        // Text and comments before the element are skipped.
        {"<Value>text<!-- c --><bool>0</bool></Value>", false},
    };
    for (const Case& c : cases) {
        QDomDocument doc;
        // No case expects 77, so a value left unassigned shows up.
        PropertyValue value = 77;
        px::ReadPropertyValueElement(Holder(doc, c.text), value);
        EXPECT_EQ(value.which(), c.expected.which()) << c.text;
        EXPECT_TRUE(value == c.expected) << c.text;
    }

    // Nothing recognisable: the value is left as it was.
    for (const char* text : {"<Value/>", "<Value>7</Value>", "<Value><Float>1</Float></Value>",
                             "<Value><Unknown><float>1</float></Unknown></Value>"}) {
        QDomDocument doc;
        // Tags are matched with their case, so Float is not float, and only the holder's direct
        // children count, so the float inside Unknown is not found.
        PropertyValue value = KtPoint2_32f(4.0f, 5.0f);
        px::ReadPropertyValueElement(Holder(doc, text), value);
        EXPECT_TRUE(value == PropertyValue(KtPoint2_32f(4.0f, 5.0f))) << text;
    }
}

// Unlike a malformed number, a malformed bool throws. The value still holds 5 afterwards, so the
// reader must finish parsing before it assigns.
TEST(PropertyValueXml, ReaderFailuresAssignNothing) {
    for (const char* text : {"<Value><bool>true</bool></Value>", "<Value><bool> 1</bool></Value>",
                             "<Value><bool>01</bool></Value>", "<Value><bool/></Value>"}) {
        QDomDocument doc;
        PropertyValue value = 5;
        EXPECT_THROW(px::ReadPropertyValueElement(Holder(doc, text), value), boost::bad_lexical_cast) << text;
        EXPECT_TRUE(value == PropertyValue(5));
    }

    // Messages are compared whole, so the line end after a missing attribute's name is part of
    // what the reader must produce. An identifier in braces is refused.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"<Value><KtVector3_32f X=\"1\" Y=\"2\"/></Value>", "KtVector3_32f is missing attribute Z\n"},
        {"<Value><OxelColor R=\"1\" G=\"1\" A=\"1\"/></Value>", "OxelColor is missing attribute B\n"},
        {"<Value><Scale3D Y=\"1\" Z=\"1\"/></Value>", "Scale3D is missing attribute X\n"},
        {"<Value><KtID>{6ba7b810-9dad-11d1-80b4-00c04fd430c8}</KtID></Value>",
         "Cannot construct KtID from string"},
    };
    for (const Case& c : cases) {
        QDomDocument doc;
        PropertyValue value = 5;
        EXPECT_EQ(ThrownMessage([&] { px::ReadPropertyValueElement(Holder(doc, c.text), value); }),
                  c.message);
        EXPECT_TRUE(value == PropertyValue(5));
    }
    // Checks the exception's type, which the message comparisons above do not show.
    QDomDocument doc;
    PropertyValue value;
    EXPECT_THROW(
        px::ReadPropertyValueElement(Holder(doc, "<Value><KtPoint3_32f X=\"1\" Y=\"2\"/></Value>"), value),
        XmlParseException);
}
