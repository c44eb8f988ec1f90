// The "PropertyManager" element: one child element per property, named by the property.

#include "PropertyManagerImpl.h"

#include <project/Exceptions.h>
#include <project/PropertyValueXml.h>
#include <project/XmlHelpers.h>

namespace oxel::project {

namespace {
// Written on saving and handed to ReadVersion on loading, so both directions share this one
// number.
constexpr unsigned kVersion = 0;

// Wraps the value in an element called name, the layout ReadValue expects. The holder may be
// attached before it is filled because QDom elements are handles to a shared node.
void AppendValue(QDomDocument& doc, QDomElement& property, const QString& name, const PropertyValue& value) {
    QDomElement holder = doc.createElement(name);
    property.appendChild(holder);
    xml::AppendPropertyValueElement(doc, holder, value);
}

PropertyValue ReadValue(const QDomElement& property, const QString& name) {
    // The 0 is only a starting value for the variant; the read below is meant to replace it,
    // whatever kind the element holds.
    PropertyValue value = 0;
    xml::ReadPropertyValueElement(xml::RequiredChild(property, name), value);
    return value;
}

// Keys are blended with each other and, on a motion path, read as the property's kind of point: a
// key of another kind than the property's default would only fail later, at every render.
void CheckKeyKind(const QString& property, const PropertyValue& defaultValue, const KeyFrame& key) {
    // Only the kind is compared, not the value: a 2D point key in a property whose default is a 3D
    // point is refused, while two points of the same kind pass whatever their coordinates.
    if (key.Value().which() == defaultValue.which())
        return;
    throw XmlParseException("Keyframe of the wrong kind",
                            property.toStdString() + ": " +
                                xml::PropertyValueTag(key.Value().which()).toStdString() + " keyframe in a " +
                                xml::PropertyValueTag(defaultValue.which()).toStdString() + " property");
}
} // namespace

// The pointers are cast without a test, so the caller must pass a live QDomDocument and a
// QDomElement belonging to it. Properties are written in identifier order, and reading them back
// in that order gives each the same index again.
void PropertyManager::Serialize(void* docPointer, void* parentPointer) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement& parent = *static_cast<QDomElement*>(parentPointer);
    QDomElement root = doc.createElement(QStringLiteral("PropertyManager"));
    parent.appendChild(root);
    xml::WriteVersion(root, kVersion);
    for (const auto& property : impl_->properties) {
        // The name becomes the tag itself, which is why NewProperty accepts only names that are
        // valid there.
        QDomElement element = doc.createElement(QString::fromStdString(property->name));
        root.appendChild(element);
        element.setAttribute(QStringLiteral("Type"), QString::number(static_cast<int>(property->type)));
        element.setAttribute(QStringLiteral("Spatial"),
                             property->spatial ? QStringLiteral("1") : QStringLiteral("0"));
        AppendValue(doc, element, QStringLiteral("Default"), property->defaultValue);
        AppendValue(doc, element, QStringLiteral("Static"), property->staticValue);
        // A property without keyframes gets no Animation element. Reading copes with that: the
        // missing child is a null element, which has no Key children, so the loop there does not
        // run.
        if (!property->keys.IsEmpty()) {
            QDomElement animation = doc.createElement(QStringLiteral("Animation"));
            element.appendChild(animation);
            // SerializeKeyFrame takes an untyped pointer, so the variable's exact type matters: it
            // is given a QDomNode, not a QDomElement. The copy refers to the same node, and keys
            // appended through it land in the Animation element.
            QDomNode animationNode = animation;
            property->keys.ForEach([&doc, &animationNode](const KeyFrame& key) {
                KeyFrameList::SerializeKeyFrame(key, &doc, &animationNode);
            });
        }
        if (!property->expression.empty())
            xml::AppendTextElement(doc, element, QStringLiteral("Expression"),
                                   QString::fromStdString(property->expression));
    }
}

std::wstring PropertyManager::Serialize() const {
    QDomDocument doc;
    // The document stands in for the parent element: both are nodes that take the root element.
    QDomElement container = doc.createElement(QStringLiteral("container"));
    Serialize(&doc, &container);
    // The other overload needs a QDomElement as parent, which a document is not, so a temporary
    // container takes the root. Appending the root to the document moves it out of the container,
    // which never appears in the text.
    doc.appendChild(container.firstChild());
    return xml::DocumentText(doc).toStdWString();
}

void PropertyManager::Deserialize(const void* elementPointer) {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    xml::CheckTagName(element, QStringLiteral("PropertyManager"));
    xml::ReadVersion(element, kVersion);

    // Read into fresh tables and take them only when the whole element was read: a damaged
    // element leaves the manager as it was.
    auto fresh = std::make_unique<Impl>();
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        xml::CheckAttribute(child, QStringLiteral("Type"));
        const auto type = static_cast<Type>(xml::ParseInt(child.attribute(QStringLiteral("Type"))));
        // A missing Spatial attribute reads as false, and so does any number other than 1.
        const bool spatial = child.hasAttribute(QStringLiteral("Spatial")) &&
                             xml::ParseInt(child.attribute(QStringLiteral("Spatial"))) == 1;
        const PropertyValue defaultValue = ReadValue(child, QStringLiteral("Default"));
        const PropertyValue staticValue = ReadValue(child, QStringLiteral("Static"));
        // If two children share a tag, the later one replaces the earlier and keeps its index, so
        // the slot must be reached through the returned id and not through the position of the
        // child.
        const std::uint32_t id =
            fresh->AddProperty(child.tagName().toStdString(), type, defaultValue, staticValue, spatial);

        KeyFrameList& keys = fresh->properties[id]->keys;
        const QDomElement animation = child.firstChildElement(QStringLiteral("Animation"));
        for (QDomElement key = animation.firstChildElement(QStringLiteral("Key")); !key.isNull();
             key = key.nextSiblingElement(QStringLiteral("Key"))) {
            const KeyFrame read = KeyFrameList::DeserializeKeyFrame(static_cast<const void*>(&key));
            // Checked before the key is added; the exception abandons the fresh tables and the
            // manager keeps its old ones.
            CheckKeyKind(child.tagName(), defaultValue, read);
            keys.Add(read);
        }

        const QDomElement expression = child.firstChildElement(QStringLiteral("Expression"));
        // An empty Expression element counts as no expression, matching the writer, which leaves
        // the element out in that case.
        if (!expression.isNull() && !expression.text().isEmpty())
            fresh->properties[id]->expression = expression.text().toStdString();
    }
    // From here on the old table belongs to fresh and is destroyed on return, ending references
    // into it. The new one carries its own generation, so kept identifiers can be recognised as
    // outdated.
    std::swap(impl_, fresh);
    // Fresh slots start at revision 0; one shared new number marks them all as changed.
    const std::uint64_t revision = revision_->Raise();
    for (const auto& property : impl_->properties)
        property->revision = revision;
}

// The manager's tables are touched only by the element overload, so an exception from parsing
// leaves them as they were.
void PropertyManager::Deserialize(const std::wstring& text) {
    QDomDocument doc;
    xml::ParseDocument(doc, QString::fromStdWString(text));
    const QDomElement root = doc.documentElement();
    Deserialize(static_cast<const void*>(&root));
}

} // namespace oxel::project
