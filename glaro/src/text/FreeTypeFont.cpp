/*
 * Turns characters of font files into outlines made of line, quadratic and cubic segments, and
 * keeps them by font file and size. A family and style are first resolved to a file path;
 * GetCharacterOutline then looks in the item it used last, next in the character cache, and only
 * after both miss does it open the face, set its pixel size and let FreeType walk the glyph. The
 * walk calls back into the static functions below, which share the pen and the contour under
 * construction with the loader through the object itself. One object therefore handles one glyph
 * at a time, and nothing here locks.
 */
#include <text/FreeTypeFont.h>

#include <project/FontCache.h>

#include <QByteArray>
#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>

namespace oxel::glaro::lib {

using oxel::project::FontCache;

namespace {

// Lets a unique_ptr close the file on every return path of ReadFontFile. A unique_ptr skips its
// deleter when it holds null, so fclose never sees a failed fopen.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A 26.6 coordinate as the exact float: the whole part rounded towards zero plus the signed
// remainder in 64ths.
float FromFixed(FT_Pos v) {
    // Division and remainder both follow the sign of v: -100 gives -1 and -36, so -1 - 0.5625 =
    // -1.5625.
    return float(v / 64) + float(v % 64) * 0.015625f;
}

GlyphPoint FromFixed(const FT_Vector* v) {
    return GlyphPoint(FromFixed(v->x), FromFixed(v->y));
}

// `user` is the `this` that LoadGlyphOutline hands to FT_Outline_Decompose.
FreeTypeFont& FontOf(void* user) {
    return *static_cast<FreeTypeFont*>(user);
}

// The two trailing zeros are FreeType's shift and delta, so points reach the callbacks as plain
// 26.6 values, which FromFixed expects. Each callback returns 0 because any other value would stop
// the walk.
const FT_Outline_Funcs& OutlineFunctions() {
    static const FT_Outline_Funcs functions = {
        &FreeTypeFont::MoveTo, &FreeTypeFont::LineTo, &FreeTypeFont::ConicTo, &FreeTypeFont::CubicTo, 0, 0,
    };
    return functions;
}

} // namespace

// FreeType does not announce the end of a contour; the start of the next one is what closes the
// one before. The last contour has no successor, so LoadGlyphOutline closes it.
int FreeTypeFont::MoveTo(const FT_Vector_* to, void* user) {
    FreeTypeFont& font = FontOf(user);
    if (font.contourOpen_)
        font.CloseContour();
    font.pen_ = FromFixed(to);
    font.contourOpen_ = true;
    return 0;
}

int FreeTypeFont::LineTo(const FT_Vector_* to, void* user) {
    FreeTypeFont& font = FontOf(user);
    const GlyphPoint end = FromFixed(to);
    // Segments carry their own start point, which is why every callback moves the pen only after
    // the segment is made.
    font.currentContour_.push_back(std::make_shared<LinearCurve>(font.pen_, end));
    font.pen_ = end;
    return 0;
}

int FreeTypeFont::ConicTo(const FT_Vector_* control, const FT_Vector_* to, void* user) {
    FreeTypeFont& font = FontOf(user);
    const GlyphPoint end = FromFixed(to);
    font.currentContour_.push_back(std::make_shared<QuadraticCurve>(font.pen_, FromFixed(control), end));
    font.pen_ = end;
    return 0;
}

int FreeTypeFont::CubicTo(const FT_Vector_* control1, const FT_Vector_* control2, const FT_Vector_* to,
                          void* user) {
    FreeTypeFont& font = FontOf(user);
    const GlyphPoint end = FromFixed(to);
    font.currentContour_.push_back(
        std::make_shared<CubicCurve>(font.pen_, FromFixed(control1), FromFixed(control2), end));
    font.pen_ = end;
    return 0;
}

void FreeTypeFont::CloseContour() {
    // A contour enters the list only with at least one segment.
    if (!currentContour_.empty())
        contours_.push_back(std::move(currentContour_));
    // A moved-from vector has no guaranteed content, so it is emptied before the next contour uses
    // it.
    currentContour_.clear();
}

// FT_Done_FreeType also discards the faces still open in the library, so a face has to be released
// before its library.
void FreeTypeFont::LibraryDeleter::operator()(FT_LibraryRec_* library) const {
    FT_Done_FreeType(library);
}

void FreeTypeFont::FaceDeleter::operator()(FT_FaceRec_* face) const {
    FT_Done_Face(face);
}

FreeTypeFont::FreeTypeFont(std::shared_ptr<FontCache> fontCache)
    : characterCache_(std::make_shared<lib::CharacterCache>(CharacterCacheCapacity)),
      fontCache_(std::move(fontCache)), inclusionTester_(std::make_shared<PolygonInclusionTester>(50)) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("failed to initialise the freetype library");
    // Owned from here on, so the throw below still releases the library.
    library_.reset(library);
    // Besides rejecting a missing cache, this guarantees that the last fallback's Front() has an
    // element to return.
    if (!fontCache_ || fontCache_->FontFamilies().IsEmpty())
        throw std::runtime_error("FreeTypeFont ctor - availableFonts is empty");

    // Systems without the two classic names get fontconfig's stand-in for the first of them, then
    // the system's sans-serif face, before the first listed font, which may be a symbol font.
    fallbackFontPath_ = FontFileByFullName(L"Arial");
    if (fallbackFontPath_.empty())
        fallbackFontPath_ = FontFileByFullName(L"Courier New");
    if (fallbackFontPath_.empty())
        fallbackFontPath_ = fontCache_->BestMatchFile(L"Arial");
    if (fallbackFontPath_.empty())
        fallbackFontPath_ = fontCache_->BestMatchFile(L"sans-serif");
    if (fallbackFontPath_.empty())
        fallbackFontPath_ = fontCache_->FontFilePath(fontCache_->FontFamilies().Front());
}

FreeTypeFont::~FreeTypeFont() = default;

std::wstring FreeTypeFont::FontFileByFullName(const std::wstring& fullName) const {
    for (const FontCache::Font& font : fontCache_->FontFamilies())
        if (font.fullName == fullName)
            return fontCache_->FontFilePath(font);
    return {};
}

// `style` is compared with a font's fullName, exactly and with case; an empty result means no
// match in the family.
std::wstring FreeTypeFont::FindStyle(const std::wstring& family, const std::wstring& style) const {
    for (const FontCache::Font& font : fontCache_->FontStyles(family))
        if (font.fullName == style)
            return fontCache_->FontFilePath(font);
    return {};
}

// Resolves a family and style to a file, with the fallback font standing in for what is not
// installed. The result is a copy, so it stays valid when the map is cleared by a later call.
std::wstring FreeTypeFont::FontFilePath(const std::wstring& family, const std::wstring& style) {
    // What was found, or not found, holds until fonts are installed or removed.
    const std::uint64_t revision = fontCache_->FontSetRevision();
    if (revision != fontSetRevision_) {
        fontPaths_.clear();
        fontSetRevision_ = revision;
    }
    const auto known = fontPaths_.find(family);
    if (known != fontPaths_.end()) {
        const auto path = known->second.find(style);
        if (path != known->second.end())
            return path->second;
    }
    // A style that is not installed is remembered with its fallback too: text in a font missing on
    // this machine must not ask the system again for every character.
    std::wstring path = FindStyle(family, style);
    if (path.empty())
        path = fallbackFontPath_;
    fontPaths_[family].emplace(style, path);
    return path;
}

// Replaces the font data in memory with the file's content. Failures up to the allocation leave
// the present face and data as they were; a short read leaves neither.
bool FreeTypeFont::ReadFontFile(const std::wstring& path) {
    const QByteArray name = QString::fromStdWString(path).toUtf8();
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.constData(), "rb"));
    if (!file)
        return false;
    struct stat status {};
    // fopen can succeed on a directory, and a pipe has no length to seek to, so only regular files
    // go on.
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long length = std::ftell(file.get());
    // The length is kept in 32 bits.
    if (length < 0 || length > long(std::numeric_limits<std::int32_t>::max()))
        return false;
    std::rewind(file.get());
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[std::size_t(length) + 1]);
    if (!data)
        return false;
    // The face reads the data it was made from: it goes before the data does.
    face_.reset();
    fontData_ = std::move(data);
    // Stays zero until the whole file has been read, so a short read never leaves a length without
    // data.
    fontDataLength_ = 0;
    if (std::fread(fontData_.get(), 1, std::size_t(length), file.get()) < std::size_t(length)) {
        fontData_.reset();
        return false;
    }
    fontDataLength_ = std::int32_t(length);
    return true;
}

bool FreeTypeFont::LoadFace(const std::wstring& path) {
    face_.reset();
    bool isFallback = path == fallbackFontPath_;
    if (!ReadFontFile(path)) {
        ReadFontFile(fallbackFontPath_);
        isFallback = true;
    }
    FT_Face face = nullptr;
    if (!fontData_ ||
        FT_New_Memory_Face(library_.get(), fontData_.get(), FT_Long(fontDataLength_), 0, &face) != 0) {
        // The fallback has already been tried, so reading it again would fail the same way.
        if (isFallback)
            return false;
        ReadFontFile(fallbackFontPath_);
        face = nullptr;
        if (!fontData_ ||
            FT_New_Memory_Face(library_.get(), fontData_.get(), FT_Long(fontDataLength_), 0, &face) != 0)
            return false;
    }
    face_.reset(face);
    // The path asked for is recorded even when the fallback was opened in its place. Later
    // characters of an unreadable font then find the face current instead of reopening files each
    // time.
    currentFontPath_ = path;
    return true;
}

// Fills in the metrics and appends the glyph's contours to contours_, which the caller must have
// emptied. A false result can still come with valid metrics, as for a space, because they are set
// before the outline is examined.
bool FreeTypeFont::LoadGlyphOutline(FT_FaceRec_* face, std::uint16_t character, GlyphPoint& advance,
                                    GlyphPoint& boxMin, GlyphPoint& boxMax) {
    if (!face)
        return false;
    // A character the face does not map gives index 0, and the font's missing-glyph shape is
    // loaded for it.
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(character));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
        return false;
    tolerances_ = {10.0f, 0.1f, 0.01f, 0.001f};
    FT_Glyph glyph = nullptr;
    // This makes a separate copy of the glyph, so every exit after it has to call FT_Done_Glyph.
    if (FT_Get_Glyph(face->glyph, &glyph) != 0)
        return false;
    contourOpen_ = false;
    currentContour_.clear();

    const FT_GlyphSlot slot = face->glyph;
    // The shift drops the fraction towards minus infinity: an advance of 645 becomes 10, and a
    // lower edge of -60 becomes -1. Outline points keep their fraction.
    advance = GlyphPoint(float(slot->advance.x >> 6), float(slot->advance.y >> 6));
    boxMin = GlyphPoint(float(slot->metrics.horiBearingX >> 6),
                        float((slot->metrics.horiBearingY - slot->metrics.height) >> 6));
    boxMax =
        GlyphPoint(boxMin.x + float(slot->metrics.width >> 6), boxMin.y + float(slot->metrics.height >> 6));

    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    if (outline.n_points == 0 || outline.n_contours == 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_Outline_Decompose(&outline, &OutlineFunctions(), this);
    FT_Done_Glyph(glyph);
    if (contourOpen_ && !currentContour_.empty())
        CloseContour();
    return true;
}

CharacterCacheItemPtr FreeTypeFont::CachedOutlines(const std::wstring& fontPath) {
    // Looking makes the file the most recently used: the next request finds its own item afresh.
    lastItem_.reset();
    lastFontPath_.clear();
    CharacterCacheItemPtr item;
    if (!characterCache_->Get(fontPath, item))
        return nullptr;
    return item;
}

void FreeTypeFont::ForgetOutlines(const std::wstring& fontPath) {
    // Removing the cache entry alone is not enough: lastItem_ shares ownership and would go on
    // answering requests for this file.
    characterCache_->Remove(fontPath);
    if (fontPath == lastFontPath_) {
        lastItem_.reset();
        lastFontPath_.clear();
    }
}

bool FreeTypeFont::GetCharacterOutline(std::uint16_t character, const std::wstring& fontPath, float size,
                                       float strokeWidth, CharacterOutlinePtr& outline) {
    if (!lastItem_ || fontPath != lastFontPath_) {
        lastItem_.reset();
        lastFontPath_.clear();
        CharacterCacheItemPtr item;
        if (characterCache_->Get(fontPath, item) && item) {
            lastItem_ = std::move(item);
            lastFontPath_ = fontPath;
        }
    }
    if (lastItem_) {
        if (const CharacterOutlinePtr* hit = lastItem_->Find(character, size)) {
            // The cached outline is shared, not copied, and the stroke width is not part of its
            // key. Asking for another width changes the glyph for everyone who holds it.
            CharacterOutline& glyph = **hit;
            // The lines' bands follow the glyph's width wherever it is set, so an equal width has
            // nothing to redo.
            if (!(glyph.strokeWidth == strokeWidth)) {
                glyph.strokeWidth = strokeWidth;
                for (PolyLine& line : glyph.polyLines)
                    line.SetStrokeWidth(strokeWidth);
            }
            outline = *hit;
            return true;
        }
    }
    // FreeType takes whole pixel sizes up to 0xFFFF.
    if (!(size < 65536.0f) || std::isnan(size))
        return false;

    bool opened = false;
    if (!face_ || fontPath != currentFontPath_) {
        if (!LoadFace(fontPath))
            return false;
        // A newly opened face has no pixel size yet, so the size must be set even when it equals
        // currentSize_.
        opened = true;
    }
    float loadScale = 1.0f;
    const float tolerance = 1e-5f * std::min(std::fabs(size) + 1.0f, std::fabs(currentSize_) + 1.0f);
    // Sizes below 13 are loaded at 13 pixels and scaled down: 6.5 gives a scale of 0.5. They enter
    // this branch every time, since loadScale would otherwise stay 1. From 13 up the fraction is
    // cut, so 20.7 loads at 20 with scale 1.
    if (opened || std::fabs(size - currentSize_) > tolerance || size < 13.0f) {
        const FT_UInt pixels = size < 13.0f ? 13u : FT_UInt(size);
        if (FT_Set_Pixel_Sizes(face_.get(), pixels, pixels) != 0)
            return false;
        currentSize_ = size;
        if (size < 13.0f)
            loadScale = size / 13.0f;
    }

    contours_.clear();
    GlyphPoint advance, boxMin, boxMax;
    // A space has no outline but is still kept for its advance; any other character without one
    // fails and is not cached.
    if (!LoadGlyphOutline(face_.get(), character, advance, boxMin, boxMax) && character != 32)
        return false;
    // Keyed by the size asked for, so that a size within the pixel-size tolerance of the face's
    // finds its outline next time.
    auto made =
        std::make_shared<CharacterOutline>(character, fontPath, size, strokeWidth, advance, boxMin, boxMax,
                                           tolerances_, contours_, loadScale, *inclusionTester_);
    outline = made;
    if (lastItem_) {
        // The item grew: the font files used least recently make room, or, when this one alone
        // would overflow, its own oldest outlines.
        lastItem_->Add(std::move(made));
        lastItem_->KeepNewest(std::size_t(characterCache_->Capacity()));
        // The item was enlarged behind the cache's back, so the total is recomputed before
        // trimming relies on it.
        characterCache_->RecalculateCacheSize();
        characterCache_->Trim(0);
    } else {
        auto fresh = std::make_shared<CharacterCacheItem>();
        fresh->Add(std::move(made));
        // If the cache does not take the item, the caller still gets the outline, but lastItem_
        // stays empty and the next request builds it anew.
        if (characterCache_->Add(fontPath, fresh)) {
            lastItem_ = std::move(fresh);
            lastFontPath_ = fontPath;
        }
    }
    return true;
}

} // namespace oxel::glaro::lib
