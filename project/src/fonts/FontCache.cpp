/*
 * Lists the installed fonts through fontconfig and turns them into sorted records of family, full
 * name and file. One scan filters the faces; the family list, the style list and the check on a
 * best match all build on it, so they agree on which fonts count. The family list is made once at
 * construction, while styles and matches scan again on each call. A separate counter, guarded by a
 * mutex, tells callers when the set of fonts has changed.
 */
#include <project/FontCache.h>

#include <QByteArray>
#include <QDir>
#include <QString>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace oxel::project {

namespace {
// These deleters let unique_ptr free the fontconfig objects on every early return. unique_ptr
// skips the call for null, so a failed allocation needs no special case.
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct StrListDeleter {
    void operator()(FcStrList* l) const { FcStrListDone(l); }
};

// One installed face as the lists need it.
struct Face {
    QString family;
    QString fullName;
    QString file;
    bool regular = false; // the plain upright face of its family
};

QString FromUtf8(const FcChar8* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// Accepts "en" alone or with a region, such as "en-US" or "en_gb". The separator is part of the
// test so that other codes starting with the same letters, such as "enm", do not pass.
bool IsEnglish(const FcChar8* lang) {
    const char* l = reinterpret_cast<const char*>(lang);
    return std::strcmp(l, "en") == 0 || std::strncmp(l, "en-", 3) == 0 || std::strncmp(l, "en_", 3) == 0;
}

// A face lists its names in several languages and, for families and styles, the typographic
// name before the style-linking one. The last English value is the style-linking name, which is
// what other platforms call the face's family and style, so projects name fonts alike everywhere.
// Without an English value the first value is taken.
QString LastEnglishValue(FcPattern* pattern, const char* object, const char* langObject) {
    FcChar8* first = nullptr;
    FcChar8* english = nullptr;
    FcChar8* value = nullptr;
    // The loop ends at the first index without a value. The strings belong to the pattern and must
    // not be freed here.
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (!first)
            first = value;
        FcChar8* lang = nullptr;
        // Names and languages are parallel lists, so index i links them. For "Alpha Light" (en),
        // "Alfa" (de), "Alpha" (en) the result is "Alpha".
        if (FcPatternGetString(pattern, langObject, i, &lang) == FcResultMatch && IsEnglish(lang))
            english = value;
    }
    if (english)
        return FromUtf8(english);
    return first ? FromUtf8(first) : QString();
}

bool CoversBasicLatin(FcPattern* pattern) {
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) != FcResultMatch)
        return false;
    // Runs from the space to the tilde, 0x20 to 0x7E, which is 95 characters; a single missing one
    // rejects the face.
    for (FcChar32 c = 0x20; c < 0x7F; ++c)
        if (!FcCharSetHasChar(charset, c))
            return false;
    return true;
}

bool IsRegularStyle(const QString& style) {
    // The whole style must match, ignoring case: "book" counts as regular, "Book Oblique" and an
    // empty style do not.
    for (const char* name : {"Regular", "Book", "Normal", "Roman"})
        if (style.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The accepted faces: TrueType outlines covering basic Latin, first faces of their files only (a
// record has no face index), with a file, and no vertical-writing variants.
std::vector<Face> ListFaces() {
    std::vector<Face> faces;
    const std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    // Only the properties named here are present in the listed patterns, so anything the loop
    // below reads has to be in this list. The argument list is variadic and ends at a null
    // pointer, hence the cast.
    const std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FULLNAME, FC_FULLNAMELANG, FC_STYLE, FC_STYLELANG,
                         FC_FILE, FC_FONTFORMAT, FC_INDEX, FC_CHARSET, static_cast<char*>(nullptr)));
    if (!pattern || !objects)
        return faces;
    const std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!set)
        return faces;

    faces.reserve(static_cast<std::size_t>(set->nfont));
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* format = nullptr;
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0)
            continue;
        int index = 0;
        // A face without an index counts as the first one and is kept.
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index != 0)
            continue;
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file || !*file)
            continue;
        // Placed after the cheaper tests because it may look up 95 characters per face.
        if (!CoversBasicLatin(font))
            continue;

        Face face;
        face.family = LastEnglishValue(font, FC_FAMILY, FC_FAMILYLANG);
        if (face.family.isEmpty())
            continue;
        const QString style = LastEnglishValue(font, FC_STYLE, FC_STYLELANG);
        face.fullName = LastEnglishValue(font, FC_FULLNAME, FC_FULLNAMELANG);
        // A missing full name is composed: family "Alpha" with style "Bold" gives "Alpha Bold",
        // and without a style just "Alpha".
        if (face.fullName.isEmpty())
            face.fullName = style.isEmpty() ? face.family : face.family + QLatin1Char(' ') + style;
        if (face.fullName.startsWith(QLatin1Char('@')))
            continue;
        // Converted to a QString of its own, since fontconfig's text is freed together with the
        // set.
        face.file = FromUtf8(file);
        face.regular = IsRegularStyle(style);
        faces.push_back(std::move(face));
    }
    return faces;
}

// Family and file break ties so that the sorted result does not depend on the order in which
// fontconfig lists the faces; std::sort alone does not preserve the order of equal elements.
bool FullNameOrder(const Face& a, const Face& b) {
    if (a.fullName != b.fullName)
        return a.fullName < b.fullName; // UTF-16 code units
    if (a.family != b.family)
        return a.family < b.family;
    return a.file < b.file;
}

kcore::KtList<FontCache::Font> ToRecords(std::vector<Face> faces) {
    std::sort(faces.begin(), faces.end(), FullNameOrder);
    kcore::KtList<FontCache::Font> records;
    records.Reserve(faces.size());
    for (const Face& face : faces)
        records.Append({face.family.toStdWString(), face.fullName.toStdWString(), face.file.toStdWString()});
    return records;
}

// One face per family: its regular face, else the first by full name.
std::vector<Face> OnePerFamily(const std::vector<Face>& faces) {
    // The pointers lead into faces, which must stay unchanged until the chosen ones are copied out
    // below.
    std::map<QString, const Face*> chosen;
    for (const Face& face : faces) {
        const Face*& slot = chosen[face.family];
        // If exactly one of the two faces is regular, that one wins; otherwise the earlier by full
        // name does. With "Alpha Bold" in the slot, a regular "Alpha" replaces it, and a later
        // "Alpha Black" that is not regular leaves it there although it sorts before "Alpha Bold".
        if (!slot || (face.regular != slot->regular ? face.regular : FullNameOrder(face, *slot)))
            slot = &face;
    }
    std::vector<Face> families;
    families.reserve(chosen.size());
    for (const auto& [family, face] : chosen)
        families.push_back(*face);
    return families;
}

// fontconfig also lists configured folders that do not exist (a user's font folder, say); the
// first one that exists is the fonts folder.
std::wstring FirstFontFolder() {
    const std::unique_ptr<FcStrList, StrListDeleter> dirs(FcConfigGetFontDirs(nullptr));
    if (dirs) {
        while (const FcChar8* dir = FcStrListNext(dirs.get())) {
            QString path = FromUtf8(dir);
            if (path.isEmpty() || !QDir(path).exists())
                continue;
            // Trailing slashes go because FontFilePath adds its own: "/usr/share/fonts/" becomes
            // "/usr/share/fonts". The size test keeps a bare "/" from becoming empty.
            while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            return path.toStdWString();
        }
    }
    throw std::runtime_error("Cannot get system fonts path");
}
} // namespace

struct FontCache::Impl {
    std::wstring fontsPath;
    kcore::KtList<Font> families;
    // Set only by the constructor that reads the installed fonts. While it is false,
    // FontSetRevision stays at 0.
    bool system = false;

    // What FontSetRevision last saw: the configuration (kept referenced, so that its address
    // cannot come back as another's) and the sizes of its font sets.
    std::mutex revisionLock;
    FcConfig* seenConfig = nullptr;
    // No real count is negative, so the first call of FontSetRevision sees a change and returns 1.
    int seenSystemFonts = -1;
    int seenApplicationFonts = -1;
    std::uint64_t revision = 0;

    ~Impl() {
        // Gives back the reference taken in FontSetRevision; fontconfig frees the configuration
        // only when the last reference is gone.
        if (seenConfig)
            FcConfigDestroy(seenConfig);
    }
};

// The charset has no influence on the list. Construction fails with std::runtime_error when no
// font folder exists.
FontCache::FontCache(Charset /*charset*/) : impl_(std::make_unique<Impl>()) {
    impl_->system = true;
    impl_->fontsPath = FirstFontFolder();
    impl_->families.Reserve(100);
    impl_->families.Append(ToRecords(OnePerFamily(ListFaces())));
}

// Takes folder and families as given, without asking fontconfig. FontStyles and BestMatchFile
// still consult the installed fonts.
FontCache::FontCache(const std::wstring& fontsPath, const kcore::KtList<Font>& families)
    : impl_(std::make_unique<Impl>()) {
    impl_->fontsPath = fontsPath;
    impl_->families = families;
}

FontCache::~FontCache() = default;

const kcore::KtList<FontCache::Font>& FontCache::FontFamilies() const {
    return impl_->families;
}

kcore::KtList<FontCache::Font> FontCache::FontStyles(const std::wstring& familyName) const {
    // Picks up fonts installed since the cache was built.
    FcConfigUptoDate(nullptr);
    std::vector<Face> faces = ListFaces();
    // An empty name asks for one face per family, as in the family list. Any other name must equal
    // the family exactly, including case; an unknown one gives an empty list.
    if (familyName.empty())
        return ToRecords(OnePerFamily(faces));
    const QString family = QString::fromStdWString(familyName);
    std::erase_if(faces, [&family](const Face& face) { return face.family != family; });
    return ToRecords(std::move(faces));
}

const std::wstring& FontCache::FontsPath() const {
    return impl_->fontsPath;
}

// An absolute file name is returned unchanged. A relative one is placed in the fonts folder:
// "a.ttf" with "/usr/share/fonts" gives "/usr/share/fonts/a.ttf".
std::wstring FontCache::FontFilePath(const Font& font) const {
    const QString file = QString::fromStdWString(font.fileName);
    if (QDir::isAbsolutePath(file))
        return font.fileName;
    return (QString::fromStdWString(impl_->fontsPath) + QLatin1Char('/') + file).toStdWString();
}

std::uint64_t FontCache::FontSetRevision() const {
    if (!impl_->system)
        return 0;
    // The method is const but updates what was last seen, so concurrent callers must take turns.
    std::lock_guard lock(impl_->revisionLock);
    // This may replace the current configuration, so it has to run before the current one is
    // fetched and counted.
    FcInitBringUptoDate();
    FcConfig* current = FcConfigGetCurrent();
    const auto count = [current](FcSetName set) {
        const FcFontSet* fonts = FcConfigGetFonts(current, set);
        return fonts ? fonts->nfont : 0;
    };
    const int systemFonts = count(FcSetSystem);
    const int applicationFonts = count(FcSetApplication);
    // Adding application fonts can leave the configuration's address as it was, which is why the
    // counts are compared as well.
    if (current != impl_->seenConfig || systemFonts != impl_->seenSystemFonts ||
        applicationFonts != impl_->seenApplicationFonts) {
        if (current != impl_->seenConfig) {
            if (impl_->seenConfig)
                FcConfigDestroy(impl_->seenConfig);
            impl_->seenConfig = FcConfigReference(current);
        }
        impl_->seenSystemFonts = systemFonts;
        impl_->seenApplicationFonts = applicationFonts;
        // Several changes between two calls raise the number by one only. Callers should compare
        // it with the value they kept, not read it as a number of changes.
        ++impl_->revision;
    }
    return impl_->revision;
}

std::wstring FontCache::BestMatchFile(const std::wstring& pattern) const {
    const QByteArray name = QString::fromStdWString(pattern).toUtf8();
    const std::unique_ptr<FcPattern, PatternDeleter> request(
        FcNameParse(reinterpret_cast<const FcChar8*>(name.constData())));
    if (!request)
        return {};
    // Both substitutions must precede the match: the first applies the configured rules and
    // aliases, the second fills in properties the request leaves open.
    FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, PatternDeleter> match(FcFontMatch(nullptr, request.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return {};
    const QString path = FromUtf8(file);
    // fontconfig answers with the nearest font it has, which may be one the scan rejects, such as
    // a face that is not TrueType. Only a file that also appears in the scan is returned;
    // otherwise the result is empty.
    for (const Face& face : ListFaces())
        if (face.file == path)
            return path.toStdWString();
    return {};
}

} // namespace oxel::project
