#pragma once
// The installed TrueType fonts, each with the file that holds it, for text layers: the text panel
// fills its family and style pickers from it and the renderer loads faces from its files.

#include <kcore/KtList.h>
#include <project/ProjectApi.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {

class PROJECT_API FontCache {
public:
    // The character set whose fonts are listed. Only fonts that cover basic Latin are listed,
    // whatever the value.
    enum Charset : std::int32_t {
        CharsetAnsi = 0,
    };

    struct Font {
        std::wstring familyName; // the face's (style-linking) family name
        std::wstring fullName;   // the family with its style words; text formats store it as their style
        std::wstring fileName;   // the file that holds the face; an absolute path here
        friend bool operator==(const Font&, const Font&) = default;
    };

    // Throws std::runtime_error "Cannot get system fonts path" when there is no font folder.
    explicit FontCache(Charset charset = CharsetAnsi);
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    virtual ~FontCache();

    // One record per family, built once; sorted by full name in UTF-16 code units.
    const kcore::KtList<Font>& FontFamilies() const;
    // Every face of the family (exact name), enumerated afresh and sorted like FontFamilies. An
    // empty name gives one record per family, as FontFamilies would if it were built now.
    virtual kcore::KtList<Font> FontStyles(const std::wstring& familyName) const;
    // The first font folder of the system, without a trailing separator.
    const std::wstring& FontsPath() const;
    // The absolute path of a record's file: fileName itself when absolute, else joined to FontsPath.
    std::wstring FontFilePath(const Font& font) const;
    // The absolute path of the listed face that fontconfig matches best for a pattern ("Arial",
    // "sans-serif"): the stand-in fonts of a system without the named one. Empty when the best match
    // is none of the listed faces.
    virtual std::wstring BestMatchFile(const std::wstring& pattern) const;
    // A number that changes when the installed font set does (fonts added or removed), for callers
    // that remember what they looked up. fontconfig looks at the font folders at most once per its
    // rescan interval, so it is cheap to ask per character. Always 0 for a cache that asks the
    // system nothing.
    virtual std::uint64_t FontSetRevision() const;

protected:
    // A cache of the given folder and families that asks the system nothing: the base of stand-ins
    // that answer FontStyles and BestMatchFile themselves.
    FontCache(const std::wstring& fontsPath, const kcore::KtList<Font>& families);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxel::project
