#pragma once
// The one way the program's stream-read XML documents take their attribute values: each reader
// reads one attribute of the element the reader stands on, converts it, and throws
// ScreenXmlException with the reader's line when the attribute is missing ("Missing attribute"),
// does not convert ("Attribute conversion error") or lies outside what the caller allows
// ("Invalid attribute value"). They leave the reader where it stands.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <string>

namespace oxel::ui::common {

LORVEX_APP_API unsigned ReadUIntAttribute(const QXmlStreamReader& reader, const QString& name);
// The bounds are inclusive and tested only with checkRange.
LORVEX_APP_API int ReadIntAttribute(const QXmlStreamReader& reader, const QString& name, int minimum,
                                    int maximum, bool checkRange);
LORVEX_APP_API double ReadDoubleAttribute(const QXmlStreamReader& reader, const QString& name, double minimum,
                                          double maximum, bool checkRange);
// Exactly "0" or "1".
LORVEX_APP_API bool ReadBoolAttribute(const QXmlStreamReader& reader, const QString& name);
LORVEX_APP_API std::wstring ReadStringAttribute(const QXmlStreamReader& reader, const QString& name);
LORVEX_APP_API QByteArray ReadUtf8Attribute(const QXmlStreamReader& reader, const QString& name);
// The 36-character text form; the null identifier is "Invalid attribute value" unless allowNull.
LORVEX_APP_API kcore::KtID ReadIDAttribute(const QXmlStreamReader& reader, const QString& name,
                                           bool allowNull);
// The element's "Version": missing or malformed reads as 0; above highestVersion throws
// "Invalid version" with the version as detail.
LORVEX_APP_API unsigned ReadVersionAttribute(const QXmlStreamReader& reader, unsigned highestVersion);

} // namespace oxel::ui::common
