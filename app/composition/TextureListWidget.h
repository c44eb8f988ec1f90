#pragma once
// The list of one texture list's textures, shown in the texture row of a particle system or of the
// muzzle-flash effect, with import, removal, reload and relink. Rows follow the model only: the
// slots push commands, and the property tree hands every texture insertion and removal of the shot
// to each list widget, which keeps only those of its own list, once each; so undo and redo never
// leave a row twice or missing.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/TextureList.h>

#include <QVariant>
#include <QWidget>

#include <memory>

class QMenu;
class QTreeWidget;

namespace oxel::ui::common {
class ToolButton;
}

namespace oxel::ui::composition {

class LORVEX_APP_API TextureListWidget : public QWidget {
    Q_OBJECT

public:
    TextureListWidget(const CompositionModelPtr& model, const pyrel::TextureListPtr& textures,
                      QWidget* parent = nullptr);
    ~TextureListWidget() override;

    // Adds a row for every texture of the list that has none yet.
    void Load();
    // texture holds a PyrelTexturePtr; textures of other lists and ones already shown are passed over.
    void InsertTextureItem(const kcore::KtID& id, const QVariant& texture);
    void RemoveTextureItem(const kcore::KtID& id);

    const pyrel::TextureListPtr& Textures() const;
    QTreeWidget* ListView() const;
    common::ToolButton* ImportButton() const;
    common::ToolButton* RemoveButton() const;
    QMenu* ContextMenu() const;

    // The most an import can fill a list to, and the first side length refused.
    static constexpr int kMaximumTextures = 100;
    static constexpr int kMaximumSide = 4096;

public slots:
    void SlotImportTextures();
    void SlotRemoveTextures();
    void SlotReload();
    void SlotRelink();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::composition

Q_DECLARE_METATYPE(oxel::pyrel::PyrelTexturePtr)
