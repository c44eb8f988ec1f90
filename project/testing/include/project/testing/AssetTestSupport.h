/*
 * Stands in for assets, instances and the effect factory with fixed answers, and gives tests short
 * ways to parse XML and look at the result. The fakes hold just enough state for identity, type
 * and name; their sizes, times and effects are constants. Root parses through the project's own
 * ParseDocument, and ChildTags and ChildText then read the elements it yields.
 */
#pragma once
// Test doubles and XML helpers shared by the asset-model suites.

#include <project/Abstract3DEffectFactory.h>
#include <project/AbstractAsset.h>
#include <project/AbstractAssetInstance.h>
#include <project/XmlHelpers.h>

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomNamedNodeMap>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace assettest {

using oxel::project::AbstractAsset;
using oxel::project::AbstractAssetInstance;
using oxel::project::AssetInstanceList;
using oxel::project::AssetPtr;
using oxel::project::AssetType;

// An asset of any kind that answers the interface from plain fields and writes "<Fake ID=...>".
class FakeAsset : public AbstractAsset {
public:
    // The default id is evaluated on each call, so two assets made without one get different
    // identifiers.
    explicit FakeAsset(AssetType type = AssetType::SolidAsset, kcore::KtID id = kcore::KtID::Generate())
        : type_(type) {
        common_.id = id;
    }

    void SetID(const kcore::KtID& id) { common_.id = id; }

    // Copies the type alone; the clone gets a fresh identifier from the constructor's default.
    AssetPtr Clone() const override { return std::make_shared<FakeAsset>(type_); }
    AssetType Type() const override { return type_; }
    bool HasAudio() const override { return false; }
    bool HasVideo() const override { return true; }
    bool IsOffline() const override { return false; }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    std::wstring Serialize(const oxel::project::ProjectTextureImageCache&) const override { return {}; }
    void Deserialize(const std::wstring&, const std::shared_ptr<oxel::project::AbstractPluginManager>&,
                     const oxel::project::Abstract3DEffectFactory&,
                     oxel::project::ProjectTextureImageCache&) override {}

private:
    // The casts are unchecked: doc must point to a QDomDocument and parent to a QDomNode. The
    // public Serialize does not come here and returns an empty string.
    void Serialize(void* doc, void* parent, const oxel::project::ProjectTextureImageCache&) const override {
        QDomElement element = static_cast<QDomDocument*>(doc)->createElement(QStringLiteral("Fake"));
        element.setAttribute(QStringLiteral("ID"), QString::fromStdString(common_.id.ToStdString()));
        static_cast<QDomNode*>(parent)->appendChild(element);
    }

    Common& CommonFields() override { return common_; }
    const Common& CommonFields() const override { return common_; }

    Common common_;
    AssetType type_;
};

// A clip or layer placing an asset, answering the instance interface from plain fields.
class FakeInstance : public AbstractAssetInstance {
public:
    // Sets only what AssetInstanceType answers; AssetType reports MediaAsset whatever is passed.
    explicit FakeInstance(Type type) : type_(type) {}

    const kcore::KtID& ID() const override { return id_; }
    const std::wstring& Name() const override { return name_; }
    void SetName(const std::wstring& name) override { name_ = name; }
    const kcore::KtID& AssetID() const override { return assetId_; }
    oxel::project::AssetType AssetType() const override { return oxel::project::AssetType::MediaAsset; }
    Type AssetInstanceType() const override { return type_; }
    int AssetInstanceStart() const override { return 0; }
    // Ignored, so AssetInstanceStart still answers 0 afterwards.
    void SetAssetInstanceStart(int) override {}
    int AssetInstanceEnd() const override { return 0; }

private:
    kcore::KtID id_ = kcore::KtID::Generate();
    std::wstring name_;
    // Keeps its default-constructed value, as the class has no setter for it.
    kcore::KtID assetId_;
    Type type_;
};

// Answers every request with an empty Effect3DPtr, without looking at the XML.
class NoEffects : public oxel::project::Abstract3DEffectFactory {
public:
    oxel::project::Effect3DPtr CreateFromXml(void*, oxel::project::ProjectTextureImageCache&) const override {
        return {};
    }
};

// The parse result is dropped because a failed parse empties doc, so bad text shows as a null
// element.
inline QDomElement Root(QDomDocument& doc, const std::wstring& text) {
    oxel::project::xml::ParseDocument(doc, QString::fromStdWString(text));
    return doc.documentElement();
}

// Lists direct child elements in document order, repeats included; text and comments between them
// are skipped.
inline std::vector<std::string> ChildTags(const QDomElement& element) {
    std::vector<std::string> tags;
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        tags.push_back(c.tagName().toStdString());
    return tags;
}

// A missing child and an empty one both give "", so use ChildTags where the difference matters.
inline std::string ChildText(const QDomElement& element, const char* name) {
    return element.firstChildElement(QString::fromLatin1(name)).text().toStdString();
}

// Reads up to the first null character, since the text is passed on as a C string.
inline std::wstring Wide(const std::string& utf8) {
    return QString::fromUtf8(utf8.c_str()).toStdWString();
}

inline std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// A namespace-scope const has internal linkage, so several sources can include this header without
// a clash.
const std::string kNullID = "00000000-0000-0000-0000-000000000000";

} // namespace assettest
