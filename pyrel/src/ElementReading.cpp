#include "ElementReading.h"

#include <project/XmlHelpers.h>

#include <QTextStream>
#include <QXmlStreamReader>

namespace oxel::pyrel::detail {

namespace xml = project::xml;

void RefuseMissingPart() {
    throw project::ProjectException(10, "");
}

namespace {

// One streaming pass over the text before any DOM exists. A type declaration could define entities
// that expand without bound, and the DOM neither needs nor limits one. Errors of form are left to
// the DOM parse, which then gives a document without an element.
void CheckStructure(const QString& text) {
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            RefuseMissingPart();
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxElementDepth)
                RefuseMissingPart();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}

} // namespace

QDomDocument ParseElementText(const std::wstring& text) {
    const QString qtext = QString::fromStdWString(text);
    CheckStructure(qtext);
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
    if (!element.isNull())
        manager->Deserialize(static_cast<const void*>(&element));
    return manager;
}

void RequireProperty(const project::PropertyManager& read, const char* key, int kind) {
    if (!read.HasProperty(key) || read.DefaultValue(key).which() != kind ||
        read.StaticValue(key).which() != kind)
        throw project::ProjectException(9, key);
}

void RequireProperties(const project::PropertyManager& read, const project::PropertyManager& declared) {
    for (const std::string& key : declared.PropertyNames())
        RequireProperty(read, key.c_str(), declared.DefaultValue(key.c_str()).which());
}

} // namespace oxel::pyrel::detail
