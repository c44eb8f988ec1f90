/*
 * Stores values of five kinds under keys made from an owner's id and a field number, and saves
 * them with the project. The public typed operations are stamped out by one macro; each makes its
 * key with Key and calls a template of the Impl, which picks the table by value type. One mutex
 * guards the tables, and the revision node is raised only after it is released. Saving and loading
 * walk the tables through ForEachKind, with Kind giving the element name and the value text.
 */
#include <project/ProjectMetadata.h>

#include <project/XmlHelpers.h>

#include <algorithm>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace oxel::project {

namespace {

// Keys are 64-bit in files; the typed operations only make keys below 2^32.
template <typename T> using Table = std::unordered_map<std::uint64_t, T>;

const QString kTag = QStringLiteral("Metadata");
const QString kItem = QStringLiteral("Item");
const QString kK = QStringLiteral("K");
const QString kV = QStringLiteral("V");
constexpr unsigned kHighestVersion = 0;

// Files store keys made this way, so the rule must stay bit for bit as it is.
std::uint64_t Key(const kcore::KtID& owner, std::uint32_t field) {
    // The sum is cut to 32 bits: a hash of 4294967295 with field 1 gives key 0. Different fields
    // of one owner always get different keys, but keys of different owners can meet: hash 100 with
    // field 5 and hash 103 with field 2 both give 105.
    return static_cast<std::uint32_t>(owner.Hash() + field);
}

// Per kind: its element name and its "V" texts.
template <typename T> struct Kind;

// Any non-zero whole number reads as true, so "2" and "-1" do; a missing V or a text such as
// "true" reads as false.
template <> struct Kind<bool> {
    static QString Name() { return QStringLiteral("bool"); }
    static QString Write(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
    static bool Read(const QDomElement& item) {
        bool ok = false;
        const qlonglong v = item.attribute(kV, QStringLiteral("0")).toLongLong(&ok, 10);
        return ok && v != 0;
    }
};

template <> struct Kind<int> {
    // This name is the element's name in the file. Under another name ReadKind would find no items
    // in files already saved.
    static QString Name() { return QStringLiteral("int32_t"); }
    static QString Write(int v) { return QString::number(v); }
    static int Read(const QDomElement& item) {
        return xml::ParseInt(item.attribute(kV, QStringLiteral("0")));
    }
};

template <> struct Kind<float> {
    static QString Name() { return QStringLiteral("float"); }
    static QString Write(float v) { return xml::FormatFloat(v); }
    static float Read(const QDomElement& item) {
        return xml::ParseFloat(item.attribute(kV, QStringLiteral("0")));
    }
};

template <> struct Kind<kcore::KtID> {
    static QString Name() { return QStringLiteral("KtID"); }
    static QString Write(const kcore::KtID& v) { return QString::fromStdString(v.ToStdString()); }
    // There is no "0" to fall back on here: a missing V reaches ParseID as an empty text.
    static kcore::KtID Read(const QDomElement& item) { return xml::ParseID(item.attribute(kV), item, kV); }
};

template <> struct Kind<std::wstring> {
    static QString Name() { return QStringLiteral("wstring"); }
    // Only saving passes through XmlSafeText; loading takes the attribute as it stands, and a
    // missing V gives an empty string.
    static QString Write(const std::wstring& v) { return xml::XmlSafeText(xml::ToQString(v)); }
    static std::wstring Read(const QDomElement& item) { return xml::ToWString(item.attribute(kV)); }
};

} // namespace

// The mutex covers the tables but not the owner, which is set without it; Project does so in its
// constructor, before anyone else can reach the store.
struct ProjectMetadata::ProjectMetadata_Impl {
    std::mutex mutex;
    // The project's node: every change of a stored value raises it.
    RevisionNodePtr owner;
    // The tables are found by type, so each kind needs a value type of its own. Keys are separate
    // per kind: key 105 can hold a bool and an int at once.
    std::tuple<Table<bool>, Table<int>, Table<float>, Table<kcore::KtID>, Table<std::wstring>> tables;

    template <typename T> Table<T>& Of() { return std::get<Table<T>>(tables); }

    // A new kind must be added here as well as to the tuple, or it is neither saved, loaded nor
    // cleared. The order here is the order of the elements in the file.
    template <typename F> void ForEachKind(F&& f) {
        f(Of<bool>());
        f(Of<int>());
        f(Of<float>());
        f(Of<kcore::KtID>());
        f(Of<std::wstring>());
    }

    // A missing key is stored with its type's default, such as false or 0, and that is returned.
    // From then on Has is true for it and it is saved, though no revision is raised.
    template <typename T> T Read(std::uint64_t key) {
        std::lock_guard lock(mutex);
        return Of<T>().try_emplace(key).first->second;
    }
    // Raises even when the value equals the one stored.
    template <typename T> void Set(std::uint64_t key, const T& value) {
        {
            std::lock_guard lock(mutex);
            Of<T>().insert_or_assign(key, value);
        }
        Raise();
    }
    // An existing value wins: with 5 stored, a default of 7 returns 5 and raises nothing; with
    // nothing stored, 7 is stored, returned and raised.
    template <typename T> T GetOrSet(std::uint64_t key, const T& defaultValue) {
        T value;
        bool stored = false;
        {
            std::lock_guard lock(mutex);
            const auto [entry, inserted] = Of<T>().try_emplace(key, defaultValue);
            // Copied under the lock, since another thread may change or remove the entry once it
            // is released.
            value = entry->second;
            stored = inserted;
        }
        if (stored)
            Raise();
        return value;
    }
    template <typename T> bool Has(std::uint64_t key) {
        std::lock_guard lock(mutex);
        return Of<T>().contains(key);
    }
    template <typename T> void Remove(std::uint64_t key) {
        bool erased = false;
        {
            std::lock_guard lock(mutex);
            erased = Of<T>().erase(key) > 0;
        }
        // Removing a key that isn't there changes nothing and so raises nothing.
        if (erased)
            Raise();
    }
    // Outside the lock: the observer the raise reaches may read the store.
    void Raise() const {
        // A store that was never given an owner works the same, but announces no changes.
        if (owner)
            owner->Raise();
    }
};

namespace {

// The caller holds the lock. An empty table still gets its element, and the order is numeric, so
// key 9 comes before key 10.
template <typename T> void WriteKind(const Table<T>& table, QDomDocument& doc, QDomElement& metadata) {
    QDomElement kind = doc.createElement(Kind<T>::Name());
    metadata.appendChild(kind);
    // Sorted, so that saving the same project twice gives the same file.
    std::vector<std::uint64_t> keys;
    keys.reserve(table.size());
    for (const auto& entry : table)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    for (std::uint64_t key : keys) {
        QDomElement item = doc.createElement(kItem);
        kind.appendChild(item);
        item.setAttribute(kK, QString::number(key));
        item.setAttribute(kV, Kind<T>::Write(table.at(key)));
    }
}

// If the kind's element is absent, the null element has no children and the table stays as it is.
template <typename T> void ReadKind(const QDomElement& metadata, Table<T>& table) {
    const QDomElement kind = metadata.firstChildElement(Kind<T>::Name());
    for (QDomElement item = kind.firstChildElement(kItem); !item.isNull();
         item = item.nextSiblingElement(kItem)) {
        // Only a missing or unreadable key is skipped: "0" is a key like any other.
        if (!item.hasAttribute(kK))
            continue;
        bool ok = false;
        const std::uint64_t key = item.attribute(kK).toULongLong(&ok, 10);
        // The first of two items with the same key wins: V "1" and then V "2" under key 7 leaves
        // 1. The later value isn't even parsed.
        if (!ok || table.contains(key))
            continue;
        table.emplace(key, Kind<T>::Read(item));
    }
}

} // namespace

ProjectMetadata::ProjectMetadata() : impl_(std::make_unique<ProjectMetadata_Impl>()) {}

ProjectMetadata::ProjectMetadata(void* element) : ProjectMetadata() {
    Deserialize(element);
}

ProjectMetadata::~ProjectMetadata() = default;

void ProjectMetadata::SetRevisionOwner(const RevisionNodePtr& owner) {
    impl_->owner = owner;
}

// Both pointers must lead to the Qt types they are cast to. The lock is held across all kinds, so
// the file shows the store at one moment.
void ProjectMetadata::Serialize(void* doc, void* parent) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement metadata = document.createElement(kTag);
    static_cast<QDomElement*>(parent)->appendChild(metadata);
    xml::WriteVersion(metadata, kHighestVersion);
    std::lock_guard lock(impl_->mutex);
    impl_->ForEachKind([&](const auto& table) { WriteKind(table, document, metadata); });
}

void ProjectMetadata::Deserialize(void* element) {
    const QDomElement& metadata = *static_cast<const QDomElement*>(element);
    std::lock_guard lock(impl_->mutex);
    // Loading replaces rather than merges. As this comes before the checks, a failed check leaves
    // the store empty, not with its old values.
    impl_->ForEachKind([](auto& table) { table.clear(); });
    xml::CheckTagName(metadata, kTag);
    xml::ReadVersion(metadata, kHighestVersion);
    impl_->ForEachKind([&](auto& table) { ReadKind(metadata, table); });
}

// Type picks the table and the Kind; Arg is how a value is passed in, by reference for ids and
// strings.
#define OXEL_METADATA_KIND(Name, Type, Arg)                                                                  \
    Type ProjectMetadata::Name##Value(const kcore::KtID& owner, std::uint32_t field) const {                 \
        return impl_->Read<Type>(Key(owner, field));                                                         \
    }                                                                                                        \
    void ProjectMetadata::Set##Name##Value(const kcore::KtID& owner, std::uint32_t field, Arg value) {       \
        impl_->Set<Type>(Key(owner, field), value);                                                          \
    }                                                                                                        \
    Type ProjectMetadata::GetOrSet##Name##Value(const kcore::KtID& owner, std::uint32_t field, Arg value) {  \
        return impl_->GetOrSet<Type>(Key(owner, field), value);                                              \
    }                                                                                                        \
    bool ProjectMetadata::Has##Name##Value(const kcore::KtID& owner, std::uint32_t field) const {            \
        return impl_->Has<Type>(Key(owner, field));                                                          \
    }                                                                                                        \
    void ProjectMetadata::Remove##Name##Value(const kcore::KtID& owner, std::uint32_t field) {               \
        impl_->Remove<Type>(Key(owner, field));                                                              \
    }

OXEL_METADATA_KIND(Boolean, bool, bool)
OXEL_METADATA_KIND(Integer, int, int)
OXEL_METADATA_KIND(Float, float, float)
OXEL_METADATA_KIND(KtID, kcore::KtID, const kcore::KtID&)
OXEL_METADATA_KIND(String, std::wstring, const std::wstring&)

#undef OXEL_METADATA_KIND

} // namespace oxel::project
