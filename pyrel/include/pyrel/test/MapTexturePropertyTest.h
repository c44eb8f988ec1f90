#pragma once
// Picks one texture of a list by an integer property: the presets choose their texture variant
// (thickness, type, ...) this way.

#include <pyrel/PyrelApi.h>

#include <memory>
#include <string>

namespace oxel::project {
class PropertyManager;
}

namespace oxel::pyrel {
class TextureList;
}

namespace oxel::pyrel::test {

class PYREL_API MapTexturePropertyTest {
public:
    // Reads the key's static value as an int (another kind throws boost::bad_get and changes
    // nothing), empties the target, and appends the source's texture at that index (counted from 0
    // with zeroBased, else from 1) when there is one: the same shared texture, not a copy.
    static void UsingTextureArray(const project::PropertyManager& properties, const std::string& key,
                                  bool zeroBased, const std::shared_ptr<TextureList>& source,
                                  const std::shared_ptr<TextureList>& target);
};

} // namespace oxel::pyrel::test
