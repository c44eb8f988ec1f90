/*
 * Builds a two-field form whose OK and Cancel buttons both end in done(), the single place that
 * decides whether a result is emitted. The point given at construction passes through unchanged.
 */
#include <viewer/TextSettingsDialogStandIn.h>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

namespace oxel::ui::viewer {

TextSettingsDialogStandIn::TextSettingsDialogStandIn(const project::ProjectPtr&, const project::TextLayerPtr&,
                                                     QWidget* parent, int x, int y)
    : QDialog(parent), m_width(new QDoubleSpinBox(this)), m_height(new QDoubleSpinBox(this)), m_x(x), m_y(y) {
    setWindowTitle(tr("TEXT PROPERTIES"));
    // Closing deletes the dialog, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    for (QDoubleSpinBox* field : {m_width, m_height}) {
        // The range must come first: a spin box starts with a maximum of 99.99 and would clamp 400
        // to it.
        field->setRange(1.0, 8192.0);
        field->setValue(400.0);
    }
    auto* form = new QFormLayout(this);
    form->addRow(tr("Width:"), m_width);
    form->addRow(tr("Height:"), m_height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TextSettingsDialogStandIn::~TextSettingsDialogStandIn() = default;

// Emits before the base call closes the dialog; a rejected dialog emits nothing.
void TextSettingsDialogStandIn::done(int result) {
    if (result == QDialog::Accepted) {
        common::TextLayerInfo info;
        info.x = m_x;
        info.y = m_y;
        info.width = float(m_width->value());
        info.height = float(m_height->value());
        emit SignalFinished(info);
    }
    QDialog::done(result);
}

} // namespace oxel::ui::viewer
