#pragma once
// What the text layout, the selection geometry, the cursor queries and the glyph drawing ask of a
// font: the file of a family and style, and the outline of a character. The renderer's
// FreeTypeFont answers from font files; tests answer with synthetic glyphs.

#include <text/CharacterOutline.h>

#include <cstdint>
#include <string>

namespace oxel::glaro::lib {

class GlyphSource {
public:
    virtual ~GlyphSource() = default;

    // The font file of a text format's family and style; the fallback font's path when none is
    // installed. Never fails.
    virtual std::wstring FontFilePath(const std::wstring& family, const std::wstring& style) = 0;
    // The outline of one UTF-16 unit in that font file at that size, with its stroke set to the
    // width; false (outline untouched) when none can be made.
    virtual bool GetCharacterOutline(std::uint16_t character, const std::wstring& fontPath, float size,
                                     float strokeWidth, CharacterOutlinePtr& outline) = 0;
    // The font used for characters without a format and when a format's font cannot be used.
    virtual const std::wstring& FallbackFontPath() const = 0;
    // The size of characters without a format: the size last asked of the font.
    virtual float CurrentSize() const = 0;
};

} // namespace oxel::glaro::lib
