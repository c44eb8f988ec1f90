/*
 * Implements the records and the category tree that the effects browser shows. Resource and Preset
 * each keep their data in their own private struct, while a Category owns its sub-categories and
 * shares its resources with whoever else holds them. Ownership runs downwards only, as a category
 * knows its parent through a weak pointer. Nothing here locks or signals a change, so code that
 * alters a record must update its views itself.
 */
#include <effects/Resources.h>

#include <identity/ProgramIdentity.h>

#include <mutex>

namespace oxel::ui::effects {

// Filled by position in the constructor, so the field order must match the braces there. The last
// five are all strings, and swapping two would compile without complaint.
struct Resource::Private {
    kcore::KtID id;
    ResourceType type;
    QString name;
    QString category;
    QString author;
    QString version;
    QString copyright;
};

Resource::Resource(const kcore::KtID& id, ResourceType type, const QString& name, const QString& category,
                   const QString& author, const QString& version, const QString& copyright)
    : m_d(new Private{id, type, name, category, author, version, copyright}) {}

// Defined here because unique_ptr needs the complete Private to delete it, and the header only
// declares it.
Resource::~Resource() = default;

const kcore::KtID& Resource::ID() const {
    return m_d->id;
}
ResourceType Resource::Type() const {
    return m_d->type;
}
// Returns a reference into the record: it shows later SetName calls and must not outlive the
// resource.
const QString& Resource::Name() const {
    return m_d->name;
}
// Does not touch categories that already hold the resource; they keep it under the name it had in
// AddResource.
void Resource::SetName(const QString& name) {
    m_d->name = name;
}
const QString& Resource::Category() const {
    return m_d->category;
}
void Resource::SetCategory(const QString& category) {
    m_d->category = category;
}
const QString& Resource::Author() const {
    return m_d->author;
}
void Resource::SetAuthor(const QString& author) {
    m_d->author = author;
}
const QString& Resource::Version() const {
    return m_d->version;
}
void Resource::SetVersion(const QString& version) {
    m_d->version = version;
}
const QString& Resource::Copyright() const {
    return m_d->copyright;
}
void Resource::SetCopyright(const QString& copyright) {
    m_d->copyright = copyright;
}

// Separate from Resource::Private, which a Preset has as well through its base. The flags start as
// false and stay so for presets whose flags nobody sets.
struct Preset::Private {
    QString filePath;
    bool visual = false;
    bool audio = false;
    bool compositeShotOnly = false;
};

Preset::Preset(const kcore::KtID& id, ResourceType type, const QString& name, const QString& category,
               const QString& author, const QString& version, const QString& copyright)
    : Resource(id, type, name, category, author, version, copyright), m_d(std::make_unique<Private>()) {}

Preset::~Preset() = default;

const QString& Preset::FilePath() const {
    return m_d->filePath;
}
void Preset::SetFilePath(const QString& path) {
    m_d->filePath = path;
}
bool Preset::HasVisualEffects() const {
    return m_d->visual;
}
void Preset::SetHasVisualEffects(bool has) {
    m_d->visual = has;
}
bool Preset::HasAudioEffects() const {
    return m_d->audio;
}
void Preset::SetHasAudioEffects(bool has) {
    m_d->audio = has;
}
bool Preset::HasCompositeShotOnly() const {
    return m_d->compositeShotOnly;
}
void Preset::SetHasCompositeShotOnly(bool only) {
    m_d->compositeShotOnly = only;
}

// The type is checked first, then the real class, so a plain Resource created with a preset type
// also gives null. The result shares ownership with the argument.
PresetPtr AsPreset(const ResourcePtr& resource) {
    if (!resource || (resource->Type() != ResourceType::Preset && resource->Type() != ResourceType::Preset3D))
        return nullptr;
    return std::dynamic_pointer_cast<Preset>(resource);
}

struct Category::Private {
    kcore::KtID id;
    QString name;
    // Weak, because the parent's children map holds this category strongly; a strong pointer back
    // would keep both alive for good.
    std::weak_ptr<Category> parent;
    // Both maps are keyed by name and therefore iterate in name order, with case counting in the
    // comparison.
    QMap<QString, CategoryPtr> children;
    QMap<QString, ResourcePtr> resources;
};

Category::Category(const kcore::KtID& id, const QString& name, const CategoryPtr& parent)
    : m_d(new Private{id, name, parent, {}, {}}) {}

Category::~Category() = default;

const kcore::KtID& Category::ID() const {
    return m_d->id;
}
const QString& Category::Name() const {
    return m_d->name;
}
// The returned pointer keeps the parent alive while the caller holds it.
CategoryPtr Category::Parent() const {
    return m_d->parent.lock();
}
QMap<QString, CategoryPtr>& Category::Children() {
    return m_d->children;
}
const QMap<QString, CategoryPtr>& Category::Children() const {
    return m_d->children;
}
QMap<QString, ResourcePtr>& Category::Resources() {
    return m_d->resources;
}
const QMap<QString, ResourcePtr>& Category::Resources() const {
    return m_d->resources;
}

// The resource must not be null, since its name is read for the key. When two share a name, the
// one added last stays.
void Category::AddResource(const ResourcePtr& resource) {
    m_d->resources.insert(resource->Name(), resource);
}

// Sub-categories are searched first, and the first hit ends the search. An empty text is contained
// in every name, so it matches wherever at least one resource is filed, but not in an empty
// branch.
bool Category::ContainsMatch(const QString& text) const {
    for (const CategoryPtr& child : m_d->children)
        if (child->ContainsMatch(text))
            return true;
    for (const ResourcePtr& resource : m_d->resources)
        if (resource->Name().contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

QString BuiltInResourceAuthor() {
    return QString::fromLatin1(identity::kOrganizationName);
}

QString BuiltInResourceCopyright() {
    return QStringLiteral("Copyright %1").arg(QString::fromLatin1(identity::kOrganizationName));
}

void RegisterResourceMetaTypes() {
    static std::once_flag once;
    // Gives Qt the name without its namespace, the spelling a string lookup of the type would use.
    // call_once keeps simultaneous first calls from registering twice.
    std::call_once(once, [] { qRegisterMetaType<ResourceShow>("ResourceShow"); });
}

} // namespace oxel::ui::effects
