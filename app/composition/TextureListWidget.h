#pragma once
// The list of one texture list's textures, shown in the texture row of a particle system or of the
// muzzle-flash effect. Rows follow the model: the property tree hands every texture insertion and
// removal of the shot to each list widget, which keeps only those of its own list, once each. This
// form lists the textures by file name; importing, removing, reloading and relinking come with the
// particle editors behind the same names.

#include <composition/CompositionModel.h>

#include <kcore/KtID.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/TextureList.h>

#include <QVariant>
#include <QWidget>

#include <memory>

class QTreeWidget;

namespace oxel::ui::composition {

class TextureListWidget : public QWidget {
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

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::composition

Q_DECLARE_METATYPE(oxel::pyrel::PyrelTexturePtr)
