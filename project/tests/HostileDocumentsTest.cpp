// Documents nobody wrote with this program, through the document model's own readers: nesting
// beyond the readers' limit is refused before a DOM exists, and values no setting can take are
// replaced by their defaults or refuse the element.

#include <project/Abstract3DEffectFactory.h>
#include <project/AudioVideoSettings.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/XmlHelpers.h>

#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace oxel::project;

namespace {

class NoEffects : public Abstract3DEffectFactory {
public:
    Effect3DPtr CreateFromXml(void*, ProjectTextureImageCache&) const override { return {}; }
};

// The text with depth nested elements just inside the end of its document element.
std::wstring NestedInside(const std::wstring& text, int depth) {
    const std::size_t end = text.rfind(L"</");
    std::wstring deep;
    for (int i = 0; i < depth; ++i)
        deep += L"<Deep>";
    for (int i = 0; i < depth; ++i)
        deep += L"</Deep>";
    return text.substr(0, end) + deep + text.substr(end);
}

} // namespace

TEST(HostileDocuments, NestingBeyondTheLimitIsRefusedByEveryReader) {
    const ProjectTextureImageCache cache;
    struct Reader {
        const char* name;
        std::wstring text;
        std::function<void(const std::wstring&)> read;
    };
    const Reader readers[] = {
        {"Project", Project::Create(nullptr)->Serialize(),
         [](const std::wstring& t) { Project::CreateFromXml(t, L"", nullptr, NoEffects()); }},
        {"CompositionAsset",
         CompositionAsset::Create(L"Shot", AudioVideoSettings::Preset_PAL, 25)->Serialize(cache),
         [](const std::wstring& t) {
             ProjectTextureImageCache textures;
             CompositionAsset::CreateFromXml(t, nullptr, NoEffects(), textures);
         }},
        {"BinFolder", BinFolder::Create(L"Bin")->Serialize(),
         [](const std::wstring& t) { BinFolder::CreateFromXml(t, {}); }},
        {"AudioVideoSettings", AudioVideoSettings(AudioVideoSettings::Preset_PAL, 25).Serialize(),
         [](const std::wstring& t) { AudioVideoSettings{t}; }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        const std::string refused = std::string("Wrong tag name\n") + r.name;
        EXPECT_EQ(ThrownMessage([&] { r.read(NestedInside(r.text, 3)); }), "<no exception>");
        EXPECT_EQ(ThrownMessage([&] { r.read(NestedInside(r.text, xml::kMaxElementDepth)); }), refused);
        // A DOM built from this text first would keep the reader busy for minutes.
        EXPECT_EQ(ThrownMessage([&] { r.read(NestedInside(r.text, 100000)); }), refused);
    }
}
