#pragma once
// The base of the media bin's undo commands: an AbstractCommand that keeps the media model alive
// for as long as the command lives on the undo stack. A command whose constructor can fail does all
// its look-ups and checks before this base is built, so that a refused command never joins the
// open transaction or its parent: it hands them to ValidatedParent in its base-initialiser (or to
// a delegating constructor).

#include <media/MediaModel.h>

#include <model/AbstractCommand.h>

#include <project/BinFolder.h>

#include <utility>

namespace oxel::project {
class AssetList;
}

namespace oxel::ui::media {

class MediaModelCmd : public common::AbstractCommand {
public:
    MediaModelCmd(const MediaModelPtr& model, QUndoCommand* parent);
    ~MediaModelCmd() override;
    MediaModelCmd(const MediaModelCmd&) = delete;
    MediaModelCmd& operator=(const MediaModelCmd&) = delete;

    MediaModelPtr Model() const { return m_model; }
    const MediaModelPtr& ModelRef() const { return m_model; }

protected:
    project::AssetList& Assets() const;
    project::BinFolder& Root() const;
    // The folder, or the bin's root for an empty pointer.
    project::BinFolder& FolderOrRoot(const project::BinFolderPtr& folder) const;

private:
    MediaModelPtr m_model;
};

} // namespace oxel::ui::media
