// Relies on the DejaVu and Liberation fonts that the setup installs, and on nothing else.
#include <project/FontCache.h>

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace oxel::project;
using Font = FontCache::Font;

namespace {
// Gives Qt's path and comparison functions, and the failure messages, a string they can work with.
QString Q(const std::wstring& s) {
    return QString::fromStdWString(s);
}

// The match is exact. The pointer refers to an element of the list, so the list must outlive it;
// null means that no font has that family name.
const Font* FindFamily(const kcore::KtList<Font>& list, const std::wstring& family) {
    for (const Font& font : list)
        if (font.familyName == family)
            return &font;
    return nullptr;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the names.
std::vector<std::wstring> FullNames(const kcore::KtList<Font>& list) {
    std::vector<std::wstring> names;
    for (const Font& font : list)
        names.push_back(font.fullName);
    return names;
}

// Order is judged by QString comparison. Equal neighbours are accepted, and a list of no or one
// font passes.
void ExpectSortedByFullName(const kcore::KtList<Font>& list) {
    for (std::size_t i = 1; i < list.Count(); ++i)
        EXPECT_FALSE(Q(list[i].fullName) < Q(list[i - 1].fullName)) << Q(list[i].fullName).toStdString();
}

// One cache serves the whole suite: it is created before the first test and deleted after the
// last. Tests must therefore leave it, and the font set of the process, as they found them.
class Fonts : public testing::Test {
protected:
    static void SetUpTestSuite() { cache_ = new FontCache(); }
    static void TearDownTestSuite() {
        delete cache_;
        cache_ = nullptr;
    }
    static FontCache* cache_;
};
FontCache* Fonts::cache_ = nullptr;
} // namespace

TEST_F(Fonts, FamiliesListOneRegularFacePerStyleLinkingFamily) {
    const kcore::KtList<Font>& families = cache_->FontFamilies();
    ASSERT_FALSE(families.IsEmpty());
    ExpectSortedByFullName(families);

    std::set<std::wstring> seen;
    for (const Font& font : families) {
        SCOPED_TRACE(Q(font.fullName).toStdString());
        // The second member of the insert result is false when the name was already in the set.
        EXPECT_TRUE(seen.insert(font.familyName).second) << "family listed twice";
        EXPECT_FALSE(font.fullName.empty());
        EXPECT_NE(font.fullName.front(), L'@');
        EXPECT_TRUE(QFileInfo(Q(cache_->FontFilePath(font))).isFile());
    }

    // Condensed faces form families of their own, as they do wherever the fonts are installed.
    struct Case {
        std::wstring family, fullName, file;
    } cases[] = {
        {L"DejaVu Sans", L"DejaVu Sans", L"DejaVuSans.ttf"},
        {L"DejaVu Sans Condensed", L"DejaVu Sans Condensed", L"DejaVuSansCondensed.ttf"},
        {L"DejaVu Serif", L"DejaVu Serif", L"DejaVuSerif.ttf"},
        {L"Liberation Sans", L"Liberation Sans", L"LiberationSans-Regular.ttf"},
        {L"Liberation Sans Narrow", L"Liberation Sans Narrow", L"LiberationSansNarrow-Regular.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Q(c.family).toStdString());
        const Font* font = FindFamily(families, c.family);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->fullName, c.fullName);
        // Only the last part of the path is compared, since the folder depends on where the fonts
        // are installed.
        EXPECT_EQ(QFileInfo(Q(font->fileName)).fileName(), Q(c.file));
    }
}

TEST_F(Fonts, StylesOfAFamilyEachHaveTheirOwnFile) {
    // The entries of both lists run in full-name order, the order in which styles come back:
    // "Bold" before "Bold Oblique" before "Oblique". Entry i of files belongs to entry i of
    // fullNames.
    struct Case {
        std::wstring family;
        std::vector<std::wstring> fullNames;
        std::vector<QString> files;
    } cases[] = {
        {L"DejaVu Sans",
         {L"DejaVu Sans", L"DejaVu Sans Bold", L"DejaVu Sans Bold Oblique", L"DejaVu Sans Oblique"},
         {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-BoldOblique.ttf", "DejaVuSans-Oblique.ttf"}},
        // A face name that begins another family's name must not take that family's files.
        {L"Liberation Sans",
         {L"Liberation Sans", L"Liberation Sans Bold", L"Liberation Sans Bold Italic",
          L"Liberation Sans Italic"},
         {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-BoldItalic.ttf",
          "LiberationSans-Italic.ttf"}},
        {L"Liberation Sans Narrow",
         {L"Liberation Sans Narrow", L"Liberation Sans Narrow Bold", L"Liberation Sans Narrow Bold Italic",
          L"Liberation Sans Narrow Italic"},
         {"LiberationSansNarrow-Regular.ttf", "LiberationSansNarrow-Bold.ttf",
          "LiberationSansNarrow-BoldItalic.ttf", "LiberationSansNarrow-Italic.ttf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Q(c.family).toStdString());
        const kcore::KtList<Font> styles = cache_->FontStyles(c.family);
        EXPECT_EQ(FullNames(styles), c.fullNames);
        // Has to stop the test on a mismatch, because the loop uses the same index for c.files and
        // a longer style list would read past its end.
        ASSERT_EQ(styles.Count(), c.files.size());
        for (std::size_t i = 0; i < styles.Count(); ++i) {
            EXPECT_EQ(styles[i].familyName, c.family);
            EXPECT_EQ(QFileInfo(Q(styles[i].fileName)).fileName(), c.files[i]);
        }
    }

    // A family is found only by its exact name. The start of a name, other letter case or a
    // trailing space gives an empty list, not the nearest family.
    for (const std::wstring& unknown : {std::wstring(L"No Such Family"), std::wstring(L"DejaVu"),
                                        std::wstring(L"dejavu sans"), std::wstring(L"DejaVu Sans ")})
        EXPECT_TRUE(cache_->FontStyles(unknown).IsEmpty()) << Q(unknown).toStdString();

    EXPECT_EQ(cache_->FontStyles(L""), cache_->FontFamilies());
}

TEST_F(Fonts, PathsAreAbsoluteAndTheFolderHasNoTrailingSeparator) {
    const QString folder = Q(cache_->FontsPath());
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QDir::isAbsolutePath(folder));
    // The root folder is the one path that may end in a separator, as it consists of nothing else.
    EXPECT_TRUE(folder == "/" || !folder.endsWith('/'));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // FontFilePath returns an absolute file name unchanged and puts the fonts folder and one
    // separator before a relative one.
    const Font absolute{L"X", L"X", L"/somewhere/x.ttf"};
    EXPECT_EQ(cache_->FontFilePath(absolute), L"/somewhere/x.ttf");
    const Font relative{L"X", L"X", L"x.ttf"};
    EXPECT_EQ(cache_->FontFilePath(relative), cache_->FontsPath() + L"/x.ttf");

    for (const Font& font : cache_->FontStyles(L"DejaVu Serif"))
        EXPECT_TRUE(QDir::isAbsolutePath(Q(font.fileName)));
}

TEST_F(Fonts, BestMatchIsAListedFaceForAbsentAndGenericNames) {
    // Collects the file of each style of each listed family, the full set from which a best match
    // may come.
    std::set<std::wstring> listed;
    for (const Font& family : cache_->FontFamilies())
        for (const Font& face : cache_->FontStyles(family.familyName))
            listed.insert(cache_->FontFilePath(face));
    // Neither name is installed here: fontconfig substitutes a listed face for both.
    for (const std::wstring& pattern : {std::wstring(L"Arial"), std::wstring(L"sans-serif")}) {
        SCOPED_TRACE(Q(pattern).toStdString());
        const std::wstring file = cache_->BestMatchFile(pattern);
        EXPECT_TRUE(QFileInfo(Q(file)).isFile());
        EXPECT_EQ(listed.count(file), 1u);
    }
}

// The revision holds while the font set does and moves when fonts are added (here as fonts of the
// program, in a child process so that the suite's font set stays as it was).
TEST_F(Fonts, TheRevisionMovesOnlyWhenTheFontSetChanges) {
    const std::uint64_t revision = cache_->FontSetRevision();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache_->FontSetRevision(), revision);
    // Uses the file of a font already listed, so the test needs no extra font; adding it as a
    // program font is still expected to move the revision.
    const std::wstring added = cache_->FontFilePath(cache_->FontFamilies().Front());
    // The "fast" style forks and runs the statement at once, so the child inherits the cache and
    // the revision read above. The "threadsafe" style would start the program again.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The order inside the child matters: the font is added first, then the revision must differ
    // from the old one, and then two further reads must agree. If any of these fails, the child
    // exits with 1 and the test fails. The empty pattern accepts whatever the child prints.
    EXPECT_EXIT(
        {
            const QByteArray path = Q(added).toUtf8();
            const bool changed =
                FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.constData())) &&
                cache_->FontSetRevision() != revision &&
                cache_->FontSetRevision() == cache_->FontSetRevision();
            std::exit(changed ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The child changed only its own copy of the process, so the parent must still see the old
    // revision.
    EXPECT_EQ(cache_->FontSetRevision(), revision);
}
