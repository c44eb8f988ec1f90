// The "Key" element: one keyframe inside a property's "Animation" element, or on its own as the
// keyframe clipboard's text.

#include <project/KeyFrameList.h>
#include <project/PropertyValueXml.h>
#include <project/XmlHelpers.h>

namespace oxel::project {

namespace {
void AppendHandle(QDomDocument& doc, QDomElement& key, const QString& name, const KtPoint2_32f& handle) {
    QDomElement element = doc.createElement(name);
    key.appendChild(element);
    element.setAttribute(QStringLiteral("X"), xml::FormatFloat(handle.x));
    element.setAttribute(QStringLiteral("Y"), xml::FormatFloat(handle.y));
}

KtPoint2_32f ReadHandle(const QDomElement& key, const QString& name) {
    const QDomElement element = xml::RequiredChild(key, name);
    xml::CheckAttribute(element, QStringLiteral("X"));
    xml::CheckAttribute(element, QStringLiteral("Y"));
    return KtPoint2_32f(xml::ParseFloat(element.attribute(QStringLiteral("X"))),
                        xml::ParseFloat(element.attribute(QStringLiteral("Y"))));
}
} // namespace

void KeyFrameList::SerializeKeyFrame(const KeyFrame& key, void* docPointer, void* parentPointer) {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomNode& parent = *static_cast<QDomNode*>(parentPointer);
    QDomElement element = doc.createElement(QStringLiteral("Key"));
    parent.appendChild(element);
    element.setAttribute(QStringLiteral("Time"), QString::number(key.Time()));
    element.setAttribute(QStringLiteral("Type"), QString::number(key.Type()));
    AppendHandle(doc, element, QStringLiteral("IncomingPt"), key.IncomingPoint());
    AppendHandle(doc, element, QStringLiteral("OutgoingPt"), key.OutgoingPoint());
    QDomElement value = doc.createElement(QStringLiteral("Value"));
    element.appendChild(value);
    xml::AppendPropertyValueElement(doc, value, key.Value());
}

KeyFrame KeyFrameList::DeserializeKeyFrame(const void* elementPointer) {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    xml::CheckTagName(element, QStringLiteral("Key"));
    xml::CheckAttribute(element, QStringLiteral("Time"));
    xml::CheckAttribute(element, QStringLiteral("Type"));
    const int time = xml::ParseInt(element.attribute(QStringLiteral("Time")));
    const int type = xml::ParseInt(element.attribute(QStringLiteral("Type")));
    const KtPoint2_32f incoming = ReadHandle(element, QStringLiteral("IncomingPt"));
    const KtPoint2_32f outgoing = ReadHandle(element, QStringLiteral("OutgoingPt"));
    PropertyValue value = 0;
    const QDomElement valueElement = element.firstChildElement(QStringLiteral("Value"));
    if (!valueElement.isNull())
        xml::ReadPropertyValueElement(valueElement, value);

    // A fresh identifier: identifiers are never taken from files, so pasting twice gives two keys.
    KeyFrame key(time, value);
    key.type_ = type;
    key.incomingPoint_ = incoming;
    key.outgoingPoint_ = outgoing;
    // Curved keys need their pieces built at the first evaluation.
    if (type != 1)
        key.incomingChanged_ = key.outgoingChanged_ = true;
    return key;
}

std::wstring KeyFrameList::SerializeKeyFrame(const KeyFrame& key) {
    QDomDocument doc;
    // The document is its own parent here; a copied QDomNode of a still empty document would be
    // a null node, so pass the document itself as a node.
    QDomNode& root = doc;
    SerializeKeyFrame(key, &doc, &root);
    return xml::DocumentText(doc).toStdWString();
}

KeyFrame KeyFrameList::DeserializeKeyFrame(const std::wstring& text) {
    QDomDocument doc;
    xml::ParseDocument(doc, QString::fromStdWString(text));
    const QDomElement root = doc.documentElement();
    return DeserializeKeyFrame(static_cast<const void*>(&root));
}

} // namespace oxel::project
