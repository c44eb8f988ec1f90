/*
 * Keeps the parts of a failure and builds the message once, in the constructor, so the pointer
 * from what() stays valid as long as the exception does.
 */
#include <common/formats/ScreenXmlException.h>

namespace oxel::ui::common {

// Passing text and detail to one arg call fills both places in a single pass, so a "%3" inside
// text is not replaced.
ScreenXmlException::ScreenXmlException(std::int64_t lineNumber, const QString& text, const QString& detail)
    : m_lineNumber(lineNumber), m_text(text), m_detail(detail),
      m_message(QStringLiteral("Line number: %1 - %2 - %3").arg(lineNumber).arg(text, detail).toStdString()) {
}

const char* ScreenXmlException::what() const noexcept {
    return m_message.c_str();
}

std::int64_t ScreenXmlException::LineNumber() const {
    return m_lineNumber;
}

const QString& ScreenXmlException::Text() const {
    return m_text;
}

const QString& ScreenXmlException::Detail() const {
    return m_detail;
}

} // namespace oxel::ui::common
