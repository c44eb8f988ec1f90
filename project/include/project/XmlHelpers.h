#pragma once
// Typed child elements of the document XML: one way to write and read each field kind, shared by
// every class of the document model, with the checks that turn malformed input into
// XmlParseException and the version rule that refuses elements from a newer program.
//
// Number texts do not depend on the user's locale: floats are written with 9 significant digits
// and doubles with 17, in elements and attributes alike, so that a save and reload gives back the
// same bits. Readers accept any decimal; text that is not a number reads as 0.

#include <kcore/KtColor.h>
#include <kcore/KtID.h>
#include <project/ProjectApi.h>

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::project::xml {

// --- number text --------------------------------------------------------------------------------
PROJECT_API QString FormatFloat(float value);        // general notation, 9 significant digits
PROJECT_API QString FormatDouble(double value);      // general notation, 17 significant digits
PROJECT_API float ParseFloat(const QString& text);   // 0 when not a finite float
PROJECT_API double ParseDouble(const QString& text); // 0 when not a finite double
PROJECT_API int ParseInt(const QString& text);       // base 10; 0 when not a 32-bit integer
PROJECT_API unsigned ParseUInt(const QString& text); // base 10; 0 when not an unsigned 32-bit integer
// Exactly "0" or "1"; anything else (blanks included) throws boost::bad_lexical_cast (as
// BadBooleanException, with the element's place, from the forms that take the element).
PROJECT_API bool ParseBool(const QString& text);
PROJECT_API bool ParseBool(const QDomElement& element);

// --- text from outside the program --------------------------------------------------------------
// The deepest element nesting taken from a file, a paste, a setting or another program (the
// document element lies at depth 1). The DOM and the readers walk the tree by recursion: writing a
// tree back to text costs about 2 KB of stack a level, so an 8 MB stack ends near 4,000 levels, and
// the limit keeps an eighth of that. The program's own documents stay within it: the media panel
// and the docking stop their folders and container groups at the deepest level a file can hold.
inline constexpr int kMaxElementDepth = 512;
// Whether a document type declaration passes the nesting check or refuses the text with it.
enum class TypeDeclarations : std::uint8_t { Allowed, Refused };
// One streaming pass that builds nothing and stops at the first element deeper than
// kMaxElementDepth: true when the text nests no deeper (and holds no type declaration where they
// are refused). Errors of form pass: the parse that follows reports them. Bytes are decoded as
// their byte-order mark or XML declaration says, as the DOM decodes them. Every reader runs it
// before it builds a DOM or walks the text by recursion.
PROJECT_API bool NestingAcceptable(const QString& text,
                                   TypeDeclarations declarations = TypeDeclarations::Allowed);
PROJECT_API bool NestingAcceptable(const QByteArray& bytes,
                                   TypeDeclarations declarations = TypeDeclarations::Allowed);

// Why a text is refused, as its first fault: the parse stops there, and so does the search.
struct TextFault {
    enum class Kind : std::uint8_t {
        None,            // the text is well-formed and nests no deeper than kMaxElementDepth
        Empty,           // nothing but blanks
        NotXml,          // no element begins before the parse fails
        CutShort,        // the text ends inside an element
        AfterEnd,        // markup follows the end of the document element (a stray end tag)
        TooDeep,         // an element deeper than kMaxElementDepth
        EntityExpansion, // an entity expands beyond the parser's limit
        Malformed,       // any other error of form
    };
    Kind kind = Kind::None;
    // Where the fault lies, counted from 1; 0 for an empty text.
    qint64 line = 0;
    qint64 column = 0;
    // The parser's own words, when the parse failed.
    QString reason;
};
// One streaming pass that builds nothing, as NestingAcceptable makes it, for the reader of a
// refused text to say why: the parses report only that they failed.
PROJECT_API TextFault FindTextFault(const QString& text);

// Parses XML text into doc; false, with an empty document, when the text nests deeper than
// kMaxElementDepth (checked before the DOM is built) or is not well-formed XML (truncated
// included). A reader that ignores the result meets the empty document's null element in its tag
// check, which then refuses it.
PROJECT_API bool ParseDocument(QDomDocument& doc, const QString& text);
PROJECT_API bool ParseDocument(QDomDocument& doc, const QByteArray& bytes);
inline bool ParseDocument(QDomDocument& doc, const char* utf8) {
    return ParseDocument(doc, QString::fromUtf8(utf8));
}
// The whole document as text, indented one space per level, without an XML declaration.
PROJECT_API QString DocumentText(const QDomDocument& doc);

// --- big documents read a piece at a time -------------------------------------------------------
// The tags from the document element down to an element, each compared exactly.
using ElementPath = std::vector<QString>;
// A document whose elements at the given paths are left unbuilt: each stands in the DOM as an
// empty element of its tag while its text waits here, and a reader builds it alone when it comes
// to it (WholeElement) and drops it after. A file of many clips then never holds the DOM of all of
// them at once, which takes ten times the file's text. Parse finds the pieces in one pass over the
// markup and refuses what ParseDocument refuses outside them (nesting deeper than
// kMaxElementDepth counts inside them too); a text with a type declaration is built whole, since
// its entities would not reach a piece read alone. A piece's own form is checked when it is built,
// so a reader of such a document asks PiecesWellFormed at the end, for the pieces too. While the
// object lives, WholeElement on its thread finds its pieces; the innermost one of nested objects.
class PROJECT_API PiecewiseDocument {
public:
    PiecewiseDocument();
    ~PiecewiseDocument();
    PiecewiseDocument(const PiecewiseDocument&) = delete;
    PiecewiseDocument& operator=(const PiecewiseDocument&) = delete;
    // false, with an empty document, where ParseDocument would give false for the text outside
    // the pieces or for its nesting; a piece's own form is PiecesWellFormed's to tell.
    bool Parse(const QString& text, const std::vector<ElementPath>& paths);
    QDomDocument& Document() { return document_; }
    // The elements left as text (0 when the text was built whole).
    std::size_t PieceCount() const { return pieces_.size(); }
    // Whether every piece parses on its own, as the whole text would have had it: those built so
    // far did, and those no reader took do now. The document is then what ParseDocument gives.
    bool PiecesWellFormed();
    // Drops the pieces' text: the readers that wanted them are done.
    void Release();

private:
    friend PROJECT_API QDomElement WholeElement(const QDomElement& element, QDomDocument& holder);
    struct Piece {
        qsizetype start;
        qsizetype length;
        QDomElement standIn;
        bool built;
    };
    void FindStandIns(const QDomElement& parent, const ElementPath& path, std::size_t level);
    QDomDocument document_;
    QString text_;
    std::vector<Piece> pieces_;
    bool refused_ = false;
    PiecewiseDocument* outer_;
};
// The element with all its content: a stand-in of the thread's PiecewiseDocument built from its
// text into holder (a null element when that text does not parse on its own, which the document's
// PiecesWellFormed then reports), any other element as it is.
PROJECT_API QDomElement WholeElement(const QDomElement& element, QDomDocument& holder);

// --- checks --------------------------------------------------------------------------------------
// Tag compared without regard to case; a null element has an empty tag and fails.
PROJECT_API void CheckTagName(const QDomElement& element, const QString& expected);
PROJECT_API void CheckAttribute(const QDomElement& element, const QString& attribute);
PROJECT_API void CheckElementFound(const QDomElement& element, const QString& name);
// The first child element of exactly that name; throws "Missing element" when there is none.
PROJECT_API QDomElement RequiredChild(const QDomElement& parent, const QString& name);

// --- version rule --------------------------------------------------------------------------------
PROJECT_API unsigned ReadVersionAttribute(const QDomElement& element);
// Throws InvalidProjectVersionException when the element's version is above highest.
PROJECT_API unsigned ReadVersion(const QDomElement& element, unsigned highest);
PROJECT_API void WriteVersion(QDomElement& element, unsigned version);

// Text as XML 1.0 can hold it: characters it forbids (most control characters, unpaired surrogates,
// U+FFFE/U+FFFF) are dropped, since one of them would make the whole saved file unreadable.
PROJECT_API QString XmlSafeText(const QString& text);

// --- writers: each appends a child element of that name as the parent's last child -------------
PROJECT_API QDomElement AppendTextElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                                          const QString& text);
PROJECT_API void AppendBoolElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                                   const bool& value);
PROJECT_API void AppendIntElement(QDomDocument& doc, QDomNode& parent, const QString& name, const int& value);
PROJECT_API void WriteFloatElement(QDomDocument& doc, QDomNode& parent, const QString& name, float value);
PROJECT_API void WriteDoubleElement(QDomDocument& doc, QDomNode& parent, const QString& name, double value);
PROJECT_API void WriteStringElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                                    const std::wstring& value);
PROJECT_API void WriteIDElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                                const kcore::KtID& value);
PROJECT_API void AppendColorElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                                    const kcore::KtColorRGBA_32f& value);
template <typename Enum>
void AppendEnumElement(QDomDocument& doc, QDomNode& parent, const QString& name, Enum value) {
    const int number = static_cast<int>(value);
    AppendIntElement(doc, parent, name, number);
}

// --- readers: the first child of that name must exist; on any failure out is left unchanged ----
PROJECT_API void ReadBoolElement(const QDomElement& parent, const QString& name, bool& out);
PROJECT_API void ReadIntElement(const QDomElement& parent, const QString& name, int& out);
PROJECT_API void ReadFloatElement(const QDomElement& parent, const QString& name, float& out);
PROJECT_API void ReadDoubleElement(const QDomElement& parent, const QString& name, double& out);
PROJECT_API void ReadStringElement(const QDomElement& parent, const QString& name, std::wstring& out);
// A name longer than anyone types (a damaged or hostile file) is cut to kMaxNameLength UTF-16
// units, never inside a surrogate pair, and the cut is counted by the thread's NameCutCounter:
// such names made the windows that lay them out stop for tens of seconds.
inline constexpr int kMaxNameLength = 4096;
PROJECT_API void ReadNameElement(const QDomElement& parent, const QString& name, std::wstring& out);
// The text cut as ReadNameElement cuts it; true when it was.
PROJECT_API bool CutName(QString& text);
// Counts the names that ReadNameElement cuts on this thread while it lives; the innermost one of
// nested counters counts.
class PROJECT_API NameCutCounter {
public:
    NameCutCounter();
    ~NameCutCounter();
    NameCutCounter(const NameCutCounter&) = delete;
    NameCutCounter& operator=(const NameCutCounter&) = delete;
    int Count() const { return count_; }
    static void Add();

private:
    NameCutCounter* outer_;
    int count_ = 0;
};
PROJECT_API void ReadIDElement(const QDomElement& parent, const QString& name, kcore::KtID& out);
// An identifier from the text of an element, or of its attribute when one is named; a text that is
// no identifier throws BadIdentifierException with that place.
PROJECT_API kcore::KtID ParseID(const QString& text, const QDomElement& element,
                                const QString& attribute = QString());
PROJECT_API void ReadColorElement(const QDomElement& parent, const QString& name,
                                  kcore::KtColorRGBA_32f& out);
// The reading rule for damaged values: a number no reader can mean (a text that is no number, a
// number that is not finite, or one outside first to last) reads as fallback, the value a new
// object has. An integer must be written as one: "720.5" and "1e3" are no integers.
PROJECT_API void ReadIntElement(const QDomElement& parent, const QString& name, int& out, int first, int last,
                                int fallback);
PROJECT_API void ReadFloatElement(const QDomElement& parent, const QString& name, float& out, float first,
                                  float last, float fallback);
PROJECT_API void ReadDoubleElement(const QDomElement& parent, const QString& name, double& out, double first,
                                   double last, double fallback);
template <typename Enum> void ReadEnumElement(const QDomElement& parent, const QString& name, Enum& out) {
    int number = 0;
    ReadIntElement(parent, name, number);
    out = static_cast<Enum>(number);
}
// An enumeration whose values run from first to last: a number no value has (or a text that is no
// number) reads as fallback, the value a new object has, as no reader can mean another.
template <typename Enum>
void ReadEnumElement(const QDomElement& parent, const QString& name, Enum& out, Enum first, Enum last,
                     Enum fallback) {
    int number = 0;
    ReadIntElement(parent, name, number, static_cast<int>(first), static_cast<int>(last),
                   static_cast<int>(fallback));
    out = static_cast<Enum>(number);
}

// --- text conversions between the document's wide strings and Qt -------------------------------
inline QString ToQString(const std::wstring& s) {
    return QString::fromStdWString(s);
}
inline std::wstring ToWString(const QString& s) {
    return s.toStdWString();
}

} // namespace oxel::project::xml
