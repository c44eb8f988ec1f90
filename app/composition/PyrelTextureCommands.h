#pragma once
// Adding a texture to a particle texture list and taking one out. Both post their change on the
// composite shot's model under the texture code, and the property tree hands that notice to the
// texture lists it shows: the rows follow the document, also on undo and redo.

#include <composition/CompositionCommand.h>

#include <pyrel/PyrelTexture.h>
#include <pyrel/TextureList.h>

namespace oxel::ui::composition {

class InsertPyrelTextureCmd : public CompositionCommand {
public:
    // Makes the render engine forget the file, so that the next frame reads it anew.
    InsertPyrelTextureCmd(const CompositionModelPtr& model, const pyrel::TextureListPtr& list,
                          const pyrel::PyrelTexturePtr& texture, QUndoCommand* parent = nullptr);
    ~InsertPyrelTextureCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    pyrel::TextureListPtr m_list;
    pyrel::PyrelTexturePtr m_texture;
};

class RemovePyrelTextureCmd : public CompositionCommand {
public:
    // Undo appends the texture at the end of the list.
    RemovePyrelTextureCmd(const CompositionModelPtr& model, const pyrel::TextureListPtr& list,
                          const pyrel::PyrelTexturePtr& texture, QUndoCommand* parent = nullptr);
    ~RemovePyrelTextureCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    pyrel::TextureListPtr m_list;
    pyrel::PyrelTexturePtr m_texture;
};

} // namespace oxel::ui::composition
