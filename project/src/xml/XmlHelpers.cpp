#include <project/XmlHelpers.h>

#include <project/Exceptions.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <typeinfo>

namespace oxel::project::xml {

namespace {
template <typename T> QString FormatGeneral(T value, int digits) {
    // At 17 digits the longest result has a sign, a point and an exponent, as in
    // -1.2345678901234567e-308 with 24 characters, so 64 leaves ample room.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    // to_chars writes no terminating null, so the length has to come from the returned pointer.
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

std::string Narrow(const QString& s) {
    return s.toStdString();
}

// Builds the location that the value exceptions carry. A document element has no parent element,
// so its parent name comes out empty.
ValueTextPlace PlaceOf(const QString& text, const QDomElement& element, const QString& attribute) {
    // A damaged text may be any length; the place names it by its beginning.
    constexpr qsizetype kShown = 40;
    QString shown = text.left(kShown);
    if (text.size() > kShown)
        shown += QChar(0x2026);
    return {Narrow(element.parentNode().toElement().tagName()), Narrow(element.tagName()), Narrow(attribute),
            Narrow(shown)};
}
} // namespace

// Nine significant digits are enough for any float to read back as the same value: 0.1f is written
// as 0.100000001.
QString FormatFloat(float value) {
    return FormatGeneral(value, 9);
}
// A double needs 17 significant digits to survive the round trip, so 0.1 is written as
// 0.10000000000000001.
QString FormatDouble(double value) {
    return FormatGeneral(value, 17);
}

// Never throws: unreadable text, NaN and infinities all become 0, so callers cannot tell them from
// a real zero. The ranged ReadFloatElement does its own conversion for that reason.
float ParseFloat(const QString& text) {
    bool ok = false;
    const float v = text.toFloat(&ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

double ParseDouble(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Base 10 is fixed, so "0x10" is refused rather than read as 16; refused or overflowing text gives
// 0.
int ParseInt(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

unsigned ParseUInt(const QString& text) {
    bool ok = false;
    const unsigned v = text.toUInt(&ok, 10);
    return ok ? v : 0u;
}

// Accepts exactly "1" and "0"; " 1" or "true" throws. The overload taking an element throws an
// exception that also names the place.
bool ParseBool(const QString& text) {
    if (text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("0"))
        return false;
    throw boost::bad_lexical_cast(typeid(std::string), typeid(bool));
}

namespace {
// Walks the tokens without building a tree. Malformed text ends the loop and still gives true,
// because only depth and declarations are judged here; the parse that follows decides on the form.
bool WithinDepth(QXmlStreamReader& reader, TypeDeclarations declarations) {
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (declarations == TypeDeclarations::Refused)
                return false;
            break;
        case QXmlStreamReader::StartElement:
            // An element at level kMaxElementDepth still passes; the first one below it is
            // refused.
            if (++depth > kMaxElementDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

// The depth check has to come first, so that setContent never builds a tree from a text nested too
// deeply. On failure doc is left empty.
template <typename Text> bool Parse(QDomDocument& doc, const Text& text) {
    // A truncated text still yields the tree read so far; a half document must not load as a whole one.
    if (NestingAcceptable(text) && doc.setContent(text))
        return true;
    doc = QDomDocument();
    return false;
}
} // namespace

bool NestingAcceptable(const QString& text, TypeDeclarations declarations) {
    QXmlStreamReader reader(text);
    return WithinDepth(reader, declarations);
}

// Given bytes, the reader works out the encoding itself, whereas the QString overload gets text
// already decoded.
bool NestingAcceptable(const QByteArray& bytes, TypeDeclarations declarations) {
    QXmlStreamReader reader(bytes);
    return WithinDepth(reader, declarations);
}

// Explains why a text does not parse, and returns the fault as constructed when it finds nothing
// wrong. Only faults reported by the reader get a reason; Empty and TooDeep leave it unset.
TextFault FindTextFault(const QString& text) {
    TextFault fault;
    // A byte-order mark left in the text counts as a blank.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); })) {
        fault.kind = TextFault::Kind::Empty;
        return fault;
    }
    QXmlStreamReader reader(text);
    int depth = 0;
    bool begun = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            begun = true;
            if (++depth > kMaxElementDepth) {
                fault.kind = TextFault::Kind::TooDeep;
                fault.line = reader.lineNumber();
                fault.column = reader.columnNumber();
                return fault;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (!reader.hasError())
        return fault;
    fault.line = reader.lineNumber();
    fault.column = reader.columnNumber();
    // The parser tells an expansion beyond its limit only in its words, in the language it speaks.
    static const char* const kExpansionLimit =
        "Entity expands to more characters than the entity expansion limit.";
    // The order of these tests matters. "hello" never opens an element and is NotXml; "<a><b>"
    // ends early and is CutShort; "<a/>x" fails with depth back at 0 and is AfterEnd; "<a><b></a>"
    // fails inside an element and falls through to Malformed.
    if (!begun)
        fault.kind = TextFault::Kind::NotXml;
    else if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        fault.kind = TextFault::Kind::CutShort;
    else if (depth == 0)
        fault.kind = TextFault::Kind::AfterEnd;
    else if (reader.errorString() == QCoreApplication::translate("QXmlStream", kExpansionLimit))
        fault.kind = TextFault::Kind::EntityExpansion;
    else
        fault.kind = TextFault::Kind::Malformed;
    fault.reason = reader.errorString();
    return fault;
}

bool ParseDocument(QDomDocument& doc, const QString& text) {
    return Parse(doc, text);
}
bool ParseDocument(QDomDocument& doc, const QByteArray& bytes) {
    return Parse(doc, bytes);
}

QString DocumentText(const QDomDocument& doc) {
    return doc.toString(1);
}

namespace {
// Head of a per-thread chain linked through outer_. WholeElement looks only at this object, not at
// the outer ones.
thread_local PiecewiseDocument* innermostPiecewiseDocument = nullptr;
// Marks a stand-in with the number of its piece.
const QString kPieceAttribute = QStringLiteral("Piece");

// A match needs the full list of open tags, from the document element down, to equal a path. The
// first of two equal paths wins, and which stays untouched when none fits.
bool OnPath(const std::vector<QString>& open, const std::vector<ElementPath>& paths, std::size_t& which) {
    // The document element itself is never left as text.
    for (std::size_t p = 0; p < paths.size(); ++p)
        if (paths[p].size() > 1 && paths[p] == open) {
            which = p;
            return true;
        }
    return false;
}

// Where the markup that opens at from ends (just past it), and what it is. The pass follows only
// the lexical shape of the text; the parses of the pieces and of the rest check everything else.
enum class Markup : std::uint8_t { Skipped, StartTag, EmptyTag, EndTag, Declaration, Broken };
// Expects from to stand on a '<'. The caller may use end only for Skipped and the three tag kinds;
// for Declaration it is not set, and for Broken it holds no position.
Markup ScanMarkup(QStringView text, qsizetype from, qsizetype& end) {
    // The search starts behind the opening mark, so the dashes of "<!--" cannot serve as part of
    // the closing "-->". Skipping the whole section also keeps a '<' inside a comment or CDATA
    // from counting as a tag.
    const auto skipTo = [&](qsizetype after, QStringView close) {
        const qsizetype at = text.indexOf(close, after);
        end = at < 0 ? -1 : at + close.size();
        return at < 0 ? Markup::Broken : Markup::Skipped;
    };
    // Nearly every markup is a tag: the other kinds are told by their second character.
    const char16_t second = from + 1 < text.size() ? text[from + 1].unicode() : u'\0';
    if (second == u'!' || second == u'?') {
        const QStringView rest = text.mid(from);
        if (rest.startsWith(u"<!--"))
            return skipTo(from + 4, u"-->");
        if (rest.startsWith(u"<![CDATA["))
            return skipTo(from + 9, u"]]>");
        if (rest.startsWith(u"<?"))
            return skipTo(from + 2, u"?>");
        return Markup::Declaration;
    }
    // A tag ends at the first '>' outside its quoted attribute values.
    char16_t quote = 0;
    // In <a b="x>y"> the first '>' lies between quotes and is passed over, so the tag ends at the
    // second. A quote of the other kind inside a value is plain text.
    for (qsizetype k = from + 1; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            end = k + 1;
            if (text[from + 1] == u'/')
                return Markup::EndTag;
            return text[k - 1] == u'/' ? Markup::EmptyTag : Markup::StartTag;
        }
    }
    return Markup::Broken;
}

// Takes the name from a tag that begins with '<': both <Clip ID="1"> and <Clip/> give Clip.
QStringView TagName(QStringView tag) {
    qsizetype k = 1;
    while (k < tag.size() && !tag[k].isSpace() && tag[k] != u'/' && tag[k] != u'>')
        ++k;
    return tag.mid(1, k - 1);
}
} // namespace

PiecewiseDocument::PiecewiseDocument() : outer_(innermostPiecewiseDocument) {
    innermostPiecewiseDocument = this;
}

PiecewiseDocument::~PiecewiseDocument() {
    innermostPiecewiseDocument = outer_;
}

void PiecewiseDocument::Release() {
    text_ = QString();
    pieces_ = std::vector<Piece>();
    refused_ = false;
}

bool PiecewiseDocument::Parse(const QString& text, const std::vector<ElementPath>& paths) {
    Release();
    document_ = QDomDocument();
    std::size_t deepest = 0;
    for (const ElementPath& path : paths)
        deepest = std::max(deepest, path.size());

    // One pass over the markup finds the pieces; a text it cannot follow, or one with a type
    // declaration, is parsed whole, as ParseDocument parses it.
    const auto whole = [&] { return ParseDocument(document_, text); };
    std::vector<QString> open; // the tags of the open elements, down to the deepest path's level
    std::vector<Piece> pieces;
    std::vector<std::size_t> tags; // the path of each piece
    int depth = 0;
    int pieceDepth = 0; // the level of the piece being passed over, 0 outside one
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at)) {
        qsizetype end = -1;
        const Markup markup = ScanMarkup(text, at, end);
        switch (markup) {
        case Markup::Skipped:
            break;
        case Markup::StartTag:
        case Markup::EmptyTag: {
            if (++depth > kMaxElementDepth)
                return false;
            // Tags inside a piece or below the deepest path cannot start a piece, so their names
            // are not even copied.
            if (pieceDepth == 0 && std::size_t(depth) <= deepest) {
                // Cutting to depth - 1 drops closed siblings, which is why end tags need not touch
                // open. After <a><b/> it holds a, b; a following <c> cuts it to a and makes it a,
                // c.
                open.resize(std::size_t(depth - 1));
                open.push_back(TagName(QStringView(text).mid(at, end - at)).toString());
                std::size_t which = 0;
                if (OnPath(open, paths, which)) {
                    // The length stays 0 until the matching end tag, or the end of an empty tag,
                    // is reached.
                    pieces.push_back({at, 0, {}, false});
                    tags.push_back(which);
                    pieceDepth = depth;
                }
            }
            // An empty tag opens and closes at once, so it goes on into the end-tag case to finish
            // its piece and restore depth.
            if (markup == Markup::StartTag)
                break;
            [[fallthrough]];
        }
        case Markup::EndTag:
            // Outside a piece pieceDepth is 0, which an end tag outside every element also meets.
            if (pieceDepth != 0 && depth == pieceDepth) {
                // Depth alone decides where a piece ends; tag names are not compared here. A
                // mismatched name inside the piece shows up when the piece is parsed.
                pieces.back().length = end - pieces.back().start;
                pieceDepth = 0;
            }
            if (--depth < 0)
                return whole();
            break;
        case Markup::Declaration:
        case Markup::Broken:
            // A piece parsed alone would not know entities declared in a document type, so such a
            // text is not split.
            return whole();
        }
        at = end;
    }
    if (depth != 0 || pieces.empty())
        return whole();

    // With the path a, c the text <a><c>x</c><c/></a> becomes <a><c Piece="0"/><c Piece="1"/></a>.
    // Pieces never nest and stand in text order, so one forward copy is enough.
    QString skeleton;
    qsizetype from = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        skeleton.append(QStringView(text).mid(from, pieces[i].start - from));
        skeleton.append(u'<').append(paths[tags[i]].back()).append(u' ').append(kPieceAttribute);
        skeleton.append(QStringLiteral("=\"%1\"/>").arg(i));
        from = pieces[i].start + pieces[i].length;
    }
    skeleton.append(QStringView(text).mid(from));
    if (!ParseDocument(document_, skeleton))
        return false;
    // Set only once the skeleton has parsed, so a failed call leaves no pieces behind. The offsets
    // in pieces_ refer to this text and not to the skeleton.
    text_ = text;
    pieces_ = std::move(pieces);
    // Only the stand-ins made here count as pieces, not an element of the file that happens to
    // carry the mark.
    for (const ElementPath& path : paths)
        if (path.size() > 1 && document_.documentElement().tagName() == path.front())
            FindStandIns(document_.documentElement(), path, 1);
    return true;
}

void PiecewiseDocument::FindStandIns(const QDomElement& parent, const ElementPath& path, std::size_t level) {
    for (QDomElement e = parent.firstChildElement(path[level]); !e.isNull();
         e = e.nextSiblingElement(path[level])) {
        if (level + 1 < path.size()) {
            FindStandIns(e, path, level + 1);
            continue;
        }
        bool ok = false;
        const qsizetype index = e.attribute(kPieceAttribute).toLongLong(&ok);
        if (ok && index >= 0 && std::size_t(index) < pieces_.size())
            pieces_[std::size_t(index)].standIn = e;
    }
}

// Parses each piece not yet expanded and throws the tree away, so that faults in unread pieces are
// still found. The first failure is remembered, and later calls return false at once until Release
// or Parse resets it.
bool PiecewiseDocument::PiecesWellFormed() {
    if (refused_)
        return false;
    for (Piece& piece : pieces_)
        if (!piece.built) {
            QDomDocument alone;
            if (!alone.setContent(text_.mid(piece.start, piece.length)))
                return !(refused_ = true);
            piece.built = true;
        }
    return true;
}

QDomElement WholeElement(const QDomElement& element, QDomDocument& holder) {
    PiecewiseDocument* source = innermostPiecewiseDocument;
    if (source == nullptr || source->pieces_.empty() || element.ownerDocument() != source->document_)
        return element;
    bool ok = false;
    // The attribute alone proves nothing, since the file may carry one of the same name; the
    // element must also be the very node recorded by FindStandIns.
    const qsizetype index = element.attribute(kPieceAttribute).toLongLong(&ok);
    if (!ok || index < 0 || std::size_t(index) >= source->pieces_.size() ||
        source->pieces_[std::size_t(index)].standIn != element)
        return element;
    PiecewiseDocument::Piece& piece = source->pieces_[std::size_t(index)];
    // Marked even if the parse below fails; refused_ then makes PiecesWellFormed return false
    // before it looks at this mark.
    piece.built = true;
    if (!holder.setContent(source->text_.mid(piece.start, piece.length))) {
        source->refused_ = true;
        holder = QDomDocument();
        return QDomElement();
    }
    return holder.documentElement();
}

// Ignores case, unlike RequiredChild, whose lookup needs the exact name. A null element throws as
// well.
void CheckTagName(const QDomElement& element, const QString& expected) {
    if (element.isNull() || element.tagName().compare(expected, Qt::CaseInsensitive) != 0)
        throw XmlParseException("Wrong tag name", Narrow(expected));
}

void CheckAttribute(const QDomElement& element, const QString& attribute) {
    if (!element.hasAttribute(attribute))
        throw XmlParseException(Narrow(element.nodeName()) + " is missing attribute " + Narrow(attribute),
                                "");
}

void CheckElementFound(const QDomElement& element, const QString& name) {
    if (element.isNull())
        throw XmlParseException("Missing element", Narrow(name));
}

// Looks at direct children only and takes the first when several share the name.
QDomElement RequiredChild(const QDomElement& parent, const QString& name) {
    QDomElement child = parent.firstChildElement(name);
    CheckElementFound(child, name);
    return child;
}

unsigned ReadVersionAttribute(const QDomElement& element) {
    CheckAttribute(element, QStringLiteral("Version"));
    return ParseUInt(element.attribute(QStringLiteral("Version"), QStringLiteral("0")));
}

// highest is inclusive: with 3, version 3 is accepted and 4 throws.
unsigned ReadVersion(const QDomElement& element, unsigned highest) {
    const unsigned version = ReadVersionAttribute(element);
    if (version > highest)
        throw InvalidProjectVersionException();
    return version;
}

void WriteVersion(QDomElement& element, unsigned version) {
    element.setAttribute(QStringLiteral("Version"), QString::number(version));
}

// Drops what XML 1.0 does not allow, such as most control characters, and keeps tab, line feed and
// carriage return.
QString XmlSafeText(const QString& text) {
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is kept as a unit, so D83D DE00 passes whole. A lone D83D fails the
        // range test below, which leaves out D800 to DFFF.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            safe.append(c).append(text[++i]);
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed =
            u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD);
        if (allowed)
            safe.append(c);
    }
    return safe;
}

QDomElement AppendTextElement(QDomDocument& doc, QDomNode& parent, const QString& name, const QString& text) {
    QDomElement element = doc.createElement(name);
    parent.appendChild(element);
    element.appendChild(doc.createTextNode(XmlSafeText(text)));
    return element;
}

// Writes the only two forms that ParseBool accepts.
void AppendBoolElement(QDomDocument& doc, QDomNode& parent, const QString& name, const bool& value) {
    AppendTextElement(doc, parent, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void AppendIntElement(QDomDocument& doc, QDomNode& parent, const QString& name, const int& value) {
    AppendTextElement(doc, parent, name, QString::number(value));
}

void WriteFloatElement(QDomDocument& doc, QDomNode& parent, const QString& name, float value) {
    AppendTextElement(doc, parent, name, FormatFloat(value));
}

void WriteDoubleElement(QDomDocument& doc, QDomNode& parent, const QString& name, double value) {
    AppendTextElement(doc, parent, name, FormatDouble(value));
}

void WriteStringElement(QDomDocument& doc, QDomNode& parent, const QString& name, const std::wstring& value) {
    AppendTextElement(doc, parent, name, ToQString(value));
}

void WriteIDElement(QDomDocument& doc, QDomNode& parent, const QString& name, const kcore::KtID& value) {
    AppendTextElement(doc, parent, name, QString::fromStdString(value.ToStdString()));
}

// Stores the channels as attributes instead of text; ReadColorElement requires all four.
void AppendColorElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                        const kcore::KtColorRGBA_32f& value) {
    QDomElement element = doc.createElement(name);
    parent.appendChild(element);
    element.setAttribute(QStringLiteral("R"), FormatFloat(value.R));
    element.setAttribute(QStringLiteral("G"), FormatFloat(value.G));
    element.setAttribute(QStringLiteral("B"), FormatFloat(value.B));
    element.setAttribute(QStringLiteral("A"), FormatFloat(value.A));
}

bool ParseBool(const QDomElement& element) {
    const QString text = element.text();
    if (text != QLatin1String("0") && text != QLatin1String("1"))
        throw BadBooleanException(PlaceOf(text, element, QString()));
    return text == QLatin1String("1");
}

void ReadBoolElement(const QDomElement& parent, const QString& name, bool& out) {
    out = ParseBool(RequiredChild(parent, name));
}

void ReadIntElement(const QDomElement& parent, const QString& name, int& out) {
    out = ParseInt(RequiredChild(parent, name).text());
}

void ReadFloatElement(const QDomElement& parent, const QString& name, float& out) {
    out = ParseFloat(RequiredChild(parent, name).text());
}

void ReadDoubleElement(const QDomElement& parent, const QString& name, double& out) {
    out = ParseDouble(RequiredChild(parent, name).text());
}

// Both bounds are inclusive. With 0 to 100 and fallback 50, "100" is kept while "101" and "abc"
// give 50. ParseInt would not do here, because its 0 for unreadable text could pass as a value in
// range.
void ReadIntElement(const QDomElement& parent, const QString& name, int& out, int first, int last,
                    int fallback) {
    bool ok = false;
    const int v = RequiredChild(parent, name).text().toInt(&ok, 10);
    out = ok && v >= first && v <= last ? v : fallback;
}

void ReadFloatElement(const QDomElement& parent, const QString& name, float& out, float first, float last,
                      float fallback) {
    bool ok = false;
    const float v = RequiredChild(parent, name).text().toFloat(&ok);
    // NaN fails both comparisons.
    out = ok && v >= first && v <= last ? v : fallback;
}

// Unreadable text, NaN and values outside the inclusive range all give fallback; only a missing
// child throws.
void ReadDoubleElement(const QDomElement& parent, const QString& name, double& out, double first, double last,
                       double fallback) {
    bool ok = false;
    const double v = RequiredChild(parent, name).text().toDouble(&ok);
    out = ok && v >= first && v <= last ? v : fallback;
}

void ReadStringElement(const QDomElement& parent, const QString& name, std::wstring& out) {
    out = ToWString(RequiredChild(parent, name).text());
}

namespace {
thread_local NameCutCounter* innermostNameCutCounter = nullptr;
} // namespace

NameCutCounter::NameCutCounter() : outer_(innermostNameCutCounter) {
    innermostNameCutCounter = this;
}
// The count is not passed on to the outer counter, which misses cuts made while this one was
// innermost.
NameCutCounter::~NameCutCounter() {
    innermostNameCutCounter = outer_;
}
// Without a living counter on this thread the cut goes uncounted.
void NameCutCounter::Add() {
    if (innermostNameCutCounter != nullptr)
        ++innermostNameCutCounter->count_;
}

// Lengths are in UTF-16 units. Returns true only if text was shortened.
bool CutName(QString& text) {
    if (text.size() <= kMaxNameLength)
        return false;
    qsizetype keep = kMaxNameLength;
    // Cutting between the halves of a surrogate pair would leave an invalid character, so the
    // whole pair goes and the name ends one unit shorter than the limit.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
    return true;
}

void ReadNameElement(const QDomElement& parent, const QString& name, std::wstring& out) {
    QString text = RequiredChild(parent, name).text();
    if (CutName(text))
        NameCutCounter::Add();
    out = ToWString(text);
}

// Turns the runtime_error of a bad identifier into an exception that names the place; other
// exception types pass through.
kcore::KtID ParseID(const QString& text, const QDomElement& element, const QString& attribute) {
    try {
        return kcore::KtID(text.toStdString());
    } catch (const std::runtime_error&) {
        throw BadIdentifierException(PlaceOf(text, element, attribute));
    }
}

void ReadIDElement(const QDomElement& parent, const QString& name, kcore::KtID& out) {
    const QDomElement child = RequiredChild(parent, name);
    out = ParseID(child.text(), child);
}

void ReadColorElement(const QDomElement& parent, const QString& name, kcore::KtColorRGBA_32f& out) {
    const QDomElement element = RequiredChild(parent, name);
    // All four are checked before the first channel is written, so a missing attribute leaves out
    // unchanged.
    for (const char* attribute : {"R", "G", "B", "A"})
        CheckAttribute(element, QString::fromLatin1(attribute));
    out.R = ParseFloat(element.attribute(QStringLiteral("R"), QStringLiteral("0")));
    out.G = ParseFloat(element.attribute(QStringLiteral("G"), QStringLiteral("0")));
    out.B = ParseFloat(element.attribute(QStringLiteral("B"), QStringLiteral("0")));
    out.A = ParseFloat(element.attribute(QStringLiteral("A"), QStringLiteral("0")));
}

} // namespace oxel::project::xml
