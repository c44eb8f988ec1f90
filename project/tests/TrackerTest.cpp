/*
 * Checks how a Tracker is set up, copied, written to XML and read back. Writing places the tracker
 * inside a parent element of a new document, and reading takes either that element or a text whose
 * root is the tracker. Shared helpers compare two trackers field by field, leaving identity to the
 * caller because a copy gets new IDs while a read keeps them. The malformed-input tests write a
 * valid sample, edit its DOM in place and read it again, so a refusal or odd value comes from the
 * edit.
 */
#include <project/Exceptions.h>
#include <project/PropertyManager.h>
#include <project/Tracker.h>
#include <project/XmlHelpers.h>

#include <project/testing/PropertyTestSupport.h>
#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace oxel::project {
// Reaches the private XML operations that the asset layer uses.
struct TrackerTestAccess {
    // The element is written into a "Trackers" element, as the asset layer does.
    static QDomDocument Write(const Tracker& tracker) {
        QDomDocument doc;
        xml::ParseDocument(doc, QStringLiteral("<Trackers/>"));
        QDomNode parent = doc.documentElement();
        // Serialize adds the element below the parent it is given and returns nothing the tests
        // use, so callers find the result again with TrackerElement.
        tracker.Serialize(&doc, &parent);
        return doc;
    }
    static TrackerPtr Read(const QDomElement& element) {
        // If the constructor throws, the language frees the memory and no TrackerPtr is formed, so
        // a refused element reaches the test as a plain exception.
        return TrackerPtr(new Tracker(&element, Deserializer()));
    }
    static TrackerPtr Read(const QString& text) {
        QDomDocument doc;
        xml::ParseDocument(doc, text);
        // The root has to be the tracker element itself. Output of Write has "Trackers" as its
        // root, so TrackerText cuts it down before it comes here.
        const QDomElement element = doc.documentElement();
        return Read(element);
    }
};
} // namespace oxel::project

using namespace oxel::project;
using kcore::KtID;
using Access = TrackerTestAccess;

namespace {
// The order counts: the creation test compares this list with PropertyNames() position by
// position.
const char* const kPointProperties[] = {"featurePosition", "featureDimensions", "featureOffset",
                                        "searchPosition", "searchDimensions"};

// boost::get throws if the property holds another type than a point, so a changed value type fails
// the test instead of being converted.
KtPoint2_32f Value(const TrackingPoint& point, const char* name) {
    return boost::get<KtPoint2_32f>(point.Animation().StaticValue(name));
}

// Lists direct children only, in document order, and skips text nodes. An element without child
// elements gives an empty list.
std::vector<QString> ChildNames(const QDomElement& element) {
    std::vector<QString> names;
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names.push_back(c.tagName());
    return names;
}

// QDom nodes are handles to shared data: editing the returned element edits doc too, even through
// the const reference. The tests rely on this to damage a document in place. The result is a null
// element if there is no tracker.
QDomElement TrackerElement(const QDomDocument& doc) {
    return doc.documentElement().firstChildElement(QStringLiteral("Tracker"));
}

QString TrackerText(const Tracker& tracker) {
    const QDomDocument doc = Access::Write(tracker);
    QDomDocument single;
    // A node belongs to the document that made it, so it is imported before being appended. The
    // true asks for the whole subtree; without it the tracker would lose its children.
    single.appendChild(single.importNode(TrackerElement(doc), true));
    return xml::DocumentText(single);
}

// The arguments after the name are the primary position, the secondary position, the feature size
// and the search size. Many expected values below depend on these numbers.
TrackerPtr Sample() {
    TrackerPtr t = Tracker::Create(L"T", {1, 2}, {3, 4}, 16, 48);
    return t;
}

// A tracker with every field away from its default, and keyframes on both points.
TrackerPtr Edited() {
    // The name holds characters that XML must escape. The fractions are exact in binary floating
    // point, so comparing with plain equality after a round trip is sound.
    TrackerPtr t = Tracker::Create(L"Corner <left> & \"right\"", {-10.5f, 20.25f}, {30, -40}, 12.5f, 33);
    t->SetType(Tracker::DoublePoint);
    t->SetMethod(Tracker::TemplateMatch);
    t->SetPurpose(Tracker::Stabilize);
    t->SetTransformationOptions(Tracker::TransformRotationZ | Tracker::TransformScaleXY | 16u);
    t->SetParentLayerID(KtID::Generate());
    t->SetDestinationLayerID(KtID::Generate());
    t->SecondaryTrackingPoint()->SetVisible(true);
    // Keyframes go on featurePosition and featureOffset, the two properties that can be animated;
    // searchPosition cannot, so it gets a new static value instead.
    t->PrimaryTrackingPoint()->Animation().SetKeyFrame("featurePosition", 0, KtPoint2_32f(1.125f, 2));
    t->PrimaryTrackingPoint()->Animation().SetKeyFrame("featurePosition", 40, KtPoint2_32f(3, 4.5f));
    t->SecondaryTrackingPoint()->Animation().SetKeyFrame("featureOffset", 80, KtPoint2_32f(-1, 1));
    t->SecondaryTrackingPoint()->Animation().SetStaticValue("searchPosition", KtPoint2_32f(6, -7));
    return t;
}

// sameIdentity is true for a point read from XML and false for a copied one. ParentTrackerID is
// left to the callers, since after a copy it must differ.
void ExpectSamePoint(const TrackingPoint& a, const TrackingPoint& b, bool sameIdentity) {
    EXPECT_EQ(a.ID() == b.ID(), sameIdentity);
    EXPECT_EQ(a.Type(), b.Type());
    EXPECT_EQ(a.IsVisible(), b.IsVisible());
    for (const char* name : kPointProperties) {
        EXPECT_EQ(a.Animation().StaticValue(name), b.Animation().StaticValue(name)) << name;
        EXPECT_EQ(a.Animation().CanAnimate(name), b.Animation().CanAnimate(name)) << name;
        const KeyFrameList& ka = a.Animation().KeyFrames(name);
        const KeyFrameList& kb = b.Animation().KeyFrames(name);
        // Equal times are required before the loop looks up each time in both lists. A failed
        // ASSERT leaves only this helper, so the remaining properties go unchecked while the
        // calling test carries on.
        ASSERT_EQ(ka.Locations(), kb.Locations()) << name;
        for (int time : ka.Locations())
            EXPECT_EQ(ka.At(time).Value(), kb.At(time).Value()) << name << " at " << time;
    }
}

// Leaves out the tracker's ID and its points, which callers check according to whether they copied
// or read.
void ExpectSameFields(const Tracker& a, const Tracker& b) {
    EXPECT_EQ(a.Name(), b.Name());
    EXPECT_EQ(a.Type(), b.Type());
    EXPECT_EQ(a.Method(), b.Method());
    EXPECT_EQ(a.Purpose(), b.Purpose());
    EXPECT_EQ(a.TransformationOptions(), b.TransformationOptions());
    EXPECT_EQ(a.ParentLayerID(), b.ParentLayerID());
    EXPECT_EQ(a.DestinationLayerID(), b.DestinationLayerID());
}
} // namespace

TEST(Tracker, CreateGivesTheStartingSetUp) {
    const TrackerPtr t = Sample();
    const TrackingPoint& primary = *t->PrimaryTrackingPoint();
    const TrackingPoint& secondary = *t->SecondaryTrackingPoint();

    EXPECT_NE(t->ID(), primary.ID());
    EXPECT_NE(t->ID(), secondary.ID());
    EXPECT_NE(primary.ID(), secondary.ID());
    EXPECT_FALSE(t->ID().IsNull());
    EXPECT_EQ(t->Name(), L"T");
    EXPECT_EQ(t->Type(), Tracker::SinglePoint);
    EXPECT_EQ(t->Method(), Tracker::OpticalFlow);
    EXPECT_EQ(t->Purpose(), Tracker::Transform);
    EXPECT_EQ(t->TransformationOptions(), 3u);
    EXPECT_TRUE(t->ParentLayerID().IsNull());
    EXPECT_TRUE(t->DestinationLayerID().IsNull());

    EXPECT_EQ(primary.Type(), TrackingPoint::Primary);
    EXPECT_EQ(secondary.Type(), TrackingPoint::Secondary);
    EXPECT_EQ(primary.ParentTrackerID(), t->ID());
    EXPECT_EQ(secondary.ParentTrackerID(), t->ID());
    // Both points exist from the start, even though the tracker begins as SinglePoint; visibility
    // is what sets them apart here.
    EXPECT_TRUE(primary.IsVisible());
    EXPECT_FALSE(secondary.IsVisible());

    EXPECT_EQ(primary.Animation().PropertyNames(),
              std::vector<std::string>(std::begin(kPointProperties), std::end(kPointProperties)));
    // One row per property, with the value expected in each point. The single sizes become
    // squares: 16 gives {16, 16} and 48 gives {48, 48}, the same for both points, while only
    // featurePosition differs between them.
    struct Expected {
        const char* name;
        KtPoint2_32f primary, secondary;
        bool animatable;
    };
    const Expected expected[] = {
        {"featurePosition", {1, 2}, {3, 4}, true},       {"featureDimensions", {16, 16}, {16, 16}, false},
        {"featureOffset", {0, 0}, {0, 0}, true},         {"searchPosition", {0, 0}, {0, 0}, false},
        {"searchDimensions", {48, 48}, {48, 48}, false},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(Value(primary, e.name), e.primary) << e.name;
        EXPECT_EQ(Value(secondary, e.name), e.secondary) << e.name;
        EXPECT_EQ(primary.Animation().CanAnimate(e.name), e.animatable) << e.name;
        EXPECT_TRUE(primary.Animation().KeyFrames(e.name).IsEmpty()) << e.name;
    }
}

TEST(Tracker, CopyHasItsOwnIdentityAndKeyframes) {
    // Starting from Edited matters: a field the copy forgot would keep its default and so differ
    // from the source.
    const TrackerPtr source = Edited();
    const TrackerPtr copy = Tracker::Copy(source);

    EXPECT_NE(copy->ID(), source->ID());
    ExpectSameFields(*copy, *source);
    // Were the two trackers to share a point object, comparing its fields would prove nothing, so
    // distinct objects are required first.
    ASSERT_NE(copy->PrimaryTrackingPoint(), source->PrimaryTrackingPoint());
    ASSERT_NE(copy->SecondaryTrackingPoint(), source->SecondaryTrackingPoint());
    ExpectSamePoint(*copy->PrimaryTrackingPoint(), *source->PrimaryTrackingPoint(), false);
    ExpectSamePoint(*copy->SecondaryTrackingPoint(), *source->SecondaryTrackingPoint(), false);
    // The copied points must refer to the new tracker, not carry over the source's ID.
    EXPECT_EQ(copy->PrimaryTrackingPoint()->ParentTrackerID(), copy->ID());
    EXPECT_EQ(copy->SecondaryTrackingPoint()->ParentTrackerID(), copy->ID());
    EXPECT_EQ(source->PrimaryTrackingPoint()->ParentTrackerID(), source->ID());

    // Editing the copy's properties leaves the source's alone.
    copy->PrimaryTrackingPoint()->Animation().SetKeyFrame("featurePosition", 40, KtPoint2_32f(100, 100));
    copy->PrimaryTrackingPoint()->Animation().SetKeyFrame("featurePosition", 60, KtPoint2_32f(7, 7));
    copy->SecondaryTrackingPoint()->Animation().SetStaticValue("searchPosition", KtPoint2_32f(0, 0));
    copy->SetName(L"other");
    const KeyFrameList& sourceKeys = source->PrimaryTrackingPoint()->Animation().KeyFrames("featurePosition");
    // The edits replaced the key at 40 and added one at 60. With a shared list the source would
    // show 0, 40, 60 here and (100, 100) at 40.
    EXPECT_EQ(sourceKeys.Locations(), (std::vector<int>{0, 40}));
    EXPECT_EQ(sourceKeys.At(40).Value(), PropertyValue(KtPoint2_32f(3, 4.5f)));
    EXPECT_EQ(Value(*source->SecondaryTrackingPoint(), "searchPosition"), KtPoint2_32f(6, -7));
    EXPECT_EQ(source->Name(), L"Corner <left> & \"right\"");
}

TEST(TrackerXml, WritesTheElementsInOrder) {
    const TrackerPtr t = Sample();
    const QDomDocument doc = Access::Write(*t);
    const QDomElement e = TrackerElement(doc);
    ASSERT_FALSE(e.isNull());
    EXPECT_EQ(e.attribute(QStringLiteral("Version")), QStringLiteral("0"));
    // Compared as an ordered list, so moving, adding or dropping an element fails. An unset layer
    // ID still gets its element, holding the all-zero form.
    EXPECT_EQ(ChildNames(e),
              (std::vector<QString>{"ID", "Name", "ParentLayerID", "Type", "Method", "Purpose",
                                    "TransformOptions", "DestinationLayerID", "Primary", "Secondary"}));
    // A missing element yields an empty string, so the comparison fails with a readable message.
    const auto text = [&](const QDomElement& parent, const char* name) {
        return parent.firstChildElement(QString::fromLatin1(name)).text();
    };
    EXPECT_EQ(text(e, "ID"), QString::fromStdString(t->ID().ToStdString()));
    EXPECT_EQ(text(e, "Name"), QStringLiteral("T"));
    EXPECT_EQ(text(e, "ParentLayerID"), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    // Enums are stored as numbers: SinglePoint and OpticalFlow are 0, Transform is 1. Renumbering
    // them would change the meaning of saved projects, which these literals guard against.
    EXPECT_EQ(text(e, "Type"), QStringLiteral("0"));
    EXPECT_EQ(text(e, "Method"), QStringLiteral("0"));
    EXPECT_EQ(text(e, "Purpose"), QStringLiteral("1"));
    EXPECT_EQ(text(e, "TransformOptions"), QStringLiteral("3"));

    for (const char* name : {"Primary", "Secondary"}) {
        const QDomElement point = e.firstChildElement(QString::fromLatin1(name));
        EXPECT_EQ(point.attribute(QStringLiteral("Version")), QStringLiteral("0")) << name;
        EXPECT_EQ(ChildNames(point),
                  (std::vector<QString>{"ID", "Type", "Visible", "ParentTrackerID", "PropertyManager"}))
            << name;
        EXPECT_EQ(text(point, "ParentTrackerID"), QString::fromStdString(t->ID().ToStdString())) << name;
    }
    const QDomElement secondary = e.firstChildElement(QStringLiteral("Secondary"));
    EXPECT_EQ(text(e.firstChildElement(QStringLiteral("Primary")), "Visible"), QStringLiteral("1"));
    EXPECT_EQ(text(secondary, "Visible"), QStringLiteral("0"));
    EXPECT_EQ(text(secondary, "Type"), QStringLiteral("1"));
}

TEST(TrackerXml, RoundTripGivesEqualFields) {
    for (const TrackerPtr& source : {Sample(), Edited()}) {
        // Going through text rather than the DOM also puts escaping, number formatting and parsing
        // to the test.
        const TrackerPtr read = Access::Read(TrackerText(*source));
        // Unlike Copy, reading keeps the ID, so references held elsewhere by ID still match.
        EXPECT_EQ(read->ID(), source->ID());
        ExpectSameFields(*read, *source);
        ASSERT_TRUE(read->PrimaryTrackingPoint() && read->SecondaryTrackingPoint());
        ExpectSamePoint(*read->PrimaryTrackingPoint(), *source->PrimaryTrackingPoint(), true);
        ExpectSamePoint(*read->SecondaryTrackingPoint(), *source->SecondaryTrackingPoint(), true);
        EXPECT_EQ(read->PrimaryTrackingPoint()->ParentTrackerID(), source->ID());
        // Written again, the text is the same.
        EXPECT_EQ(TrackerText(*read), TrackerText(*source));
    }
}

TEST(TrackerXml, ATrackerWithoutPointsReadsAndIsWrittenWithoutThem) {
    QDomDocument doc = Access::Write(*Sample());
    QDomElement e = TrackerElement(doc);
    e.removeChild(e.firstChildElement(QStringLiteral("Primary")));
    e.removeChild(e.firstChildElement(QStringLiteral("Secondary")));

    const TrackerPtr read = Access::Read(e);
    EXPECT_FALSE(read->PrimaryTrackingPoint());
    EXPECT_FALSE(read->SecondaryTrackingPoint());
    const QDomElement written = TrackerElement(Access::Write(*read));
    EXPECT_TRUE(written.firstChildElement(QStringLiteral("Primary")).isNull());
    EXPECT_TRUE(written.firstChildElement(QStringLiteral("Secondary")).isNull());
    // The usual ten children less the two points.
    EXPECT_EQ(ChildNames(written).size(), 8u);

    // A copy keeps the gap rather than failing.
    const TrackerPtr copy = Tracker::Copy(read);
    EXPECT_FALSE(copy->PrimaryTrackingPoint());
    EXPECT_NE(copy->ID(), read->ID());
}

TEST(TrackerXml, NumbersAreReadAsWrittenOrAsZero) {
    struct Case {
        const char* element;
        const char* text;
        int type, method, purpose;
        unsigned options;
    };
    // Columns not touched by a case keep Sample's values 0, 0, 1 and 3. "x" for Purpose gives 0,
    // not the starting value 1, so unreadable text means zero rather than the default. 4294967295
    // is the largest 32-bit unsigned value and is kept; "-1" is no unsigned number and becomes 0.
    const Case cases[] = {
        // Not range-checked: any integer is kept.
        {"Type", "7", 7, 0, 1, 3u},
        {"Method", "-2", 0, -2, 1, 3u},
        {"Purpose", "x", 0, 0, 0, 3u},
        {"TransformOptions", "4294967295", 0, 0, 1, 4294967295u},
        {"TransformOptions", "-1", 0, 0, 1, 0u},
    };
    for (const Case& c : cases) {
        QDomDocument doc = Access::Write(*Sample());
        QDomElement child = TrackerElement(doc).firstChildElement(QString::fromLatin1(c.element));
        // The element's first child is its text node, whose value is replaced. This needs an
        // element that already has text; on an empty one the call would do nothing.
        child.firstChild().setNodeValue(QString::fromLatin1(c.text));
        const TrackerPtr read = Access::Read(TrackerElement(doc));
        EXPECT_EQ(read->Type(), c.type) << c.element << " " << c.text;
        EXPECT_EQ(read->Method(), c.method) << c.element << " " << c.text;
        EXPECT_EQ(read->Purpose(), c.purpose) << c.element << " " << c.text;
        EXPECT_EQ(read->TransformationOptions(), c.options) << c.element << " " << c.text;
    }
}

TEST(TrackerXml, RefusesMalformedElements) {
    struct Case {
        const char* what;
        std::function<void(QDomElement&)> edit;
        std::string message;
    };
    // Walks down all but the last path part, then removes that last one:
    // "Secondary/PropertyManager/searchDimensions" descends twice. A path that matches nothing
    // leaves the tracker intact. The lambda keeps only the pointer, so path must be a string
    // literal or live as long.
    const auto removeChild = [](const char* path) {
        return [path](QDomElement& tracker) {
            QStringList parts = QString::fromLatin1(path).split('/');
            QDomElement parent = tracker;
            while (parts.size() > 1)
                parent = parent.firstChildElement(parts.takeFirst());
            parent.removeChild(parent.firstChildElement(parts.first()));
        };
    };
    const auto setText = [](const char* path, const char* text) {
        return [path, text](QDomElement& tracker) {
            // A copied handle walks down the path, leaving the caller's element where it was.
            QDomElement e = tracker;
            for (const QString& part : QString::fromLatin1(path).split('/'))
                e = e.firstChildElement(part);
            e.firstChild().setNodeValue(QString::fromLatin1(text));
        };
    };
    const std::string newer = InvalidProjectVersionException().what();
    // Only the code shapes this text: the cases below expect it whatever property is missing. That
    // is why the detail is checked separately further down.
    const std::string incomplete = ProjectException(9, "").what();
    // Messages name the bare element, so removing "Primary/Type" reports just Type. An identifier
    // in braces is refused although its digits are well formed, and version 1 is refused on a
    // point as well as on the tracker.
    const Case cases[] = {
        {"wrong tag", [](QDomElement& e) { e.setTagName(QStringLiteral("Trackr")); },
         "Wrong tag name\nTracker"},
        {"no version", [](QDomElement& e) { e.removeAttribute(QStringLiteral("Version")); },
         "Tracker is missing attribute Version\n"},
        {"tracker version 1", [](QDomElement& e) { e.setAttribute(QStringLiteral("Version"), 1); }, newer},
        {"point version 1",
         [](QDomElement& e) { e.firstChildElement(QStringLiteral("Secondary")).setAttribute("Version", 1); },
         newer},
        {"no name", removeChild("Name"), "Missing element\nName"},
        {"no transform options", removeChild("TransformOptions"), "Missing element\nTransformOptions"},
        {"no destination", removeChild("DestinationLayerID"), "Missing element\nDestinationLayerID"},
        {"no point type", removeChild("Primary/Type"), "Missing element\nType"},
        {"malformed identifier", setText("ParentLayerID", "not-an-id"), "Cannot construct KtID from string"},
        {"malformed point identifier", setText("Primary/ID", "{00000000-0000-0000-0000-000000000000}"),
         "Cannot construct KtID from string"},
        {"point without its property manager", removeChild("Primary/PropertyManager"), incomplete},
        {"point without searchDimensions", removeChild("Secondary/PropertyManager/searchDimensions"),
         incomplete},
    };
    for (const Case& c : cases) {
        // Edits change the document in place, so each case needs a new one.
        QDomDocument doc = Access::Write(*Sample());
        QDomElement e = TrackerElement(doc);
        c.edit(e);
        EXPECT_EQ(ThrownMessage([&] { Access::Read(e); }), c.message) << c.what;
    }

    // The code and detail name the first missing property, in creation order.
    QDomDocument doc = Access::Write(*Sample());
    QDomElement e = TrackerElement(doc);
    // The later property is removed first. Since featureOffset is created before searchDimensions,
    // its being reported shows that the order of removal plays no part.
    removeChild("Secondary/PropertyManager/searchDimensions")(e);
    removeChild("Secondary/PropertyManager/featureOffset")(e);
    try {
        Access::Read(e);
        ADD_FAILURE() << "read an incomplete point";
    } catch (const ProjectException& error) {
        EXPECT_EQ(error.Code(), 9);
        EXPECT_EQ(error.Detail(), "featureOffset");
    }
    // The secondary point is still incomplete, yet the primary's failure is the one reported. A
    // missing manager counts as every property missing, so the first one, featurePosition, is
    // named.
    removeChild("Primary/PropertyManager")(e);
    try {
        Access::Read(e);
        ADD_FAILURE() << "read a point without properties";
    } catch (const ProjectException& error) {
        EXPECT_EQ(error.Detail(), "featurePosition");
    }

    // Flags are read back only from "0" or "1".
    doc = Access::Write(*Sample());
    // The old handle still refers to the previous document's element, so it must be fetched again.
    e = TrackerElement(doc);
    setText("Primary/Visible", "true")(e);
    // Flags are stricter than the numeric fields: bad text throws instead of turning into zero,
    // and what is thrown is boost's exception, not a ProjectException.
    EXPECT_THROW(Access::Read(e), boost::bad_lexical_cast);
}
