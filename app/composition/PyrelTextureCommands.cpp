#include <composition/PyrelTextureCommands.h>

#include <composition/TextureListWidget.h>

#include <common/document/NotifyUtilities.h>
#include <common/document/OxelDocument.h>

#include <project/TextureImage.h>

#include <stdexcept>

namespace oxel::ui::composition {

namespace {

QString PathOf(const pyrel::PyrelTexturePtr& texture) {
    const auto& image = texture->Image();
    return image ? QString::fromStdWString(image->FilePath()) : QString();
}

void Append(const CompositionModelPtr& model, const pyrel::TextureListPtr& list,
            const pyrel::PyrelTexturePtr& texture) {
    list->AddTexture(texture);
    texture->SetParentID(list->ID());
    model->NotifyInserted(common::DataTypeParticleTexture, texture->ID(), QVariant::fromValue(texture));
}

void Take(const CompositionModelPtr& model, const pyrel::TextureListPtr& list,
          const pyrel::PyrelTexturePtr& texture) {
    list->RemoveTexture(texture);
    model->NotifyRemoved(common::DataTypeParticleTexture, texture->ID(), QVariant::fromValue(texture));
    texture->ClearParentID();
}

QUndoCommand* Checked(const CompositionModelPtr& model, const pyrel::TextureListPtr& list,
                      const pyrel::PyrelTexturePtr& texture, QUndoCommand* parent) {
    if (!model || !list || !texture)
        throw std::invalid_argument("null pointer passed to command");
    return parent;
}

} // namespace

InsertPyrelTextureCmd::InsertPyrelTextureCmd(const CompositionModelPtr& model,
                                             const pyrel::TextureListPtr& list,
                                             const pyrel::PyrelTexturePtr& texture, QUndoCommand* parent)
    : CompositionCommand(model, Checked(model, list, texture, parent)), m_list(list), m_texture(texture) {
    setText(tr("Insert Texture ('%1')").arg(PathOf(texture)));
    if (const common::OxelDocumentPtr document = model->Document())
        common::NotifyUtilities::RemovePixelData(*document, PathOf(texture).toStdWString());
}

InsertPyrelTextureCmd::~InsertPyrelTextureCmd() = default;

void InsertPyrelTextureCmd::Apply() {
    Append(Model(), m_list, m_texture);
}

void InsertPyrelTextureCmd::Revert() {
    Take(Model(), m_list, m_texture);
}

RemovePyrelTextureCmd::RemovePyrelTextureCmd(const CompositionModelPtr& model,
                                             const pyrel::TextureListPtr& list,
                                             const pyrel::PyrelTexturePtr& texture, QUndoCommand* parent)
    : CompositionCommand(model, Checked(model, list, texture, parent)), m_list(list), m_texture(texture) {
    setText(tr("Remove Texture ('%1')").arg(PathOf(texture)));
}

RemovePyrelTextureCmd::~RemovePyrelTextureCmd() = default;

void RemovePyrelTextureCmd::Apply() {
    Take(Model(), m_list, m_texture);
}

void RemovePyrelTextureCmd::Revert() {
    Append(Model(), m_list, m_texture);
}

} // namespace oxel::ui::composition
