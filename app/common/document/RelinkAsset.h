#pragma once
// The relink flow for one missing file, shared by the media panel and the offline files dialog:
// the user is asked (through UserPrompts) for the file or, for an image sequence, its folder; the
// asset or particle texture is pointed at it; the other missing files of the same folder follow
// (BatchRelinker) when the chosen one could be read; and the render engine forgets the relinked
// images' pixels. The model notices are a separate step, so that a caller can first finish its
// own bookkeeping: models may call back into the user interface while they are told. GUI thread
// only.

#include <settings/LorvexAppApi.h>

#include <project/AbstractAsset.h>
#include <project/TextureImage.h>

#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace oxel::ui::common {

class OxelDocument;

struct RelinkOutcome {
    // The user was asked and chose a path (false: nothing was asked, or the user cancelled).
    bool chosen = false;
    // The chosen object can now be read. A media file the media library cannot open leaves its
    // asset offline, with the chosen path stored.
    bool online = false;
    // Every asset whose stored path changed, the chosen one first; then the other files of the
    // folder that were found.
    std::vector<project::AssetPtr> assets;
    std::vector<std::shared_ptr<project::TextureImage>> textureImages;
};

// Asks for and relinks a media or image asset whose file is missing, damaged or unreadable. Asks
// nothing for any other asset, one that is online or has no file name, or without an open project.
// A chosen path is a change of the project (not an undo step); every relinked media asset's sound
// goes to the audio cache again.
LORVEX_APP_API RelinkOutcome RelinkMissingAsset(const project::AssetPtr& asset, OxelDocument& document,
                                                QWidget* parent);
// The same for a particle texture that did not load.
LORVEX_APP_API RelinkOutcome RelinkMissingTexture(const std::shared_ptr<project::TextureImage>& image,
                                                  OxelDocument& document, QWidget* parent);

// Hands a media asset whose file was relinked or read again to the audio cache, which conforms its
// sound anew (on its own thread): the asset dropped the old file's sound with the old file, and
// until then playback and export would hear nothing of it. Nothing for any other asset or one that
// cannot be read.
LORVEX_APP_API void ConformSoundAgain(OxelDocument& document, const project::AssetPtr& asset);

// Tells the media model and the models showing an instance that each asset's file changed.
LORVEX_APP_API void NotifyRelinkedAssets(OxelDocument& document,
                                         const std::vector<project::AssetPtr>& assets);
// Tells the timeline the user works on (metadata 4701/4702 of the project) to show its frame
// again; 3D effect layers of every composition simulate again first, since their textures may
// have come back.
LORVEX_APP_API void RefreshAfterRelink(OxelDocument& document);
// The same without the simulations: the frame of the timeline the user works on, shown again.
LORVEX_APP_API void RefreshCurrentTimeline(OxelDocument& document);

// The two choosers of the flow alone, for suites that answer only those: while installed, they
// stand in front of the user prompts for opening a file and choosing a folder; every other prompt
// goes on to the prompts that were in use. Replace(nullptr) puts those back; the replacement is
// not owned.
class RelinkDialogs {
public:
    virtual ~RelinkDialogs() = default;
    virtual QString OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter) = 0;
    virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) = 0;

    LORVEX_APP_API static void Replace(RelinkDialogs* dialogs);
};

// The whole flow for the media panel: ask, relink, tell the models. True when a path was chosen
// and stored.
LORVEX_APP_API bool RelinkAsset(const project::AssetPtr& asset, OxelDocument& document, QWidget* parent);

} // namespace oxel::ui::common
