#pragma once
// The one splitting rule of plug-in texts (choice items, category paths): pieces between "|"
// separators, empty pieces kept, so n separators give n + 1 pieces; the empty text gives none at
// all (not one empty piece, as general-purpose splitters answer).

#include <string>
#include <vector>

namespace oxel::project {

inline std::vector<std::wstring> SplitAtBars(const std::wstring& text) {
    std::vector<std::wstring> pieces;
    if (text.empty())
        return pieces;
    std::wstring::size_type start = 0;
    for (;;) {
        const std::wstring::size_type bar = text.find(L'|', start);
        if (bar == std::wstring::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
}

} // namespace oxel::project
