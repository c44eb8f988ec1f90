#include <common/document/AssetFileMonitor.h>

#include <common/document/NotifyUtilities.h>
#include <common/document/OxelDocument.h>
#include <common/document/OxelRenderContext.h>
#include <common/model/DataType.h>
#include <common/settings/ApplicationSettings.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/ProjectTextureImageCache.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>

namespace oxel::ui::common {
namespace {

// The file of a media or image asset, and whether the asset has it now.
struct AssetFile {
    bool watched = false; // a media or image asset
    bool online = false;
    std::wstring path;
};

AssetFile FileOf(const project::AssetPtr& asset) {
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
        return {true, media->MediaFileStatus() == project::MediaAsset::Ok, media->Filename()};
    if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset))
        return {true, image->Status() == project::ImageAsset::Ok, image->Filename()};
    return {};
}

bool IsDirty(const project::AssetPtr& asset) {
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
        return media->IsDirty();
    if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset))
        return image->IsDirty();
    return false;
}

void MarkDirty(const project::AssetPtr& asset) {
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
        media->SetDirty(true);
    else if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset))
        image->SetDirty(true);
}

} // namespace

QByteArray FileFingerprint(const QString& path) {
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    const QString text = info.absoluteFilePath() + QString::number(info.lastModified().toSecsSinceEpoch()) +
                         QString::number(info.size());
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
}

void AssetFileMonitor::Snapshot(const project::Project& project) {
    m_online.clear();
    std::unordered_map<kcore::KtID, QByteArray> fingerprints;
    for (const project::AssetPtr& asset : project.Assets().All()) {
        const AssetFile file = FileOf(asset);
        if (file.watched)
            m_online[asset->ID()] = file.online;
        if (!file.online || file.path.empty())
            continue;
        // A known fingerprint stays until Refresh has compared it.
        if (const auto known = m_fingerprints.find(asset->ID()); known != m_fingerprints.end())
            fingerprints.emplace(asset->ID(), known->second);
        else if (QByteArray now = FileFingerprint(QString::fromStdWString(file.path)); !now.isEmpty())
            fingerprints.emplace(asset->ID(), std::move(now));
    }
    m_fingerprints = std::move(fingerprints);
}

void AssetFileMonitor::Refresh(const project::ProjectPtr& project, OxelDocument& document) {
    if (!project)
        return;
    // Textures are read again with the render context current, as every change of GL resources is.
    if (const std::shared_ptr<OxelRenderContext> context = document.GetRenderContext())
        context->MakeCurrent();
    const kcore::KtList<std::weak_ptr<project::TextureImage>> textures =
        project->TextureImageCache().TextureImages();
    for (const std::weak_ptr<project::TextureImage>& weak : textures) {
        if (const std::shared_ptr<project::TextureImage> texture = weak.lock()) {
            texture->Reload();
            NotifyUtilities::RemovePixelData(document, texture->FilePath());
        }
    }

    const bool wakeAssets = GetAutoSleepWakeAssets();
    const WindowHandle window = document.GetMainWindowHandle();
    const project::AssetPtrList assets = project->Assets().All();
    for (const project::AssetPtr& asset : assets) {
        if (const auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(asset)) {
            const NotifyUtilities::Resimulate3DEffectLayersFunctor resimulate;
            for (const project::LayerPtr& layer : composition->Layers())
                resimulate(layer);
            continue;
        }
        const AssetFile file = FileOf(asset);
        if (!file.watched)
            continue;
        const bool image = asset->Type() == project::AssetType::ImageAsset;
        const auto known = m_fingerprints.find(asset->ID());
        if (image || wakeAssets) {
            if (known != m_fingerprints.end()) {
                const QByteArray now = FileFingerprint(QString::fromStdWString(file.path));
                if (now.isEmpty()) {
                    m_fingerprints.erase(known);
                    MarkDirty(asset);
                } else if (now != known->second) {
                    known->second = now;
                    MarkDirty(asset);
                }
            } else if (image && wakeAssets) {
                MarkDirty(asset);
            }
        }
        const auto before = m_online.find(asset->ID());
        const bool changed = before == m_online.end() || before->second != file.online;
        const bool dirty = IsDirty(asset);
        if (changed || (file.online && dirty))
            NotifyUtilities::NotifyAssetInstances(window, project->Assets(), asset, {DataFieldAsset});
        if (image && dirty)
            NotifyUtilities::RemovePixelData(document, file.path);
    }
}

void AssetFileMonitor::Clear() {
    m_fingerprints.clear();
    m_online.clear();
}

} // namespace oxel::ui::common
