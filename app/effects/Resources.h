#pragma once
// The records of the effects browser: one Resource for every effect or transition plug-in, built-in
// 3D effect and preset file the user can drag out, Preset for the files with what their header says,
// and the Category nodes the effects tree files them under.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QMap>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>

namespace oxel::ui::effects {

// The numbers are shared with the panel's show filter and the tree's row data.
enum class ResourceType : std::int32_t {
    Effect3D = 1,
    VisualEffect = 2,
    AudioEffect = 3,
    Preset = 4,   // a 2D preset file: video and/or audio effects
    Preset3D = 5, // a preset file of one 3D effect
    VisualTransition = 6,
    AudioTransition = 7,
};

// The panel's show filter: 0 shows everything, any other value one ResourceType (the model's
// Resources(4) takes the 3D presets too; the tree's filter does not).
enum ResourceShow : std::int32_t {
    ResourceShowAll = 0,
    ResourceShowLast = 7,
};

class Resource {
public:
    Resource(const kcore::KtID& id, ResourceType type, const QString& name, const QString& category,
             const QString& author, const QString& version, const QString& copyright);
    // Virtual only so that a preset is told from a plain record safely.
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    LORVEX_APP_API const kcore::KtID& ID() const;
    LORVEX_APP_API ResourceType Type() const;
    LORVEX_APP_API const QString& Name() const;
    void SetName(const QString& name);
    // Category names joined by "|"; empty files the resource nowhere (presets: at the top of the
    // "Presets" category).
    LORVEX_APP_API const QString& Category() const;
    void SetCategory(const QString& category);
    LORVEX_APP_API const QString& Author() const;
    void SetAuthor(const QString& author);
    // Four dotted numbers, major first.
    LORVEX_APP_API const QString& Version() const;
    void SetVersion(const QString& version);
    LORVEX_APP_API const QString& Copyright() const;
    void SetCopyright(const QString& copyright);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

using ResourcePtr = std::shared_ptr<Resource>;

class Preset : public Resource {
public:
    Preset(const kcore::KtID& id, ResourceType type, const QString& name, const QString& category,
           const QString& author, const QString& version, const QString& copyright);
    ~Preset() override;

    LORVEX_APP_API const QString& FilePath() const;
    void SetFilePath(const QString& path);
    LORVEX_APP_API bool HasVisualEffects() const;
    void SetHasVisualEffects(bool has);
    LORVEX_APP_API bool HasAudioEffects() const;
    void SetHasAudioEffects(bool has);
    // Applies only to layers of composite shots.
    LORVEX_APP_API bool HasCompositeShotOnly() const;
    void SetHasCompositeShotOnly(bool only);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

using PresetPtr = std::shared_ptr<Preset>;

// The preset behind a resource of type Preset or Preset3D; empty for anything else.
LORVEX_APP_API PresetPtr AsPreset(const ResourcePtr& resource);

class Category;
using CategoryPtr = std::shared_ptr<Category>;

class Category {
public:
    Category(const kcore::KtID& id, const QString& name, const CategoryPtr& parent);
    ~Category();
    Category(const Category&) = delete;
    Category& operator=(const Category&) = delete;

    const kcore::KtID& ID() const;
    // One element of a category path.
    const QString& Name() const;
    // Empty at the top level and once the parent is gone.
    CategoryPtr Parent() const;
    QMap<QString, CategoryPtr>& Children();
    const QMap<QString, CategoryPtr>& Children() const;
    QMap<QString, ResourcePtr>& Resources();
    const QMap<QString, ResourcePtr>& Resources() const;
    // Files the resource under its name; a resource of the same name is replaced.
    void AddResource(const ResourcePtr& resource);
    // Whether a resource name here or in a sub-category holds the text, ignoring case. Category names
    // are not searched.
    bool ContainsMatch(const QString& text) const;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The author and copyright texts of the built-in 3D effects and of presets.
LORVEX_APP_API QString BuiltInResourceAuthor();
LORVEX_APP_API QString BuiltInResourceCopyright();

// Registers ResourceShow under "ResourceShow". Safe to call again.
void RegisterResourceMetaTypes();

} // namespace oxel::ui::effects

Q_DECLARE_METATYPE(oxel::ui::effects::ResourceShow)
