/*
 * Checks a texture image cache against real files in a temporary folder: which requests share an
 * image, when its file is read again, and what stays listed. The fixture supplies the folder and
 * the cache, and its helpers build paths as plain text and write the files. CacheItem returns
 * shared ownership while the cache's list holds weak references, so a test must keep the returned
 * pointer for as long as an entry has to stay alive. A file that gives no image still yields an
 * object, with its path set and a size of 0 x 0.
 */
#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <string>

using namespace oxel::project;

namespace {
// GoogleTest builds a new fixture object for each test, so no cache entry or file carries over
// from one test to the next.
class TextureCache : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running at all.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Path inside the test folder, as the cache's wide text.
    std::wstring Path(const QString& name) const {
        // Plain joining keeps the name as given: Path("textures/") still ends in a slash, which
        // the folder tests depend on.
        return (dir_.path() + QLatin1Char('/') + name).toStdWString();
    }

    void WritePng(const std::wstring& path, int width, int height) const {
        const QString file = QString::fromStdWString(path);
        // QImage::save does not create folders, so a name such as textures/Spark.png needs its
        // parent made first.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(file, "PNG"));
    }

    void WriteBytes(const std::wstring& path, const QByteArray& bytes) const {
        // The destructor closes the file, so the bytes are flushed before the caller asks the
        // cache to read them.
        QFile file(QString::fromStdWString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir_;
    // Declared after dir_ and therefore destroyed before it, so the folder outlives the cache.
    ProjectTextureImageCache cache_;
};

// Counts the entries whose image still has an owner, whereas Count() on the list includes expired
// ones too.
std::size_t LiveCount(const ProjectTextureImageCache& cache) {
    std::size_t live = 0;
    for (const auto& entry : cache.TextureImages())
        live += entry.expired() ? 0 : 1;
    return live;
}
} // namespace

TEST_F(TextureCache, OnePathSharesOneImageAndIsProbedOnEveryRequest) {
    const std::wstring path = Path("particle.png");
    const auto first = cache_.CacheItem(path, false);
    EXPECT_FALSE(first->LoadSuccessful());
    EXPECT_EQ(first->Width(), 0);
    EXPECT_EQ(first->Height(), 0);
    EXPECT_EQ(first->FilePath(), path);

    WritePng(path, 37, 21);
    // The file now exists. The same pointer comes back, so the size read by this request is also
    // seen through first.
    const auto second = cache_.CacheItem(path, false);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->ID(), first->ID());
    EXPECT_TRUE(first->LoadSuccessful());
    EXPECT_EQ(first->Width(), 37);
    EXPECT_EQ(first->Height(), 21);
    EXPECT_EQ(cache_.TextureImages().Count(), 1u);

    QFile::remove(QString::fromStdWString(path));
    // Reloading after the file is gone clears the earlier 37 x 21 but keeps the path, so a later
    // reload can still find the file.
    first->Reload();
    EXPECT_FALSE(first->LoadSuccessful());
    EXPECT_EQ(first->Width(), 0);
    EXPECT_EQ(first->FilePath(), path);
}

TEST_F(TextureCache, ReleasedImagesAreRemadeAndStayListedExpired) {
    const std::wstring path = Path("a.png");
    WritePng(path, 4, 4);
    kcore::KtID firstID;
    {
        // This pointer is the sole owner. When the block ends the image dies, which shows that the
        // cache does not keep it alive.
        const auto image = cache_.CacheItem(path, false);
        firstID = image->ID();
        EXPECT_EQ(cache_.GetTextureImageByID(firstID).lock(), image);
    }
    EXPECT_TRUE(cache_.GetTextureImageByID(firstID).expired());

    const auto again = cache_.CacheItem(path, false);
    EXPECT_NE(again->ID(), firstID);
    EXPECT_TRUE(again->LoadSuccessful());
    // Fatal on a wrong count, because the next lines index entries 0 and 1.
    ASSERT_EQ(cache_.TextureImages().Count(), 2u);
    EXPECT_TRUE(cache_.TextureImages()[0].expired());
    EXPECT_EQ(cache_.TextureImages()[1].lock(), again);
    EXPECT_EQ(cache_.GetTextureImageByID(again->ID()).lock(), again);
    // An ID that was not handed out and a default-constructed one both give an expired pointer
    // rather than an error.
    EXPECT_TRUE(cache_.GetTextureImageByID(kcore::KtID::Generate()).expired());
    EXPECT_TRUE(cache_.GetTextureImageByID(kcore::KtID()).expired());
}

TEST_F(TextureCache, KeysAreExactTexts) {
    const std::wstring folder = Path("textures/");
    WritePng(folder + L"Spark.png", 37, 21);
    cache_.SetTexturesFolderPath(folder);
    EXPECT_EQ(cache_.TexturesFolderPath(), folder);

    // With true the key is the folder text followed by the name, so the full path given with false
    // below reaches the same entry.
    const auto relative = cache_.CacheItem(L"Spark.png", true);
    EXPECT_EQ(relative->FilePath(), folder + L"Spark.png");
    EXPECT_TRUE(relative->LoadSuccessful());
    EXPECT_EQ(relative->Width(), 37);
    EXPECT_EQ(cache_.CacheItem(folder + L"Spark.png", false), relative);

    // No load result is checked for this name, since it depends on whether the file system ignores
    // case.
    const auto otherCase = cache_.CacheItem(L"spark.png", true);
    // The key holds two slashes and so differs as text, yet the file system still resolves it to
    // Spark.png and the load succeeds.
    const auto doubled = cache_.CacheItem(L"/Spark.png", true);
    EXPECT_NE(otherCase, relative);
    EXPECT_NE(doubled, relative);
    EXPECT_EQ(doubled->FilePath(), folder + L"/Spark.png");
    EXPECT_TRUE(doubled->LoadSuccessful());

    // Without a trailing separator the folder and the name run together.
    const std::wstring bare = Path("textures");
    cache_.SetTexturesFolderPath(bare);
    const auto runTogether = cache_.CacheItem(L"Spark.png", true);
    EXPECT_EQ(runTogether->FilePath(), bare + L"Spark.png");
    EXPECT_FALSE(runTogether->LoadSuccessful());
    EXPECT_EQ(cache_.CacheItem(L"/Spark.png", true), relative); // same key as before the change
    // The four entries are relative, otherCase, doubled and runTogether; the other requests found
    // existing keys.
    EXPECT_EQ(cache_.TextureImages().Count(), 4u);
}

TEST_F(TextureCache, RelativeNamesThatClimbOutOfTheFolderAreNotProbed) {
    const std::wstring folder = Path("textures/");
    // This file really exists beside the folder, so a failed load below comes from the climbing
    // name and not from an absent file.
    WritePng(Path("outside.png"), 8, 8);
    WritePng(folder + L"inside.png", 8, 8);
    // The folder must exist for sub/../inside.png to resolve on systems that walk each part of a
    // path.
    QDir().mkpath(QString::fromStdWString(folder + L"sub"));
    cache_.SetTexturesFolderPath(folder);

    struct Case {
        std::wstring name;
        bool probed;
    } cases[] = {
        {L"../outside.png", false},   {L"sub/../../outside.png", false}, {L"/../outside.png", false},
        {L"sub/../inside.png", true}, {L"./inside.png", true},           {L"inside.png", true},
    };
    // Keeps each image alive past its loop turn; held[0] is compared with a later request for the
    // same key.
    std::vector<std::shared_ptr<TextureImage>> held;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        const auto image = cache_.CacheItem(c.name, true);
        held.push_back(image);
        EXPECT_EQ(image->FilePath(), folder + c.name);
        EXPECT_EQ(image->LoadSuccessful(), c.probed);
        EXPECT_EQ(image->Width(), c.probed ? 8 : 0);
        // Reload has to reach the same verdict as the request, so a refused name cannot be read
        // through it.
        image->Reload();
        EXPECT_EQ(image->LoadSuccessful(), c.probed);
    }

    // The same text asked for as a full path is the user's own choice and is probed.
    const auto full = cache_.CacheItem(folder + L"../outside.png", false);
    EXPECT_EQ(full, held[0]);
    EXPECT_TRUE(full->LoadSuccessful());
    // The key is shared with full, so this request turns the same object back to failed. The check
    // on full has to come first.
    EXPECT_FALSE(cache_.CacheItem(L"../outside.png", true)->LoadSuccessful());
}

TEST_F(TextureCache, FilesThatGiveNoPositiveSizeFailTheProbe) {
    const std::wstring text = Path("notes.png");
    WriteBytes(text, "not an image");
    // A PNG whose header is well formed but declares a width of 0.
    const std::wstring zeroWidth = Path("zero.png");
    // The explicit length is needed because the data contains zero bytes, at which a plain C
    // string would end.
    WriteBytes(zeroWidth,
               QByteArray("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x00"
                          "\x00\x00\x00\x15\x08\x06\x00\x00\x00\x68\x90\xef\x3a",
                          33));
    QImageReader reader(QString::fromStdWString(zeroWidth));
    EXPECT_TRUE(reader.canRead()); // the decoder accepts the file, yet reports no usable size

    const std::wstring folder = Path("a-folder");
    QDir().mkpath(QString::fromStdWString(folder));
    // A folder and an empty path are included: both must give an image without a size and leave
    // the path text untouched.
    for (const std::wstring& path : {text, zeroWidth, folder, std::wstring()}) {
        const auto image = cache_.CacheItem(path, false);
        EXPECT_FALSE(image->LoadSuccessful());
        EXPECT_EQ(image->Width(), 0);
        EXPECT_EQ(image->Height(), 0);
        EXPECT_EQ(image->FilePath(), path);
    }
}

TEST_F(TextureCache, RelinkMovesTheKeyAndKeepsTheImage) {
    const std::wstring missing = Path("missing.png"), found = Path("found.png");
    WritePng(found, 5, 3);
    const auto image = cache_.CacheItem(missing, false);
    const kcore::KtID id = image->ID();

    cache_.RelinkCachedItem(Path("unknown.png"), found); // not a key: nothing happens
    EXPECT_FALSE(image->LoadSuccessful());

    // Relinking also reads the new file, so the image has the 5 x 3 size without another request.
    cache_.RelinkCachedItem(missing, found);
    EXPECT_EQ(image->ID(), id);
    EXPECT_EQ(image->FilePath(), found);
    EXPECT_TRUE(image->LoadSuccessful());
    EXPECT_EQ(image->Width(), 5);
    EXPECT_EQ(cache_.CacheItem(found, false), image);
    const auto fresh = cache_.CacheItem(missing, false); // the old path is no longer a key
    EXPECT_NE(fresh, image);
    EXPECT_EQ(cache_.TextureImages().Count(), 2u);

    // Onto a path that is already a key: that entry stays, the moved image is still listed.
    cache_.RelinkCachedItem(missing, found);
    // Two live images now report the same path, but only the one that already held the key is
    // found by it.
    EXPECT_EQ(fresh->FilePath(), found);
    EXPECT_EQ(cache_.CacheItem(found, false), image);
    // The returned image has no owner after this statement, hence three listed entries but two
    // live ones, image and fresh.
    EXPECT_NE(cache_.CacheItem(missing, false), fresh);
    EXPECT_EQ(cache_.TextureImages().Count(), 3u);
    EXPECT_EQ(LiveCount(cache_), 2u);

    // An expired entry moves without anything being loaded.
    const std::wstring gone = Path("gone.png"), elsewhere = Path("elsewhere.png");
    // The result is dropped, so the entry has expired by the time it is relinked.
    cache_.CacheItem(gone, false);
    cache_.RelinkCachedItem(gone, elsewhere);
    EXPECT_EQ(cache_.TextureImages().Count(), 4u);
    // The moved key leads to an expired entry, so a new image is made and listed fifth.
    const auto remade = cache_.CacheItem(elsewhere, false);
    EXPECT_EQ(remade->FilePath(), elsewhere);
    EXPECT_EQ(cache_.TextureImages().Count(), 5u);
}

TEST_F(TextureCache, CopiesGetAnIdentityOfTheirOwn) {
    const std::wstring path = Path("copy.png");
    WritePng(path, 7, 9);
    TextureImage original;
    original.Load(path);

    const TextureImage copy(original);
    EXPECT_NE(copy.ID(), original.ID());
    EXPECT_EQ(copy.FilePath(), path);
    EXPECT_TRUE(copy.LoadSuccessful());
    EXPECT_EQ(copy.Width(), 7);
    EXPECT_EQ(copy.Height(), 9);

    TextureImage assigned;
    const kcore::KtID before = assigned.ID();
    // Assignment gives the target a third ID, neither its earlier one nor the source's, while path
    // and size are copied.
    assigned = original;
    EXPECT_NE(assigned.ID(), before);
    EXPECT_NE(assigned.ID(), original.ID());
    EXPECT_EQ(assigned.FilePath(), path);
    EXPECT_EQ(assigned.Height(), 9);

    // Loading something else into the source must not reach the copy, which holds its own path and
    // size.
    original.Load(Path("nothing.png"));
    EXPECT_TRUE(assigned.LoadSuccessful());
    EXPECT_EQ(assigned.FilePath(), path);
}
