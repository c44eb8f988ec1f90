/*
 * Tests single keys: which changed flags a new key and its setters leave behind, and how a key is
 * written to XML and read back. Writing is checked on the element itself and through the clipboard
 * text; reading goes through DeserializeKeyFrame, for text that is complete, tolerated or refused.
 * The identifier is not part of the text, so each read makes a new key, and flags are worked out
 * again from the key's type.
 */
#include <project/testing/KeyFrameListTestAccess.h>

#include <project/testing/PropertyTestSupport.h>

#include <project/Exceptions.h>
#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/XmlHelpers.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace oxel::project;
namespace px = oxel::project::xml;

namespace {

// Turns a UTF-8 literal into the wide text the reader takes. Exceptions pass through, which the
// error cases depend on.
KeyFrame Read(const char* text) {
    return KeyFrameList::DeserializeKeyFrame(QString::fromUtf8(text).toStdWString());
}
} // namespace

TEST(KeyFrame, NewKeysAndSettersMarkTheRightFlags) {
    // A new key is linear, type 1, so no temporal side is marked, but its position is new and the
    // spatial flag starts out set.
    const KeyFrame key(250, 1.5f);
    EXPECT_FALSE(key.ID().IsNull());
    EXPECT_EQ(key.Time(), 250);
    EXPECT_EQ(key.Type(), 1);
    EXPECT_TRUE(key.IncomingPoint().IsZero() && key.OutgoingPoint().IsZero());
    EXPECT_FALSE(key.IncomingChanged());
    EXPECT_FALSE(key.OutgoingChanged());
    EXPECT_TRUE(key.SpatialChanged());
    EXPECT_TRUE(key.SpatialInHandle().IsZero() && key.SpatialOutHandle().IsZero());
    EXPECT_NE(KeyFrame().ID(), KeyFrame().ID());
    // Index 0 is the integer alternative, which a key without a value holds.
    EXPECT_EQ(KeyFrame().Value().which(), 0);

    const KeyFrame copy = key;
    EXPECT_EQ(copy.ID(), key.ID()) << "a copy is the same key";

    KeyFrame a(0, 1), b(0, 1), c(0, 1);
    // Each point setter marks only its own side, SetType marks neither side, and SetValue marks
    // all three flags.
    a.SetIncomingPoint(KtPoint2_32f(-10, 1));
    EXPECT_TRUE(a.IncomingChanged());
    EXPECT_FALSE(a.OutgoingChanged());
    b.SetOutgoingPoint(KtPoint2_32f(10, 1));
    EXPECT_FALSE(b.IncomingChanged());
    EXPECT_TRUE(b.OutgoingChanged());
    c.SetType(3);
    EXPECT_FALSE(c.IncomingChanged() || c.OutgoingChanged());
    c.SetValue(2.0);
    EXPECT_TRUE(c.IncomingChanged() && c.OutgoingChanged() && c.SpatialChanged());
    // 2.0 is a double literal, so the key now holds the alternative at index 4 instead of the
    // integer it began with.
    EXPECT_EQ(c.Value().which(), 4);
}

TEST(KeyFrameXml, KeyElementHasTheDocumentedShape) {
    KeyFrame key(-40, KtPoint2_32f(1.0f, 2.0f));
    key.SetType(3);
    key.SetIncomingPoint(KtPoint2_32f(-12.5f, 0.1f));
    key.SetOutgoingPoint(KtPoint2_32f(20.0f, -3.0f));

    QDomDocument doc;
    QDomElement animation = doc.createElement("Animation");
    doc.appendChild(animation);
    KeyFrameListTestAccess::WriteKey(key, doc, animation);
    const QDomElement element = animation.firstChildElement();
    EXPECT_EQ(element.tagName(), "Key");
    EXPECT_EQ(element.attribute("Time"), "-40");
    EXPECT_EQ(element.attribute("Type"), "3");
    // Exactly two attributes, so neither the identifier nor the flags are written.
    EXPECT_EQ(element.attributes().count(), 2);
    // Collected in document order, so the comparison below fixes the order of the children as well
    // as their names.
    std::vector<std::string> children;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        children.push_back(e.tagName().toStdString());
    EXPECT_EQ(children, (std::vector<std::string>{"IncomingPt", "OutgoingPt", "Value"}));
    EXPECT_EQ(element.firstChildElement("IncomingPt").attribute("X"), "-12.5");
    // Nine significant digits are enough to bring any float back exactly; 0.1f therefore appears
    // as 0.100000001, while 20 needs no decimals.
    EXPECT_EQ(element.firstChildElement("IncomingPt").attribute("Y"), "0.100000001");
    EXPECT_EQ(element.firstChildElement("OutgoingPt").attribute("X"), "20");
    EXPECT_EQ(element.firstChildElement("Value").firstChildElement().tagName(), "KtPoint2_32f");
}

TEST(KeyFrameXml, ClipboardTextRoundTripsWithAFreshIdentifier) {
    for (int type : {1, 3, 7}) {
        KeyFrame key(-40, 0.25f);
        key.SetType(type);
        key.SetIncomingPoint(KtPoint2_32f(-12.3456789f, 0.1f));
        key.SetOutgoingPoint(KtPoint2_32f(20.0f, -3.0f));
        const std::wstring text = KeyFrameList::SerializeKeyFrame(key);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(text.rfind(L"<Key ", 0), 0u) << "no XML declaration";
        EXPECT_NE(text.find(L"\n <IncomingPt"), std::wstring::npos) << "indented one space per level";

        const KeyFrame first = KeyFrameList::DeserializeKeyFrame(text);
        const KeyFrame second = KeyFrameList::DeserializeKeyFrame(text);
        EXPECT_NE(first.ID(), key.ID());
        EXPECT_NE(first.ID(), second.ID()) << "pasting twice gives two keys";
        EXPECT_EQ(first.Time(), -40);
        EXPECT_EQ(first.Type(), type) << "any kind is kept";
        // Exact comparison is right here: the literal and the parsed text must round to the same
        // float.
        EXPECT_EQ(first.IncomingPoint().x, -12.3456789f);
        EXPECT_EQ(first.IncomingPoint().y, 0.1f);
        EXPECT_EQ(first.OutgoingPoint().x, 20.0f);
        EXPECT_EQ(boost::get<float>(first.Value()), 0.25f);
        EXPECT_TRUE(first.SpatialChanged());
        EXPECT_TRUE(first.SpatialInHandle().IsZero());
        // Curved keys must have their pieces built; a linear key's flags stay clear.
        EXPECT_EQ(first.IncomingChanged(), type != 1);
        EXPECT_EQ(first.OutgoingChanged(), type != 1);
    }
}

TEST(KeyFrameXml, ReaderToleratesWhatTheFormatAllows) {
    // Lower-case root, no "Value": the integer 0. Unreadable numbers read as 0.
    KeyFrame key = Read(R"(<key Time="x" Type="2"><IncomingPt X="1" Y="2"/><OutgoingPt X="a" Y="4"/></key>)");
    EXPECT_EQ(key.Time(), 0);
    EXPECT_EQ(key.Type(), 2);
    EXPECT_EQ(key.Value().which(), 0);
    EXPECT_EQ(boost::get<int>(key.Value()), 0);
    // Each number is read separately: the unreadable X becomes 0 and does not make the whole key
    // fail.
    EXPECT_EQ(key.OutgoingPoint().x, 0.0f);

    // A "Value" holding no known element is the integer 0 as well.
    key = Read(R"(<Key Time="5" Type="1"><IncomingPt X="0" Y="0"/><OutgoingPt X="0" Y="0"/>)"
               R"(<Value><Float>1</Float></Value></Key>)");
    EXPECT_EQ(key.Value().which(), 0);
}

// Structure is strict where numbers are lenient: a missing attribute or element throws, as does a
// bool that cannot be parsed. The root name must match as a whole, so "Keys" is refused although
// "key" in lower case is accepted.
TEST(KeyFrameXml, ReaderErrorsNameWhatIsMissing) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Wrong tag name\nKey"},
        {"not xml <", "Wrong tag name\nKey"},
        // Truncated text must not pass for the part that was parsed.
        {R"(<Key Time="1" Type="1"><IncomingPt X="0" Y="0"/><OutgoingPt X="0" Y="0"/>)",
         "Wrong tag name\nKey"},
        {"<Keys Time=\"0\" Type=\"1\"/>", "Wrong tag name\nKey"},
        {R"(<Key Type="1"><IncomingPt X="0" Y="0"/><OutgoingPt X="0" Y="0"/></Key>)",
         "Key is missing attribute Time\n"},
        {R"(<Key Time="1"><IncomingPt X="0" Y="0"/><OutgoingPt X="0" Y="0"/></Key>)",
         "Key is missing attribute Type\n"},
        {R"(<Key Time="1" Type="1"><OutgoingPt X="0" Y="0"/></Key>)", "Missing element\nIncomingPt"},
        {R"(<Key Time="1" Type="1"><IncomingPt X="0" Y="0"/></Key>)", "Missing element\nOutgoingPt"},
        {R"(<Key Time="1" Type="1"><IncomingPt X="0"/><OutgoingPt X="0" Y="0"/><Value><int32_t>1</int32_t></Value></Key>)",
         "IncomingPt is missing attribute Y\n"},
        {R"(<Key Time="1" Type="1"><IncomingPt X="0" Y="0"/><OutgoingPt X="0" Y="0"/><Value><bool>yes</bool></Value></Key>)",
         "bad lexical cast: source type value could not be interpreted as target"},
    };
    // The whole message is compared, line breaks included, so rewording one in the reader means
    // changing this table too.
    for (const Case& c : cases)
        EXPECT_EQ(ThrownMessage([&] { Read(c.text); }), c.message) << c.text;
}
