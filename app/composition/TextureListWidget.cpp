#include <composition/TextureListWidget.h>

#include <common/KtIDMetaType.h>

#include <project/TextureImage.h>

#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oxel::ui::composition {

namespace {
constexpr int kTextureIdColumn = 2;
}

struct TextureListWidget::Private {
    CompositionModelPtr model;
    pyrel::TextureListPtr textures;
    QTreeWidget* view = nullptr;
    QHash<kcore::KtID, pyrel::PyrelTexturePtr> byId;
    QHash<kcore::KtID, QTreeWidgetItem*> rows;
};

TextureListWidget::TextureListWidget(const CompositionModelPtr& model, const pyrel::TextureListPtr& textures,
                                     QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    qRegisterMetaType<pyrel::PyrelTexturePtr>("oxel::pyrel::PyrelTexturePtr");
    m_d->model = model;
    m_d->textures = textures;
    setFixedHeight(115);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_d->view = new QTreeWidget(this);
    m_d->view->setColumnCount(2);
    m_d->view->setIndentation(0);
    m_d->view->setRootIsDecorated(false);
    m_d->view->setHeaderHidden(true);
    m_d->view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_d->view->setSortingEnabled(true);
    m_d->view->sortByColumn(0, Qt::AscendingOrder);
    m_d->view->header()->setStretchLastSection(false);
    m_d->view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_d->view->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(m_d->view);
}

TextureListWidget::~TextureListWidget() = default;

const pyrel::TextureListPtr& TextureListWidget::Textures() const {
    return m_d->textures;
}

QTreeWidget* TextureListWidget::ListView() const {
    return m_d->view;
}

void TextureListWidget::Load() {
    if (!m_d->textures)
        return;
    for (const pyrel::PyrelTexturePtr& texture : m_d->textures->Textures())
        InsertTextureItem(texture->ID(), QVariant::fromValue(texture));
}

void TextureListWidget::InsertTextureItem(const kcore::KtID& id, const QVariant& value) {
    const auto texture = value.value<pyrel::PyrelTexturePtr>();
    if (!texture || !m_d->textures || texture->ParentID() != m_d->textures->ID() || m_d->byId.contains(id))
        return;
    auto* row = new QTreeWidgetItem();
    const std::shared_ptr<project::TextureImage>& image = texture->Image();
    const QString path = image ? QString::fromStdWString(image->FilePath()) : QString();
    row->setText(0, QFileInfo(path).fileName());
    row->setToolTip(0, QFileInfo(path).absoluteFilePath());
    if (image && !image->LoadSuccessful())
        row->setText(1, tr("Offline"));
    row->setData(kTextureIdColumn, Qt::UserRole, QVariant::fromValue(id));
    m_d->view->addTopLevelItem(row);
    m_d->byId.insert(id, texture);
    m_d->rows.insert(id, row);
}

void TextureListWidget::RemoveTextureItem(const kcore::KtID& id) {
    if (!m_d->byId.contains(id))
        return;
    delete m_d->rows.take(id);
    m_d->byId.remove(id);
}

} // namespace oxel::ui::composition
