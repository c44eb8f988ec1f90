#include <pyrel/PyrelTexture.h>

#include "ElementReading.h"
#include "ElementSupport.h"
#include "TextureElements.h"

#include <pyrel/lib/PyrelRandom.h>

#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>
#include <project/XmlHelpers.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cwctype>

namespace oxel::pyrel {

using kcore::KtID;
using kcore::matl::KtPoint2_32f;

namespace {

std::uint32_t CountForDivision(std::uint32_t elementCount) {
    return std::max<std::uint32_t>(elementCount, 1u);
}

// The path relative to the textures folder when it lies in it: it begins with the folder text
// exactly and the folder ends there at a "/" boundary. Anything else, an empty folder included,
// is kept whole, since a relative path is resolved against whatever folder the reading program has.
bool RelativeToFolder(const std::wstring& path, const std::wstring& folder, std::wstring& relative) {
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    if (folder.back() != L'/' && path[folder.size()] != L'/')
        return false;
    relative = path.substr(folder.size());
    return true;
}

// A name that reads as absolute on the system that wrote it: "/...", or "C:\..." and "\\server\..."
// from Windows.
bool AbsoluteName(const std::wstring& name) {
    if (name.empty())
        return false;
    if (name[0] == L'/' || (name.size() >= 2 && name[0] == L'\\' && name[1] == L'\\'))
        return true;
    return name.size() >= 3 && std::iswalpha(name[0]) && name[1] == L':' &&
           (name[2] == L'\\' || name[2] == L'/');
}

bool ClimbsOut(const std::wstring& name) {
    const QString clean = QDir::cleanPath(QString::fromStdWString(name));
    return clean == QLatin1String("..") || clean.startsWith(QLatin1String("../"));
}

bool IsFile(const std::wstring& path) {
    return QFileInfo(QString::fromStdWString(path)).isFile();
}

// Names that earlier saves wrote against a textures folder the program did not have: with none set,
// a new project wrote a preset's name bare and not marked as the installation's, and an opened one
// took the root of the file system as the folder, so that every absolute path was written relative
// to it. The first is the installation's name it stands for; the second the absolute path, when
// nothing of that name lies in the folder of now and the file is there.
void ResolveEarlierName(std::wstring& path, bool& useInstallerPath, const std::wstring& folder) {
    if (!useInstallerPath) {
        if (!path.empty() && !AbsoluteName(path))
            useInstallerPath = true;
        return;
    }
    if (folder == L"/" || path.empty() || AbsoluteName(path) || ClimbsOut(path) || IsFile(folder + path))
        return;
    if (IsFile(L"/" + path)) {
        path = L"/" + path;
        useInstallerPath = false;
    }
}

} // namespace

void detail::ElementCoordinates(std::uint32_t elementCount, std::uint32_t output, KtPoint2_32f& minimum,
                                KtPoint2_32f& maximum) {
    const std::uint32_t n = CountForDivision(elementCount);
    const double e = double(n) * lib::UnitDouble(output);
    const std::uint32_t k = e >= double(n - 1) ? n - 1 : static_cast<std::uint32_t>(e);
    const float w = 1.0f / float(n);
    const float u0 = float(k) * w;
    const float u1 = w + u0;
    minimum = KtPoint2_32f(u0, 0.0f);
    maximum = KtPoint2_32f(u1, 1.0f);
}

const unsigned PyrelTexture::SERIALIZE_VERSION = 0;

struct PyrelTexture::Record {
    KtID ID = KtID::Generate();
    KtID ParentID;
    std::uint32_t ElementCount = 1;
    std::shared_ptr<project::TextureImage> Image;
};

PyrelTexturePtr PyrelTexture::Create(const std::wstring& filePath, project::ProjectTextureImageCache& cache,
                                     std::uint32_t elementCount, bool useInstallerPath) {
    std::wstring path = filePath;
    if (useInstallerPath)
        std::replace(path.begin(), path.end(), L'\\', L'/');
    auto record = std::make_unique<Record>();
    record->ElementCount = elementCount;
    record->Image = cache.CacheItem(path, useInstallerPath);
    return PyrelTexturePtr(new PyrelTexture(std::move(record)));
}

PyrelTexturePtr PyrelTexture::Copy(const PyrelTexturePtr& source) {
    if (!source)
        return nullptr;
    return PyrelTexturePtr(new PyrelTexture(*source));
}

PyrelTexturePtr PyrelTexture::CreateFromXmlElement(const void* element,
                                                   project::ProjectTextureImageCache& cache) {
    namespace xml = project::xml;
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    detail::CheckElement(e, "Texture", SERIALIZE_VERSION);
    const KtID id = detail::ReadID(e, "ID");
    const KtID parentID = detail::ReadID(e, "ParentID");
    const std::uint32_t elementCount =
        xml::ParseUInt(xml::RequiredChild(e, QStringLiteral("ElementCount")).text());
    std::wstring path = detail::ReadText(e, "FilePath");
    bool useInstallerPath = false;
    xml::ReadBoolElement(e, QStringLiteral("UseInstallerPath"), useInstallerPath);
    ResolveEarlierName(path, useInstallerPath, cache.TexturesFolderPath());
    PyrelTexturePtr texture = Create(path, cache, elementCount, useInstallerPath);
    texture->record_->ID = id;
    texture->record_->ParentID = parentID;
    return texture;
}

PyrelTexture::PyrelTexture(std::unique_ptr<Record> record) : record_(std::move(record)) {}

PyrelTexture::PyrelTexture(const PyrelTexture& other) : record_(std::make_unique<Record>(*other.record_)) {
    record_->ID = KtID::Generate();
}

PyrelTexture::PyrelTexture(PyrelTexture&& other) noexcept : record_(std::move(other.record_)) {}

PyrelTexture& PyrelTexture::operator=(PyrelTexture other) {
    std::swap(record_, other.record_);
    other.record_.reset();
    return *this;
}

PyrelTexture::~PyrelTexture() = default;

const KtID& PyrelTexture::ID() const {
    return record_->ID;
}
const KtID& PyrelTexture::ParentID() const {
    return record_->ParentID;
}
void PyrelTexture::SetParentID(const KtID& parentID) {
    record_->ParentID = parentID;
}
void PyrelTexture::ClearParentID() {
    record_->ParentID.Clear();
}
std::uint32_t PyrelTexture::ElementCount() const {
    return record_->ElementCount;
}
const std::shared_ptr<project::TextureImage>& PyrelTexture::Image() const {
    return record_->Image;
}
float PyrelTexture::ElementWidth() const {
    return float(record_->Image->Width()) / float(CountForDivision(record_->ElementCount));
}
float PyrelTexture::ElementHeight() const {
    return float(record_->Image->Height());
}

void PyrelTexture::Serialize(void* doc, void* parent, const project::ProjectTextureImageCache& cache) const {
    namespace xml = project::xml;
    QDomDocument& d = *static_cast<QDomDocument*>(doc);
    QDomElement e =
        detail::AppendVersionedElement(d, *static_cast<QDomNode*>(parent), "Texture", SERIALIZE_VERSION);
    detail::WriteIdentity(d, e, record_->ID, record_->ParentID);
    xml::AppendTextElement(d, e, "ElementCount", QString::number(record_->ElementCount));
    std::wstring path = record_->Image->FilePath();
    std::wstring relative;
    const bool useInstallerPath = RelativeToFolder(path, cache.TexturesFolderPath(), relative);
    xml::WriteStringElement(d, e, "FilePath", useInstallerPath ? relative : path);
    xml::AppendBoolElement(d, e, "UseInstallerPath", useInstallerPath);
}

void PyrelTexture::TextureCoordinates(lib::PyrelRandom& random, KtPoint2_32f& minimum,
                                      KtPoint2_32f& maximum) const {
    detail::ElementCoordinates(record_->ElementCount, random(), minimum, maximum);
}

} // namespace oxel::pyrel
