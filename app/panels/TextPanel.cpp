#include <panels/TextPanel.h>

#include <composition/TextPanelWidget.h>

#include <project/CompositionAsset.h>

#include <QKeyEvent>

namespace oxel::ui {

namespace {

// The composite shot's notice that a key event waits for the viewer's text tool.
constexpr int kDataTypePendingKey = 2206;
constexpr int kFieldPendingKey = 1800;

bool IsEditingKey(int key) {
    return (key >= Qt::Key_Escape && key <= Qt::Key_Delete) || (key >= Qt::Key_Home && key <= Qt::Key_Down);
}

kcore::KtID CompositionIdOf(const composition::CompositionModelPtr& model) {
    const auto shot = model ? model->Composition() : nullptr;
    return shot ? shot->ID() : kcore::KtID();
}

} // namespace

TextPanel::TextPanel(QWidget* parent) : TextPanel(nullptr, parent) {}

TextPanel::TextPanel(composition::TextPanelWidget* widget, QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeText, parent), m_widget(widget) {
    if (m_widget == nullptr)
        m_widget = new composition::TextPanelWidget(GetPanelID());
    SetFloatable(true);
    SetMovable(true);
    SetClosable(false);
    HostWidget(m_widget);
}

TextPanel::~TextPanel() = default;

QString TextPanel::PanelTitle() const {
    return tr("Text");
}

void TextPanel::SetCompositionModel(const composition::CompositionModelPtr& model) {
    const kcore::KtID id = CompositionIdOf(model);
    if (id == m_compositionId)
        return;
    m_compositionId = id;
    m_model = model;
    m_widget->SetCompositionModel(model);
}

void TextPanel::Reset() {
    m_compositionId = kcore::KtID();
    m_widget->ShowUnavailable();
}

const kcore::KtID& TextPanel::ViewerPanelId() const {
    return m_viewerPanelId;
}

void TextPanel::SetViewerPanelId(const kcore::KtID& id) {
    m_viewerPanelId = id;
}

const kcore::KtID& TextPanel::CompositionId() const {
    return m_compositionId;
}

composition::TextPanelWidget* TextPanel::Widget() const {
    return m_widget;
}

void TextPanel::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (!m_model || !m_widget->CurrentTextLayer())
        return;
    const QString text = event->text();
    // An empty text that is not null counts as the character 0, which is not printable.
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    if (!text.isNull() && (printable || IsEditingKey(event->key()))) {
        PostWindowSystem(DataTypePanel, FieldPanelActive, m_viewerPanelId, 1);
        m_model->SetLastKeyEvent(*event);
        m_model->NotifyDataChanged(static_cast<common::DataType>(kDataTypePendingKey), GetPanelID(),
                                   static_cast<common::DataField>(kFieldPendingKey), 1, QVariant());
        return;
    }
    m_model->SetLastKeyEvent(QKeyEvent(QEvent::None, 0, Qt::NoModifier, QString(), false, 1));
}

} // namespace oxel::ui
