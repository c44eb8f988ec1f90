/*
 * Leads the media bin's commands from the model they hold to the asset list and folders of its
 * project, which must exist, resolving the path anew at each call.
 */
#include <media/MediaModelCmd.h>

#include <project/AssetList.h>

#include <stdexcept>

namespace oxel::ui::media {

MediaModelCmd::MediaModelCmd(const MediaModelPtr& model, QUndoCommand* parent)
    : AbstractCommand(parent), m_model(model) {}

MediaModelCmd::~MediaModelCmd() = default;

project::AssetList& MediaModelCmd::Assets() const {
    return m_model->Project()->Assets();
}

project::BinFolder& MediaModelCmd::Root() const {
    return Assets().Bin();
}

project::BinFolder& MediaModelCmd::FolderOrRoot(const project::BinFolderPtr& folder) const {
    return folder ? *folder : Root();
}

} // namespace oxel::ui::media
