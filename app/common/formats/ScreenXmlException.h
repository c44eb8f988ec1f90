#pragma once
// The failure of every reader of the program's stream-read XML (screen layouts, workspaces, the
// export options): where in the text, what went wrong, and about what. Code that loads such a
// text catches it and falls back to its defaults without troubling the user.

#include <settings/LorvexAppApi.h>

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

namespace oxel::ui::common {

class LORVEX_APP_API ScreenXmlException : public std::exception {
public:
    // what() reads "Line number: <line> - <text> - <detail>".
    ScreenXmlException(std::int64_t lineNumber, const QString& text, const QString& detail);

    const char* what() const noexcept override;
    std::int64_t LineNumber() const;
    const QString& Text() const;
    const QString& Detail() const;

private:
    std::int64_t m_lineNumber;
    QString m_text;
    QString m_detail;
    std::string m_message;
};

} // namespace oxel::ui::common
