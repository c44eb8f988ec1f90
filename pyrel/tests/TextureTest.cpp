// Particle textures and texture lists: images from the project's cache, the stored path, element
// choice, copies, handle assignment, selection by index and reloading.

#include "PyrelTestSupport.h"

#include "TextureElements.h"

#include <pyrel/EmitterSystem.h>
#include <pyrel/TextureList.h>
#include <pyrel/lib/PyrelRandom.h>
#include <pyrel/test/MapTexturePropertyTest.h>

#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

#include <QDir>
#include <QDomDocument>
#include <QImage>
#include <QTemporaryDir>

#include <boost/variant/get.hpp>

#include <cmath>
#include <random>

namespace pyreltest {
namespace {

using Access = oxel::pyrel::PyrelTestAccess;

// Exercises particle textures and texture lists against real PNG files. The fixture gives each
// test its own temporary folder and image cache; Png writes a file there and returns its path,
// which the tests feed to PyrelTexture::Create along with the cache. From there they follow a
// texture through its life: sharing the cached image, choosing an element, being written and read
// as XML, being copied or assigned, being selected by index, and reloading from disk. The folder
// is deleted with the fixture, so paths do not outlive a test.
class Textures : public ::testing::Test {
protected:
    // A w x h PNG in the test's folder; its full path.
    std::wstring Png(const QString& name, int w, int h) {
        QImage image(w, h, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is filled before it is saved.
        image.fill(Qt::red);
        const QString path = dir.path() + "/" + name;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so work
        // only in void functions. After a failed save the path is still returned, and the checks
        // that use it fail in turn.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path.toStdWString();
    }
    std::wstring Folder() const { return dir.path().toStdWString(); }

    // Declared before the cache and so destroyed after it: the files are still there while the
    // cache goes away.
    QTemporaryDir dir;
    ProjectTextureImageCache cache;
};

TEST_F(Textures, CreateTakesTheCachedImageAndSplitsItIntoElements) {
    // The elements lie side by side: a width of 8 split by 4 gives elements 2 wide, and each keeps
    // the full height of 2.
    const std::wstring path = Png("strip.png", 8, 2);
    const PyrelTexturePtr texture = PyrelTexture::Create(path, cache, 4, false);
    EXPECT_FALSE(texture->ID().IsNull());
    EXPECT_TRUE(texture->ParentID().IsNull());
    EXPECT_EQ(texture->ElementCount(), 4u);
    EXPECT_EQ(texture->Image()->FilePath(), path);
    EXPECT_TRUE(texture->Image()->LoadSuccessful());
    EXPECT_EQ(texture->ElementWidth(), 2.0f);
    EXPECT_EQ(texture->ElementHeight(), 2.0f);
    // The same path gives the same image object even with another element count, since the count
    // belongs to the texture and not to the image.
    const PyrelTexturePtr again = PyrelTexture::Create(path, cache, 1, false);
    EXPECT_EQ(again->Image(), texture->Image());
    EXPECT_NE(again->ID(), texture->ID());

    // Relative names resolve in the textures folder; separators of files from another system turn into "/".
    Png("fire.png", 4, 4);
    // The folder is set without a trailing separator; the one that leads each name joins the two
    // parts.
    cache.SetTexturesFolderPath(Folder());
    for (const std::wstring& name : {std::wstring(L"/fire.png"), std::wstring(L"\\fire.png")}) {
        const PyrelTexturePtr installed = PyrelTexture::Create(name, cache, 1, true);
        EXPECT_EQ(installed->Image()->FilePath(), Folder() + L"/fire.png");
        EXPECT_TRUE(installed->Image()->LoadSuccessful());
    }
    // A file that does not load still makes a texture.
    const PyrelTexturePtr missing = PyrelTexture::Create(Folder() + L"/none.png", cache, 2, false);
    // The texture exists and can be asked for its size, which is 0 since there is no image to
    // divide.
    EXPECT_FALSE(missing->Image()->LoadSuccessful());
    EXPECT_EQ(missing->ElementWidth(), 0.0f);
}

TEST_F(Textures, ElementChoiceFromOneOutput) {
    struct Case {
        std::uint32_t count, output;
        float u0, u1;
    };
    // The element is the output times the count, divided by 2^32 and rounded down. With 4
    // elements, 3 * 2^30 gives exactly 3, so 0.75 to 1, while 2^30 - 1 still gives 0. For 3
    // elements, 2863311531 is the first output that reaches element 2. The largest output must
    // stay in the last element; turned into a float it would round up to 2^32 and pick an element
    // past the end. A count of 0 yields the whole width.
    for (const Case& c :
         {Case{1, 0, 0, 1}, Case{1, 4294967295u, 0, 1}, Case{4, 3u * 1073741824u, 0.75f, 1},
          Case{4, 0, 0, 0.25f}, Case{4, 4294967295u, 0.75f, 1}, Case{4, 1073741823u, 0, 0.25f},
          Case{0, 123456789u, 0, 1}, Case{3, 2863311531u, 2.0f / 3.0f, 1}}) {
        KtPoint2_32f minimum, maximum;
        oxel::pyrel::detail::ElementCoordinates(c.count, c.output, minimum, maximum);
        EXPECT_EQ(minimum.x, c.u0) << c.count << " " << c.output;
        EXPECT_EQ(maximum.x, c.u1) << c.count << " " << c.output;
        EXPECT_EQ(minimum.y, 0.0f);
        EXPECT_EQ(maximum.y, 1.0f);
    }
}

TEST_F(Textures, CoordinatesTakeOneOutputPerCallAndAZeroCountActsAsOne) {
    const PyrelTexturePtr single = PyrelTexture::Create(Png("one.png", 6, 3), cache, 1, false);
    const PyrelTexturePtr zero = PyrelTexture::Create(Png("zero.png", 6, 3), cache, 0, false);
    // The stored count stays 0, and only the calculations treat it as 1, so the element is as wide
    // as the whole image.
    EXPECT_EQ(zero->ElementCount(), 0u);
    EXPECT_EQ(zero->ElementWidth(), 6.0f);
    oxel::pyrel::lib::PyrelRandom random(5);
    // Textures with a single element have nothing to choose, yet they use up an output too. If
    // they did not, the random values drawn afterwards would depend on which textures were used.
    for (const PyrelTexturePtr& texture : {single, zero, single}) {
        KtPoint2_32f minimum, maximum;
        texture->TextureCoordinates(random, minimum, maximum);
        EXPECT_TRUE(minimum.Identical(KtPoint2_32f(0, 0)));
        EXPECT_TRUE(maximum.Identical(KtPoint2_32f(1, 1)));
        // A division by the zero count would show up here as infinity or NaN.
        EXPECT_TRUE(std::isfinite(maximum.x));
    }
    std::mt19937 reference(5);
    // Three calls above, so three outputs are skipped; the fourth of the reference must be the
    // next one of the generator.
    reference.discard(3);
    EXPECT_EQ(random(), reference());
}

TEST_F(Textures, StoredPathIsRelativeOnlyInsideTheTexturesFolder) {
    struct Case {
        std::wstring folder, path, stored;
        bool relative;
    };
    // The folder is cut off the front as plain text, so a leading "/" remains when the folder has
    // no trailing one. A path stays absolute when the folder appears only further inside it, is
    // merely the start of a longer folder name, differs in case, or is the whole path with no file
    // name left. An empty folder makes nothing relative.
    const std::vector<Case> cases = {
        {L"/opt/App/Textures/", L"/opt/App/Textures/fire.png", L"fire.png", true},
        {L"/opt/App/Textures", L"/opt/App/Textures/fire.png", L"/fire.png", true},
        {L"/opt/App/Textures", L"/opt/App/Textures/sub/fire.png", L"/sub/fire.png", true},
        {L"/opt/App/Textures", L"/x/opt/App/Textures/a.png", L"/x/opt/App/Textures/a.png", false},
        {L"/opt/App/Textures", L"/opt/App/TexturesOld/a.png", L"/opt/App/TexturesOld/a.png", false},
        {L"/opt/App/Textures", L"/opt/app/textures/a.png", L"/opt/app/textures/a.png", false},
        {L"/opt/App/Textures/", L"/opt/App/Textures/", L"/opt/App/Textures/", false},
        {L"", L"/tmp/a.png", L"/tmp/a.png", false},
    };
    for (const Case& c : cases) {
        // A cache of its own for each row, because the textures folder is a setting of the cache.
        ProjectTextureImageCache folderCache;
        folderCache.SetTexturesFolderPath(c.folder);
        const PyrelTexturePtr texture = PyrelTexture::Create(c.path, folderCache, 3, false);
        texture->SetParentID(KtID::Generate());
        QDomDocument doc;
        const QDomElement element = WrittenPart(doc, texture, folderCache);
        EXPECT_EQ(element.tagName(), "Texture");
        EXPECT_EQ(element.attribute("Version"), "0");
        // Compares the order of the children as well as their names.
        EXPECT_EQ(ChildTags(element), (std::vector<std::string>{"ID", "ParentID", "ElementCount", "FilePath",
                                                                "UseInstallerPath"}));
        EXPECT_EQ(ChildText(element, "ID"), texture->ID().ToStdString());
        EXPECT_EQ(ChildText(element, "ParentID"), texture->ParentID().ToStdString());
        EXPECT_EQ(ChildText(element, "ElementCount"), "3");
        EXPECT_EQ(element.firstChildElement("FilePath").text().toStdWString(), c.stored);
        EXPECT_EQ(ChildText(element, "UseInstallerPath"), c.relative ? "1" : "0");
        // Read back with the same folder, the stored form names the same file.
        EXPECT_EQ(PyrelTexture::Create(c.stored, folderCache, 1, c.relative)->Image()->FilePath(), c.path);
    }
}

// Saves made while the program had no textures folder: a new project wrote a preset's name bare,
// not marked as the installation's, and an opened one wrote every absolute path relative to the
// root. Read with the folder of now, each names the file it stood for; what the folder holds wins.
TEST_F(Textures, NamesWrittenWithoutATexturesFolderFindTheFilesTheyStoodFor) {
    // Saving an image does not create missing folders, so they have to exist before Png writes
    // into them.
    QDir(dir.path()).mkpath("textures");
    QDir(dir.path()).mkpath("elsewhere");
    Png("textures/flare.png", 4, 4);
    Png("elsewhere/smoke.png", 4, 4);
    Png("outside.png", 4, 4);
    // Ends in a slash, so the stored names below can be appended as they are.
    const std::wstring folder = Folder() + L"/textures/";
    const std::wstring smoke = Folder() + L"/elsewhere/smoke.png";
    struct Case {
        const char* what;
        std::wstring stored;
        bool installer;
        std::wstring file;
        bool loads;
    };
    // Dropping the first character of the absolute path gives what a save against the root left
    // behind: it is not found in the folder but is found once the "/" is put back. A name found
    // nowhere keeps the folder's path and does not load. The name that climbs out does not load
    // either, although outside.png exists at that place. The Windows path is kept whole, even
    // though the folder holds a flare.png.
    const std::vector<Case> cases = {
        {"the installation's name", L"flare.png", true, folder + L"flare.png", true},
        {"a bare name not marked", L"flare.png", false, folder + L"flare.png", true},
        {"an absolute path written against the root", smoke.substr(1), true, smoke, true},
        {"an absolute path", smoke, false, smoke, true},
        {"a name missing everywhere", L"gone.png", true, folder + L"gone.png", false},
        {"a bare name that climbs out", L"../outside.png", false, folder + L"../outside.png", false},
        {"a Windows path", L"C:\\Textures\\flare.png", false, L"C:\\Textures\\flare.png", false},
    };
    cache.SetTexturesFolderPath(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDomDocument doc;
        // Built by hand because the writer would mark a file inside the folder as the
        // installation's, while these rows need other combinations of path and mark.
        QDomElement element = doc.createElement("Texture");
        element.setAttribute("Version", "0");
        doc.appendChild(element);
        const auto child = [&](const char* tag, const QString& text) {
            QDomElement e = doc.createElement(tag);
            e.appendChild(doc.createTextNode(text));
            element.appendChild(e);
        };
        child("ID", QString::fromStdString(KtID::Generate().ToStdString()));
        // A null ID, as a texture without a parent has.
        child("ParentID", QString::fromStdString(KtID().ToStdString()));
        child("ElementCount", "1");
        child("FilePath", QString::fromStdWString(c.stored));
        child("UseInstallerPath", c.installer ? "1" : "0");
        const PyrelTexturePtr read = PyrelTexture::CreateFromXmlElement(&element, cache);
        EXPECT_EQ(read->Image()->FilePath(), c.file);
        EXPECT_EQ(read->Image()->LoadSuccessful(), c.loads);
    }
}

TEST_F(Textures, ListsWriteAndCopyTheirTexturesInOrder) {
    const TextureListPtr list = TextureList::Create();
    EXPECT_FALSE(list->ID().IsNull());
    EXPECT_TRUE(list->ParentID().IsNull());
    list->SetParentID(KtID::Generate());
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        PyrelTexturePtr texture = PyrelTexture::Create(Png(name, 2, 2), cache, 2, false);
        // The textures are given the list's ID as parent here, so that the copy further down can
        // be seen to replace it with its own.
        texture->SetParentID(list->ID());
        list->AddTexture(texture);
    }
    QDomDocument doc;
    const QDomElement element = WrittenPart(doc, list, cache);
    EXPECT_EQ(element.tagName(), "TextureList");
    EXPECT_EQ(element.attribute("Version"), "0");
    EXPECT_EQ(ChildTags(element),
              (std::vector<std::string>{"ID", "ParentID", "Texture", "Texture", "Texture"}));
    QDomElement first = element.firstChildElement("Texture");
    // The elements are matched by ID, which shows that they are written in list order.
    EXPECT_EQ(ChildText(first, "ID"), list->Textures()[0]->ID().ToStdString());
    EXPECT_EQ(ChildText(first.nextSiblingElement(), "ID"), list->Textures()[1]->ID().ToStdString());

    const TextureListPtr copy = TextureList::Copy(list);
    // The copy is a new list with an ID of its own under the same parent. The textures are copied
    // too, with new IDs and the new list as parent, so changing a copied texture leaves the first
    // list alone.
    EXPECT_NE(copy->ID(), list->ID());
    EXPECT_EQ(copy->ParentID(), list->ParentID());
    ASSERT_EQ(copy->Textures().Count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const PyrelTexturePtr& a = list->Textures()[i];
        const PyrelTexturePtr& b = copy->Textures()[i];
        EXPECT_NE(b, a);
        EXPECT_NE(b->ID(), a->ID());
        EXPECT_EQ(b->ParentID(), copy->ID());
        EXPECT_EQ(b->Image(), a->Image()) << "the image is shared, not loaded again";
        EXPECT_EQ(b->ElementCount(), 2u);
    }
    // Copying null gives null for lists and textures alike and does not throw.
    EXPECT_FALSE(TextureList::Copy(nullptr));
    EXPECT_FALSE(PyrelTexture::Copy(nullptr));
    // Copied on its own, a texture keeps its parent; only a list copy gives its textures a new
    // one.
    const PyrelTexturePtr single = PyrelTexture::Copy(list->Textures()[2]);
    EXPECT_EQ(single->ParentID(), list->ID());
}

TEST_F(Textures, AssignmentTakesOverTheRecordAndReleasesTheFormerImageOnce) {
    const PyrelTexturePtr target = PyrelTexture::Create(Png("target.png", 2, 2), cache, 1, false);
    // A second user of the target's image, so that the image survives when the target lets go of
    // it.
    const PyrelTexturePtr sharer = PyrelTexture::Create(target->Image()->FilePath(), cache, 1, false);
    const PyrelTexturePtr source = PyrelTexture::Create(Png("source.png", 4, 4), cache, 3, false);
    // A weak handle, which observes the count without adding to it.
    const std::weak_ptr<TextureImage> former = target->Image();
    const long before = former.use_count();
    // Saved now, because the source has no record left to ask after the assignment.
    const KtID sourceID = source->ID();

    Access::AssignTakingOver(*target, *source);
    // Exactly one less: not releasing the old image would leave the count as it was, and releasing
    // it twice would take away the sharer's hold.
    EXPECT_EQ(former.use_count(), before - 1);
    EXPECT_FALSE(former.expired()) << "another texture still uses the image";
    EXPECT_EQ(target->ID(), sourceID);
    EXPECT_EQ(target->ElementCount(), 3u);
    EXPECT_FALSE(Access::HasRecord(*source));

    // The source now has no record: assigning it leaves the target without one too.
    const std::weak_ptr<TextureImage> taken = target->Image();
    Access::AssignTakingOver(*target, *source);
    EXPECT_FALSE(Access::HasRecord(*target));
    // The target was the last holder of that image. That it is gone also shows that the cache
    // itself does not keep images alive.
    EXPECT_TRUE(taken.expired());
}

TEST_F(Textures, SelectionByIndexPutsTheSharedTextureIntoTheEmptiedTarget) {
    const TextureListPtr source = TextureList::Create();
    for (const char* name : {"a.png", "b.png", "c.png"})
        source->AddTexture(PyrelTexture::Create(Png(name, 2, 2), cache, 1, false));
    // References into the source list, which stays unchanged through the test, so they remain
    // valid.
    const PyrelTexturePtr& a = source->Textures()[0];
    const PyrelTexturePtr& b = source->Textures()[1];
    const PyrelTexturePtr& c = source->Textures()[2];
    const auto properties = PropertyManager::Create();
    // An int property, as the selection needs; "ratio" is a float and serves for the failure at
    // the end.
    properties->CreateProperty("thickness", 0, PropertyManager::StaticSwitch);
    properties->CreateProperty("ratio", 1.0f, PropertyManager::StaticSwitch);
    struct Case {
        int value;
        bool zeroBased;
        PyrelTexturePtr expected;
    };
    // Counting from zero, 1 picks the second texture; counting from one, it picks the first, and 3
    // the last. Values before the first or past the last pick nothing. The smallest int is the
    // extreme case for counting from one, since taking 1 from it does not fit into an int.
    for (const Case& t : {Case{1, true, b}, Case{1, false, a}, Case{3, false, c}, Case{0, true, a},
                          Case{0, false, nullptr}, Case{3, true, nullptr}, Case{-1, true, nullptr},
                          Case{std::numeric_limits<int>::min(), false, nullptr}}) {
        const TextureListPtr target = TextureList::Create();
        // Filled twice beforehand, so that a target which was not emptied shows by its count, even
        // in the row that expects this same texture.
        target->AddTexture(c);
        target->AddTexture(c);
        properties->SetStaticValue("thickness", t.value);
        oxel::pyrel::test::MapTexturePropertyTest::UsingTextureArray(*properties, "thickness", t.zeroBased,
                                                                     source, target);
        if (t.expected) {
            ASSERT_EQ(target->Textures().Count(), 1u) << t.value;
            // Compares handles: the target gets the very texture from the source and not a copy of
            // it.
            EXPECT_EQ(target->Textures()[0], t.expected) << t.value;
        } else {
            EXPECT_TRUE(target->Textures().IsEmpty()) << t.value;
        }
    }
    // The value is read before the target is emptied: when reading it as an int throws, the
    // texture in the list is still there.
    const TextureListPtr kept = TextureList::Create();
    kept->AddTexture(c);
    EXPECT_THROW(oxel::pyrel::test::MapTexturePropertyTest::UsingTextureArray(*properties, "ratio", true,
                                                                              source, kept),
                 boost::bad_get);
    EXPECT_EQ(kept->Textures().Count(), 1u);
}

TEST_F(Textures, ReloadingVisitsTheDrawnSystemsTexturesAndAppendsTheirPaths) {
    const std::wstring one = Png("one.png", 2, 2);
    const std::wstring two = Png("two.png", 2, 2);
    const ParticleSystemPtr system = ParticleSystem::Create();
    // The first path appears twice on purpose and is expected twice in the result, so the paths
    // are gathered without removing duplicates.
    for (const std::wstring& path : {one, two, one})
        system->TextureList()->AddTexture(PyrelTexture::Create(path, cache, 1, false));
    // Overwrites the file after its image was loaded at 2 x 2. Finding a width of 9 later proves
    // that the size was read from disk again.
    Png("two.png", 9, 5);
    // Starts with an entry, to show that paths are appended and the caller's list is not cleared.
    kcore::KtList<std::wstring> paths{L"already"};
    system->ReloadTextureDimensions(paths);
    EXPECT_EQ(paths.Items(), (std::vector<std::wstring>{L"already", one, two, one}));
    EXPECT_EQ(system->TextureList()->Textures()[1]->Image()->Width(), 9);

    // A carrier hands the list to its free emitter system; an emitter system skips its FreeEmitters.
    const ParticleSystemPtr carrier = ParticleSystem::CreateFreeEmitters();
    // This texture hangs on the carrier itself, which is not drawn, so its path must not turn up;
    // only the one of the inner system does.
    carrier->TextureList()->AddTexture(PyrelTexture::Create(one, cache, 1, false));
    carrier->FreeEmitterSystem()->ParticleSystems()[0]->TextureList()->AddTexture(
        PyrelTexture::Create(two, cache, 1, false));
    kcore::KtList<std::wstring> carried;
    carrier->ReloadTextureDimensions(carried);
    EXPECT_EQ(carried.Items(), std::vector<std::wstring>{two});

    const EmitterSystemPtr emitter = EmitterSystem::Create(EmitterShape::Point);
    // Removes the particle system that Create brings, leaving the free emitter alone, so an
    // untouched list means that free emitters are not visited.
    emitter->SetParticleSystems({});
    emitter->AddFreeEmitter(carrier);
    kcore::KtList<std::wstring> untouched{L"kept"};
    emitter->ReloadTextureDimensions(untouched);
    EXPECT_EQ(untouched.Items(), std::vector<std::wstring>{L"kept"});

    // The effect visits its emitter systems in order.
    const Effect3DPtr effect = Particle3DEffect::Create(EmitterShape::Point);
    Particle3DEffect& particles = AsParticleEffect(effect);
    particles.EmitterSystems()[0]->ParticleSystems()[0]->TextureList()->AddTexture(
        PyrelTexture::Create(two, cache, 1, false));
    particles.AddEmitterSystem(emitter);
    emitter->AddParticleSystem(system);
    kcore::KtList<std::wstring> all{L"first"};
    particles.ReloadTextureDimensions(all);
    // First the effect's own emitter system with "two", then the added one with the three textures
    // of its drawn system. The carrier is still a free emitter of the latter and adds no further
    // "two".
    EXPECT_EQ(all.Items(), (std::vector<std::wstring>{L"first", two, one, two, one}));
}

} // namespace
} // namespace pyreltest
