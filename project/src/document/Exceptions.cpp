#include <project/Exceptions.h>

#include <project/XmlHelpers.h>

namespace oxel::project {

std::string ToNarrowString(const std::wstring& text) {
    // Through the document's one wide-text conversion; UTF-8 leaves ASCII as it is.
    return xml::ToQString(text).toStdString();
}

} // namespace oxel::project
