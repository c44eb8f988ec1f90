/*
 * Checks the XML form of PropertyManager in both directions: the elements Serialize writes, and
 * what Deserialize and CreateFromXml accept, refuse and report. Writer tests parse the output into
 * a QDomDocument and walk its elements, while reader tests feed handwritten XML to a manager and
 * query the result. Tests of failed reads load kValid first, so that there is known content to
 * compare with afterwards: a read either replaces the whole content or changes nothing. One test
 * goes on to evaluate keys that were read, because a key can load well and still fail when its
 * curve is built.
 */
#include <project/testing/PropertyTestSupport.h>

#include <project/AbstractExpressionEngine.h>
#include <project/Exceptions.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oxel::project;
using PM = PropertyManager;
namespace px = oxel::project::xml;

namespace {
// Decodes the bytes as UTF-8 on the way to the wide string the reader takes. Widening them one by
// one would break characters outside ASCII.
std::wstring W(const char* utf8) {
    return QString::fromUtf8(utf8).toStdWString();
}

// The caller supplies the document because QDom objects only refer to nodes of its tree: doc has
// to outlive the returned element.
QDomElement Root(QDomDocument& doc, const std::wstring& text) {
    px::ParseDocument(doc, QString::fromStdWString(text));
    return doc.documentElement();
}

// Lists direct child elements in document order, skipping text and comments, so a comparison
// checks the order as well as the presence of elements.
std::vector<std::string> ChildTags(const QDomElement& element) {
    std::vector<std::string> tags;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags.push_back(e.tagName().toStdString());
    return tags;
}

// Evaluates with an empty engine pointer, which is enough for the property without an expression
// it is used on.
PropertyValue Eval(const PM& manager, const char* name, int time) {
    std::shared_ptr<AbstractExpressionEngine> engine;
    return manager.ValueAtTime(name, time, engine, nullptr);
}

// Default (100) and static value (50) differ, so a test that finds 50 afterwards knows that the
// stored static value survived and was not rebuilt from the default.
const char* const kValid = R"(<PropertyManager Version="0">
 <opacity Type="0"><Default><float>100</float></Default><Static><float>50</float></Static></opacity>
</PropertyManager>)";
} // namespace

TEST(PropertyManagerXml, EmptyManager) {
    PM manager;
    const std::wstring text = manager.Serialize();
    QDomDocument doc;
    const QDomElement root = Root(doc, text);
    EXPECT_EQ(root.tagName(), "PropertyManager");
    EXPECT_EQ(root.attribute("Version"), "0");
    // Version is the only attribute on the root.
    EXPECT_EQ(root.attributes().count(), 1);
    EXPECT_FALSE(root.hasChildNodes());
    // With a start position of 0, rfind can match only at the very beginning, so this is a "starts
    // with" test.
    EXPECT_EQ(text.rfind(L"<PropertyManager", 0), 0u) << "no XML declaration";

    const auto read = PM::CreateFromXml(text);
    EXPECT_EQ(read->PropertyCount(), 0u);
}

TEST(PropertyManagerXml, WriterShapesEachPropertyElement) {
    PM manager;
    manager.CreateProperty("plain", 1.5f, PM::Animatable);
    manager.CreateProperty("scaleLinked", true, PM::StaticSwitch);
    manager.CreateSpatialProperty("position", KtPoint3_32f(1, 2, 3), PM::Animatable);
    manager.CreateProperty("scripted", 0, PM::Animatable);
    // Keys added out of order are written in time order.
    manager.SetKeyFrame("position", 900, KtPoint3_32f(9, 9, 9));
    manager.SetKeyFrame("position", -40, KtPoint3_32f(0, 0, 0));
    manager.SetKeyFrame("position", 300, KtPoint3_32f(3, 3, 3));
    manager.SetExpression("scripted", "time * 2");
    manager.SetKeyFrame("scripted", 5, 1);

    // This form of Serialize adds a PropertyManager element below an element the caller already
    // has, which lets a manager be embedded in a larger document.
    QDomDocument doc;
    QDomElement parent = doc.createElement("Layer");
    doc.appendChild(parent);
    manager.Serialize(&doc, &parent);
    const QDomElement root = parent.firstChildElement("PropertyManager");
    // Properties are written in creation order. The reader hands out indexes in document order, so
    // this order is what keeps identifiers the same across a save and a load.
    EXPECT_EQ(ChildTags(root), (std::vector<std::string>{"plain", "scaleLinked", "position", "scripted"}));

    const QDomElement plain = root.firstChildElement("plain");
    // Type is 0 for Animatable and 1 for StaticSwitch. Spatial is written even when it is 0.
    EXPECT_EQ(plain.attribute("Type"), "0");
    EXPECT_EQ(plain.attribute("Spatial"), "0");
    // Animation and Expression are left out when there is nothing to put in them.
    EXPECT_EQ(ChildTags(plain), (std::vector<std::string>{"Default", "Static"}));
    EXPECT_EQ(plain.firstChildElement("Default").firstChildElement("float").text(), "1.5");
    EXPECT_EQ(root.firstChildElement("scaleLinked").attribute("Type"), "1");

    const QDomElement position = root.firstChildElement("position");
    EXPECT_EQ(position.attribute("Spatial"), "1");
    EXPECT_EQ(ChildTags(position), (std::vector<std::string>{"Default", "Static", "Animation"}));
    std::vector<std::string> times;
    for (QDomElement key = position.firstChildElement("Animation").firstChildElement(); !key.isNull();
         key = key.nextSiblingElement()) {
        times.push_back(key.attribute("Time").toStdString());
        // Both handles come before the value inside a key.
        EXPECT_EQ(ChildTags(key), (std::vector<std::string>{"IncomingPt", "OutgoingPt", "Value"}));
    }
    EXPECT_EQ(times, (std::vector<std::string>{"-40", "300", "900"}));

    // A property may carry keys and an expression together; the expression then comes last.
    const QDomElement scripted = root.firstChildElement("scripted");
    EXPECT_EQ(ChildTags(scripted),
              (std::vector<std::string>{"Default", "Static", "Animation", "Expression"}));
    EXPECT_EQ(scripted.firstChildElement("Expression").text(), "time * 2");
}

TEST(PropertyManagerXml, RoundTripKeepsEverythingButKeyIdentifiers) {
    PM source;
    // One entry for each of fourteen kinds of value. Numbers such as 0.1f and 12.345678901234567
    // would lose digits if the writer rounded them to a short form.
    const std::vector<PropertyValue> values = {-7,
                                               7u,
                                               (unsigned char)7,
                                               0.1f,
                                               29.97,
                                               true,
                                               Scale3D{50, 75.25, 12.345678901234567},
                                               Orientation3D{12.3456789f, 0, -90},
                                               KtColorRGBA_32f{1, 0.5f, 0.25f, 0.1f},
                                               KtPoint2_32f(12345.678f, 1),
                                               KtPoint3_32f(1, 2, 3),
                                               KtVector2_32f(-1, -2),
                                               KtVector3_32f(4, 5, 6),
                                               KtID::Generate()};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string name = "kind" + std::to_string(i);
        // Odd entries are Animatable and even ones switches, so both kinds are covered with keys.
        // Spatial is requested for all of them, but takes effect just for the two point values,
        // kind9 and kind10.
        source.CreateSpatialProperty(name.c_str(), values[i], i % 2 ? PM::Animatable : PM::StaticSwitch);
        // Spreads the settings over the entries: kind0 has its first key at -50, before time zero,
        // and kind3 at 250, while i % 7 runs through the key types 0 to 6.
        KeyFrame key(int(i) * 100 - 50, values[i]);
        key.SetType(int(i % 7));
        key.SetIncomingPoint(KtPoint2_32f(-float(i), 0.5f));
        key.SetOutgoingPoint(KtPoint2_32f(float(i) * 3.3f, -0.25f));
        source.AddKeyFrame(name.c_str(), key);
        // A second key with untouched type and handles. It lies after the first one in every
        // property, as the latest first key is at 13 * 100 - 50 = 1250.
        source.AddKeyFrame(name.c_str(), KeyFrame(5000, values[i]));
    }
    // Moves one static value away from its default of 0.1, so that mixing up the two elements
    // would be noticed.
    source.SetStaticValue("kind3", 0.7f);
    // Expressions keep characters beyond Latin-1.
    source.SetExpression("kind4", "// \xe2\x86\x92 \xd0\xb6\n value + 1");

    const auto read = PM::CreateFromXml(source.Serialize());
    // Has to stop the test on failure, because the lookups below throw for a name that was not
    // read.
    ASSERT_EQ(read->PropertyNames(), source.PropertyNames());
    for (const std::string& name : source.PropertyNames()) {
        SCOPED_TRACE(name);
        const char* n = name.c_str();
        EXPECT_EQ(read->GetPropertyID(n).Index, source.GetPropertyID(n).Index);
        EXPECT_EQ(read->DefaultValue(n), source.DefaultValue(n));
        EXPECT_EQ(read->StaticValue(n), source.StaticValue(n));
        EXPECT_EQ(read->CanAnimate(n), source.CanAnimate(n));
        EXPECT_EQ(read->IsSpatial(n), source.IsSpatial(n));
        EXPECT_EQ(read->KeyFrames(n).SpatialType(), source.KeyFrames(n).SpatialType());
        EXPECT_EQ(read->Expression(n), source.Expression(n));
        const KeyFrameList& a = source.KeyFrames(n);
        const KeyFrameList& b = read->KeyFrames(n);
        // Also stops on failure: the loop below fetches keys from both lists by the times of the
        // source.
        ASSERT_EQ(b.Locations(), a.Locations());
        for (int time : a.Locations()) {
            const KeyFrame& original = a.At(time);
            const KeyFrame& copy = b.At(time);
            // Identifiers of keys are not kept in a round trip: a read makes new ones.
            EXPECT_NE(copy.ID(), original.ID());
            EXPECT_EQ(copy.Type(), original.Type());
            EXPECT_EQ(copy.Value(), original.Value());
            EXPECT_EQ(copy.IncomingPoint().x, original.IncomingPoint().x);
            EXPECT_EQ(copy.OutgoingPoint().x, original.OutgoingPoint().x);
            EXPECT_EQ(copy.OutgoingPoint().y, original.OutgoingPoint().y);
        }
    }
    // The loop compares only the two managers with each other and would pass if both had the flag
    // wrong. These lines pin down the expected answer itself.
    EXPECT_TRUE(read->IsSpatial("kind10"));
    EXPECT_TRUE(read->IsSpatial("kind9"));
    EXPECT_FALSE(read->IsSpatial("kind3"));
}

TEST(PropertyManagerXml, SpatialAttributeAsksOnlyPointDefaults) {
    // The flag takes effect only for the value 1 together with a point default. Another number,
    // unreadable text, a missing attribute or a float default all give a plain property without an
    // error.
    struct Case {
        const char* attribute;
        const char* value;
        bool spatial;
    } cases[] = {
        {R"(Spatial="1")", R"(<KtPoint3_32f X="0" Y="0" Z="0"/>)", true},
        {R"(Spatial="1")", R"(<KtPoint2_32f X="0" Y="0"/>)", true},
        {R"(Spatial="1")", "<float>0</float>", false},
        {R"(Spatial="2")", R"(<KtPoint3_32f X="0" Y="0" Z="0"/>)", false},
        {R"(Spatial="x")", R"(<KtPoint3_32f X="0" Y="0" Z="0"/>)", false},
        {"", R"(<KtPoint3_32f X="0" Y="0" Z="0"/>)", false},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("<PropertyManager Version=\"0\"><p Type=\"0\" ") + c.attribute +
                                 "><Default>" + c.value + "</Default><Static>" + c.value +
                                 "</Static></p></PropertyManager>";
        const auto manager = PM::CreateFromXml(W(text.c_str()));
        EXPECT_EQ(manager->IsSpatial("p"), c.spatial) << text;
        // The manager and the key list each report the flag, and the two have to agree.
        EXPECT_EQ(manager->KeyFrames("p").IsSpatial(), c.spatial) << text;
    }
}

TEST(PropertyManagerXml, ReaderIsLenientWhereTheFormatAllows) {
    // One text with many deviations that must still load: a root tag in lower case, an empty
    // Version, an unreadable Type, Static before Default, an unknown element among the keys and an
    // empty Expression.
    const auto manager = PM::CreateFromXml(W(R"(<propertymanager Version="">
 <opacity Type="abc">
  <Static><float>2</float></Static>
  <Default><float>1</float></Default>
  <Animation>
   <Foo/>
   <Key Time="10" Type="1"><IncomingPt X="0" Y="0"/><OutgoingPt X="0" Y="0"/><Value><float>3</float></Value></Key>
  </Animation>
  <Expression></Expression>
 </opacity>
 <empty Type="0"><Default/><Static/><Animation/></empty>
</propertymanager>)"));
    EXPECT_EQ(manager->PropertyNames(), (std::vector<std::string>{"opacity", "empty"}));
    EXPECT_TRUE(manager->CanAnimate("opacity")) << "an unreadable type reads as 0";
    EXPECT_EQ(manager->StaticValue("opacity"), PropertyValue(2.0f));
    // The unknown Foo element is skipped, and the key after it is still read.
    EXPECT_EQ(manager->KeyFrames("opacity").Count(), 1u);
    EXPECT_FALSE(manager->HasExpression("opacity"));
    // An element without a value inside reads as the integer 0, whatever the property was meant to
    // hold.
    EXPECT_EQ(manager->DefaultValue("empty"), PropertyValue(0));
    EXPECT_TRUE(manager->KeyFrames("empty").IsEmpty());
}

TEST(PropertyManagerXml, ErrorsLeaveTheManagerAsItWas) {
    // Messages are compared to the letter, line breaks included. Empty text and text cut off
    // before its closing tag report the same message as a foreign root element. In the case of the
    // damaged key, the first key lacks a Value and is still accepted, so the error comes from the
    // second key, which lacks OutgoingPt.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Wrong tag name\nPropertyManager"},
        {"<PropertyManager Version=\"0\">", "Wrong tag name\nPropertyManager"},
        {"<Properties Version=\"0\"/>", "Wrong tag name\nPropertyManager"},
        {"<PropertyManager/>", "PropertyManager is missing attribute Version\n"},
        {R"(<PropertyManager Version="0"><opacity><Default/><Static/></opacity></PropertyManager>)",
         "opacity is missing attribute Type\n"},
        {R"(<PropertyManager Version="0"><opacity Type="0"><Static/></opacity></PropertyManager>)",
         "Missing element\nDefault"},
        {R"(<PropertyManager Version="0"><a Type="0"><Default/><Static/></a><b Type="0"><Default/></b></PropertyManager>)",
         "Missing element\nStatic"},
        // A damaged key after good properties and keys.
        {R"(<PropertyManager Version="0"><a Type="0"><Default/><Static/><Animation>
             <Key Time="0" Type="1"><IncomingPt X="0" Y="0"/><OutgoingPt X="0" Y="0"/></Key>
             <Key Time="5" Type="1"><IncomingPt X="0" Y="0"/></Key></Animation></a></PropertyManager>)",
         "Missing element\nOutgoingPt"},
        {R"(<PropertyManager Version="0"><a Type="0"><Default><bool>yes</bool></Default><Static/></a></PropertyManager>)",
         "bad lexical cast: source type value could not be interpreted as target"},
    };
    for (const Case& c : cases) {
        PM manager;
        // Loads known content into a fresh manager for each case, so that one case cannot affect
        // the next.
        manager.Deserialize(W(kValid));
        EXPECT_EQ(ThrownMessage([&] { manager.Deserialize(W(c.text)); }), c.message) << c.text;
        EXPECT_EQ(manager.PropertyNames(), std::vector<std::string>{"opacity"}) << c.text;
        EXPECT_EQ(manager.StaticValue("opacity"), PropertyValue(50.0f));
    }

    PM manager;
    manager.Deserialize(W(kValid));
    // An unsupported version has its own exception type, so callers can tell it from damaged text.
    // It too leaves the content as it was.
    EXPECT_THROW(manager.Deserialize(W(R"(<PropertyManager Version="1"/>)")), InvalidProjectVersionException);
    EXPECT_EQ(manager.PropertyCount(), 1u);
    EXPECT_THROW(PM::CreateFromXml(W("<PropertyManager Version=\"7\"/>")), InvalidProjectVersionException);
}

TEST(PropertyManagerXml, ReadingReplacesTheContent) {
    PM manager;
    manager.CreateProperty("a", 1, PM::Animatable);
    manager.CreateProperty("b", 2, PM::Animatable);
    manager.Deserialize(
        W(R"(<PropertyManager Version="0"><c Type="0"><Default/><Static/></c></PropertyManager>)"));
    // The old properties are dropped, not merged, and the numbering restarts, so c gets index 0,
    // which belonged to a before.
    EXPECT_EQ(manager.PropertyNames(), std::vector<std::string>{"c"});
    EXPECT_EQ(manager.GetPropertyID("c").Index, 0u);
    EXPECT_FALSE(manager.HasProperty("a"));

    // The element form reads the element it is given.
    QDomDocument doc;
    const QDomElement root = Root(doc, W(kValid));
    // The pointer is untyped, so the compiler cannot check it: it has to point to a QDomElement,
    // and the document behind that element has to be alive during the call.
    manager.Deserialize(static_cast<const void*>(&root));
    EXPECT_EQ(manager.PropertyNames(), std::vector<std::string>{"opacity"});
}

TEST(PropertyManagerXml, ARepeatedNameReplacesTheEarlierPropertyInPlace) {
    // The second a differs from the first in kind, value type and spatial flag, and has neither
    // keys nor an expression, so anything left over from the first would show.
    const auto manager = PM::CreateFromXml(W(R"(<PropertyManager Version="0">
 <a Type="0"><Default><int32_t>1</int32_t></Default><Static><int32_t>1</int32_t></Static>
  <Animation><Key Time="0" Type="1"><IncomingPt X="0" Y="0"/><OutgoingPt X="0" Y="0"/></Key></Animation>
  <Expression>old</Expression></a>
 <b Type="0"><Default><int32_t>2</int32_t></Default><Static><int32_t>2</int32_t></Static></b>
 <a Type="1" Spatial="1"><Default><KtPoint2_32f X="1" Y="1"/></Default><Static><KtPoint2_32f X="2" Y="2"/></Static></a>
</PropertyManager>)"));
    EXPECT_EQ(manager->PropertyCount(), 2u);
    EXPECT_EQ(manager->PropertyNames(), (std::vector<std::string>{"a", "b"}));
    // The later a takes over index 0 instead of being appended, so b stays at 1 and the count at
    // 2.
    EXPECT_EQ(manager->GetPropertyID("a").Index, 0u);
    EXPECT_EQ(manager->GetPropertyID("b").Index, 1u);
    EXPECT_EQ(manager->StaticValue(PM::PropertyID{0}), PropertyValue(KtPoint2_32f(2, 2)));
    EXPECT_FALSE(manager->CanAnimate("a"));
    EXPECT_TRUE(manager->IsSpatial("a"));
    // The first a had a key and an expression. Neither may carry over: an old integer key would
    // not fit the new point value.
    EXPECT_TRUE(manager->KeyFrames("a").IsEmpty());
    EXPECT_FALSE(manager->HasExpression("a"));
}

TEST(PropertyManagerXml, KeysReadFromAFileEvaluateOnTheirCurves) {
    // A smooth key and a linear key carrying handles without flags: both pieces must be built on
    // first use instead of failing.
    const auto manager = PM::CreateFromXml(W(R"(<PropertyManager Version="0">
 <v Type="0"><Default><float>0</float></Default><Static><float>0</float></Static><Animation>
  <Key Time="0" Type="3"><IncomingPt X="0" Y="0"/><OutgoingPt X="300" Y="0"/><Value><float>0</float></Value></Key>
  <Key Time="1000" Type="1"><IncomingPt X="-300" Y="0"/><OutgoingPt X="300" Y="0"/><Value><float>10</float></Value></Key>
  <Key Time="2000" Type="1"><IncomingPt X="-300" Y="0"/><OutgoingPt X="0" Y="0"/><Value><float>20</float></Value></Key>
 </Animation></v></PropertyManager>)"));
    // The handles of the first piece mirror each other (300 after time 0, 300 before time 1000),
    // so the curve passes through the middle: at 500 it gives half of 10.
    EXPECT_EQ(Eval(*manager, "v", 500), PropertyValue(5.0f));
    EXPECT_EQ(Eval(*manager, "v", 1500), PropertyValue(15.0f));
    // A straight line would give exactly 1.0 at time 100. The flat handle at the first key holds
    // the curve below that. boost::get also throws if the result is not a float, so the kind is
    // checked too.
    EXPECT_LT(boost::get<float>(Eval(*manager, "v", 100)), 1.0f)
        << "eased: slower than linear near the start";
}

TEST(PropertyManagerXml, KeysOfAnotherKindThanTheirPropertyAreRefused) {
    // Builds one property with a single key at time 0. keyValue is the whole Value element and not
    // just its content, so that a case can leave it out by passing an empty string.
    const auto property = [](const char* name, const char* attributes, const char* value,
                             const char* keyValue) {
        return std::string("<") + name + " Type=\"0\" " + attributes + "><Default>" + value +
               "</Default><Static>" + value +
               "</Static><Animation><Key Time=\"0\" Type=\"1\"><IncomingPt X=\"0\" Y=\"0\"/><OutgoingPt "
               "X=\"0\" "
               "Y=\"0\"/>" +
               keyValue + "</Key></Animation></" + name + ">";
    };
    const char* const point3 = R"(<KtPoint3_32f X="0" Y="0" Z="0"/>)";
    // A key has to hold the same kind as its property, and no conversion is tried: even a double
    // in a float property is refused. The message names the property, then the kind of the key,
    // then the kind of the property. A key without a Value counts as the integer 0, so it is
    // refused in opacity (float) but accepted in count (int32_t). "<no exception>" is what
    // ThrownMessage yields when nothing was thrown.
    struct Case {
        std::string property;
        const char* message;
    } cases[] = {
        // Positions on a 3D path keyed with 2D points used to read and then fail at every render.
        {property("position", R"(Spatial="1")", point3, R"(<Value><KtPoint2_32f X="1" Y="2"/></Value>)"),
         "Keyframe of the wrong kind\nposition: KtPoint2_32f keyframe in a KtPoint3_32f property"},
        {property("opacity", "", "<float>1</float>", "<Value><double>1</double></Value>"),
         "Keyframe of the wrong kind\nopacity: double keyframe in a float property"},
        // A value element of no known kind reads as the integer 0, as a missing one does.
        {property("opacity", "", "<float>1</float>", "<Value><real>1</real></Value>"),
         "Keyframe of the wrong kind\nopacity: int32_t keyframe in a float property"},
        {property("opacity", "", "<float>1</float>", ""),
         "Keyframe of the wrong kind\nopacity: int32_t keyframe in a float property"},
        {property("count", "", "<int32_t>1</int32_t>", ""), "<no exception>"},
        {property("position", R"(Spatial="1")", point3,
                  R"(<Value><KtPoint3_32f X="1" Y="2" Z="3"/></Value>)"),
         "<no exception>"},
    };
    for (const Case& c : cases) {
        // The bad property comes after a good one: nothing of the file may be kept.
        const std::string text = R"(<PropertyManager Version="0"><a Type="0"><Default/><Static/></a>)" +
                                 c.property + "</PropertyManager>";
        PM manager;
        manager.Deserialize(W(kValid));
        const std::string message = ThrownMessage([&] { manager.Deserialize(W(text.c_str())); });
        EXPECT_EQ(message, c.message) << text;
        // After a good read the manager holds a and the property of the case, two in all. After a
        // refused one it still holds just the opacity from kValid, and a must be absent although
        // it was read before the error.
        if (message == "<no exception>")
            EXPECT_EQ(manager.PropertyCount(), 2u) << text;
        else
            EXPECT_EQ(manager.PropertyNames(), std::vector<std::string>{"opacity"}) << text;
    }
}
