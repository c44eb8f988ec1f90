/*
 * Turns element text into a DOM and reads checked values out of it, reporting what it refuses by
 * exception. A reader parses first, checks the tag and version of the root, then takes children
 * and properties.
 */
#include "ElementReading.h"

#include <project/XmlHelpers.h>

#include <QTextStream>

namespace oxel::pyrel::detail {

namespace xml = project::xml;

void RefuseMissingPart() {
    throw project::ProjectException(10, "");
}

QDomDocument ParseElementText(const std::wstring& text) {
    const QString qtext = QString::fromStdWString(text);
    // A type declaration could define entities that expand without bound, and no reader needs one.
    if (!xml::NestingAcceptable(qtext, xml::TypeDeclarations::Refused))
        RefuseMissingPart();
    // Errors of form are left to the parse, which then gives a document without an element.
    QDomDocument doc;
    xml::ParseDocument(doc, qtext);
    return doc;
}

std::wstring ElementText(const QDomElement& element) {
    QString text;
    QTextStream stream(&text);
    element.save(stream, 1);
    stream.flush();
    return text.toStdWString();
}

// The tag is checked first, so a foreign element is refused before its version is looked at.
unsigned CheckElement(const QDomElement& element, const char* tag, unsigned highest) {
    xml::CheckTagName(element, QString::fromLatin1(tag));
    return xml::ReadVersion(element, highest);
}

kcore::KtID ReadID(const QDomElement& parent, const char* name) {
    kcore::KtID id;
    xml::ReadIDElement(parent, QString::fromLatin1(name), id);
    return id;
}

std::wstring ReadText(const QDomElement& parent, const char* name) {
    std::wstring text;
    xml::ReadStringElement(parent, QString::fromLatin1(name), text);
    return text;
}

project::PropertyManagerPtr ReadProperties(const QDomElement& parent) {
    project::PropertyManagerPtr manager = project::PropertyManager::Create();
    const QDomElement element = parent.firstChildElement(QStringLiteral("PropertyManager"));
    // Deserialize takes an untyped pointer, so it must be the address of a QDomElement. Without
    // the child the manager stays as created, and RequireProperties then reports the first
    // declared key it lacks.
    if (!element.isNull())
        manager->Deserialize(static_cast<const void*>(&element));
    return manager;
}

void RequireProperty(const project::PropertyManager& read, const char* key, int kind) {
    // HasProperty comes first so that the values are asked only of a key that exists. The kind is
    // the variant's index, not a type name.
    if (!read.HasProperty(key) || read.DefaultValue(key).which() != kind ||
        read.StaticValue(key).which() != kind)
        throw project::ProjectException(9, key);
}

// Properties in read that declared does not know pass unnoticed.
void RequireProperties(const project::PropertyManager& read, const project::PropertyManager& declared) {
    for (const std::string& key : declared.PropertyNames())
        RequireProperty(read, key.c_str(), declared.DefaultValue(key.c_str()).which());
}

} // namespace oxel::pyrel::detail
