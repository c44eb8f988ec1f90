/*
 * Puts into the target list the one source texture that a static integer property selects. An
 * index outside the source leaves the target empty.
 */
#include <pyrel/test/MapTexturePropertyTest.h>

#include <pyrel/TextureList.h>

#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <cstdint>

namespace oxel::pyrel::test {

void MapTexturePropertyTest::UsingTextureArray(const project::PropertyManager& properties,
                                               const std::string& key, bool zeroBased,
                                               const std::shared_ptr<TextureList>& source,
                                               const std::shared_ptr<TextureList>& target) {
    const int value = boost::get<int>(properties.StaticValue(key.c_str()));
    target->SetTextures({});
    // Widened before the subtraction so the lowest int can't overflow. One-based, 1 picks texture
    // 0, while 0 becomes -1 and picks nothing.
    const std::int64_t index = zeroBased ? std::int64_t(value) : std::int64_t(value) - 1;
    if (index >= 0 && std::uint64_t(index) < source->Textures().Count())
        target->AddTexture(source->Textures()[std::size_t(index)]);
}

} // namespace oxel::pyrel::test
