/*
 * Reads single attributes of the element at which the stream reader stands, which must be a start
 * element, as there are no attributes elsewhere. Value fetches the text or throws, and the typed
 * functions convert it. Failures become a ScreenXmlException with the current line and, except for
 * a version that is too high, the attribute's name.
 */
#include <common/formats/XmlAttributeReaders.h>

#include <common/formats/ScreenXmlException.h>

#include <exception>

namespace oxel::ui::common {
namespace {

const QString kMissing = QStringLiteral("Missing attribute");
const QString kConversion = QStringLiteral("Attribute conversion error");
const QString kInvalidValue = QStringLiteral("Invalid attribute value");

// Presence is tested on its own because an absent attribute and an empty one both read as empty
// text. An attribute that is present but empty passes here.
QString Value(const QXmlStreamReader& reader, const QString& name) {
    const QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.hasAttribute(name))
        throw ScreenXmlException(reader.lineNumber(), kMissing, name);
    return attributes.value(name).toString();
}

} // namespace

unsigned ReadUIntAttribute(const QXmlStreamReader& reader, const QString& name) {
    bool ok = false;
    // Base 10 only: "0x10", "-1" and "4294967296" are all conversion errors.
    const unsigned value = Value(reader, name).toUInt(&ok, 10);
    if (!ok)
        throw ScreenXmlException(reader.lineNumber(), kConversion, name);
    return value;
}

int ReadIntAttribute(const QXmlStreamReader& reader, const QString& name, int minimum, int maximum,
                     bool checkRange) {
    bool ok = false;
    const int value = Value(reader, name).toInt(&ok, 10);
    if (!ok)
        throw ScreenXmlException(reader.lineNumber(), kConversion, name);
    // Both bounds are allowed: with 1 to 100, "100" passes and "101" is an invalid value. Without
    // checkRange the bounds are ignored.
    if (checkRange && (value < minimum || value > maximum))
        throw ScreenXmlException(reader.lineNumber(), kInvalidValue, name);
    return value;
}

double ReadDoubleAttribute(const QXmlStreamReader& reader, const QString& name, double minimum,
                           double maximum, bool checkRange) {
    bool ok = false;
    // Uses the C locale whatever the user's settings are, so "1.5" converts and "1,5" does not.
    const double value = Value(reader, name).toDouble(&ok);
    if (!ok)
        throw ScreenXmlException(reader.lineNumber(), kConversion, name);
    // NaN lies in no range.
    if (checkRange && !(minimum <= value && value <= maximum))
        throw ScreenXmlException(reader.lineNumber(), kInvalidValue, name);
    return value;
}

bool ReadBoolAttribute(const QXmlStreamReader& reader, const QString& name) {
    const QString text = Value(reader, name);
    if (text == QLatin1String("0"))
        return false;
    if (text == QLatin1String("1"))
        return true;
    // Any other text, "true" and "false" included, is a conversion error.
    throw ScreenXmlException(reader.lineNumber(), kConversion, name);
}

std::wstring ReadStringAttribute(const QXmlStreamReader& reader, const QString& name) {
    return Value(reader, name).toStdWString();
}

QByteArray ReadUtf8Attribute(const QXmlStreamReader& reader, const QString& name) {
    return Value(reader, name).toUtf8();
}

// Text on which KtID throws is a conversion error; a null ID is an invalid value unless allowNull
// is set.
kcore::KtID ReadIDAttribute(const QXmlStreamReader& reader, const QString& name, bool allowNull) {
    const QString text = Value(reader, name);
    kcore::KtID id;
    try {
        id = kcore::KtID(text.toStdWString());
    } catch (const std::exception&) {
        throw ScreenXmlException(reader.lineNumber(), kConversion, name);
    }
    if (!allowNull && id.IsNull())
        throw ScreenXmlException(reader.lineNumber(), kInvalidValue, name);
    return id;
}

// A missing or unreadable version counts as 0 and does not fail. With highestVersion 0, "abc"
// gives 0 and "1" throws, with the number found as the detail.
unsigned ReadVersionAttribute(const QXmlStreamReader& reader, unsigned highestVersion) {
    unsigned version = 0;
    try {
        version = ReadUIntAttribute(reader, QStringLiteral("Version"));
    } catch (const ScreenXmlException&) {
        version = 0;
    }
    if (version > highestVersion)
        throw ScreenXmlException(reader.lineNumber(), QStringLiteral("Invalid version"),
                                 QString::number(version));
    return version;
}

} // namespace oxel::ui::common
