#pragma once
// Pieces of the reader suites: the outcome of a read as one comparable text, and edits of written
// element texts (the writers' output with one thing changed is the fixture of most cases).

#include "PyrelTestSupport.h"

#include <project/Exceptions.h>
#include <project/ProjectTextureImageCache.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace pyreltest {

// One texture cache for every read of the suites; its folder does not exist, so a texture that a
// case names leads nowhere.
inline ProjectTextureImageCache& Cache() {
    static ProjectTextureImageCache cache;
    return cache;
}

// "read", or what the read threw: "code 9 key" / "code 10", "parse <what()>", "newer version",
// "bad flag", "runtime <what()>". Any other exception fails the test.
template <typename Read> std::string Outcome(Read&& read) {
    try {
        read();
        return "read";
    } catch (const ProjectException& e) {
        return "code " + std::to_string(e.Code()) + (e.Detail().empty() ? "" : " " + e.Detail());
    } catch (const XmlParseException& e) {
        return std::string("parse ") + e.what();
    } catch (const InvalidProjectVersionException&) {
        return "newer version";
    } catch (const boost::bad_lexical_cast&) {
        return "bad flag";
    } catch (const std::runtime_error& e) {
        return std::string("runtime ") + e.what();
    }
}

// The text with its document element handed to edit first; written back indented by one space.
inline std::wstring Edited(const std::wstring& text, const std::function<void(QDomElement)>& edit) {
    QDomDocument doc;
    xml::ParseDocument(doc, QString::fromStdWString(text));
    edit(doc.documentElement());
    return doc.toString(1).toStdWString();
}

// The element at a path of first children by name below element.
inline QDomElement At(QDomElement element, std::initializer_list<const char*> path) {
    for (const char* name : path)
        element = element.firstChildElement(name);
    return element;
}

inline void Remove(const QDomElement& element) {
    element.parentNode().removeChild(element);
}

inline void Rename(QDomElement element, const char* tag) {
    element.setTagName(tag);
}

// Replaces the property key of a "PropertyManager" element by one that holds value (another kind),
// or appends it when the manager has no such property.
inline void Retype(QDomElement manager, const char* key, const PropertyValue& value) {
    const auto other = PropertyManager::Create();
    other->CreateProperty(key, value, PropertyManager::Animatable);
    QDomDocument doc;
    xml::ParseDocument(doc, QString::fromStdWString(other->Serialize()));
    const QDomNode replacement =
        manager.ownerDocument().importNode(doc.documentElement().firstChildElement(), true);
    const QDomElement old = manager.firstChildElement(key);
    if (old.isNull())
        manager.appendChild(replacement);
    else
        manager.replaceChild(replacement, old);
}

} // namespace pyreltest
