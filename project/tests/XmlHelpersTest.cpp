/*
 * Checks the XML helpers from single values up to whole documents: number texts, typed child
 * elements, tag and version checks, limits on text that comes from outside, name cutting and
 * piecewise parsing. Most tests build or parse a small document, call a helper and compare texts,
 * values or exception messages; several walk a table of cases. Two rules recur: a failed read
 * throws and leaves its target as it was, and a refused text leaves a document without a root
 * element. The piecewise tests take the whole parse as their measure.
 */
#include <project/Exceptions.h>
#include <project/XmlHelpers.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace oxel::project;
namespace px = oxel::project::xml;

namespace {
// The result of the parse is not looked at: a text that is refused gives a null element, which
// tests below rely on. The element belongs to doc, so the caller keeps doc alive next to it.
QDomElement Parse(QDomDocument& doc, const char* text) {
    px::ParseDocument(doc, QString::fromUtf8(text));
    return doc.documentElement();
}

} // namespace

// Seventeen significant digits tell any two doubles apart and nine any two floats, which is why
// 29.97 is written as 29.969999999999999. Trailing zeros are left out, so 30.0 gives "30".
TEST(XmlNumbers, FloatAndDoubleTextsRoundTripBitForBit) {
    struct Case {
        double value;
        const char* doubleText;
    } cases[] = {
        {30.0, "30"}, {29.97, "29.969999999999999"}, {-0.5, "-0.5"}, {1e-7, "9.9999999999999995e-08"}};
    for (const Case& c : cases)
        EXPECT_EQ(px::FormatDouble(c.value).toStdString(), c.doubleText);

    // The nearest float to 123456789 is 123456792, which nine digits still hold. The next value
    // needs ten digits, so it turns to exponent form and is rounded to nine.
    EXPECT_EQ(px::FormatFloat(123456789.0f).toStdString(), "123456792");
    EXPECT_EQ(px::FormatFloat(1234567890.0f).toStdString(), "1.23456794e+09");
    EXPECT_EQ(px::FormatFloat(0.1f).toStdString(), "0.100000001");
    EXPECT_EQ(px::FormatFloat(0.00001f).toStdString(), "9.99999975e-06");
    for (float f : {12345.678f, 3.1415926f, -1e-20f, 1e30f, std::numeric_limits<float>::denorm_min()})
        EXPECT_EQ(px::ParseFloat(px::FormatFloat(f)), f);
    // nextafter gives the double right beside 29.97; with one digit less both would be written as
    // 29.97 and read back as the same number.
    for (double d : {29.97, 1.0 / 3.0, std::nextafter(29.97, 30.0), -1e300})
        EXPECT_EQ(px::ParseDouble(px::FormatDouble(d)), d);
}

TEST(XmlNumbers, UnreadableNumbersReadAsZero) {
    // Each text goes through both parsers. "1e40" lies beyond the largest float, about 3.4e38, and
    // becomes zero rather than infinity; "1,5" is refused as a whole, not read up to the comma.
    for (const char* text : {"abc", "", "1e40", "nan", "inf", "1,5"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(px::ParseFloat(text), 0.0f);
        EXPECT_EQ(px::ParseInt(text), 0);
    }
    EXPECT_EQ(px::ParseDouble("1e400"), 0.0);
    EXPECT_EQ(px::ParseInt("-7"), -7);
    EXPECT_EQ(px::ParseInt("2147483648"), 0);
    EXPECT_EQ(px::ParseUInt("-1"), 0u);
    EXPECT_EQ(px::ParseUInt("00"), 0u);
}

TEST(XmlFields, WritersProduceTheDocumentedTexts) {
    QDomDocument doc;
    QDomElement root = doc.createElement("Root");
    doc.appendChild(root);
    px::AppendIntElement(doc, root, "I", -7);
    px::AppendBoolElement(doc, root, "B", true);
    px::WriteFloatElement(doc, root, "F", 0.25f);
    px::WriteDoubleElement(doc, root, "D", 29.97);
    px::WriteStringElement(doc, root, "S", L"h\u00e9llo <&>");
    const kcore::KtID id = kcore::KtID::Generate();
    px::WriteIDElement(doc, root, "ID", id);
    enum class Kind { A = 3 };
    px::AppendEnumElement(doc, root, "E", Kind::A);
    px::AppendColorElement(doc, root, "C", kcore::KtColorRGBA_32f{1.0f, 0.5f, 0.1f, 0.0f});

    QDomDocument reread;
    // Goes through real UTF-8 text instead of reading from doc itself, so escaping and number
    // formatting are part of what is checked.
    const QDomElement r = Parse(reread, px::DocumentText(doc).toUtf8().constData());
    EXPECT_FALSE(px::DocumentText(doc).startsWith("<?xml"));
    EXPECT_EQ(r.firstChildElement("I").text(), "-7");
    EXPECT_EQ(r.firstChildElement("B").text(), "1");
    EXPECT_EQ(r.firstChildElement("E").text(), "3");
    EXPECT_EQ(r.firstChildElement("C").attribute("G"), "0.5");
    EXPECT_EQ(r.firstChildElement("C").attribute("B"), "0.100000001");

    int i = 0;
    bool b = false;
    float f = 0;
    double d = 0;
    std::wstring s;
    kcore::KtID readId;
    Kind kind{};
    kcore::KtColorRGBA_32f c;
    px::ReadIntElement(r, "I", i);
    px::ReadBoolElement(r, "B", b);
    px::ReadFloatElement(r, "F", f);
    px::ReadDoubleElement(r, "D", d);
    px::ReadStringElement(r, "S", s);
    px::ReadIDElement(r, "ID", readId);
    px::ReadEnumElement(r, "E", kind);
    px::ReadColorElement(r, "C", c);
    EXPECT_EQ(i, -7);
    EXPECT_TRUE(b);
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(d, 29.97);
    EXPECT_EQ(s, L"h\u00e9llo <&>");
    EXPECT_EQ(readId, id);
    EXPECT_EQ(kind, Kind::A);
    EXPECT_EQ(c, (kcore::KtColorRGBA_32f{1.0f, 0.5f, 0.1f, 0.0f}));
}

// The match is on the exact text: no blanks are trimmed, and no sign, leading zero or word is
// taken. The exception is the one from Boost's cast, so a handler has to name that type or a base
// of it.
TEST(XmlFields, BoolAcceptsExactlyZeroOrOne) {
    struct Case {
        const char* text;
        bool throws;
        bool value;
    } cases[] = {{"1", false, true},  {"0", false, false}, {"true", true, false}, {" 1", true, false},
                 {"01", true, false}, {"+1", true, false}, {"", true, false},     {"2", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QDomDocument doc;
        const QDomElement root = Parse(doc, (std::string("<R><B>") + c.text + "</B></R>").c_str());
        // Starts at the opposite of the wanted value: for "1" it is false, so the comparison holds
        // only if the read really assigned.
        bool out = !c.value;
        if (c.throws) {
            out = true;
            EXPECT_THROW(px::ReadBoolElement(root, "B", out), boost::bad_lexical_cast);
            EXPECT_TRUE(out) << "a failed read leaves the value as it was";
        } else {
            px::ReadBoolElement(root, "B", out);
            EXPECT_EQ(out, c.value);
        }
    }
}

TEST(XmlFields, ChildLookupIsCaseSensitiveAndTakesTheFirst) {
    QDomDocument doc;
    // Lowercase v comes first: a lookup that ignored case would give 9 and one that took the last
    // match 2, so 1 proves both halves of the rule.
    const QDomElement root = Parse(doc, "<R><v>9</v><V>1</V><V>2</V><Bad>x</Bad></R>");
    int v = 0;
    px::ReadIntElement(root, "V", v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ThrownMessage([&] { px::ReadIntElement(root, "ShutterPhase", v); }),
              "Missing element\nShutterPhase");
    kcore::KtID id = kcore::KtID::Generate();
    const kcore::KtID before = id;
    EXPECT_EQ(ThrownMessage([&] { px::ReadIDElement(root, "Bad", id); }),
              "Cannot construct KtID from string");
    EXPECT_EQ(id, before);
    // The error names where the text lies, by its beginning only.
    const QString longText = QString(60, QLatin1Char('z'));
    // Flattens the place in the exception to owner/element/attribute=text. Another exception type
    // passes through and fails the test; the last return is reached only when nothing was thrown.
    const auto placeOf = [&](const std::function<void()>& read) {
        try {
            read();
        } catch (const oxel::project::BadIdentifierException& e) {
            const auto& p = e.Place();
            return p.owner + "/" + p.element + "/" + p.attribute + "=" + p.text;
        }
        return std::string("<no place>");
    };
    EXPECT_EQ(placeOf([&] { px::ReadIDElement(root, "Bad", id); }), "R/Bad/=x");
    // Of the sixty letters the first forty are kept and an ellipsis marks the cut. The owner is
    // the parent of the element passed in, here R.
    EXPECT_EQ(placeOf([&] { px::ParseID(longText, root.firstChildElement("v"), "At"); }),
              "R/v/At=" + std::string(40, 'z') + "\u2026");
}

TEST(XmlChecks, MessagesNameTheExpectedThing) {
    QDomDocument doc;
    const QDomElement foo = Parse(doc, "<Foo><BGColor R=\"1\" G=\"1\" B=\"1\"/></Foo>");
    EXPECT_EQ(ThrownMessage([&] { px::CheckTagName(foo, "ProjectSettings"); }),
              "Wrong tag name\nProjectSettings");
    // Tag names are compared without regard to case, unlike child lookup.
    EXPECT_NO_THROW(px::CheckTagName(foo, "fOO"));
    EXPECT_EQ(ThrownMessage([&] { px::CheckTagName(QDomElement(), "RenderSettings"); }),
              "Wrong tag name\nRenderSettings");
    // R, G and B are present and only A is not, yet all four nines remain: the color is assigned
    // as a whole or not at all.
    kcore::KtColorRGBA_32f c{9, 9, 9, 9};
    EXPECT_EQ(ThrownMessage([&] { px::ReadColorElement(foo, "BGColor", c); }),
              "BGColor is missing attribute A\n");
    EXPECT_EQ(c, (kcore::KtColorRGBA_32f{9, 9, 9, 9}));

    // Neither text parses, the second because its root is never closed. Parse then returns a null
    // element, and the tag check turns that into the usual message.
    for (const char* broken : {"this is <not xml", "<Project Version=\"0\"><ProjectSettings/>"}) {
        SCOPED_TRACE(broken);
        QDomDocument doc2;
        EXPECT_EQ(ThrownMessage([&] { px::CheckTagName(Parse(doc2, broken), "Project"); }),
                  "Wrong tag name\nProject");
    }
}

TEST(XmlChecks, VersionRule) {
    // A version is accepted up to and including highest. Unreadable text counts as zero, as with
    // ParseUInt, so "x" passes with highest 0, while an absent attribute is an error.
    struct Case {
        const char* element;
        unsigned highest;
        const char* outcome; // "" for accepted
        unsigned version;
    } cases[] = {
        {"<E Version=\"0\"/>", 0, "", 0},
        {"<E Version=\"00\"/>", 0, "", 0},
        {"<E Version=\"x\"/>", 0, "", 0},
        {"<E Version=\"\"/>", 0, "", 0},
        {"<E Version=\"2\"/>", 3, "", 2},
        {"<E Version=\"1\"/>", 0,
         "The project file was saved by a newer version of the application than this one.", 0},
        {"<E/>", 0, "E is missing attribute Version\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        QDomDocument doc;
        const QDomElement e = Parse(doc, c.element);
        if (*c.outcome) {
            EXPECT_EQ(ThrownMessage([&] { px::ReadVersion(e, c.highest); }), c.outcome);
        } else {
            EXPECT_EQ(px::ReadVersion(e, c.highest), c.version);
        }
    }
}

TEST(XmlFields, TextThatXmlCannotHoldIsDroppedSoTheFileStaysReadable) {
    QDomDocument doc;
    QDomElement root = doc.createElement("R");
    doc.appendChild(root);
    // XML 1.0 has no place for U+0001 or U+FFFE, even escaped. The tab and the emoji are allowed,
    // and the emoji has to come through whole even where wchar_t is 16 bits and it takes two
    // units.
    const std::wstring name = L"a\u0001b\tc\U0001F600d\uFFFE";
    px::WriteStringElement(doc, root, "S", name);
    QDomDocument reread;
    const QDomElement r = Parse(reread, px::DocumentText(doc).toUtf8().constData());
    ASSERT_EQ(r.tagName(), "R");
    std::wstring out;
    px::ReadStringElement(r, "S", out);
    EXPECT_EQ(out, L"ab\tc\U0001F600d");
}

namespace {
// depth nested "a" elements, the innermost holding text.
QString Nested(int depth, const QString& prefix = QString()) {
    return prefix + QStringLiteral("<a>").repeated(depth) + QStringLiteral("x") +
           QStringLiteral("</a>").repeated(depth);
}
} // namespace

TEST(XmlOutsideText, NestingBeyondTheLimitIsRefusedWithoutADom) {
    const QString declaration = QStringLiteral("<!DOCTYPE a>");
    // The nesting pass and the parse answer different questions. A malformed or empty text is
    // accepted by the pass and then refused by the parse; a type declaration parses but fails the
    // pass when declarations are refused.
    struct Case {
        const char* name;
        QString text;
        bool allowed; // declarations allowed
        bool refused; // declarations refused
        bool parses;
    } cases[] = {
        {"at the limit", Nested(px::kMaxElementDepth), true, true, true},
        {"one deeper", Nested(px::kMaxElementDepth + 1), false, false, false},
        // A DOM built from this first would take minutes; the pass stops at the limit.
        {"a hundred thousand deep", Nested(100000), false, false, false},
        {"deep but cut short", Nested(100000).left(300000), false, false, false},
        {"wide, not deep",
         QStringLiteral("<r>") + QStringLiteral("<a/>").repeated(100000) + QStringLiteral("</r>"), true, true,
         true},
        {"siblings end their depth", QStringLiteral("<r>") + Nested(200).repeated(3) + QStringLiteral("</r>"),
         true, true, true},
        {"type declaration", Nested(3, declaration), true, false, true},
        // Errors of form are the parse's to report.
        {"malformed", QStringLiteral("<a><b></a>"), true, true, false},
        {"empty", QString(), true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(px::NestingAcceptable(c.text), c.allowed) << c.name;
        EXPECT_EQ(px::NestingAcceptable(c.text, px::TypeDeclarations::Refused), c.refused) << c.name;
        EXPECT_EQ(px::NestingAcceptable(c.text.toUtf8()), c.allowed) << c.name << " (bytes)";
        QDomDocument doc;
        EXPECT_EQ(px::ParseDocument(doc, c.text), c.parses) << c.name;
        EXPECT_EQ(doc.documentElement().isNull(), !c.parses) << c.name;
        QDomDocument fromBytes;
        EXPECT_EQ(px::ParseDocument(fromBytes, c.text.toUtf8()), c.parses) << c.name << " (bytes)";
    }
}

TEST(XmlOutsideText, TheFirstFaultOfARefusedTextIsFoundWithItsLine) {
    using Kind = px::TextFault::Kind;
    const QString laughs = QStringLiteral("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
                                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n"
                                          "<r>\n<s>&c;</s></r>");
    struct Case {
        const char* name;
        QString text;
        Kind kind;
        qint64 line;
    } cases[] = {
        {"well-formed", QStringLiteral("<r>\n<s/>\n</r>"), Kind::None, 0},
        {"at the depth limit", Nested(px::kMaxElementDepth), Kind::None, 0},
        {"nothing", QString(), Kind::Empty, 0},
        {"blanks and a byte-order mark", QStringLiteral("\uFEFF \r\n\t\n"), Kind::Empty, 0},
        {"plain words", QStringLiteral("not a project"), Kind::NotXml, 1},
        {"a declaration and no element", QStringLiteral("<?xml version=\"1.0\"?>\n<!-- c -->\n"),
         Kind::NotXml, 3},
        {"cut short", QStringLiteral("<r>\n<s>\n<t>x</t>"), Kind::CutShort, 3},
        {"one level too deep", QStringLiteral("\n") + Nested(px::kMaxElementDepth + 1), Kind::TooDeep, 2},
        {"a thousand-fold entity", laughs, Kind::None, 0},
        {"an end tag of another name", QStringLiteral("<r>\n<s></t>\n</r>"), Kind::Malformed, 2},
        {"an end tag after the document", QStringLiteral("<r/>\n</r>"), Kind::AfterEnd, 2},
        {"a second document", QStringLiteral("<r>\n</r><r/>"), Kind::AfterEnd, 2},
        {"a control character", QStringLiteral("<r>\n\n\u0001</r>"), Kind::Malformed, 3},
    };
    for (const Case& c : cases) {
        const px::TextFault fault = px::FindTextFault(c.text);
        EXPECT_EQ(int(fault.kind), int(c.kind)) << c.name;
        EXPECT_EQ(fault.line, c.line) << c.name;
        QDomDocument doc;
        // Ties the two functions together: a text parses exactly when no fault is found.
        EXPECT_EQ(px::ParseDocument(doc, c.text), c.kind == Kind::None) << c.name;
    }
    // Ten times more is beyond the parser's limit, which the parser alone names.
    QString billion = laughs;
    // The new entity d is ten times c, 10000 characters. The second replacement includes the end
    // tag so that it changes the reference inside s and leaves those in d's own declaration alone.
    billion.replace(QStringLiteral("]>"), QStringLiteral("<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"))
        .replace(QStringLiteral("&c;</s>"), QStringLiteral("&d;</s>"));
    const px::TextFault fault = px::FindTextFault(billion);
    EXPECT_EQ(int(fault.kind), int(Kind::EntityExpansion));
    EXPECT_EQ(fault.line, 3);
}

TEST(XmlOutsideText, BytesAreDecodedAsTheirDeclarationSays) {
    // UTF-16 with a byte-order mark: read as bytes of one encoding, the nesting would go unseen.
    const QString deep =
        Nested(px::kMaxElementDepth + 1, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
    // The mark FF FE announces little-endian units. utf16() gives them in the host's order, so the
    // bytes match the mark on a little-endian machine.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(deep.utf16()), deep.size() * 2);
    EXPECT_FALSE(px::NestingAcceptable(utf16));
    const QString shallow = Nested(2, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    QByteArray latin1 = shallow.toLatin1();
    // The pattern includes the brackets so that the x of the declaration's own xml is left alone.
    // A lone E9 byte is not valid UTF-8, so getting U+00E9 back shows that the declared encoding
    // was used.
    latin1.replace("<a>x<", "<a>\xE9<");
    QDomDocument doc;
    ASSERT_TRUE(px::ParseDocument(doc, latin1));
    EXPECT_EQ(doc.documentElement().text(), QString(QChar(0xE9)));
}

TEST(XmlNames, NamesLongerThanAnyoneTypesAreCutAndCounted) {
    const QString pair = QString::fromUtf16(u"\U0001F3AC"); // one character, two UTF-16 units
    // The limit counts UTF-16 units, and a pair is not split. With one unit left before the limit
    // the whole pair is dropped and the name ends one short; with two left it fits exactly.
    struct Case {
        const char* what;
        QString stored;
        QString read;
        bool cut;
    } cases[] = {
        {"empty", QString(), QString(), false},
        {"at the limit", QString(px::kMaxNameLength, u'a'), QString(px::kMaxNameLength, u'a'), false},
        {"one over", QString(px::kMaxNameLength + 1, u'b'), QString(px::kMaxNameLength, u'b'), true},
        {"a megabyte", QString(1 << 20, u'c'), QString(px::kMaxNameLength, u'c'), true},
        {"a pair across the limit", QString(px::kMaxNameLength - 1, u'd') + pair + u'e',
         QString(px::kMaxNameLength - 1, u'd'), true},
        {"a pair ending at the limit", QString(px::kMaxNameLength - 2, u'f') + pair + u'g',
         QString(px::kMaxNameLength - 2, u'f') + pair, true},
    };
    for (const Case& c : cases) {
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("Asset"));
        doc.appendChild(root);
        QDomElement name = doc.createElement(QStringLiteral("Name"));
        name.appendChild(doc.createTextNode(c.stored));
        root.appendChild(name);
        const px::NameCutCounter counter;
        std::wstring out = L"before";
        px::ReadNameElement(root, QStringLiteral("Name"), out);
        EXPECT_EQ(QString::fromStdWString(out), c.read) << c.what;
        // One per name that was cut, however much was taken off: a megabyte counts the same as one
        // character over.
        EXPECT_EQ(counter.Count(), c.cut ? 1 : 0) << c.what;
        std::wstring plain;
        px::ReadStringElement(root, QStringLiteral("Name"), plain);
        EXPECT_EQ(QString::fromStdWString(plain), c.stored) << "other texts are kept whole: " << c.what;
    }
}

TEST(XmlNames, TheInnermostCounterCountsAndNoneIsNeeded) {
    QDomDocument doc;
    const QDomElement root =
        Parse(doc, ("<A><Name>" + std::string(px::kMaxNameLength + 5, 'n') + "</Name></A>").c_str());
    std::wstring out;
    px::ReadNameElement(root, QStringLiteral("Name"), out); // no counter: cut all the same
    EXPECT_EQ(out.size(), std::size_t(px::kMaxNameLength));
    // Created after the first read, so that cut is not counted here. While inner lives it takes
    // both cuts and does not pass them on, which leaves outer with the single read after the
    // block.
    const px::NameCutCounter outer;
    {
        const px::NameCutCounter inner;
        px::ReadNameElement(root, QStringLiteral("Name"), out);
        px::ReadNameElement(root, QStringLiteral("Name"), out);
        EXPECT_EQ(inner.Count(), 2);
    }
    px::ReadNameElement(root, QStringLiteral("Name"), out);
    EXPECT_EQ(outer.Count(), 1);
    EXPECT_THROW(px::ReadNameElement(root, QStringLiteral("Missing"), out), std::exception);
}

namespace {
// The tree with every stand-in replaced by the element WholeElement builds for it.
QString TreeWithPiecesBuilt(px::PiecewiseDocument& document, const px::ElementPath& path) {
    QDomDocument& doc = document.Document();
    // Goes down one path step per round, keeping every match: for R, L, C it holds the root, then
    // all L, then all C below them. The root is taken whatever its tag, so path[0] is not
    // compared.
    std::vector<QDomElement> level{doc.documentElement()};
    for (std::size_t depth = 1; depth < path.size(); ++depth) {
        std::vector<QDomElement> next;
        for (const QDomElement& parent : level)
            for (QDomElement e = parent.firstChildElement(path[depth]); !e.isNull();
                 e = e.nextSiblingElement(path[depth]))
                next.push_back(e);
        level = std::move(next);
    }
    // All matches were gathered first, so replacing them cannot upset the sibling walk.
    for (QDomElement& standIn : level) {
        QDomDocument holder;
        const QDomElement whole = px::WholeElement(standIn, holder);
        if (whole != standIn)
            standIn.parentNode().replaceChild(doc.importNode(whole, true), standIn);
    }
    return px::DocumentText(doc);
}
} // namespace

TEST(XmlPieces, PiecesBuiltOneAtATimeGiveTheTreeOfTheWholeParse) {
    const std::vector<px::ElementPath> paths = {{"R", "L", "C"}, {"R", "M", "D"}};
    // In the first row two C under L and the D under M count, while the C under Z does not, since
    // only the full path from the root makes a piece.
    struct Case {
        const char* name;
        QString text;
        std::size_t pieces;
    } cases[] = {
        {"pieces on both paths, one off them",
         QString::fromUtf8("<R><L><C a=\"1\"><x>\xC3\xA9\xF0\x9F\x98\x80</x></C><C/></L><M><D>t</D></M>"
                           "<Z><C>off</C></Z></R>"),
         3},
        // The reader's offsets after text, comments, instructions and line ends.
        {"what stands between tags",
         QStringLiteral("<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<R>\r\n <L>text<C>&amp;<![CDATA[<z>]]></C>"
                        "<!--k--><C\r\n b='2'\r\n>x</C><?p q?>\n<C/>tail</L></R>\r\n"),
         3},
        {"quotes and brackets in values and text",
         QStringLiteral("<R><L><C a=\"x>y/\" b='/'>it's > \"q\"</C><C a='\"'/></L></R>"), 2},
        {"a piece inside a piece is part of it", QStringLiteral("<R><L><C><C>inner</C></C></L></R>"), 1},
        {"a prefix is part of the tag", QStringLiteral("<R><L><p:C>no</p:C><C>yes</C></L></R>"), 1},
        {"a tag that only begins the same", QStringLiteral("<R><L><Cx>no</Cx><C>yes</C></L></R>"), 1},
        {"nothing on the paths", QStringLiteral("<R><Q><C/></Q></R>"), 0},
        {"another document element", QStringLiteral("<S><L><C/></L></S>"), 0},
        // Entities declared up front would not reach a piece read alone.
        {"type declaration", QStringLiteral("<!DOCTYPE R [<!ENTITY e \"v\">]><R><L><C>&e;</C></L></R>"), 0},
    };
    for (const Case& c : cases) {
        QDomDocument whole;
        ASSERT_TRUE(px::ParseDocument(whole, c.text)) << c.name;
        px::PiecewiseDocument document;
        ASSERT_TRUE(document.Parse(c.text, paths)) << c.name;
        EXPECT_EQ(document.PieceCount(), c.pieces) << c.name;
        for (const px::ElementPath& path : paths)
            TreeWithPiecesBuilt(document, path);
        EXPECT_TRUE(document.PiecesWellFormed()) << c.name;
        EXPECT_EQ(px::DocumentText(document.Document()).toStdString(), px::DocumentText(whole).toStdString())
            << c.name;
    }
}

TEST(XmlPieces, TextsTheWholeParseRefusesAreRefused) {
    // By the parse, or by the pieces' own parse once the readers are done.
    const std::vector<px::ElementPath> paths = {{"R", "L", "C"}};
    // R, L and C add three levels around a nesting that would be accepted alone, so the limit has
    // to count from the root of the whole text.
    const QString deep =
        QStringLiteral("<R><L><C>") + Nested(px::kMaxElementDepth) + QStringLiteral("</C></L></R>");
    struct Case {
        const char* name;
        QString text;
        // False where the broken piece lies in the second L: the reader below looks only in the
        // first, so only the final check can refuse the text.
        bool readerTakesTheBrokenPiece;
    } cases[] = {
        {"malformed inside a piece", QStringLiteral("<R><L><C>ok</C><C><x></y></C></L></R>"), true},
        {"malformed inside a piece no reader takes",
         QStringLiteral("<R><L><C>ok</C></L><L><C><x></y></C></L></R>"), false},
        {"an unquoted value", QStringLiteral("<R><L><C a=1>ok</C></L></R>"), true},
        {"an end tag of another name", QStringLiteral("<R><L><C>ok</D></L></R>"), true},
        {"cut short inside a piece", QStringLiteral("<R><L><C><x>"), true},
        {"cut short inside a tag", QStringLiteral("<R><L><C a='>"), true},
        {"cut short after the pieces", QStringLiteral("<R><L><C/></L>"), true},
        {"malformed after the pieces", QStringLiteral("<R><L><C/></L><x></R>"), true},
        {"too deep inside a piece", deep, true},
        {"empty", QString(), true},
        // An end tag outside every element: alone, after the document, and before it.
        {"an end tag alone", QStringLiteral("</R>"), true},
        {"one end tag too many", QStringLiteral("<R><L><C>ok</C></L></R></R>"), true},
        {"an end tag before the document", QStringLiteral("</L><R><L><C>ok</C></L></R>"), true},
    };
    for (const Case& c : cases) {
        QDomDocument whole;
        EXPECT_FALSE(px::ParseDocument(whole, c.text)) << c.name;
        px::PiecewiseDocument document;
        if (!document.Parse(c.text, paths)) {
            // A text may be refused here or later; if here, nothing may remain of it, neither a
            // root nor a piece.
            EXPECT_TRUE(document.Document().documentElement().isNull()) << c.name;
            EXPECT_EQ(document.PieceCount(), 0u) << c.name;
            continue;
        }
        const QDomElement first = document.Document().documentElement().firstChildElement("L");
        if (c.readerTakesTheBrokenPiece) {
            QDomElement standIn = first.lastChildElement("C");
            QDomDocument holder;
            EXPECT_TRUE(px::WholeElement(standIn, holder).isNull()) << c.name;
        }
        EXPECT_FALSE(document.PiecesWellFormed()) << c.name;
    }
}

TEST(XmlPieces, OnlyTheStandInsOfTheLivingDocumentAreBuilt) {
    // The file's own mark on elements off the path, or on one of another document, builds nothing.
    const QString text = QStringLiteral("<R><L><C>one</C><C>two</C></L><Z Piece=\"1\"/></R>");
    // Z carries a Piece attribute of its own but lies off the path, and the C in other belongs to
    // a tree that was parsed whole; both must come back as they are.
    QDomDocument other;
    px::ParseDocument(other, QStringLiteral("<C Piece=\"0\">mine</C>"));
    QDomDocument holder;
    px::PiecewiseDocument owned;
    px::PiecewiseDocument* document = &owned;
    ASSERT_TRUE(document->Parse(text, {{"R", "L", "C"}}));
    const QDomElement root = document->Document().documentElement();
    const QDomElement second = root.firstChildElement("L").lastChildElement("C");
    EXPECT_EQ(px::WholeElement(second, holder).text().toStdString(), "two");
    EXPECT_EQ(px::WholeElement(root.firstChildElement("Z"), holder), root.firstChildElement("Z"));
    EXPECT_EQ(px::WholeElement(other.documentElement(), holder).text().toStdString(), "mine");
    {
        // The innermost document answers for its own stand-ins only.
        px::PiecewiseDocument inner;
        ASSERT_TRUE(inner.Parse(QStringLiteral("<R><L><C>three</C></L></R>"), {{"R", "L", "C"}}));
        EXPECT_EQ(px::WholeElement(second, holder), second);
        EXPECT_EQ(
            px::WholeElement(inner.Document().documentElement().firstChildElement("L").firstChildElement("C"),
                             holder)
                .text()
                .toStdString(),
            "three");
    }
    EXPECT_EQ(px::WholeElement(second, holder).text().toStdString(), "two");
    document->Release();
    EXPECT_EQ(px::WholeElement(second, holder), second);
}
