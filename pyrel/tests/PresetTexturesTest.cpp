// The installed preset textures: the names every preset opens, found as 4 x 4 stand-ins in the
// textures folder, and the drawn images, one soft sprite per element of every split of a file.

#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/TextureList.h>

#include <pyreltextures/PresetTextures.h>

#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <set>

namespace oxel::pyrel {
namespace {

using textures::PresetTexture;
using textures::PresetTextures;

// The tests compare the table of preset textures with what the presets really open and how they
// split it. One fills a temporary folder with small images, builds every effect kind against a
// cache on that folder, and compares the file names opened with those in the table. Another checks
// the drawn images pixel by pixel, and the last walks the particle systems inside each preset to
// compare their element counts with the table's.
std::string FileName(const std::wstring& path) {
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
    // returned.
    return QString::fromStdWString(path.substr(path.find_last_of(L'/') + 1)).toStdString();
}

// Every layer the factory makes, its effects holding the cache's images.
std::vector<std::shared_ptr<project::Effect3DLayer>> EveryKind(project::ProjectTextureImageCache& cache) {
    // A kind for which the factory returns null is skipped, so the list can be shorter than
    // EffectKinds(); the first test compares the two sizes before it demands an exact match.
    std::vector<std::shared_ptr<project::Effect3DLayer>> layers;
    for (const EffectKind& kind : EffectKinds())
        if (auto layer = PyrelFactory::Create(*kind.ID, cache))
            layers.push_back(layer);
    return layers;
}

// The textures that the inner particle systems of a preset hold.
std::vector<PyrelTexturePtr> InnerTextures(const project::Effect3DPtr& effect) {
    std::vector<PyrelTexturePtr> found;
    // PresetTestAccess casts without a check, so the effect is first tested to be a preset. Other
    // effects, and presets whose inner effect is of another type, give an empty list.
    const auto preset = std::dynamic_pointer_cast<Preset3DEffect>(effect);
    const auto inner =
        preset ? std::dynamic_pointer_cast<Particle3DEffect>(PresetTestAccess::InnerEffect(effect)) : nullptr;
    if (!inner)
        return found;
    // Held in a std::function so that it can call itself: a particle system may have a free
    // emitter system with particle systems of its own.
    const std::function<void(const EmitterSystem&)> visit = [&](const EmitterSystem& emitter) {
        for (const ParticleSystemPtrList* list : {&emitter.ParticleSystems(), &emitter.FreeEmitters()})
            for (const ParticleSystemPtr& system : *list) {
                for (const PyrelTexturePtr& texture : system->TextureList()->Textures())
                    found.push_back(texture);
                if (system->FreeEmitterSystem())
                    visit(*system->FreeEmitterSystem());
            }
    };
    for (const EmitterSystemPtr& emitter : inner->EmitterSystems())
        visit(*emitter);
    return found;
}

TEST(PresetTextures, EveryFileThePresetsOpenIsInstalledUnderItsExactName) {
    QTemporaryDir folder;
    std::set<std::string> installed;
    for (const PresetTexture& texture : PresetTextures()) {
        // The insert fails on a name already present, which catches a file listed twice in the
        // table.
        EXPECT_TRUE(installed.insert(texture.FileName).second) << texture.FileName << " twice";
        QImage standIn(4, 4, QImage::Format_ARGB32);
        standIn.fill(Qt::white);
        ASSERT_TRUE(standIn.save(folder.filePath(QString::fromStdString(texture.FileName)), "PNG"));
    }
    project::ProjectTextureImageCache cache;
    // The slash is added because QTemporaryDir gives its path without one.
    cache.SetTexturesFolderPath((folder.path() + "/").toStdWString());
    // The cache entries are weak pointers, so the layers must stay alive while the loop below
    // locks them.
    const auto layers = EveryKind(cache);
    std::set<std::string> opened;
    for (const auto& entry : cache.TextureImages()) {
        const auto image = entry.lock();
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->LoadSuccessful()) << FileName(image->FilePath());
        EXPECT_EQ(image->Width(), 4);
        opened.insert(FileName(image->FilePath()));
    }
    for (const std::string& name : opened)
        EXPECT_TRUE(installed.count(name)) << name << " is opened but not installed";
    // With every kind built, nothing is installed that no preset opens.
    if (layers.size() == EffectKinds().size()) {
        EXPECT_EQ(opened, installed);
    }
}

TEST(PresetTextures, DrawnImagesHoldOneSoftSpritePerElementOfEverySplit) {
    constexpr int cell = 16;
    for (const PresetTexture& texture : PresetTextures()) {
        const QImage image = textures::DrawPresetTexture(texture.FileName, cell);
        ASSERT_FALSE(image.isNull()) << texture.FileName;
        const std::uint32_t widest =
            *std::max_element(texture.ElementCounts.begin(), texture.ElementCounts.end());
        // The largest split sets the width, one cell per element: a largest count of 4 gives an
        // image of 64 x 16.
        EXPECT_EQ(image.width(), cell * int(widest)) << texture.FileName;
        EXPECT_EQ(image.height(), cell) << texture.FileName;
        // Returns the highest alpha in a column, so 0 means that the column is fully transparent.
        const auto columnAlpha = [&](int x) {
            int most = 0;
            for (int y = 0; y < image.height(); ++y)
                most = std::max(most, qAlpha(image.pixel(x, y)));
            return most;
        };
        // Transparent top and bottom rows mean that no sprite is cut off at the image's edge.
        for (int x = 0; x < image.width(); ++x) {
            EXPECT_EQ(qAlpha(image.pixel(x, 0)), 0) << texture.FileName << " top row at " << x;
            EXPECT_EQ(qAlpha(image.pixel(x, cell - 1)), 0) << texture.FileName << " bottom row at " << x;
        }
        for (std::uint32_t n : texture.ElementCounts) {
            // Element k spans the columns [k W / n, (k + 1) W / n).
            for (std::uint32_t k = 0; k < n; ++k) {
                // Rounding up both bounds gives each column to exactly one element, even when the
                // width doesn't divide evenly. For a width of 64 split in 3, element 1 runs from
                // ceil(21.33) = 22 to ceil(42.67) - 1 = 42, and element 2 starts at 43.
                const int from = int(std::ceil(double(k) * image.width() / n));
                const int to = int(std::ceil(double(k + 1) * image.width() / n)) - 1;
                // Both edge columns must be empty, so that neighbouring sprites don't run into
                // each other at any split.
                EXPECT_EQ(columnAlpha(from), 0) << texture.FileName << " split " << n << " element " << k;
                EXPECT_EQ(columnAlpha(to), 0) << texture.FileName << " split " << n << " element " << k;
                int inside = 0;
                for (int x = from; x <= to; ++x)
                    inside = std::max(inside, columnAlpha(x));
                // Rules out an element that passes the edge checks just because nothing was drawn
                // in it.
                EXPECT_GT(inside, 32)
                    << texture.FileName << " split " << n << " element " << k << " is empty";
            }
        }
    }
    EXPECT_TRUE(textures::DrawPresetTexture("unknown.png", cell).isNull());
}

TEST(PresetTextures, TheDrawnSplitsAreThoseThePresetsUse) {
    QTemporaryDir folder;
    ASSERT_EQ(textures::WritePresetTextures(folder.path(), 8), "");
    project::ProjectTextureImageCache cache;
    cache.SetTexturesFolderPath((folder.path() + "/").toStdWString());
    std::map<std::string, std::vector<std::uint32_t>> counts;
    for (const PresetTexture& texture : PresetTextures())
        counts[texture.FileName] = texture.ElementCounts;
    const auto check = [&](const PyrelTexturePtr& texture) {
        const std::string name = FileName(texture->Image()->FilePath());
        // A failed assertion leaves just this lambda, so the loop goes on with the next texture.
        // It also keeps the lookup below from adding an empty entry for an unknown name.
        ASSERT_TRUE(counts.count(name)) << name;
        const auto& split = counts[name];
        EXPECT_NE(std::find(split.begin(), split.end(), texture->ElementCount()), split.end())
            << name << " split in " << texture->ElementCount();
        EXPECT_TRUE(texture->Image()->LoadSuccessful()) << name;
    };
    std::size_t checked = 0;
    for (const auto& layer : EveryKind(cache)) {
        // Every choice of look: the choice properties that exist in this kind, over their ranges.
        for (int choice = 0; choice <= 5; ++choice) {
            // Stays false for a kind with none of these properties, which is then checked once
            // instead of six times.
            bool changed = false;
            for (const char* key : {"type", "thickness", "debrisType", "dustThickness", "fireFerocity"})
                if (layer->Effect()->Animation().HasProperty(key)) {
                    // If a kind has several of these properties they all get the same value, so
                    // mixed choices are not tried.
                    layer->Effect()->Animation().SetStaticValue(key, choice);
                    changed = true;
                }
            if (changed)
                layer->Effect()->DataChanged();
            for (const PyrelTexturePtr& texture : InnerTextures(layer->Effect())) {
                check(texture);
                ++checked;
            }
            if (!changed)
                break;
        }
    }
    // Guards against an empty pass: InnerTextures returns nothing for effects it can't look into,
    // and the loops would then check nothing.
    EXPECT_GT(checked, 20u);
}

} // namespace
} // namespace oxel::pyrel
