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

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <cstdint>
#include <string>

namespace oxel::project::xml {

// --- number text --------------------------------------------------------------------------------
QString FormatFloat(float value);   // general notation, 9 significant digits
QString FormatDouble(double value); // general notation, 17 significant digits
float ParseFloat(const QString& text);   // 0 when not a finite float
double ParseDouble(const QString& text); // 0 when not a finite double
int ParseInt(const QString& text);       // base 10; 0 when not a 32-bit integer
unsigned ParseUInt(const QString& text); // base 10; 0 when not an unsigned 32-bit integer
// Exactly "0" or "1"; anything else (blanks included) throws boost::bad_lexical_cast.
bool ParseBool(const QString& text);

// Parses XML text into doc. Text that is not well-formed XML (truncated included) leaves an empty
// document, whose null document element the reader's tag check then refuses.
void ParseDocument(QDomDocument& doc, const QString& text);
// The whole document as text, indented one space per level, without an XML declaration.
QString DocumentText(const QDomDocument& doc);

// --- checks --------------------------------------------------------------------------------------
// Tag compared without regard to case; a null element has an empty tag and fails.
void CheckTagName(const QDomElement& element, const QString& expected);
void CheckAttribute(const QDomElement& element, const QString& attribute);
void CheckElementFound(const QDomElement& element, const QString& name);
// The first child element of exactly that name; throws "Missing element" when there is none.
QDomElement RequiredChild(const QDomElement& parent, const QString& name);

// --- version rule --------------------------------------------------------------------------------
unsigned ReadVersionAttribute(const QDomElement& element);
// Throws InvalidProjectVersionException when the element's version is above highest.
unsigned ReadVersion(const QDomElement& element, unsigned highest);
void WriteVersion(QDomElement& element, unsigned version);

// Text as XML 1.0 can hold it: characters it forbids (most control characters, unpaired surrogates,
// U+FFFE/U+FFFF) are dropped, since one of them would make the whole saved file unreadable.
QString XmlSafeText(const QString& text);

// --- writers: each appends a child element of that name as the parent's last child -------------
QDomElement AppendTextElement(QDomDocument& doc, QDomNode& parent, const QString& name, const QString& text);
void AppendBoolElement(QDomDocument& doc, QDomNode& parent, const QString& name, const bool& value);
void AppendIntElement(QDomDocument& doc, QDomNode& parent, const QString& name, const int& value);
void WriteFloatElement(QDomDocument& doc, QDomNode& parent, const QString& name, float value);
void WriteDoubleElement(QDomDocument& doc, QDomNode& parent, const QString& name, double value);
void WriteStringElement(QDomDocument& doc, QDomNode& parent, const QString& name, const std::wstring& value);
void WriteIDElement(QDomDocument& doc, QDomNode& parent, const QString& name, const kcore::KtID& value);
void AppendColorElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                        const kcore::KtColorRGBA_32f& value);
template <typename Enum>
void AppendEnumElement(QDomDocument& doc, QDomNode& parent, const QString& name, Enum value) {
    const int number = static_cast<int>(value);
    AppendIntElement(doc, parent, name, number);
}

// --- readers: the first child of that name must exist; on any failure out is left unchanged ----
void ReadBoolElement(const QDomElement& parent, const QString& name, bool& out);
void ReadIntElement(const QDomElement& parent, const QString& name, int& out);
void ReadFloatElement(const QDomElement& parent, const QString& name, float& out);
void ReadDoubleElement(const QDomElement& parent, const QString& name, double& out);
void ReadStringElement(const QDomElement& parent, const QString& name, std::wstring& out);
void ReadIDElement(const QDomElement& parent, const QString& name, kcore::KtID& out);
void ReadColorElement(const QDomElement& parent, const QString& name, kcore::KtColorRGBA_32f& out);
template <typename Enum> void ReadEnumElement(const QDomElement& parent, const QString& name, Enum& out) {
    int number = 0;
    ReadIntElement(parent, name, number);
    out = static_cast<Enum>(number);
}

// --- text conversions between the document's wide strings and Qt -------------------------------
inline QString ToQString(const std::wstring& s) { return QString::fromStdWString(s); }
inline std::wstring ToWString(const QString& s) { return s.toStdWString(); }

} // namespace oxel::project::xml
