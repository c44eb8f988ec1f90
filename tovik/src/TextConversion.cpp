/*
 * Passes each text through a temporary QString to change it between UTF-16, wide, UTF-8 and file
 * name bytes, so results own their memory and no state is shared; one more function prints and
 * flushes a line.
 */
#include "TextConversion.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <iostream>

namespace oxel::tovik {

std::wstring WideFromUtf16(const char16_t* text) {
    return text ? QString::fromUtf16(text).toStdWString() : std::wstring();
}

std::wstring WideFromUtf16(const char16_t* text, std::size_t maxUnits) {
    if (!text)
        return {};
    // The bound is tested before the unit is read, so nothing past maxUnits is touched: with
    // maxUnits 4, "abcdef" stops at length 4 and gives "abcd".
    std::size_t length = 0;
    while (length < maxUnits && text[length] != 0)
        ++length;
    return QString::fromUtf16(text, static_cast<qsizetype>(length)).toStdWString();
}

std::u16string Utf16FromWide(const std::wstring& text) {
    return QString::fromStdWString(text).toStdU16String();
}

std::string Utf8FromWide(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

std::wstring WideFromUtf8(const std::string& text) {
    return QString::fromStdString(text).toStdWString();
}

std::string PathBytesFromWide(const std::wstring& path) {
    return QFile::encodeName(QString::fromStdWString(path)).toStdString();
}

std::wstring WideFromPathBytes(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path)).toStdWString();
}

void WriteDiagnosticLine(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

} // namespace oxel::tovik
