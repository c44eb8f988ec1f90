/*
 * Checks how motion paths and their points behave in memory and as XML text. Most path tests start
 * from the same closed triangle, then copy it, assign it, or write it out and read it back. The
 * reading tests parse a path's text, change the element tree, turn it back into text and give that
 * to Deserialize. Two rules recur throughout: the stored closed flag is separate from what
 * IsClosed reports, and a point carries the ID of the path that owns it, which copying and
 * assigning rewrite but reading does not.
 */
#include <project/testing/LayerTestSupport.h>

#include <project/MotionPath.h>

#include <boost/variant/get.hpp>

#include <functional>

using namespace layertest;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtVector2_32f;

namespace {

// A closed path of three points: a curved, unlocked one with a keyed position and two plain ones.
MotionPath Triangle() {
    MotionPath path;
    path.SetParentID(KtID::Generate());
    // Only the first element names std::pair; the type of the list is deduced from it, and the
    // plain braces after it convert to that type.
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {100.0f, 0.0f}, {50.0f, 80.0f}})
        path.Points().Append(PathPoint::Create(x, y, path.ID()));
    // The curve setting comes first by habit only for the false case: SetLinear(false) leaves the
    // lock alone, while SetLinear(true) would set it.
    path.Points()[0]->SetLinear(false);
    path.Points()[0]->SetLocked(false);
    path.Points()[0]->Animation().SetStaticValue("rightHandle", KtVector2_32f(10, -5));
    path.Points()[1]->Animation().SetKeyFrame("position", 0, KtPoint2_32f(100, 0));
    path.Points()[1]->Animation().SetKeyFrame("position", 500, KtPoint2_32f(120, 30));
    // This has to follow the appends, because SetClosed(true) on a path with fewer than three
    // points leaves the stored flag at "0".
    path.SetClosed(true);
    return path;
}

// The path's text after an edit of its parsed element.
std::wstring Edited(const MotionPath& path, const std::function<void(QDomDocument&, QDomElement&)>& edit) {
    // The element is a handle to nodes held by the document, so what the edit does through root
    // shows up when the document is turned back into text.
    QDomDocument doc;
    QDomElement root = Root(doc, path.Serialize());
    edit(doc, root);
    return Text(doc);
}

// The returned element shares its node with the document, so changing it changes the document. The
// lookup goes by exact tag name: once the first "Point" is renamed, a new call finds the next one.
QDomElement FirstPoint(const QDomElement& root) {
    return root.firstChildElement(QStringLiteral("Points")).firstChildElement(QStringLiteral("Point"));
}

// Compares the points only, not the paths' own IDs, parents or flags. A count mismatch returns
// from this helper before the indexing below can run past the shorter list, but the calling test
// carries on.
void ExpectSamePoints(const MotionPath& actual, const MotionPath& expected) {
    ASSERT_EQ(actual.Points().Count(), expected.Points().Count());
    for (std::size_t i = 0; i < actual.Points().Count(); ++i) {
        const PathPoint& a = *actual.Points()[i];
        const PathPoint& e = *expected.Points()[i];
        EXPECT_EQ(a.ID(), e.ID()) << i;
        EXPECT_EQ(a.ParentPathID(), e.ParentPathID()) << i;
        EXPECT_EQ(a.IsLinear(), e.IsLinear()) << i;
        EXPECT_EQ(a.IsLocked(), e.IsLocked()) << i;
        // Comparing the serialized text covers static values and key frames together, without a
        // lookup per property.
        EXPECT_EQ(a.Animation().Serialize(), e.Animation().Serialize()) << i;
    }
}

TEST(PathPoints, StartLinearWithTheirPositionAndZeroHandles) {
    const KtID path = KtID::Generate();
    const auto point = PathPoint::Create(3, 4, path);
    EXPECT_TRUE(point->IsLinear());
    EXPECT_FALSE(point->IsLocked());
    EXPECT_EQ(point->ParentPathID(), path);
    EXPECT_FALSE(point->ID().IsNull());
    // Equal coordinates and an equal owner still give a new identity on each call.
    EXPECT_NE(PathPoint::Create(3, 4, path)->ID(), point->ID());
    const PropertyManager& p = point->Animation();
    // The vectors are compared in order, so this fixes the sequence of the names as well as the
    // set.
    EXPECT_EQ(p.PropertyNames(), (std::vector<std::string>{"position", "leftHandle", "rightHandle"}));
    // boost::get throws if the variant holds another type, so these lines check that the position
    // is a point and the handles are vectors, besides checking the numbers.
    EXPECT_EQ(boost::get<KtPoint2_32f>(p.StaticValue("position")), KtPoint2_32f(3, 4));
    EXPECT_EQ(boost::get<KtVector2_32f>(p.StaticValue("leftHandle")), KtVector2_32f(0, 0));
    EXPECT_EQ(boost::get<KtVector2_32f>(p.StaticValue("rightHandle")), KtVector2_32f(0, 0));
    for (const char* key : {"position", "leftHandle", "rightHandle"}) {
        EXPECT_TRUE(p.CanAnimate(key)) << key;
        EXPECT_FALSE(p.IsSpatial(key)) << key;
    }
}

TEST(PathPoints, MakingAPointLinearLocksItsHandles) {
    // A change and the state expected after it. The steps run on one shared point, so each starts
    // from the result of the one before and their order matters.
    struct Step {
        std::function<void(PathPoint&)> change;
        bool linear, locked;
    };
    const auto point = PathPoint::Create(0, 0, KtID());
    point->SetLinear(false);
    point->SetLocked(false);
    // Starting curved and unlocked, SetLinear(true) gives linear and locked. Going back to curved
    // keeps the lock, so the link works in one direction only. The fourth step shows that a linear
    // point can still be unlocked explicitly, without becoming curved.
    const Step steps[] = {
        {[](PathPoint& p) { p.SetLinear(true); }, true, true},
        {[](PathPoint& p) { p.SetLinear(false); }, false, true},
        {[](PathPoint& p) { p.SetLinear(true); }, true, true},
        {[](PathPoint& p) { p.SetLocked(false); }, true, false},
        {[](PathPoint& p) { p.SetLocked(true); }, true, true},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change(*point);
        EXPECT_EQ(point->IsLinear(), steps[i].linear) << "step " << i;
        EXPECT_EQ(point->IsLocked(), steps[i].locked) << "step " << i;
    }
}

TEST(MotionPaths, CloseOnlyWithThreePointsAndKeepTheStoredFlag) {
    // Reads the flag from the serialized text, since IsClosed also depends on the number of points
    // and cannot show the flag alone.
    const auto storedFlag = [](const MotionPath& p) {
        QDomDocument doc;
        return Root(doc, p.Serialize()).firstChildElement(QStringLiteral("Closed")).text().toStdString();
    };
    MotionPath path;
    EXPECT_FALSE(path.ID().IsNull());
    EXPECT_TRUE(path.ParentID().IsNull());
    // The point is added at the end of the round, so the checks run with 0, 1 and 2 points and the
    // loop leaves the path with three.
    for (int count = 0; count < 3; ++count) {
        path.SetClosed(true);
        EXPECT_FALSE(path.IsClosed()) << count << " points";
        EXPECT_EQ(storedFlag(path), "0") << count << " points";
        path.Points().Append(PathPoint::Create(float(count), 0, path.ID()));
    }
    // The earlier requests were dropped, not remembered: the flag was still "0" at two points, so
    // closing has to be asked for again.
    path.SetClosed(true);
    EXPECT_TRUE(path.IsClosed());

    // Losing a point opens the path without touching the flag, which a third point brings back.
    path.Points().RemoveAt(2);
    EXPECT_FALSE(path.IsClosed());
    EXPECT_EQ(storedFlag(path), "1");
    path.Points().Append(PathPoint::Create(9, 9, path.ID()));
    EXPECT_TRUE(path.IsClosed());
    path.SetClosed(false);
    EXPECT_FALSE(path.IsClosed());
    EXPECT_EQ(storedFlag(path), "0");
}

TEST(MotionPaths, CopiesHaveNewIdentitiesAndIndependentValues) {
    const MotionPath source = Triangle();
    MotionPath copy(source);
    EXPECT_NE(copy.ID(), source.ID());
    // The triangle was given a parent, so a null one here shows that the copy constructor drops
    // it.
    EXPECT_TRUE(copy.ParentID().IsNull());
    EXPECT_TRUE(copy.IsClosed());
    ASSERT_EQ(copy.Points().Count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const PathPoint& c = *copy.Points()[i];
        const PathPoint& s = *source.Points()[i];
        EXPECT_NE(c.ID(), s.ID());
        // The copied points name the copy as their owner, not the source they came from.
        EXPECT_EQ(c.ParentPathID(), copy.ID());
        EXPECT_EQ(c.IsLinear(), s.IsLinear());
        EXPECT_EQ(c.IsLocked(), s.IsLocked());
        EXPECT_EQ(c.Animation().Serialize(), s.Animation().Serialize());
    }
    // Changing the copy must not reach the source. The copy gains a key at 250, while the source
    // keeps its two at 0 and 500 and its handle at (10, -5).
    copy.Points()[1]->Animation().SetKeyFrame("position", 250, KtPoint2_32f(0, 0));
    copy.Points()[0]->Animation().SetStaticValue("rightHandle", KtVector2_32f(1, 1));
    EXPECT_EQ(source.Points()[1]->Animation().KeyFrames("position").Count(), 2u);
    EXPECT_EQ(boost::get<KtVector2_32f>(source.Points()[0]->Animation().StaticValue("rightHandle")),
              KtVector2_32f(10, -5));

    // A stored flag that IsClosed does not show is copied as stored.
    MotionPath flagged = Triangle();
    // Two points remain with the flag still set, so IsClosed is false. Copying what IsClosed
    // reports would lose the flag; the third point appended to the copy below makes it closed
    // without another SetClosed call.
    flagged.Points().RemoveAt(0);
    MotionPath flaggedCopy(flagged);
    flaggedCopy.Points().Append(PathPoint::Create(0, 0, flaggedCopy.ID()));
    EXPECT_TRUE(flaggedCopy.IsClosed());

    // A single point's copy keeps its owner; the caller re-parents it.
    const auto pointCopy = PathPoint::Copy(source.Points()[0]);
    EXPECT_NE(pointCopy->ID(), source.Points()[0]->ID());
    EXPECT_EQ(pointCopy->ParentPathID(), source.ID());
    pointCopy->Animation().SetStaticValue("rightHandle", KtVector2_32f(2, 2));
    EXPECT_EQ(boost::get<KtVector2_32f>(source.Points()[0]->Animation().StaticValue("rightHandle")),
              KtVector2_32f(10, -5));
}

// Assignment splits the identity: the target keeps its own ID but takes the parent of the value
// assigned to it, so the parent set here is lost.
TEST(MotionPaths, AssignmentKeepsTheTargetsIdentityAndReparentsThePoints) {
    const MotionPath source = Triangle();
    MotionPath target;
    const KtID targetId = target.ID();
    target.SetParentID(KtID::Generate());
    target = source;
    EXPECT_EQ(target.ID(), targetId);
    EXPECT_TRUE(target.ParentID().IsNull()); // the by-value argument was a copy without an owner
    EXPECT_TRUE(target.IsClosed());
    ASSERT_EQ(target.Points().Count(), 3u);
    // The points arrive owned by the temporary copy, so assignment has to give them the target's
    // ID.
    for (const PathPointPtr& point : target.Points())
        EXPECT_EQ(point->ParentPathID(), targetId);
    EXPECT_NE(target.Points()[0]->ID(), source.Points()[0]->ID());
    // The source's points keep their owner, which would not hold if the two paths shared point
    // objects.
    for (const auto& point : source.Points())
        EXPECT_EQ(point->ParentPathID(), source.ID());

    // Points built for another path (a tool's scratch path) are taken over as they are.
    MotionPath scratch;
    // The point names the scratch path as its owner, so the check after the move shows that
    // re-parenting also happens when the source is given up.
    scratch.Points().Append(PathPoint::Create(1, 2, scratch.ID()));
    target = std::move(scratch);
    EXPECT_EQ(target.ID(), targetId);
    EXPECT_EQ(target.Points()[0]->ParentPathID(), targetId);
}

TEST(MotionPaths, XmlHoldsTheStoredFieldsAndRoundTrips) {
    const MotionPath path = Triangle();
    QDomDocument doc;
    const QDomElement root = Root(doc, path.Serialize());
    EXPECT_EQ(root.tagName(), QStringLiteral("MotionPath"));
    EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("0"));
    EXPECT_EQ(ChildTags(root), (std::vector<std::string>{"ID", "Closed", "ParentID", "Points"}));
    const QDomElement point = FirstPoint(root);
    EXPECT_EQ(point.attribute(QStringLiteral("Version")), QStringLiteral("0"));
    EXPECT_EQ(ChildTags(point),
              (std::vector<std::string>{"ID", "Linear", "Locked", "ParentPathID", "PropertyManager"}));
    EXPECT_EQ(point.firstChildElement(QStringLiteral("Linear")).text(), QStringLiteral("0"));

    // The reader starts with a point of its own. If Deserialize appended instead of replacing, the
    // count would be four, not three.
    MotionPath read;
    read.Points().Append(PathPoint::Create(0, 0, read.ID()));
    read.Deserialize(path.Serialize());
    // Unlike assignment, reading replaces the path's own ID and its parent with those in the text.
    EXPECT_EQ(read.ID(), path.ID());
    EXPECT_EQ(read.ParentID(), path.ParentID());
    EXPECT_TRUE(read.IsClosed());
    ExpectSamePoints(read, path);
    EXPECT_EQ(read.Serialize(), path.Serialize());

    // An empty path still writes "Points".
    MotionPath empty;
    QDomDocument emptyDoc;
    EXPECT_EQ(ChildTags(Root(emptyDoc, empty.Serialize())),
              (std::vector<std::string>{"ID", "Closed", "ParentID", "Points"}));
}

TEST(MotionPaths, ReadingTakesWhatTheFileSaysAndSkipsStrangers) {
    const MotionPath path = Triangle();
    MotionPath read;

    // A point's owner comes from the file, not from the enclosing path. The path's own tag is
    // compared without case, its children's tags exactly: "POINT" is a stranger and skipped.
    const KtID elsewhere = KtID::Generate();
    read.Deserialize(Edited(path, [&](QDomDocument&, QDomElement& root) {
        root.setTagName(QStringLiteral("motionpath"));
        // The handle is taken before the rename below, which must come last: after it, a lookup of
        // "Point" would skip this element. The owner is changed on the second point, which becomes
        // the first one read.
        QDomElement first = FirstPoint(root);
        first.nextSiblingElement()
            .firstChildElement(QStringLiteral("ParentPathID"))
            .firstChild()
            .setNodeValue(QString::fromStdString(elsewhere.ToStdString()));
        first.setTagName(QStringLiteral("POINT"));
    }));
    ASSERT_EQ(read.Points().Count(), 2u);
    EXPECT_EQ(read.Points()[0]->ID(), path.Points()[1]->ID());
    EXPECT_EQ(read.Points()[0]->ParentPathID(), elsewhere);

    // An unknown element ahead of the points, another under the root and an unknown attribute are
    // ignored, and the two points from the previous read are replaced by three.
    read.Deserialize(Edited(path, [](QDomDocument& doc, QDomElement& root) {
        QDomElement points = root.firstChildElement(QStringLiteral("Points"));
        points.insertBefore(doc.createElement(QStringLiteral("Note")), points.firstChild());
        root.appendChild(doc.createElement(QStringLiteral("Extra")));
        root.setAttribute(QStringLiteral("Extra"), 1);
    }));
    ExpectSamePoints(read, path);

    // A missing "Points" element and an empty one read alike, as no points and no error. The text
    // still has "Closed" set, but IsClosed is false without three points.
    for (const bool withPointsElement : {false, true}) {
        read.Deserialize(Edited(path, [&](QDomDocument&, QDomElement& root) {
            QDomElement points = root.firstChildElement(QStringLiteral("Points"));
            if (withPointsElement)
                while (!points.firstChild().isNull())
                    points.removeChild(points.firstChild());
            else
                root.removeChild(points);
        }));
        EXPECT_EQ(read.ID(), path.ID());
        EXPECT_TRUE(read.Points().IsEmpty());
        EXPECT_FALSE(read.IsClosed());
    }
}

TEST(MotionPaths, ReadErrorsLeaveThePathAsItWas) {
    using Edit = std::function<void(QDomDocument&, QDomElement&)>;
    // Builds an edit that removes a named child of whatever element it is given, so it serves the
    // path directly and a point through inPoint. The lambda keeps just the pointer to the name,
    // which is fine for string literals.
    const auto removeChild = [](const char* name) -> Edit {
        return [=](QDomDocument&, QDomElement& e) {
            e.removeChild(e.firstChildElement(QString::fromLatin1(name)));
        };
    };
    // Turns an edit of a point into an edit of the root. The first point stays intact, so the bad
    // one has a valid point ahead of it in the text.
    const auto inPoint = [](Edit edit) -> Edit {
        return [=](QDomDocument& doc, QDomElement& root) {
            QDomElement point = FirstPoint(root).nextSiblingElement(); // the second point
            edit(doc, point);
        };
    };
    // Properties are stored as elements named after their key under "PropertyManager". The edit
    // expects a point, so it is wrapped in inPoint.
    const auto removeProperty = [](const char* key) -> Edit {
        return [=](QDomDocument&, QDomElement& point) {
            QDomElement manager = point.firstChildElement(QStringLiteral("PropertyManager"));
            manager.removeChild(manager.firstChildElement(QString::fromLatin1(key)));
        };
    };
    // The error is compared as a whole string, line breaks included, so a change of wording in a
    // message needs a change here.
    struct Case {
        const char* what;
        Edit edit;
        std::string error;
    };
    // The first cases damage the path's own element, the later ones its second point. Removing the
    // whole "PropertyManager" is expected to give the error for "position", in the same form as
    // for a single lost property, not "Missing element".
    const Case cases[] = {
        {"another tag", [](QDomDocument&, QDomElement& e) { e.setTagName(QStringLiteral("Path")); },
         "Wrong tag name\nMotionPath"},
        {"no version", [](QDomDocument&, QDomElement& e) { e.removeAttribute(QStringLiteral("Version")); },
         "MotionPath is missing attribute Version\n"},
        {"newer path", [](QDomDocument&, QDomElement& e) { e.setAttribute(QStringLiteral("Version"), 1); },
         "newer"},
        {"no ID", removeChild("ID"), "Missing element\nID"},
        {"no Closed", removeChild("Closed"), "Missing element\nClosed"},
        {"no ParentID", removeChild("ParentID"), "Missing element\nParentID"},
        {"ParentID in other case",
         [](QDomDocument&, QDomElement& e) {
             e.firstChildElement(QStringLiteral("ParentID")).setTagName(QStringLiteral("parentid"));
         },
         "Missing element\nParentID"},
        {"bad identifier",
         [](QDomDocument&, QDomElement& e) {
             e.firstChildElement(QStringLiteral("ID")).firstChild().setNodeValue(QStringLiteral("x"));
         },
         "Cannot construct KtID from string"},
        {"flag text",
         [](QDomDocument&, QDomElement& e) {
             e.firstChildElement(QStringLiteral("Closed")).firstChild().setNodeValue(QStringLiteral("yes"));
         },
         "bad_lexical_cast"},
        {"newer point",
         inPoint([](QDomDocument&, QDomElement& p) { p.setAttribute(QStringLiteral("Version"), 1); }),
         "newer"},
        {"point without version",
         inPoint([](QDomDocument&, QDomElement& p) { p.removeAttribute(QStringLiteral("Version")); }),
         "Point is missing attribute Version\n"},
        {"point without Locked", inPoint(removeChild("Locked")), "Missing element\nLocked"},
        {"point without ParentPathID", inPoint(removeChild("ParentPathID")), "Missing element\nParentPathID"},
        {"point without properties", inPoint(removeChild("PropertyManager")), "9 position"},
        {"point without leftHandle", inPoint(removeProperty("leftHandle")), "9 leftHandle"},
        {"point without rightHandle", inPoint(removeProperty("rightHandle")), "9 rightHandle"},
    };
    const MotionPath source = Triangle();
    for (const Case& c : cases) {
        MotionPath path = Triangle();
        // Leaves the target with two points and IDs unlike the source's, so any field or point
        // taken over before the error would show in the comparison with the earlier text.
        path.Points().RemoveAt(0);
        const std::wstring before = path.Serialize();
        // Equal text alone would not reveal a point rebuilt with the same content, so the pointer
        // is compared too: the path must still hold the same object.
        const PathPointPtr kept = path.Points()[0];
        const std::wstring text = Edited(source, c.edit);
        EXPECT_EQ(ReadFailure([&] { path.Deserialize(text); }), c.error) << c.what;
        EXPECT_EQ(path.Serialize(), before) << c.what;
        EXPECT_EQ(path.Points()[0], kept) << c.what;
    }
}

} // namespace
