/*
 * Checks the text layer: its box, transforms, linked list of tokens, shared text formats, cloning
 * and layer references. Characters point to Format objects that the layer's table shares by value,
 * while paragraph tokens carry a justification and no format. Text is built with AppendToken or
 * inside EditText and read back by following Next from First, which Walk turns into comparable
 * values. The tests that need a composition put the layer into the fixture's project with Add
 * first; the others work on a free-standing layer.
 */
#include <project/testing/EffectTestSupport.h>
#include <project/testing/LayerTestSupport.h>

#include <project/EffectInstance.h>
#include <project/PointLayer.h>
#include <project/TextLayer.h>

#include <boost/variant/get.hpp>

#include <cmath>
#include <limits>

using namespace layertest;
using kcore::KtColorRGBA_32f;
using Token = TextLayer::Token;
using Format = TextLayer::Format;

namespace {

// The two colours differ in green and blue, so the G channel alone tells fill from stroke in the
// tests below.
const KtColorRGBA_32f kWhite{1, 1, 1, 1};
const KtColorRGBA_32f kRed{1, 0, 0, 1};

class TextLayers : public LayerFixture {
protected:
    // Registers a new effect plug-in with the fixture and returns it; pickers names its properties
    // that refer to a layer. The fixture's list shares ownership, so the plug-in lives until both
    // that list and the caller let go of it.
    std::shared_ptr<FakePlugin> Plugin(std::vector<std::string> pickers = {}) {
        auto plugin = std::make_shared<FakePlugin>(AbstractPlugin::TypeVideoEffect, std::move(pickers));
        plugins->plugins.Append(plugin);
        return plugin;
    }
};

// The text of a layer as (type, character or justification, format) per token, walking Next, and
// checking the Previous links and Last on the way.
struct Written {
    // 0 for a character and 1 for a paragraph, as the literals in the expected lists have it.
    int type;
    int value;
    // Compared by address, so two equal but separate formats count as different. It does not own
    // the format: something else must keep that alive while the value is in use.
    const Format* format;
    bool operator==(const Written&) const = default;
};
// For an empty text the loop does not run, previous stays null and Last must be null as well. A
// broken back link is reported as a failure, but the walk goes on and still returns the tokens.
std::vector<Written> Walk(const TextLayer::TokenList& text) {
    std::vector<Written> tokens;
    std::shared_ptr<Token> previous;
    for (auto t = text.First(); t; t = t->Next()) {
        // On the first round previous is null, so the first token must have no predecessor.
        EXPECT_EQ(t->Previous(), previous);
        tokens.push_back({t->Type(),
                          t->Type() == TextLayer::Paragraph ? int(t->Justification()) : int(t->Character()),
                          t->Format().get()});
        previous = t;
    }
    EXPECT_EQ(text.Last(), previous);
    return tokens;
}

// "Hi" in format a, then a new right-aligned paragraph with "!" in format b.
void Fill(TextLayer& layer, const TextLayer::FormatPtr& a, const TextLayer::FormatPtr& b) {
    // Gives five tokens with the indices 0 to 4, paragraphs at 0 and 3. The null KtID asks the
    // factory for a fresh ID for each token.
    layer.AppendToken(TextLayer::CreateParagraphToken(TextLayer::Left, KtID()));
    layer.AppendToken(TextLayer::CreateCharToken(u'H', a, KtID()));
    layer.AppendToken(TextLayer::CreateCharToken(u'i', a, KtID()));
    layer.AppendToken(TextLayer::CreateParagraphToken(TextLayer::Right, KtID()));
    layer.AppendToken(TextLayer::CreateCharToken(u'!', b, KtID()));
}

TEST_F(TextLayers, ANewLayerHasItsBoxAroundTheOriginAndTheSurfaceProperties) {
    const auto layer = TextLayer::Create(L"New Text", 400, 300);
    EXPECT_EQ(layer->Type(), LayerType::TextLayer);
    EXPECT_FALSE(layer->HasAudio());
    EXPECT_TRUE(layer->HasVideo());
    EXPECT_EQ(layer->Name(), L"New Text");
    EXPECT_EQ(layer->Dimensions(), LayerDimensions::Dimensions2D);
    EXPECT_EQ(layer->Text().First(), nullptr);
    EXPECT_TRUE(layer->Text().Last() == nullptr);
    EXPECT_TRUE(layer->Formats().IsEmpty());
    EXPECT_TRUE(layer->Effects().IsEmpty());
    EXPECT_TRUE(layer->Masks().IsEmpty());
    EXPECT_FALSE(layer->IsEditingMode());
    EXPECT_EQ(layer->CursorPosition(), nullptr);
    EXPECT_EQ(layer->SelectionStart(), nullptr);
    EXPECT_EQ(layer->SelectionEnd(), nullptr);
    EXPECT_EQ(layer->CursorRenderPosition(), TextLayer::AfterToken);

    const PropertyManager& p = layer->Animation();
    // Compares the names in order, so a property that is added, dropped or moved shows up here.
    EXPECT_EQ(p.PropertyNames(), (std::vector<std::string>{"anchorPoint",
                                                           "position",
                                                           "scale",
                                                           "scaleLinked",
                                                           "orientation",
                                                           "rotationX",
                                                           "rotationY",
                                                           "rotationZ",
                                                           "opacity",
                                                           "illuminated",
                                                           "receiveShadows",
                                                           "shadowColor",
                                                           "castShadows",
                                                           "castShadowsIfLayerDisabled",
                                                           "billboardedShadows",
                                                           "billboardedLights",
                                                           "matAmbient",
                                                           "matDiffuse",
                                                           "matSpecular",
                                                           "matShininess",
                                                           "matEmissiveColor"}));
    EXPECT_TRUE(p.IsSpatial("anchorPoint"));
    EXPECT_TRUE(p.IsSpatial("position"));
    EXPECT_FALSE(p.IsSpatial("scale"));
    // boost::get throws when the variant holds another type, so these lines check the type of a
    // value along with the value. Scale is in percent: 100 means unchanged.
    EXPECT_EQ(boost::get<Scale3D>(p.StaticValue("scale")).Y, 100.0);
    EXPECT_EQ(boost::get<float>(p.StaticValue("matDiffuse")), 50.0f);
    EXPECT_EQ(boost::get<KtColorRGBA_32f>(p.StaticValue("shadowColor")).A, 1.0f);
    EXPECT_TRUE(boost::get<bool>(p.StaticValue("receiveShadows")));
    EXPECT_FALSE(p.CanAnimate("castShadowsIfLayerDisabled"));
    EXPECT_TRUE(p.CanAnimate("matEmissiveColor"));

    struct Box {
        int width, height;
        float minX, maxX, minY, maxY, w, h;
    };
    // The box reaches half the size to either side of the origin, and halves are not rounded: 401
    // gives -200.5 to 200.5. A negative width is taken literally, so -10 gives a minimum of 5, a
    // maximum of -5 and a width of -10.
    for (const Box& b :
         {Box{400, 300, -200, 200, -150, 150, 400, 300}, Box{401, 3, -200.5f, 200.5f, -1.5f, 1.5f, 401, 3},
          Box{-10, 4, 5, -5, -2, 2, -10, 4}}) { // creation does not reorder
        const auto l = TextLayer::Create(L"t", b.width, b.height);
        EXPECT_EQ(l->MinX(), b.minX) << b.width;
        EXPECT_EQ(l->MaxX(), b.maxX) << b.width;
        EXPECT_EQ(l->MinY(), b.minY) << b.width;
        EXPECT_EQ(l->MaxY(), b.maxY) << b.width;
        EXPECT_EQ(l->Width(), b.w) << b.width;
        EXPECT_EQ(l->Height(), b.h) << b.width;
    }
}

// A setter that would push one edge past the other exchanges the two. With X from -200.5 to 200.5,
// SetMaxX(-500) leaves -500 as the minimum and the old minimum -200.5 as the maximum.
TEST_F(TextLayers, BoxSettersKeepMinBelowMax) {
    struct Case {
        const char* what;
        // A pointer to the setter lets one loop drive all four of them.
        void (TextLayer::*set)(float);
        float value;
        float minX, maxX, minY, maxY;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"max below min", &TextLayer::SetMaxX, -500, -500, -200.5f, -1.5f, 1.5f},
        {"min above max", &TextLayer::SetMinX, 300, 200.5f, 300, -1.5f, 1.5f},
        {"plain min", &TextLayer::SetMinX, -300, -300, 200.5f, -1.5f, 1.5f},
        {"y pair", &TextLayer::SetMinY, 10, -200.5f, 200.5f, 1.5f, 10},
        {"max y", &TextLayer::SetMaxY, -2, -200.5f, 200.5f, -2, -1.5f},
    };
    for (const Case& c : cases) {
        // Every case starts from a new box, since an exchange would otherwise carry over into the
        // next one.
        const auto layer = TextLayer::Create(L"t", 401, 3);
        (layer.get()->*c.set)(c.value);
        EXPECT_EQ(layer->MinX(), c.minX) << c.what;
        EXPECT_EQ(layer->MaxX(), c.maxX) << c.what;
        EXPECT_EQ(layer->MinY(), c.minY) << c.what;
        EXPECT_EQ(layer->MaxY(), c.maxY) << c.what;
    }
    const auto layer = TextLayer::Create(L"t", 401, 3);
    layer->SetMaxX(-500);
    // The edges are now -500 and -200.5, and their distance is 299.5.
    EXPECT_EQ(layer->Width(), 299.5f);
    layer->SetMinX(nan); // never compares greater: stays where it was set
    // NaN is unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(layer->MinX()));
    EXPECT_EQ(layer->MaxX(), -200.5f);

    // A text layer does not take Unrolled3D and keeps the dimensions it had, without throwing;
    // Plane3D is accepted.
    layer->SetDimensions(LayerDimensions::Unrolled3D);
    EXPECT_EQ(layer->Dimensions(), LayerDimensions::Dimensions2D);
    layer->SetDimensions(LayerDimensions::Plane3D);
    EXPECT_EQ(layer->Dimensions(), LayerDimensions::Plane3D);
}

TEST_F(TextLayers, TransformsHaveNoCentringAndTheAnchorKeepsItsDepth) {
    const auto layer = Add(TextLayer::Create(L"t", 400, 300));
    // Uses a different number on each axis, so that mixed-up axes show.
    layer->Animation().SetStaticValue("position", KtPoint3_32f(5, 6, 7));
    layer->Animation().SetStaticValue("scale", Scale3D{100, 200, 100});
    // Scale 100, 200, 100 becomes the factors 1, 2, 1. Elements 3, 7 and 11 hold the translation,
    // which is the bare position: it is not scaled, and no half width or height of the 400 by 300
    // box is added to it.
    KtMatrix44_32f expected = S(1, 2, 1);
    expected[3] = 5;
    expected[7] = 6;
    expected[11] = 7;
    ExpectMatrixNear(layer->TransformationAtTime(0, project, false), expected);

    layer->Animation().SetStaticValue("anchorPoint", KtPoint3_32f(10, 20, 30));
    // X and Y of the anchor are negated but Z is not: 10, 20, 30 becomes a shift by -10, -20, 30.
    ExpectMatrixNear(layer->OriginAtTime(0, project), T(-10, -20, 30));
    // The translation passed in has no influence; the result equals a default-constructed matrix.
    ExpectMatrixNear(layer->AlignToMotion(T(1, 2, 3), 40, project, true), KtMatrix44_32f());

    // This layer names a composition that the project does not have. The message ends in a random
    // ID, so only its beginning is compared: rfind with position 0 returns 0 exactly when the text
    // starts with that prefix.
    const auto stray = TextLayer::Create(L"stray", 10, 10);
    stray->SetParentComposition(KtID::Generate());
    EXPECT_EQ(ThrownMessage([&] {
                  stray->TransformationAtTime(0, project, false);
              }).rfind("Composition not found for ID: ", 0),
              0u);
}

TEST_F(TextLayers, TokenFactoriesAndAppending) {
    const auto f = std::make_shared<Format>();
    const auto a = TextLayer::CreateCharToken(0x41, f, KtID());
    // Same character and format as a, yet it must get an ID of its own.
    const auto b = TextLayer::CreateCharToken(0x41, f, KtID());
    EXPECT_FALSE(a->ID().IsNull());
    EXPECT_NE(a->ID(), b->ID());
    EXPECT_EQ(a->Type(), TextLayer::Character);
    EXPECT_EQ(a->Character(), 0x41);
    EXPECT_EQ(a->Format(), f);
    EXPECT_EQ(a->Next(), nullptr);
    EXPECT_TRUE(a->Previous() == nullptr);
    const KtID id = KtID::Generate();
    // An ID that is not null is used as given. The factory also takes the highest 16-bit code and
    // a null format.
    EXPECT_EQ(TextLayer::CreateCharToken(0xFFFF, nullptr, id)->ID(), id);
    const auto p = TextLayer::CreateParagraphToken(TextLayer::Right, KtID());
    EXPECT_EQ(p->Type(), TextLayer::Paragraph);
    // Right has the value 2, which is also what Walk reports for such a paragraph.
    EXPECT_EQ(p->Justification(), 2);
    EXPECT_EQ(p->Format(), nullptr);
    EXPECT_EQ(TextLayer::CreateParagraphToken(TextLayer::Center, id)->ID(), id);

    const auto layer = TextLayer::Create(L"t", 10, 10);
    // EditText hands the callback a writer for the layer's text. The first Append must make a both
    // first and last with no neighbours, and the next two must link p and b behind it.
    layer->EditText([&](TextLayer::TextWriter& list) {
        list.Append(a);
        EXPECT_EQ(list.First(), a);
        EXPECT_EQ(list.Last(), a);
        EXPECT_TRUE(a->Previous() == nullptr);
        EXPECT_EQ(a->Next(), nullptr);
        list.Append(p);
        list.Append(b);
    });
    // The outer entries look alike because a and b share character and format; only their IDs
    // differ.
    EXPECT_EQ(Walk(layer->Text()),
              (std::vector<Written>{{0, 0x41, f.get()}, {1, 2, nullptr}, {0, 0x41, f.get()}}));
}

// The tokens form a chain of shared pointers. If each token released its successor from its own
// destructor, the calls would nest a million deep, so the chain has to be taken apart iteratively.
TEST_F(TextLayers, ALongTextIsReleasedWithoutExhaustingTheStack) {
    auto layer = TextLayer::Create(L"t", 10, 10);
    const auto f = std::make_shared<Format>();
    for (int i = 0; i < 1'000'000; ++i)
        layer->AppendToken(TextLayer::CreateCharToken(u'x', f, KtID()));
    // A token somebody still holds keeps its tail.
    auto held = layer->Text().First();
    // Moves on to the token with index 10, so the ten tokens before it are no longer held from
    // here.
    for (int i = 0; i < 10; ++i)
        held = held->Next();
    layer.reset();
    // Counts what can still be reached after the layer is gone: the held token and everything
    // behind it, 999,990 tokens.
    int tail = 0;
    for (auto t = held; t; t = t->Next())
        ++tail;
    EXPECT_EQ(tail, 1'000'000 - 10);
    held.reset();
    // Every token held a reference to f. Only the local one is left, so all million tokens have
    // been destroyed.
    EXPECT_EQ(f.use_count(), 1);
}

// TextFormat looks for an entry with equal values and adds a new one only when there is none, so
// equal requests return the same object.
TEST_F(TextLayers, FormatsAreSharedByValue) {
    const auto layer = TextLayer::Create(L"t", 10, 10);
    const auto first = layer->TextFormat(L"DejaVu Sans", L"Book", 24, kWhite, kRed, 1.5f, 0, 1);
    EXPECT_EQ(layer->TextFormat(L"DejaVu Sans", L"Book", 24, kWhite, kRed, 1.5f, 0, 1), first);
    EXPECT_EQ(layer->Formats().Count(), 1u);
    EXPECT_FALSE(first->ID.IsNull());
    EXPECT_EQ(first->FillColor.G, 1.0f); // the fourth argument is the fill colour
    EXPECT_EQ(first->StrokeColor.G, 0.0f);
    EXPECT_EQ(first->StrokeWidth, 1.5f);
    EXPECT_EQ(first->Leading, 1.0f);

    // Each variant departs from the first format in a single field, so a field left out of the
    // comparison makes exactly one case fail. Family names are compared with regard to case.
    struct Variant {
        const char* what;
        std::wstring family, style;
        int size;
        KtColorRGBA_32f fill, stroke;
        float width, tracking, leading;
    };
    const Variant variants[] = {
        {"family case", L"dejavu sans", L"Book", 24, kWhite, kRed, 1.5f, 0, 1},
        {"style", L"DejaVu Sans", L"Bold", 24, kWhite, kRed, 1.5f, 0, 1},
        {"size", L"DejaVu Sans", L"Book", 25, kWhite, kRed, 1.5f, 0, 1},
        {"fill", L"DejaVu Sans", L"Book", 24, kRed, kRed, 1.5f, 0, 1},
        {"stroke alpha", L"DejaVu Sans", L"Book", 24, kWhite, {1, 0, 0, 0.5f}, 1.5f, 0, 1},
        {"stroke width", L"DejaVu Sans", L"Book", 24, kWhite, kRed, 2, 0, 1},
        {"tracking", L"DejaVu Sans", L"Book", 24, kWhite, kRed, 1.5f, 0.1f, 1},
        {"leading", L"DejaVu Sans", L"Book", 24, kWhite, kRed, 1.5f, 0, 1.2f},
    };
    // Starts at 1 for the first format. Each variant must add one entry at the back, and asking
    // for it again must return that entry.
    std::size_t count = 1;
    for (const Variant& v : variants) {
        const auto made =
            layer->TextFormat(v.family, v.style, v.size, v.fill, v.stroke, v.width, v.tracking, v.leading);
        EXPECT_NE(made, first) << v.what;
        EXPECT_EQ(layer->Formats().Count(), ++count) << v.what;
        EXPECT_EQ(layer->Formats().Back(), made) << v.what;
        EXPECT_EQ(
            layer->TextFormat(v.family, v.style, v.size, v.fill, v.stroke, v.width, v.tracking, v.leading),
            made)
            << v.what;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto n1 = layer->TextFormat(L"x", L"", 1, kWhite, kWhite, nan, 0, 0);
    const auto n2 = layer->TextFormat(L"x", L"", 1, kWhite, kWhite, nan, 0, 0);
    // A NaN width never equals itself, so the second request does not find the first entry.
    EXPECT_NE(n1, n2);

    // GetOrAddFormat: an equal value gives the table's entry; a new one enters as it is.
    const std::size_t before = layer->Formats().Count();
    auto equal = std::make_shared<Format>(*first);
    // The ID takes no part in the comparison: a copy with another ID still resolves to the
    // existing entry.
    equal->ID = KtID::Generate();
    EXPECT_EQ(layer->GetOrAddFormat(equal), first);
    EXPECT_EQ(layer->Formats().Count(), before);
    auto fresh = std::make_shared<Format>(*first);
    fresh->ID = KtID::Generate();
    fresh->Size = 99;
    // The table takes in the caller's object itself, together with its ID, instead of making a
    // copy.
    EXPECT_EQ(layer->GetOrAddFormat(fresh), fresh);
    EXPECT_EQ(layer->Formats().Back(), fresh);
    EXPECT_EQ(fresh->ID, layer->Formats().Back()->ID);
    EXPECT_EQ(layer->GetOrAddFormat(nullptr), nullptr);
    // Only fresh was added; the equal format and the null left the table alone.
    EXPECT_EQ(layer->Formats().Count(), before + 1);
}

TEST_F(TextLayers, CleanUpKeepsTheFormatsThatCharactersUse) {
    const auto layer = TextLayer::Create(L"t", 10, 10);
    std::vector<TextLayer::FormatPtr> f;
    for (int size = 1; size <= 4; ++size)
        f.push_back(layer->TextFormat(L"Sans", L"", size, kWhite, kWhite, 0, 0, 0));
    // Uses the formats of size 3 and size 1, in that order, and leaves sizes 2 and 4 unused. The
    // result below is in table order, not in order of use.
    Fill(*layer, f[2], f[0]);
    // A character without a format must not trip the clean-up.
    layer->AppendToken(TextLayer::CreateCharToken(u'?', nullptr, KtID()));
    layer->CleanUpFormat();
    EXPECT_EQ(layer->Formats().Items(), (std::vector<TextLayer::FormatPtr>{f[0], f[2]}));

    // Paragraphs and characters without a format keep nothing alive.
    const auto bare = TextLayer::Create(L"t", 10, 10);
    // No token uses this entry, so it has to go.
    bare->TextFormat(L"Sans", L"", 1, kWhite, kWhite, 0, 0, 0);
    bare->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Left, KtID()));
    bare->AppendToken(TextLayer::CreateCharToken(u'a', nullptr, KtID()));
    bare->CleanUpFormat();
    EXPECT_TRUE(bare->Formats().IsEmpty());
}

TEST_F(TextLayers, TokenIndexCountsThisVeryObject) {
    const auto layer = TextLayer::Create(L"t", 10, 10);
    Fill(*layer, nullptr, nullptr);
    const auto first = layer->Text().First();
    const auto third = first->Next()->Next();
    EXPECT_EQ(layer->GetTokenIndex(first), 0);
    EXPECT_EQ(layer->GetTokenIndex(third), 2);
    EXPECT_EQ(layer->GetTokenIndex(layer->Text().Last()), 4);
    EXPECT_EQ(layer->GetTokenIndex(nullptr), -1);
    // A copy of a token that is in the text is still not in the text: the search compares objects,
    // not contents, and gives -1 as it does for null.
    auto twin = std::make_shared<Token>(*third);
    EXPECT_EQ(layer->GetTokenIndex(twin), -1);

    // The cursor holds a token strongly: taken out of the text it stays alive but has no index.
    layer->SetCursorPosition(third, TextLayer::StartOfNextLine);
    // Unlinking takes the third of five tokens out, which is why the index of the last one drops
    // from 4 to 3 below.
    layer->EditText([&](TextLayer::TextWriter& text) { text.Unlink(third); });
    EXPECT_EQ(layer->CursorPosition(), third);
    EXPECT_EQ(layer->CursorRenderPosition(), TextLayer::StartOfNextLine);
    EXPECT_EQ(layer->GetTokenIndex(third), -1);
    EXPECT_EQ(layer->GetTokenIndex(layer->Text().Last()), 3);

    layer->SetSelectionStart(first);
    // The selection accepts a token that is no longer part of the text.
    layer->SetSelectionEnd(third);
    EXPECT_EQ(layer->SelectionEnd(), third);
    layer->ClearSelection();
    EXPECT_EQ(layer->SelectionStart(), nullptr);
    EXPECT_EQ(layer->SelectionEnd(), nullptr);
    layer->SetEditingMode(true);
    EXPECT_TRUE(layer->IsEditingMode());
}

TEST_F(TextLayers, ClonesCopyTextEffectsAndMasksWithNewIdentities) {
    const auto plugin = Plugin();
    const auto layer = Add(TextLayer::Create(L"t", 400, 300));
    // Makes the box lopsided, from -200 to 500, so a copy that rebuilt it around the origin from
    // its size would be noticed.
    layer->SetMaxX(500);
    layer->SetDimensions(LayerDimensions::Plane3D);
    // The table holds sizes 20, 30 and 12, and Fill uses 12 before 20. Order of use and order in
    // the table therefore differ, and the copy can be checked for which one it follows.
    const auto a = layer->TextFormat(L"Sans", L"Book", 20, kWhite, kRed, 1, 0, 0);
    const auto unused = layer->TextFormat(L"Sans", L"Book", 30, kWhite, kRed, 1, 0, 0);
    const auto b = layer->TextFormat(L"Serif", L"Italic", 12, kRed, kWhite, 0, 2, 3);
    Fill(*layer, b, a);
    // A character whose format never entered the table still reads the same in the copy.
    const auto loose = std::make_shared<Format>(*a);
    loose->ID = KtID::Generate();
    loose->Size = 7;
    layer->AppendToken(TextLayer::CreateCharToken(u'.', loose, KtID()));
    layer->AddEffect(EffectInstance::Create(plugin));
    layer->AddMask(Mask::Create(L"m"));
    // Sets cursor, selection and editing mode on the source, so that finding them cleared in the
    // copy proves something.
    layer->SetCursorPosition(layer->Text().First(), TextLayer::StartOfNextLine);
    layer->SetSelectionStart(layer->Text().First());
    layer->SetSelectionEnd(layer->Text().First());
    layer->SetEditingMode(true);
    layer->Animation().SetKeyFrame("opacity", 0, 10.0f);

    const KtID elsewhere = KtID::Generate();
    // With a null ID the copied effects keep the composition of the source; with any other ID they
    // get that one as their timeline.
    for (const KtID& argument : {KtID(), elsewhere}) {
        const auto copy = std::dynamic_pointer_cast<TextLayer>(layer->Clone(argument));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->ID(), layer->ID());
        EXPECT_EQ(copy->Name(), layer->Name());
        EXPECT_EQ(copy->MaxX(), 500.0f);
        EXPECT_EQ(copy->MinX(), -200.0f);
        EXPECT_EQ(copy->Dimensions(), LayerDimensions::Plane3D);
        // Adds a key frame to the copy alone. The source must still have its single one, so the
        // two do not share their animation.
        copy->Animation().SetKeyFrame("opacity", 500, 90.0f);
        EXPECT_EQ(layer->Animation().KeyFrames("opacity").Count(), 1u);

        // Same text, all identities new, only the used formats (plus the loose one) copied.
        std::vector<Written> expected = Walk(layer->Text());
        std::vector<Written> actual = Walk(copy->Text());
        // Must stop the test on a mismatch, because the loop below follows both lists in step and
        // checks only the source for its end.
        ASSERT_EQ(actual.size(), expected.size());
        for (auto s = layer->Text().First(), c = copy->Text().First(); s; s = s->Next(), c = c->Next()) {
            EXPECT_NE(c->ID(), s->ID());
            EXPECT_EQ(c->Type(), s->Type());
            if (s->Type() == TextLayer::Paragraph) {
                EXPECT_EQ(c->Justification(), s->Justification());
                // Paragraphs have no format, so the checks below would dereference null for them.
                continue;
            }
            EXPECT_EQ(c->Character(), s->Character());
            ASSERT_NE(c->Format(), nullptr);
            EXPECT_NE(c->Format()->ID, s->Format()->ID);
            EXPECT_EQ(c->Format()->Size, s->Format()->Size);
            EXPECT_EQ(c->Format()->Family, s->Format()->Family);
            EXPECT_EQ(c->Format()->Leading, s->Format()->Leading);
            EXPECT_EQ(c->Format()->FillColor.G, s->Format()->FillColor.G);
            // Includes the loose format: its copy does enter the table, although the original was
            // never in the source's.
            EXPECT_TRUE(copy->Formats().Contains(c->Format()));
        }
        ASSERT_EQ(copy->Formats().Count(), 3u); // table order, then the loose one
        EXPECT_EQ(copy->Formats()[0]->Size, 20);
        EXPECT_EQ(copy->Formats()[1]->Size, 12);
        EXPECT_EQ(copy->Formats()[2]->Size, 7);
        // "H" and "i" share one format in the source and must share one in the copy, rather than
        // get a duplicate each.
        EXPECT_EQ(copy->Text().First()->Next()->Format(), copy->Text().First()->Next()->Next()->Format());

        ASSERT_EQ(copy->Effects().Count(), 1u);
        EXPECT_NE(copy->Effects()[0]->ID(), layer->Effects()[0]->ID());
        EXPECT_EQ(copy->Effects()[0]->ParentID(), copy->ID());
        EXPECT_EQ(copy->Effects()[0]->ParentTimelineID(), argument.IsNull() ? composition->ID() : elsewhere);
        ASSERT_EQ(copy->Masks().Count(), 1u);
        EXPECT_NE(copy->Masks()[0]->ID(), layer->Masks()[0]->ID());
        EXPECT_EQ(copy->Masks()[0]->ParentLayerID(), copy->ID());

        EXPECT_EQ(copy->CursorPosition(), nullptr);
        EXPECT_EQ(copy->SelectionStart(), nullptr);
        EXPECT_EQ(copy->SelectionEnd(), nullptr);
        EXPECT_FALSE(copy->IsEditingMode());
        // Unlike the cursor itself, the render position is carried over.
        EXPECT_EQ(copy->CursorRenderPosition(), TextLayer::StartOfNextLine);
    }
    // Cloning leaves the source's table as it was: the unused format is still there and the loose
    // one has not been added.
    EXPECT_EQ(layer->Formats().Count(), 3u);
    EXPECT_TRUE(layer->Formats().Contains(unused));

    // An effect whose plug-in is gone cannot be copied and is left out.
    plugins->plugins.Clear();
    std::weak_ptr<FakePlugin> gone = plugin;
    const_cast<std::shared_ptr<FakePlugin>&>(plugin).reset();
    // The layer still has its effect, so this also shows that an effect does not keep its plug-in
    // alive.
    ASSERT_TRUE(gone.expired());
    const auto copy = std::dynamic_pointer_cast<TextLayer>(layer->Clone(KtID()));
    EXPECT_TRUE(copy->Effects().IsEmpty());
    // The effect that was left out does not keep the mask from being copied.
    EXPECT_EQ(copy->Masks().Count(), 1u);
}

TEST_F(TextLayers, ACloneAnnouncesEachCopiedEffectToItsModuleOnce) {
    const auto glow = MakeGlow();
    const auto layer = Add(TextLayer::Create(L"t", 10, 10));
    layer->AddEffect(EffectInstance::Create(glow));
    layer->AddEffect(EffectInstance::Create(glow));
    // Forgets the calls made for the two original effects, so only those caused by Clone are
    // counted.
    glow->calls.clear();
    auto copy = std::dynamic_pointer_cast<TextLayer>(layer->Clone(KtID()));
    ASSERT_EQ(copy->Effects().Count(), 2u);
    // One set-up per copy and no instance made and dropped on the way.
    EXPECT_EQ(glow->CountOf(testsupport::PluginCall::SetupInstance), 2);
    EXPECT_EQ(glow->CountOf(testsupport::PluginCall::ShutdownInstance), 0);
    copy.reset();
    // The source layer still lives, so both shutdowns belong to the effects of the copy.
    EXPECT_EQ(glow->CountOf(testsupport::PluginCall::ShutdownInstance), 2);
}

TEST_F(TextLayers, LayerReferencesComeOnlyFromEffects) {
    const auto withPicker = Plugin({"layer"});
    const auto withoutPicker = Plugin();
    const auto layer = Add(TextLayer::Create(L"t", 10, 10));
    const auto target = Add(PointLayer::Create(L"target"));
    auto mask = Mask::Create(L"m");
    // Points the mask at the target through its parent ID, which must not count as a reference.
    mask->SetParentLayerID(target->ID());
    layer->AddMask(mask);
    EXPECT_FALSE(layer->IsLayerReferenced(composition, target->ID()));
    EXPECT_TRUE(layer->LayerReferencePropertyNames().empty());

    auto picking = EffectInstance::Create(withPicker);
    // Set before the effect joins the layer; the reference must be found all the same.
    picking->Animation().SetStaticValue("layer", target->ID());
    layer->AddEffect(EffectInstance::Create(withoutPicker));
    layer->AddEffect(picking);
    const ObjectPropertyLists names = layer->LayerReferencePropertyNames();
    // There is one entry for each effect, in their order, even for the one that has no picker and
    // so an empty list of names.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].ObjectID, layer->Effects()[0]->ID());
    EXPECT_TRUE(names[0].PropertyNames.empty());
    EXPECT_EQ(names[1].ObjectID, picking->ID());
    EXPECT_EQ(names[1].PropertyNames, std::vector<std::string>{"layer"});

    EXPECT_TRUE(layer->IsLayerReferenced(composition, target->ID()));
    const KtID moved = KtID::Generate();
    // The map goes from old to new ID, both as strings, and the picker property follows it.
    layer->ChangeLayerReferences({{target->ID().ToStdString(), moved.ToStdString()}});
    EXPECT_EQ(boost::get<KtID>(picking->Animation().StaticValue("layer")), moved);
    // With an empty argument the reference to moved counts as invalid and becomes the null ID.
    layer->ClearInvalidLayerReferences({});
    EXPECT_TRUE(boost::get<KtID>(picking->Animation().StaticValue("layer")).IsNull());
}

} // namespace
