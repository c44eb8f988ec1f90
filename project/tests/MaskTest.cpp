/*
 * Checks masks: their defaults, copying, XML form and behaviour when reading fails. A mask
 * combines its own fields, a property manager that also holds its modes, and a path with points,
 * and these parts refer to each other by ID. Shaped builds a mask far from the defaults, Edited
 * turns it into altered XML text, and ExpectSameMask compares two masks part by part. The tests
 * then read such text both into a new mask through CreateFromXml and into a live one through
 * Deserialize, because the two differ in what they keep.
 */
#include <project/testing/LayerTestSupport.h>

#include <project/Mask.h>

#include <boost/variant/get.hpp>

#include <functional>

using namespace layertest;
using kcore::matl::KtPoint2_32f;

namespace {

// boost::get does not convert, so a property stored as an int or a double throws here. The helper
// thus checks the stored type along with the value.
float Float(const PropertyManager& manager, const char* key) {
    return boost::get<float>(manager.StaticValue(key));
}

// A mask owned by a layer, renamed, hidden, with a keyed opacity and a closed three-point outline.
MaskPtr Shaped() {
    MaskPtr mask = Mask::Create(L"Outline \u00e9");
    mask->SetParentLayerID(KtID::Generate());
    mask->SetVisible(false);
    mask->SetBlendMode(MaskBlendIntersect);
    mask->SetFeatherMode(MaskFeatherOut);
    mask->SetInverted(true);
    mask->Animation().SetKeyFrame("opacity", 0, 20.0f);
    mask->Animation().SetKeyFrame("opacity", 1000, 80.0f);
    // Points are appended inside EditPath and carry the ID of the path they join, the link that
    // the copy test later expects to be renewed.
    for (auto [x, y] : {std::pair{-10.0f, -10.0f}, {10.0f, -10.0f}, {0.0f, 10.0f}})
        mask->EditPath(
            [&](MotionPath& path) { path.Points().Append(PathPoint::Create(x, y, mask->Path().ID())); });
    // A key on a single point puts animation below the path level too, so a copy or a read that
    // handled only the mask's own properties would show a difference.
    mask->PathPoints()[2]->Animation().SetKeyFrame("position", 500, KtPoint2_32f(0, 30));
    mask->EditPath([&](MotionPath& path) { path.SetClosed(true); });
    return mask;
}

// Runs an edit on the parsed form of a mask and returns the text. The document is passed by
// reference along with its root, so an edit can also replace it entirely, as the "not XML" case
// does; the mask itself is const and stays untouched.
std::wstring Edited(const Mask& mask, const std::function<void(QDomDocument&, QDomElement&)>& edit) {
    QDomDocument doc;
    QDomElement root = Root(doc, mask.Serialize());
    edit(doc, root);
    return Text(doc);
}

// Properties and path are compared as serialized text, which takes in key frames and points. The
// blend mode, feather mode and inversion need no lines of their own, since they are stored as
// properties.
void ExpectSameMask(const Mask& actual, const Mask& expected) {
    EXPECT_EQ(actual.ID(), expected.ID());
    EXPECT_EQ(actual.Name(), expected.Name());
    EXPECT_EQ(actual.IsVisible(), expected.IsVisible());
    EXPECT_EQ(actual.ParentLayerID(), expected.ParentLayerID());
    EXPECT_EQ(actual.Animation().Serialize(), expected.Animation().Serialize());
    EXPECT_EQ(actual.Path().Serialize(), expected.Path().Serialize());
}

// Pins the state of a new mask, including which properties can be animated and how the mode
// accessors relate to them.
TEST(Masks, StartVisibleAddingBothSidesWithAnEmptyOutlineOfTheirOwn) {
    const MaskPtr mask = Mask::Create(L"Mask");
    EXPECT_FALSE(mask->ID().IsNull());
    // Identity comes from the ID and not from the name: two masks may share a name.
    EXPECT_NE(Mask::Create(L"Mask")->ID(), mask->ID());
    EXPECT_EQ(mask->Name(), L"Mask");
    EXPECT_EQ(mask->BlendMode(), MaskBlendAdd);
    EXPECT_EQ(mask->FeatherMode(), MaskFeatherBoth);
    EXPECT_FALSE(mask->IsInverted());
    EXPECT_TRUE(mask->IsVisible());
    EXPECT_TRUE(mask->ParentLayerID().IsNull());
    EXPECT_EQ(mask->Path().ParentID(), mask->ID());
    EXPECT_TRUE(mask->PathPoints().IsEmpty());
    EXPECT_FALSE(mask->Path().IsClosed());

    const PropertyManager& p = mask->Animation();
    // The list is compared in order, so this also fixes the sequence in which the properties are
    // created.
    EXPECT_EQ(p.PropertyNames(),
              (std::vector<std::string>{"opacity", "expansion", "feather", "roundness", "featherMode",
                                        "inverted", "blendMode", "motionPath"}));
    EXPECT_EQ(Float(p, "opacity"), 100.0f);
    for (const char* key : {"expansion", "feather", "roundness"})
        EXPECT_EQ(Float(p, key), 0.0f) << key;
    EXPECT_TRUE(boost::get<bool>(p.StaticValue("motionPath")));
    for (const char* key : {"opacity", "expansion", "feather", "roundness", "motionPath"})
        EXPECT_TRUE(p.CanAnimate(key)) << key;
    // The three modes take no key frames, which is why their accessors can work with the static
    // value alone.
    for (const char* key : {"featherMode", "inverted", "blendMode"})
        EXPECT_FALSE(p.CanAnimate(key)) << key;

    // The mode accessors work on the static values.
    mask->SetBlendMode(MaskBlendDarken);
    mask->SetFeatherMode(MaskFeatherIn);
    mask->SetInverted(true);
    // The modes are held as plain ints, 6 for MaskBlendDarken and 0 for MaskFeatherIn, and these
    // numbers are what the accessors translate.
    EXPECT_EQ(boost::get<int>(p.StaticValue("blendMode")), 6);
    EXPECT_EQ(boost::get<int>(p.StaticValue("featherMode")), 0);
    EXPECT_TRUE(boost::get<bool>(p.StaticValue("inverted")));
    // The manager accepts a value of another type without complaint. The mismatch surfaces only
    // when BlendMode asks for an int and finds a float.
    mask->Animation().SetStaticValue("blendMode", 1.0f);
    EXPECT_THROW(mask->BlendMode(), boost::bad_get);

    mask->SetName(L"");
    EXPECT_EQ(mask->Name(), L"");
    // No owner was set on this mask, so this shows that clearing an owner that is already null
    // leaves it null.
    mask->ClearParentLayerID();
    EXPECT_TRUE(mask->ParentLayerID().IsNull());
}

// A copy gets a new ID for itself, its path and each point, with the links between them moved to
// the new IDs. Only the owner's ID is carried over, so the copy belongs to the same layer.
TEST(Masks, CopiesTakeNewIdentitiesAndKeepTheirOwner) {
    const MaskPtr source = Shaped();
    const MaskPtr copy = Mask::Copy(source);
    EXPECT_NE(copy->ID(), source->ID());
    EXPECT_NE(copy->Path().ID(), source->Path().ID());
    EXPECT_EQ(copy->Path().ParentID(), copy->ID());
    // The source is checked as well, because relinking a path shared between the two masks would
    // have redirected the source's outline to the copy.
    EXPECT_EQ(source->Path().ParentID(), source->ID());
    EXPECT_EQ(copy->ParentLayerID(), source->ParentLayerID());
    EXPECT_EQ(copy->Name(), source->Name());
    EXPECT_EQ(copy->IsVisible(), source->IsVisible());
    EXPECT_EQ(copy->BlendMode(), MaskBlendIntersect);
    EXPECT_TRUE(copy->Path().IsClosed());
    ASSERT_EQ(copy->PathPoints().Count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(copy->PathPoints()[i]->ID(), source->PathPoints()[i]->ID());
        EXPECT_EQ(copy->PathPoints()[i]->ParentPathID(), copy->Path().ID());
    }
    // Time 500 lies between the existing keys at 0 and 1000, so it adds a third key to the copy.
    // The source still counting two proves that the managers are not shared.
    copy->Animation().SetKeyFrame("opacity", 500, 50.0f);
    copy->SetInverted(false);
    EXPECT_EQ(source->Animation().KeyFrames("opacity").Count(), 2u);
    EXPECT_TRUE(source->IsInverted());
}

// Covers the written layout and both ways of reading it, into a new mask and over an existing one.
TEST(Masks, XmlHoldsEveryFieldAndRoundTrips) {
    const MaskPtr mask = Shaped();
    QDomDocument doc;
    const QDomElement root = Root(doc, mask->Serialize());
    EXPECT_EQ(root.tagName(), QStringLiteral("Mask"));
    EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("0"));
    EXPECT_EQ(ChildTags(root), (std::vector<std::string>{"ID", "Name", "Visible", "LayerID", "MotionPath",
                                                         "PropertyManager"}));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("LayerID")).text().toStdString(),
              mask->ParentLayerID().ToStdString());

    const MaskPtr read = Mask::CreateFromXml(mask->Serialize());
    ExpectSameMask(*read, *mask);
    EXPECT_EQ(read->BlendMode(), MaskBlendIntersect);
    EXPECT_EQ(read->FeatherMode(), MaskFeatherOut);
    EXPECT_TRUE(read->IsInverted());
    EXPECT_TRUE(read->Path().IsClosed());

    // Deserialize replaces everything of a live mask; its path object stays the one callers hold.
    const MaskPtr target = Mask::Create(L"other");
    // The reference is taken before the read on purpose. Afterwards it must still be the mask's
    // path but report the ID from the XML, so the path is refilled in place and not exchanged.
    const MotionPath& path = target->Path();
    target->Deserialize(mask->Serialize());
    ExpectSameMask(*target, *mask);
    EXPECT_EQ(&target->Path(), &path);
    EXPECT_EQ(path.ID(), mask->Path().ID());
    EXPECT_EQ(target->BlendMode(), MaskBlendIntersect);
}

// The MotionPath element is optional, and its absence means different things: a new mask gets an
// empty outline, a live one keeps the outline it has.
TEST(Masks, AnElementWithoutOutlineKeepsOrMakesAnEmptyOne) {
    const MaskPtr mask = Shaped();
    const std::wstring text = Edited(*mask, [](QDomDocument&, QDomElement& root) {
        root.removeChild(root.firstChildElement(QStringLiteral("MotionPath")));
    });
    const MaskPtr read = Mask::CreateFromXml(text);
    EXPECT_EQ(read->ID(), mask->ID());
    EXPECT_FALSE(read->Path().ID().IsNull());
    EXPECT_NE(read->Path().ID(), mask->Path().ID());
    // This fallback path has an ID but no parent, unlike the path of a mask made by Mask::Create,
    // which names its mask. Code that goes from a path to its mask must allow for a null parent
    // here.
    EXPECT_TRUE(read->Path().ParentID().IsNull());
    EXPECT_TRUE(read->PathPoints().IsEmpty());
    EXPECT_FALSE(read->Path().IsClosed());

    const MaskPtr live = Shaped();
    const std::wstring pathBefore = live->Path().Serialize();
    live->Deserialize(text);
    EXPECT_EQ(live->ID(), mask->ID());
    // The mask has taken the ID from the text while its outline is unchanged, so the rest of the
    // element is still applied when the outline is absent.
    EXPECT_EQ(live->Path().Serialize(), pathBefore);
}

// Each kind of damage must give the same error from both ways of reading, and a live mask must
// come out of the failure exactly as it went in.
TEST(Masks, ReadErrorsLeaveTheMaskAsItWas) {
    using Edit = std::function<void(QDomDocument&, QDomElement&)>;
    // The returned edit captures the name as a pointer, which stays valid because the callers pass
    // string literals.
    const auto removeChild = [](const char* name) -> Edit {
        return [=](QDomDocument&, QDomElement& e) {
            e.removeChild(e.firstChildElement(QString::fromLatin1(name)));
        };
    };
    const auto removeProperty = [](const char* key) -> Edit {
        return [=](QDomDocument&, QDomElement& e) {
            QDomElement manager = e.firstChildElement(QStringLiteral("PropertyManager"));
            manager.removeChild(manager.firstChildElement(QString::fromLatin1(key)));
        };
    };
    struct Case {
        const char* what;
        Edit edit;
        std::string error;
    };
    // Without a PropertyManager element the complaint is about opacity, the first property, so the
    // element's absence shows up as missing properties. In the "not XML" case the emptied document
    // has no root, and the reader reports that as a wrong tag.
    const Case cases[] = {
        {"another tag", [](QDomDocument&, QDomElement& e) { e.setTagName(QStringLiteral("Masks")); },
         "Wrong tag name\nMask"},
        {"no version", [](QDomDocument&, QDomElement& e) { e.removeAttribute(QStringLiteral("Version")); },
         "Mask is missing attribute Version\n"},
        {"newer", [](QDomDocument&, QDomElement& e) { e.setAttribute(QStringLiteral("Version"), 1); },
         "newer"},
        {"no ID", removeChild("ID"), "Missing element\nID"},
        {"no Name", removeChild("Name"), "Missing element\nName"},
        {"no Visible", removeChild("Visible"), "Missing element\nVisible"},
        {"no LayerID", removeChild("LayerID"), "Missing element\nLayerID"},
        {"visible text",
         [](QDomDocument&, QDomElement& e) {
             // Parsing a bool with lexical_cast accepts 0 or 1 only, so "true" is refused.
             e.firstChildElement(QStringLiteral("Visible")).firstChild().setNodeValue(QStringLiteral("true"));
         },
         "bad_lexical_cast"},
        {"bad layer identifier",
         [](QDomDocument&, QDomElement& e) {
             e.firstChildElement(QStringLiteral("LayerID"))
                 .firstChild()
                 .setNodeValue(QStringLiteral("layer"));
         },
         "Cannot construct KtID from string"},
        {"broken outline",
         [](QDomDocument&, QDomElement& e) {
             QDomElement path = e.firstChildElement(QStringLiteral("MotionPath"));
             // The damage sits one level down, inside the outline. The path reader's own message
             // must reach the caller unchanged.
             path.removeChild(path.firstChildElement(QStringLiteral("Closed")));
         },
         "Missing element\nClosed"},
        {"no properties", removeChild("PropertyManager"), "9 opacity"},
        {"no motionPath", removeProperty("motionPath"), "9 motionPath"},
        {"no blendMode", removeProperty("blendMode"), "9 blendMode"},
        {"not XML", [](QDomDocument& doc, QDomElement&) { doc = QDomDocument(); }, "Wrong tag name\nMask"},
    };
    // One source serves all cases, since Edited changes a parsed copy of its text.
    const MaskPtr source = Shaped();
    for (const Case& c : cases) {
        const std::wstring text = Edited(*source, c.edit);
        EXPECT_EQ(ReadFailure([&] { Mask::CreateFromXml(text); }), c.error) << c.what;

        const MaskPtr live = Mask::Create(L"live");
        // The live mask gets a point so that a read which cleared or replaced the outline before
        // failing would be visible in the comparison.
        live->EditPath(
            [&](MotionPath& path) { path.Points().Append(PathPoint::Create(1, 1, live->Path().ID())); });
        const std::wstring before = live->Serialize();
        EXPECT_EQ(ReadFailure([&] { live->Deserialize(text); }), c.error) << c.what;
        // In the "no blendMode" case the ID, name and outline in the text are all valid. A reader
        // that stored them before checking the properties would leave a mixture of both masks, and
        // the text would differ from the one saved before.
        EXPECT_EQ(live->Serialize(), before) << c.what;
    }

    // The mask's own tag is compared without case.
    const std::wstring shouted =
        Edited(*source, [](QDomDocument&, QDomElement& e) { e.setTagName(QStringLiteral("MASK")); });
    EXPECT_EQ(Mask::CreateFromXml(shouted)->ID(), source->ID());
}

} // namespace
