/*
 * Checks how a text layer is saved as XML and read back: written elements are compared with exact
 * values, edited texts are read again, and damaged ones must fail with a fixed message. Each test
 * starts from Sample(), whose token and format positions supply the indices used in the
 * expectations, so changing the sample means revisiting those numbers. A typical path is
 * Serialize, then Edited to alter the parsed tree and print it again, then Read, then a comparison
 * through the free helper functions. Sample() also fills the fixture's format handles, so it has
 * to run before a test uses them. The last test covers runs of tokens, which travel as a smaller
 * fragment without the rest of the layer.
 */
#include <project/testing/LayerTestSupport.h>

#include <project/EffectInstance.h>
#include <project/TextLayer.h>

#include <boost/variant/get.hpp>

#include <functional>

using namespace layertest;
using kcore::KtColorRGBA_32f;
using Format = TextLayer::Format;
using TokenPtr = TextLayer::TokenPtr;

namespace {

using Edit = std::function<void(QDomDocument&, QDomElement&)>;

// Supplies the sample layer and the edit and read steps that the tests share. Format handles live
// in the fixture so that a test can compare a format it reads with the one the sample was built
// from.
class TextLayerXml : public LayerFixture {
protected:
    // Two paragraphs and five characters in two formats; a third format no character uses sits
    // between them in the table, and the first character uses the table's last format.
    std::shared_ptr<TextLayer> Sample() {
        auto layer = TextLayer::Create(L"Title", 640, 120);
        layer->SetDimensions(LayerDimensions::Plane3D);
        layer->SetMinX(0.1f);
        layer->SetMaxY(1.2345678f);
        // The order of these three calls fixes the table as fa, unused, fb at indices 0, 1 and 2.
        // Once the unused entry is dropped on save, fb is expected at index 1. The fractional
        // stroke width and tracking have no exact binary form, so a lossy text form would show up
        // in the comparisons.
        fa = layer->TextFormat(L"DejaVu Sans", L"Book", 36, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.1f, 1.2345678f,
                               1.25f);
        unused = layer->TextFormat(L"DejaVu Sans", L"Bold", 12, {1, 1, 1, 1}, {0, 0, 0, 1}, 0, 0, 0);
        fb = layer->TextFormat(L"DejaVu Serif", L"Italic", 24, {0.25f, 0.5f, 0.75f, 1}, {1, 0, 0, 0.5f}, 2, 0,
                               1);
        // Token positions from here on are 0 centred paragraph, 1 'A' with fb, 2 code 40000 with
        // fa, 3 'c' with fa, 4 right-aligned paragraph, 5 code 0 with fb, 6 code 65535 with fa.
        // Tests address tokens by these positions, so inserting one shifts their expectations.
        layer->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Center, KtID()));
        layer->AppendToken(TextLayer::CreateCharToken(u'A', fb, KtID()));
        // 40000 lies above 32767, so it would turn negative if a code unit passed through a signed
        // 16-bit value. Codes 0 and 65535 below cover both ends of the range.
        layer->AppendToken(TextLayer::CreateCharToken(40000, fa, KtID()));
        layer->AppendToken(TextLayer::CreateCharToken(u'c', fa, KtID()));
        layer->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Right, KtID()));
        layer->AppendToken(TextLayer::CreateCharToken(0, fb, KtID()));
        layer->AppendToken(TextLayer::CreateCharToken(65535, fa, KtID()));
        return layer;
    }

    // Parses the text into a fresh document for each call, so edits never build up from one case
    // to the next. QDomElement is a handle to a shared node, which is why changes made through
    // root appear when doc is printed. The edit also gets doc itself and may replace it
    // altogether.
    std::wstring Edited(const std::wstring& text, const Edit& edit) {
        QDomDocument doc;
        QDomElement root = Root(doc, text);
        edit(doc, root);
        return Text(doc);
    }

    // Goes through the text layer's own reader, the overload that needs only the plugins. The
    // round-trip test calls the more general readers directly.
    std::shared_ptr<TextLayer> Read(const std::wstring& text) {
        return TextLayer::CreateFromXml(text, plugins);
    }

    // Null until Sample() runs; another call would point them at the formats of the newer layer.
    TextLayer::FormatPtr fa, fb, unused;
};

// Counts only Tk elements, so other elements in the list do not shift the index. An index past the
// end gives a null element, because stepping on from a null element stays null.
QDomElement Tk(const QDomElement& root, int index) {
    QDomElement tk = root.firstChildElement(QStringLiteral("Tokens")).firstChildElement(QStringLiteral("Tk"));
    while (index-- > 0)
        tk = tk.nextSiblingElement(QStringLiteral("Tk"));
    return tk;
}

// Walks the child elements whatever their tag, in document order, so a comparison with the result
// checks both which formats were written and their order.
std::vector<std::string> FormatIDs(const QDomElement& root) {
    std::vector<std::string> ids;
    for (QDomElement f = root.firstChildElement(QStringLiteral("Formats")).firstChildElement(); !f.isNull();
         f = f.nextSiblingElement())
        ids.push_back(f.attribute(QStringLiteral("ID")).toStdString());
    return ids;
}

std::vector<std::string> AttributeNames(const QDomElement& element) {
    std::vector<std::string> names;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i)
        names.push_back(attributes.item(i).nodeName().toStdString());
    // QDomNamedNodeMap promises no particular order, so the names are sorted and expected lists
    // must be written alphabetically, as in "ID", "Jf", "Tp".
    std::sort(names.begin(), names.end());
    return names;
}

// Floats are compared for exact equality, not within a tolerance, since the XML is expected to
// keep every bit. Colours are gathered into vectors so that a failure prints all four components
// together.
void ExpectSameFormat(const Format& a, const Format& b) {
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.Family, b.Family);
    EXPECT_EQ(a.Style, b.Style);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(std::vector<float>({a.FillColor.R, a.FillColor.G, a.FillColor.B, a.FillColor.A}),
              std::vector<float>({b.FillColor.R, b.FillColor.G, b.FillColor.B, b.FillColor.A}));
    EXPECT_EQ(std::vector<float>({a.StrokeColor.R, a.StrokeColor.G, a.StrokeColor.B, a.StrokeColor.A}),
              std::vector<float>({b.StrokeColor.R, b.StrokeColor.G, b.StrokeColor.B, b.StrokeColor.A}));
    EXPECT_EQ(a.StrokeWidth, b.StrokeWidth);
    EXPECT_EQ(a.Tracking, b.Tracking);
    EXPECT_EQ(a.Leading, b.Leading);
}

// Same identifiers, kinds, values and links, and formats shared the same way.
void ExpectSameText(const TextLayer::TokenList& actual, const TextLayer::TokenList& expected) {
    // Maps each expected format object to the actual object first met in its place. Equal values
    // are not enough: tokens that shared one format before must share one object afterwards.
    std::map<const Format*, const Format*> formatOf;
    TokenPtr a = actual.First(), e = expected.First(), previous;
    // Both lists are walked in step. The previous token is saved before a moves on, and a continue
    // in the body still runs this step, so the backward link is checked for paragraphs as well.
    for (; a && e; previous = a, a = a->Next(), e = e->Next()) {
        EXPECT_EQ(a->ID(), e->ID());
        EXPECT_EQ(a->Type(), e->Type());
        EXPECT_EQ(a->Previous(), previous);
        if (e->Type() == TextLayer::Paragraph) {
            EXPECT_EQ(a->Justification(), e->Justification());
            EXPECT_EQ(a->Format(), nullptr);
            continue;
        }
        EXPECT_EQ(a->Character(), e->Character());
        // Stops here if only one side has a format, because the dereferences below need both.
        // ASSERT leaves just this function; the calling test carries on.
        ASSERT_EQ(a->Format() == nullptr, e->Format() == nullptr);
        if (!e->Format())
            continue;
        ExpectSameFormat(*a->Format(), *e->Format());
        // emplace inserts only on the first meeting, and later tokens are held against the stored
        // entry. In the sample, 'A' stores the partner of fb, and the token with code 0 must then
        // have that same object.
        const auto [it, inserted] = formatOf.emplace(e->Format().get(), a->Format().get());
        EXPECT_EQ(it->second, a->Format().get()) << "sharing differs";
    }
    // The loop ends with the shorter list, so both cursors must be null for the lengths to agree.
    // For two empty lists previous is still null, and Last() has to be null too.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(actual.Last(), previous);
}

TEST_F(TextLayerXml, TheElementHoldsBoxTokensUsedFormatsEffectsMasksAndBase) {
    const auto layer = Sample();
    QDomDocument doc;
    const QDomElement root = Root(doc, layer->Serialize(textureCache));
    EXPECT_EQ(root.tagName(), QStringLiteral("TextLayer"));
    EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("1"));
    EXPECT_EQ(ChildTags(root),
              (std::vector<std::string>{"Dimensions", "MinX", "MaxX", "MinY", "MaxY", "Tokens", "Formats",
                                        "Effects", "Masks", "LayerBase"}));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("Dimensions")).text(), QStringLiteral("1"));
    // Element floats keep every bit; attribute floats too.
    EXPECT_EQ(root.firstChildElement(QStringLiteral("MinX")).text(), QStringLiteral("0.100000001"));

    // The paragraph carries a justification but neither character nor format attribute. Center is
    // stored as 1 here, and the hand-written list in a later test reads 2 as Right.
    const QDomElement paragraph = Tk(root, 0);
    EXPECT_EQ(AttributeNames(paragraph), (std::vector<std::string>{"ID", "Jf", "Tp"}));
    EXPECT_EQ(paragraph.attribute(QStringLiteral("Tp")), QStringLiteral("1"));
    EXPECT_EQ(paragraph.attribute(QStringLiteral("Jf")), QStringLiteral("1"));
    // Position 2 is the character with code 40000, which must be written as an unsigned decimal
    // number.
    const QDomElement character = Tk(root, 2);
    EXPECT_EQ(AttributeNames(character), (std::vector<std::string>{"Ch", "Ft", "ID", "Tp"}));
    EXPECT_EQ(character.attribute(QStringLiteral("Tp")), QStringLiteral("0"));
    EXPECT_EQ(character.attribute(QStringLiteral("Ch")), QStringLiteral("40000"));
    EXPECT_EQ(character.attribute(QStringLiteral("Ft")).toStdString(), fa->ID.ToStdString());

    // Used formats only, in table order although the first character uses the last one.
    EXPECT_EQ(FormatIDs(root), (std::vector<std::string>{fa->ID.ToStdString(), fb->ID.ToStdString()}));
    // The first element belongs to fa, because formats keep their table order.
    const QDomElement format = root.firstChildElement(QStringLiteral("Formats")).firstChildElement();
    EXPECT_EQ(format.tagName(), QStringLiteral("Format"));
    EXPECT_EQ(AttributeNames(format),
              (std::vector<std::string>{"ID", "Leading", "Size", "StrokeWidth", "Tracking"}));
    EXPECT_EQ(ChildTags(format), (std::vector<std::string>{"Family", "Style", "StrokeColor", "FillColor"}));
    EXPECT_EQ(format.attribute(QStringLiteral("Size")), QStringLiteral("36"));
    EXPECT_EQ(format.attribute(QStringLiteral("StrokeWidth")), QStringLiteral("0.100000001"));
    // Nine significant digits are enough to tell any two floats apart, so 1.2345678f is printed as
    // 1.23456776 and reads back to the same bits. Fewer digits would make the exact comparisons in
    // the round-trip test fail.
    EXPECT_EQ(format.attribute(QStringLiteral("Tracking")), QStringLiteral("1.23456776"));
    EXPECT_EQ(format.firstChildElement(QStringLiteral("Family")).text(), QStringLiteral("DejaVu Sans"));
    const QDomElement stroke = format.firstChildElement(QStringLiteral("StrokeColor"));
    EXPECT_EQ(AttributeNames(stroke), (std::vector<std::string>{"A", "B", "G", "R"}));
    EXPECT_TRUE(stroke.firstChild().isNull());

    // A character without a format has no "Ft"; a layer without text writes empty lists.
    const auto plain = TextLayer::Create(L"t", 10, 10);
    QDomDocument plainDoc;
    EXPECT_TRUE(Root(plainDoc, plain->Serialize(textureCache))
                    .firstChildElement(QStringLiteral("Tokens"))
                    .firstChild()
                    .isNull());
    EXPECT_TRUE(Root(plainDoc, plain->Serialize(textureCache))
                    .firstChildElement(QStringLiteral("Formats"))
                    .firstChild()
                    .isNull());
    // Appended after the two checks above, which need the layer without any token.
    plain->AppendToken(TextLayer::CreateCharToken(u'x', nullptr, KtID()));
    EXPECT_EQ(AttributeNames(Tk(Root(plainDoc, plain->Serialize(textureCache)), 0)),
              (std::vector<std::string>{"Ch", "ID", "Tp"}));
    // Reading must keep the absent format as null and must not invent a table entry for it.
    const auto read = Read(plain->Serialize(textureCache));
    ASSERT_NE(read->Text().First(), nullptr);
    EXPECT_EQ(read->Text().First()->Format(), nullptr);
    EXPECT_TRUE(read->Formats().IsEmpty());
}

TEST_F(TextLayerXml, AFullLayerRoundTripsThroughEveryReader) {
    const auto plugin =
        std::make_shared<FakePlugin>(AbstractPlugin::TypeVideoEffect, std::vector<std::string>{});
    // The readers below are given this same plugins object, so the effect's plugin is available to
    // them when the layer is read back.
    plugins->plugins.Append(plugin);
    const auto layer = Add(Sample());
    auto effect = EffectInstance::Create(plugin);
    effect->Animation().SetStaticValue("amount", 0.25f);
    layer->AddEffect(effect);
    auto mask = Mask::Create(L"m");
    mask->SetParentLayerID(layer->ID());
    mask->EditPath(
        [&](MotionPath& path) { path.Points().Append(PathPoint::Create(1, 2, mask->Path().ID())); });
    layer->AddMask(mask);
    layer->Animation().SetKeyFrame("opacity", 0, 0.0f);
    layer->Animation().SetKeyFrame("opacity", 400, 100.0f);
    // The cursor, selection and editing mode are set to values other than those expected after
    // reading. If they were left untouched, the checks that they are not stored would prove
    // nothing.
    layer->SetCursorPosition(layer->Text().First(), TextLayer::StartOfNextLine);
    layer->SetSelectionStart(layer->Text().First());
    layer->SetEditingMode(true);

    // One set of checks serves three readers. It takes the base pointer and casts, so it also
    // proves that the general readers create a text layer and not some other kind. A failed ASSERT
    // leaves only this lambda, and the next reader is still tried.
    const auto check = [&](const LayerPtr& readLayer) {
        const auto read = std::dynamic_pointer_cast<TextLayer>(readLayer);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ID(), layer->ID());
        EXPECT_EQ(read->Name(), L"Title");
        EXPECT_EQ(read->Dimensions(), LayerDimensions::Plane3D);
        EXPECT_EQ(read->MinX(), 0.1f);
        // The box starts centred on the origin: a width of 640 gives 320 for MaxX and a height of
        // 120 gives -60 for MinY. Sample() overrides only MinX and MaxY, so these two still show
        // the initial values.
        EXPECT_EQ(read->MaxX(), 320.0f);
        EXPECT_EQ(read->MinY(), -60.0f);
        EXPECT_EQ(read->MaxY(), 1.2345678f);
        ExpectSameText(read->Text(), layer->Text());
        ASSERT_EQ(read->Formats().Count(), 2u); // the unused format is gone
        ExpectSameFormat(*read->Formats()[0], *fa);
        ExpectSameFormat(*read->Formats()[1], *fb);
        // The second token is 'A', which uses fb. That format had index 2 in the original table
        // and has index 1 here; the token must point at the very object in the table, not at an
        // equal copy.
        EXPECT_EQ(read->Text().First()->Next()->Format(), read->Formats()[1]);
        ASSERT_EQ(read->Effects().Count(), 1u);
        EXPECT_EQ(read->Effects()[0]->ID(), effect->ID());
        EXPECT_EQ(boost::get<float>(read->Effects()[0]->Animation().StaticValue("amount")), 0.25f);
        ASSERT_EQ(read->Masks().Count(), 1u);
        EXPECT_EQ(read->Masks()[0]->ID(), mask->ID());
        EXPECT_EQ(read->Masks()[0]->Path().Serialize(), mask->Path().Serialize());
        EXPECT_EQ(read->Animation().Serialize(), layer->Animation().Serialize());
        EXPECT_EQ(read->ParentCompositionID(), composition->ID());
        // The editing state is never stored.
        EXPECT_FALSE(read->IsEditingMode());
        EXPECT_EQ(read->CursorPosition(), nullptr);
        EXPECT_EQ(read->SelectionStart(), nullptr);
        EXPECT_EQ(read->SelectionEnd(), nullptr);
        EXPECT_EQ(read->CursorRenderPosition(), TextLayer::AfterToken);
        // Saving again must give identical text although the original layer still holds the unused
        // format, since that one is left out of both texts.
        EXPECT_EQ(read->Serialize(textureCache), layer->Serialize(textureCache));
    };
    // The same text goes through the text layer's reader and the general layer reader; after that
    // the layer is read as part of its whole composition.
    const std::wstring text = layer->Serialize(textureCache);
    check(Read(text));
    check(AbstractLayer::CreateFromXml(text, plugins, effectFactory, textureCache));
    const auto readComposition = CompositionAsset::CreateFromXml(composition->Serialize(textureCache),
                                                                 plugins, effectFactory, textureCache);
    ASSERT_EQ(readComposition->Layers().Count(), 1u);
    check(readComposition->Layers()[0]);
}

TEST_F(TextLayerXml, ReadingIgnoresStrangersAndAttributeOrder) {
    const auto layer = Sample();
    const KtID a = KtID::Generate(), b = KtID::Generate(), fmt = KtID::Generate();
    const std::wstring text =
        Edited(layer->Serialize(textureCache), [&](QDomDocument& doc, QDomElement& root) {
            // An unknown attribute on the root and an unknown element ahead of all known ones must
            // both be passed over, so known children have to be found by name and not by position.
            root.setAttribute(QStringLiteral("Note"), QStringLiteral("x"));
            root.insertBefore(doc.createElement(QStringLiteral("Comment")), root.firstChild());
            // The original lists are taken out first; otherwise the layer would contain each list
            // twice and a lookup by tag name would find the old one.
            QDomElement tokens = root.firstChildElement(QStringLiteral("Tokens"));
            root.removeChild(tokens);
            QDomElement formats = root.firstChildElement(QStringLiteral("Formats"));
            root.removeChild(formats);
            // Hand-written lists whose attributes come in other orders, with strangers among them.
            QDomDocument hand;
            // The markup is parsed in a document of its own. The placeholders are filled in order:
            // the format's ID, the paragraph's ID, the format's ID again as the character's
            // reference, and the character's ID.
            xml::ParseDocument(
                hand,
                QStringLiteral("<r><Formats><Other/>"
                               "<Format Leading=\"1\" Tracking=\"2\" Unknown=\"u\" StrokeWidth=\"3\" "
                               "Size=\"4\" ID=\"%1\"><Style>S</Style><FillColor A=\"1\" B=\"0\" "
                               "G=\"0.5\" R=\"0\"/><StrokeColor B=\"1\" A=\"1\" R=\"1\" G=\"1\"/>"
                               "<Family>F</Family></Format></Formats>"
                               "<Tokens><Tk Jf=\"2\" ID=\"%2\" Tp=\"1\"/><Junk/>"
                               "<Tk Ch=\"98\" Ft=\"%3\" Tp=\"0\" ID=\"%4\" Extra=\"1\"/></Tokens></r>")
                    .arg(QString::fromStdString(fmt.ToStdString()), QString::fromStdString(a.ToStdString()),
                         QString::fromStdString(fmt.ToStdString()), QString::fromStdString(b.ToStdString())));
            // A node belongs to the document that created it, so it is imported before being
            // appended; true copies the whole subtree. Both lists now follow LayerBase, with
            // Tokens ahead of Formats, which shows that their place among the root's children does
            // not matter.
            root.appendChild(
                doc.importNode(hand.documentElement().firstChildElement(QStringLiteral("Tokens")), true));
            root.appendChild(
                doc.importNode(hand.documentElement().firstChildElement(QStringLiteral("Formats")), true));
        });
    const auto read = Read(text);
    ASSERT_EQ(read->Formats().Count(), 1u);
    const Format& f = *read->Formats()[0];
    EXPECT_EQ(f.ID, fmt);
    EXPECT_EQ(f.Family, L"F");
    EXPECT_EQ(f.Style, L"S");
    EXPECT_EQ(f.Size, 4);
    EXPECT_EQ(f.StrokeWidth, 3.0f);
    EXPECT_EQ(f.Tracking, 2.0f);
    EXPECT_EQ(f.Leading, 1.0f);
    EXPECT_EQ(f.FillColor.G, 0.5f);
    EXPECT_EQ(f.StrokeColor.R, 1.0f);
    const TokenPtr first = read->Text().First();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ID(), a);
    EXPECT_EQ(first->Justification(), TextLayer::Right);
    // The Junk element between the two Tk elements must leave no gap: the tokens are linked
    // directly, and nothing follows the second. Code 98 is 'b'.
    ASSERT_NE(first->Next(), nullptr);
    EXPECT_EQ(first->Next()->ID(), b);
    EXPECT_EQ(first->Next()->Character(), u'b');
    EXPECT_EQ(first->Next()->Format(), read->Formats()[0]);
    EXPECT_EQ(first->Next()->Next(), nullptr);
}

// Edits the token at position 2, which starts as code 40000 with format fa, and states what each
// change must give. A bad character code or an unknown format never makes the read fail here.
TEST_F(TextLayerXml, CodeUnitsAndFormatReferencesAsRead) {
    struct Case {
        const char* what;
        std::function<void(QDomElement&)> edit;
        unsigned short character;
        bool hasFormat;
    };
    // Codes outside 0 to 65535 become 0 and do not wrap: 70000 would wrap to 4464 and -1 to 65535,
    // yet both are expected as 0. The format must survive a bad code, and the code must survive a
    // missing format.
    const Case cases[] = {
        {"largest", [](QDomElement& tk) { tk.setAttribute(QStringLiteral("Ch"), QStringLiteral("65535")); },
         65535, true},
        {"zero", [](QDomElement& tk) { tk.setAttribute(QStringLiteral("Ch"), QStringLiteral("0")); }, 0,
         true},
        {"above 16 bits",
         [](QDomElement& tk) { tk.setAttribute(QStringLiteral("Ch"), QStringLiteral("70000")); }, 0, true},
        {"not a number", [](QDomElement& tk) { tk.setAttribute(QStringLiteral("Ch"), QStringLiteral("x")); },
         0, true},
        {"negative", [](QDomElement& tk) { tk.setAttribute(QStringLiteral("Ch"), QStringLiteral("-1")); }, 0,
         true},
        {"absent", [](QDomElement& tk) { tk.removeAttribute(QStringLiteral("Ch")); }, 0, true},
        {"format unknown",
         [](QDomElement& tk) {
             // A newly generated ID is well formed but matches no format in the table, so the
             // character simply loses its format. A reference that is no ID at all is an error
             // instead, as ReadErrors shows.
             tk.setAttribute(QStringLiteral("Ft"), QString::fromStdString(KtID::Generate().ToStdString()));
         },
         40000, false},
        {"no format", [](QDomElement& tk) { tk.removeAttribute(QStringLiteral("Ft")); }, 40000, false},
    };
    const auto layer = Sample();
    for (const Case& c : cases) {
        const auto read = Read(Edited(layer->Serialize(textureCache), [&](QDomDocument&, QDomElement& root) {
            QDomElement tk = Tk(root, 2);
            c.edit(tk);
        }));
        // Two steps from the first token reach the edited one, since all tokens of the sample are
        // kept in these cases.
        const TokenPtr token = read->Text().First()->Next()->Next();
        EXPECT_EQ(token->Character(), c.character) << c.what;
        EXPECT_EQ(token->Format() != nullptr, c.hasFormat) << c.what;
        if (c.hasFormat) {
            EXPECT_EQ(token->Format(), read->Formats()[0]) << c.what;
        }
    }

    // Tokens of an unknown kind are skipped; two formats of one identifier both stay, the first serves.
    const auto read = Read(Edited(layer->Serialize(textureCache), [&](QDomDocument&, QDomElement& root) {
        // Kind 7 is neither character (0) nor paragraph (1), so the leading paragraph disappears
        // and 'A' becomes the first token. The positions used below are therefore one lower than
        // in the sample.
        Tk(root, 0).setAttribute(QStringLiteral("Tp"), 7);
        QDomElement formats = root.firstChildElement(QStringLiteral("Formats"));
        // cloneNode copies deeply by default, so the twin has its own Family, Style and colours as
        // well as the same ID as fa. Size 99 tells the two apart.
        QDomElement twin = formats.firstChildElement().cloneNode().toElement();
        twin.setAttribute(QStringLiteral("Size"), 99);
        formats.insertBefore(twin, formats.firstChild());
    }));
    EXPECT_EQ(read->Text().First()->ID(), layer->Text().First()->Next()->ID());
    ASSERT_EQ(read->Formats().Count(), 3u);
    EXPECT_EQ(read->Formats()[0]->ID, read->Formats()[1]->ID);
    // The token after 'A' refers to fa's ID. The table is now twin, fa, fb, and the first match
    // wins, which gives size 99 and not 36.
    EXPECT_EQ(read->Text().First()->Next()->Format(), read->Formats()[0]);
    EXPECT_EQ(read->Text().First()->Next()->Format()->Size, 99);
}

TEST_F(TextLayerXml, FormatsThatTokensUseAreAlwaysWritten) {
    const auto layer = Sample();
    // A character whose format never entered the table (or was cleaned away) keeps it on save.
    auto loose = std::make_shared<Format>(*fa);
    loose->ID = KtID::Generate();
    loose->Size = 7;
    layer->AppendToken(TextLayer::CreateCharToken(u'z', loose, KtID()));
    // Three steps from the first token reach 'c'. Two tokens now use the loose format, yet it must
    // be written once, after the formats from the table. The characters with codes 40000 and 65535
    // still use fa, so fa stays in the output.
    layer->EditText(
        [&](TextLayer::TextWriter& text) { text.SetFormat(text.First()->Next()->Next()->Next(), loose); });
    QDomDocument doc;
    const QDomElement root = Root(doc, layer->Serialize(textureCache));
    EXPECT_EQ(FormatIDs(root), (std::vector<std::string>{fa->ID.ToStdString(), fb->ID.ToStdString(),
                                                         loose->ID.ToStdString()}));
    const auto read = Read(layer->Serialize(textureCache));
    // Also checks that both users of the loose format share one object after reading, not just
    // equal values.
    ExpectSameText(read->Text(), layer->Text());
    EXPECT_EQ(read->Text().Last()->Format()->Size, 7);
}

TEST_F(TextLayerXml, ReadErrors) {
    // These helpers build edits that can be nested. The element they act on is whatever the
    // wrapper passes in: the root when used alone, or the first format inside inFormat. They
    // capture by value because the returned edit outlives the call that made it.
    const auto removeChild = [](const char* name) -> Edit {
        return [=](QDomDocument&, QDomElement& e) {
            e.removeChild(e.firstChildElement(QString::fromLatin1(name)));
        };
    };
    const auto inFormat = [](Edit edit) -> Edit {
        return [=](QDomDocument& doc, QDomElement& root) {
            QDomElement format = root.firstChildElement(QStringLiteral("Formats")).firstChildElement();
            edit(doc, format);
        };
    };
    const auto attribute = [](const char* name) -> Edit {
        return [=](QDomDocument&, QDomElement& e) { e.removeAttribute(QString::fromLatin1(name)); };
    };
    // Redirects an edit to the property manager inside LayerBase, so removeChild can take away a
    // single layer property.
    const auto inBase = [](Edit edit) -> Edit {
        return [=](QDomDocument& doc, QDomElement& root) {
            QDomElement manager = root.firstChildElement(QStringLiteral("LayerBase"))
                                      .firstChildElement(QStringLiteral("PropertyManager"));
            edit(doc, manager);
        };
    };
    const auto setVersion = [](const char* version) -> Edit {
        return [=](QDomDocument&, QDomElement& e) {
            e.setAttribute(QStringLiteral("Version"), QString::fromLatin1(version));
        };
    };
    struct Case {
        const char* what;
        Edit edit;
        std::string error;
    };
    // Each case makes one change to a valid layer and gives the complete message expected, so
    // rewording an error in the reader breaks this table. An empty document gives the same
    // wrong-tag error as a different root element. A missing LayerBase is reported through the
    // property anchorPoint, not as a missing element.
    const Case cases[] = {
        {"not XML", [](QDomDocument& doc, QDomElement&) { doc = QDomDocument(); },
         "Wrong tag name\nTextLayer"},
        {"tokens fragment", [](QDomDocument&, QDomElement& e) { e.setTagName(QStringLiteral("TextTokens")); },
         "Wrong tag name\nTextLayer"},
        {"no version", attribute("Version"), "TextLayer is missing attribute Version\n"},
        {"version 2", setVersion("2"), "newer"},
        {"no Dimensions", removeChild("Dimensions"), "Missing element\nDimensions"},
        {"no MaxY", removeChild("MaxY"), "Missing element\nMaxY"},
        {"no Tokens", removeChild("Tokens"), "Missing element\nTokens"},
        {"no Formats", removeChild("Formats"), "Missing element\nFormats"},
        {"neither list",
         [](QDomDocument&, QDomElement& e) {
             // With both lists gone the message names Formats, which pins the order of the
             // lookups: formats come before the tokens that refer to them.
             e.removeChild(e.firstChildElement(QStringLiteral("Tokens")));
             e.removeChild(e.firstChildElement(QStringLiteral("Formats")));
         },
         "Missing element\nFormats"},
        {"no Family", inFormat(removeChild("Family")), "Missing element\nFamily"},
        {"no Style", inFormat(removeChild("Style")), "Missing element\nStyle"},
        {"no StrokeColor", inFormat(removeChild("StrokeColor")), "Missing element\nStrokeColor"},
        {"no FillColor", inFormat(removeChild("FillColor")), "Missing element\nFillColor"},
        {"format without Leading", inFormat(attribute("Leading")), "Format is missing attribute Leading\n"},
        {"format without ID", inFormat(attribute("ID")), "Format is missing attribute ID\n"},
        {"colour without A", inFormat([](QDomDocument&, QDomElement& f) {
             // firstChildElement returns a temporary handle, but it refers to the node in the
             // tree, so the attribute really goes away.
             f.firstChildElement(QStringLiteral("FillColor")).removeAttribute(QStringLiteral("A"));
         }),
         "FillColor is missing attribute A\n"},
        {"token without Tp",
         [](QDomDocument&, QDomElement& e) { Tk(e, 1).removeAttribute(QStringLiteral("Tp")); },
         "Tk is missing attribute Tp\n"},
        {"token without ID",
         [](QDomDocument&, QDomElement& e) { Tk(e, 1).removeAttribute(QStringLiteral("ID")); },
         "Tk is missing attribute ID\n"},
        {"bad token ID",
         [](QDomDocument&, QDomElement& e) {
             // "t" cannot be turned into an ID, so this fails while the ID is parsed, unlike the
             // case above where the attribute is absent.
             Tk(e, 1).setAttribute(QStringLiteral("ID"), QStringLiteral("t"));
         },
         "Cannot construct KtID from string"},
        {"bad format reference",
         [](QDomDocument&, QDomElement& e) { Tk(e, 1).setAttribute(QStringLiteral("Ft"), QString()); },
         "Cannot construct KtID from string"},
        {"bad format ID",
         inFormat([](QDomDocument&, QDomElement& f) { f.setAttribute(QStringLiteral("ID"), 5); }),
         "Cannot construct KtID from string"},
        {"no LayerBase", removeChild("LayerBase"), "9 anchorPoint"},
        {"no matShininess", inBase(removeChild("matShininess")), "9 matShininess"},
        {"no shadowColor", inBase(removeChild("shadowColor")), "9 shadowColor"},
        {"version 0 with shadowColor", setVersion("0"), "1000 "},
        {"unreadable version counts as 0", setVersion("one"), "1000 "},
    };
    // One serialized text serves all the cases; Edited parses it anew each time, so no case sees
    // the edits of another.
    const std::wstring text = Sample()->Serialize(textureCache);
    for (const Case& c : cases)
        EXPECT_EQ(ReadFailure([&] { Read(Edited(text, c.edit)); }), c.error) << c.what;

    // Version 0 gains the two late shadow properties.
    const auto old = Read(Edited(text, [&](QDomDocument& doc, QDomElement& root) {
        // Lowering the version is not enough: the table above expects version 0 text that still
        // contains shadowColor to be refused. Both properties are therefore removed, so that
        // reading can add them.
        setVersion("0")(doc, root);
        inBase(removeChild("shadowColor"))(doc, root);
        inBase(removeChild("castShadowsIfLayerDisabled"))(doc, root);
    }));
    // The added values are opaque black and false, and the second property must also come back as
    // one that cannot be animated.
    const auto shadow = boost::get<KtColorRGBA_32f>(old->Animation().StaticValue("shadowColor"));
    EXPECT_EQ(std::vector<float>({shadow.R, shadow.G, shadow.B, shadow.A}), std::vector<float>({0, 0, 0, 1}));
    EXPECT_FALSE(boost::get<bool>(old->Animation().StaticValue("castShadowsIfLayerDisabled")));
    EXPECT_FALSE(old->Animation().CanAnimate("castShadowsIfLayerDisabled"));
}

TEST_F(TextLayerXml, RunsOfTokensTravelAsFragments) {
    const auto layer = Sample();
    // Tokens by position, so t[2] is the character with code 40000 and t[4] the second paragraph.
    std::vector<TokenPtr> t;
    for (TokenPtr token = layer->Text().First(); token; token = token->Next())
        t.push_back(token);
    // Checks the outer shape of every fragment it is given before collecting the IDs: its own root
    // tag, no version, and both lists present even when empty. It returns a value, so it uses
    // EXPECT; ASSERT works only in functions returning void.
    const auto tokenIDs = [](const std::wstring& text) {
        QDomDocument doc;
        const QDomElement root = Root(doc, text);
        EXPECT_EQ(root.tagName(), QStringLiteral("TextTokens"));
        EXPECT_FALSE(root.hasAttribute(QStringLiteral("Version")));
        EXPECT_EQ(ChildTags(root), (std::vector<std::string>{"Tokens", "Formats"}));
        std::vector<std::string> ids;
        for (QDomElement tk = Tk(root, 0); !tk.isNull(); tk = tk.nextSiblingElement())
            ids.push_back(tk.attribute(QStringLiteral("ID")).toStdString());
        return ids;
    };
    const auto ids = [&](std::initializer_list<int> indices) {
        std::vector<std::string> out;
        for (int i : indices)
            out.push_back(t[i]->ID().ToStdString());
        return out;
    };
    EXPECT_EQ(tokenIDs(layer->SerializeTokens(t[2], t[2])), ids({2}));
    EXPECT_EQ(tokenIDs(layer->SerializeTokens(t[2], t[4])), ids({2, 3, 4}));
    // The walk starts at position 4 and only moves forward, so it never meets token 1 and runs on
    // to the last token.
    EXPECT_EQ(tokenIDs(layer->SerializeTokens(t[4], t[1])), ids({4, 5, 6})); // last before first: to the end
    EXPECT_EQ(tokenIDs(layer->SerializeTokens(t[5], nullptr)), ids({5, 6})); // no last: to the end
    EXPECT_EQ(tokenIDs(layer->SerializeTokens(nullptr, t[3])), ids({}));
    // The last token is found by identifier, not by object.
    const auto twin = std::make_shared<TextLayer::Token>(*t[1]);
    EXPECT_EQ(tokenIDs(layer->SerializeTokens(t[0], twin)), ids({0, 1}));

    // Only the formats of the written characters go along.
    const std::wstring fragment = layer->SerializeTokens(t[2], t[4]);
    QDomDocument doc;
    EXPECT_EQ(FormatIDs(Root(doc, fragment)), std::vector<std::string>{fa->ID.ToStdString()});

    TextLayer::TokenList tokens;
    // Starts with an unrelated format in the list. A count of 1 after reading, with that entry
    // equal to fa, shows that the old contents are replaced and not added to.
    TextLayer::FormatList formats{std::make_shared<Format>()};
    layer->DeserializeTokens(fragment, tokens, formats);
    ASSERT_EQ(formats.Count(), 1u);
    ExpectSameFormat(*formats[0], *fa);
    ASSERT_NE(tokens.First(), nullptr);
    EXPECT_EQ(tokens.First()->ID(), t[2]->ID());
    EXPECT_EQ(tokens.First()->Format(), formats[0]);
    EXPECT_EQ(tokens.First()->Next()->Format(), formats[0]);
    EXPECT_EQ(tokens.Last()->ID(), t[4]->ID());
    EXPECT_EQ(tokens.Last()->Justification(), TextLayer::Right);
    EXPECT_EQ(layer->Formats().Count(), 3u); // the layer is not changed

    // A refused fragment leaves the caller's lists as they were.
    for (const std::wstring& wrong :
         {layer->Serialize(textureCache), std::wstring(L"<TextTokens><Tokens/></TextTokens>"),
          std::wstring(L"<TextTokens><Formats/><Tokens><Tk Tp=\"0\"/></Tokens></TextTokens>")}) {
        // Kept to compare by pointer: after a refusal the list must still begin with the same
        // object, not a rebuilt token. The third text has a readable but empty Formats list and
        // fails only at its token, so storing formats before the tokens are read would drop the
        // count from 1 to 0.
        const TokenPtr first = tokens.First();
        const auto failure = ReadFailure([&] { layer->DeserializeTokens(wrong, tokens, formats); });
        EXPECT_NE(failure, "<no exception>");
        EXPECT_EQ(tokens.First(), first);
        EXPECT_EQ(formats.Count(), 1u);
    }
    EXPECT_EQ(ReadFailure([&] { layer->DeserializeTokens(layer->Serialize(textureCache), tokens, formats); }),
              "Wrong tag name\nTextTokens");
    // The fragment's own tag is compared without case.
    std::wstring lower = fragment;
    // The first search finds the opening tag and the backward search the closing one. Both must
    // change, since XML tags are matched with case and a mismatch would not parse. The 10 is the
    // length of "TextTokens".
    lower.replace(lower.find(L"TextTokens"), 10, L"texttokens");
    lower.replace(lower.rfind(L"TextTokens"), 10, L"texttokens");
    layer->DeserializeTokens(lower, tokens, formats);
    EXPECT_EQ(tokens.First()->ID(), t[2]->ID());
}

} // namespace
