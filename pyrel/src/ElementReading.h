#pragma once
// The reading side of the particle element conventions, shared by every reader: parsing an element
// text with the refusals that keep hostile files bounded, the tag and version checks, identity and
// name children, lists of whole objects, the wrapper of a polymorphic part and the required
// properties. Every failure is an exception; nothing returns half read.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/Exceptions.h>
#include <project/PropertyManager.h>

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>
#include <string>

namespace oxel::pyrel::detail {

// Emitter systems nested through the particle systems that carry them; a deeper chain is refused.
inline constexpr int kMaxEmitterSystemChain = 16;

// Code 10: a required part is absent, of no kind a reader knows, or the file is refused whole.
[[noreturn]] void RefuseMissingPart();

// The text as a document. A document type declaration or nesting deeper than the readers' limit
// (project::xml::kMaxElementDepth) is refused with code 10, before a DOM is built; text that is not
// well-formed gives a document without an element, which the tag check then refuses.
QDomDocument ParseElementText(const std::wstring& text);
// An element written back to text the way the DOM saves a node, one space of indent per level.
std::wstring ElementText(const QDomElement& element);

// The tag check (letter case ignored) and the version (at most highest); returns the version.
unsigned CheckElement(const QDomElement& element, const char* tag, unsigned highest);
// The first child of that name, as an identifier or as text; "Missing element" when absent.
kcore::KtID ReadID(const QDomElement& parent, const char* name);
std::wstring ReadText(const QDomElement& parent, const char* name);

// A new property manager holding the parent's "PropertyManager" child when it has one.
project::PropertyManagerPtr ReadProperties(const QDomElement& parent);
// Every property that declared holds must be in read, in declared's order, with the value kind
// declared gives it (default and static value alike): otherwise code 9 with the key. Keys are
// checked against their property's default by the manager's own reader, so a read property that
// passes never answers another kind than its declaration.
void RequireProperties(const project::PropertyManager& read, const project::PropertyManager& declared);
// The same for a single key of a given value kind.
void RequireProperty(const project::PropertyManager& read, const char* key, int kind);

// The list walk: list is emptied; each child named itemTag of the first child named container (an
// absent container is an empty list) is written back to text and handed to read, whose empty
// result is refused with code 10.
template <typename Item, typename Read>
void ReadList(const QDomElement& parent, const char* container, const char* itemTag,
              kcore::KtList<std::shared_ptr<Item>>& list, Read&& read) {
    list.Clear();
    const QDomElement holder = parent.firstChildElement(QString::fromLatin1(container));
    const QString tag = QString::fromLatin1(itemTag);
    for (QDomElement item = holder.firstChildElement(tag); !item.isNull();
         item = item.nextSiblingElement(tag)) {
        std::shared_ptr<Item> object = read(ElementText(item));
        if (!object)
            RefuseMissingPart();
        list.Append(std::move(object));
    }
}

// The wrapper of a polymorphic part: the index of its first child element (of any name) among the
// kind tags, compared exactly; -1 when it has no child element or the tag is none of them.
template <std::size_t N>
int KindIndex(const QDomElement& wrapper, const char* const (&kinds)[N], QDomElement& element) {
    element = wrapper.firstChildElement();
    if (element.isNull())
        return -1;
    const QString tag = element.tagName();
    for (std::size_t i = 0; i < N; ++i)
        if (tag == QLatin1String(kinds[i]))
            return int(i);
    return -1;
}

} // namespace oxel::pyrel::detail
