#pragma once
// The render engine's one glyph source: the FreeType library, the face of the font file in use
// (read whole into memory), the cache of character outlines built so far, the table of font files
// by family and style, and the text layout that every text layer is laid out with. Fonts come from
// the document's font cache; a font that cannot be used is replaced by the fallback font chosen at
// construction.
//
// Single-threaded: used on the engine's thread only.

#include <text/CharacterOutline.h>
#include <text/GlyphSource.h>
#include <text/TextLayout.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_Vector_;

namespace oxel::project {
class FontCache;
}

namespace oxel::glaro::lib {

class FreeTypeFont : public GlyphSource {
public:
    // In outlines, over every font file: a styled text (three sizes of one font's printable set, or
    // the letters of two scripts) must fit whole, or every layout of it builds its glyphs afresh.
    static constexpr std::int32_t CharacterCacheCapacity = 1000;

    // Initialises FreeType and chooses the fallback font: the font whose full name is "Arial", else
    // "Courier New", else fontconfig's best match for "Arial", then for "sans-serif", else the first
    // listed font. Throws std::runtime_error "failed to initialise the freetype library", or
    // "FreeTypeFont ctor - availableFonts is empty" when the cache lists no font (or there is none).
    explicit FreeTypeFont(std::shared_ptr<oxel::project::FontCache> fontCache);
    ~FreeTypeFont() override;
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    // --- GlyphSource ----------------------------------------------------------------------------
    // The first installed file of the family whose style (the font's full name) matches exactly,
    // else the fallback font; remembered per family and style until the installed font set changes.
    std::wstring FontFilePath(const std::wstring& family, const std::wstring& style) override;
    // From the cache when this font file has an outline of the character at exactly this size (its
    // stroke set to the width); otherwise loaded with FreeType at the pixel size (13 at least,
    // smaller sizes drawn scaled), built and cached. False when the face cannot be opened or the
    // glyph cannot be loaded (a space is accepted without outline). The cache keeps the outlines of
    // the font files used least recently out first, and a font file's own oldest outlines out once
    // it alone would exceed the capacity.
    bool GetCharacterOutline(std::uint16_t character, const std::wstring& fontPath, float size,
                             float strokeWidth, CharacterOutlinePtr& outline) override;
    const std::wstring& FallbackFontPath() const override { return fallbackFontPath_; }
    float CurrentSize() const override { return currentSize_; }

    // --- face and glyph loading -----------------------------------------------------------------
    // Replaces the font data by the whole file; false (data kept) when it cannot be opened or is no
    // regular file, false with no data left when it reads short.
    bool ReadFontFile(const std::wstring& path);
    // Makes a face for the path current, from the fallback font's file when the path cannot be read
    // or is no font. The current font path becomes the requested path either way.
    bool LoadFace(const std::wstring& path);
    // Loads the character's glyph (glyph 0 for a code the face lacks) into the contour list, with
    // its advance and bounding box in pixels. False after writing the metrics for a glyph without
    // outline (a space); false without writing anything when FreeType fails.
    bool LoadGlyphOutline(FT_FaceRec_* face, std::uint16_t character, GlyphPoint& advance, GlyphPoint& boxMin,
                          GlyphPoint& boxMax);

    // The callbacks of FreeType's outline walk; `user` is the font. 26.6 coordinates become pixels.
    static int MoveTo(const FT_Vector_* to, void* user);
    static int LineTo(const FT_Vector_* to, void* user);
    static int ConicTo(const FT_Vector_* control, const FT_Vector_* to, void* user);
    static int CubicTo(const FT_Vector_* control1, const FT_Vector_* control2, const FT_Vector_* to,
                       void* user);

    // --- the layout of text layers --------------------------------------------------------------
    std::int32_t BuildTextLayerGlyphs(const oxel::project::TextLayerPtr& layer, const TextTokenPtr& locate) {
        return layout_.BuildTextLayerGlyphs(layer, locate);
    }
    float MeasureWord(const TextTokenPtr& token) { return layout_.MeasureWord(token); }
    void GetSelectedTriangleData(const oxel::project::TextLayerPtr& layer, TextPointList& points) {
        layout_.GetSelectedTriangleData(layer, points);
    }
    TextLayout& Layout() { return layout_; }

    // --- state, for the glyph drawing and for tests -----------------------------------------------
    const lib::CharacterCache& CharacterCache() const { return *characterCache_; }
    // The outlines cached for the font file; null when there are none.
    CharacterCacheItemPtr CachedOutlines(const std::wstring& fontPath);
    // Drops the outlines of the font file from the cache (the next requests build them again).
    void ForgetOutlines(const std::wstring& fontPath);
    FT_FaceRec_* Face() const { return face_.get(); }
    const std::wstring& CurrentFontPath() const { return currentFontPath_; }
    std::int32_t FontDataLength() const { return fontDataLength_; }
    const GlyphContours& Contours() const { return contours_; }
    const FlatteningTolerances& Tolerances() const { return tolerances_; }
    bool ContourOpen() const { return contourOpen_; }
    const GlyphPoint& PenPosition() const { return pen_; }
    const GlyphContour& CurrentContour() const { return currentContour_; }
    // The (family -> style -> file) table of FontFilePath.
    const std::unordered_map<std::wstring, std::unordered_map<std::wstring, std::wstring>>&
    FontPaths() const {
        return fontPaths_;
    }

private:
    struct LibraryDeleter {
        void operator()(FT_LibraryRec_* library) const;
    };
    struct FaceDeleter {
        void operator()(FT_FaceRec_* face) const;
    };

    // The path of the listed font with that full name; empty when none.
    std::wstring FontFileByFullName(const std::wstring& fullName) const;
    // The installed path of the family's first face of that style; empty when none.
    std::wstring FindStyle(const std::wstring& family, const std::wstring& style) const;
    void CloseContour();

    bool contourOpen_ = false;
    GlyphPoint pen_;
    GlyphContour currentContour_;
    GlyphContours contours_;
    FlatteningTolerances tolerances_{10.0f, 0.1f, 0.01f, 0.001f};
    CharacterCachePtr characterCache_;
    // The item of the font file asked for last, which a text asks for glyph after glyph: found
    // without the cache's own lookup while the same file is asked for. Its entry is the most recently
    // used of the cache, so it is the last to be evicted.
    std::wstring lastFontPath_;
    CharacterCacheItemPtr lastItem_;
    // Declared before the face, which reads the data and must go first.
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library_;
    std::unique_ptr<unsigned char[]> fontData_;
    std::int32_t fontDataLength_ = 0;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face_;
    // No request is for size 0: the first request sets the face's size.
    float currentSize_ = 0.0f;
    std::wstring currentFontPath_;
    std::wstring fallbackFontPath_;
    std::shared_ptr<oxel::project::FontCache> fontCache_;
    std::unordered_map<std::wstring, std::unordered_map<std::wstring, std::wstring>> fontPaths_;
    // The font cache's FontSetRevision that fontPaths_ was filled under.
    std::uint64_t fontSetRevision_ = 0;
    TextLayout layout_{*this};
    PolygonInclusionTesterPtr inclusionTester_;
};

using FreeTypeFontPtr = std::shared_ptr<FreeTypeFont>;

} // namespace oxel::glaro::lib
