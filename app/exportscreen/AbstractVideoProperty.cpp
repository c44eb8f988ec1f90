/*
 * Answers the queries that are alike for all forms straight from the shared frame fields and page,
 * and hands validity reports to the concrete form's signal.
 */
#include <exportscreen/AbstractVideoProperty.h>

namespace oxel::ui::exportscreen {

AbstractVideoProperty::~AbstractVideoProperty() = default;

const kcore::KtID& AbstractVideoProperty::ID() const {
    return m_frame.id;
}

void AbstractVideoProperty::EmitPropertyIsInvalid(bool isInvalid) {
    m_emitInvalid(isInvalid);
}

int AbstractVideoProperty::Width() const {
    return m_frame.Width();
}

int AbstractVideoProperty::Height() const {
    return m_frame.Height();
}

int AbstractVideoProperty::ScaleMode() const {
    return m_frame.ScaleMode();
}

QSize AbstractVideoProperty::sizeHint() const {
    // Reads through the page's content widget, so the form must have filled Page() before a layout
    // asks for the size.
    return m_page.content->sizeHint();
}

common::LineEdit* AbstractVideoProperty::WidthEdit() const {
    return m_frame.width;
}

common::LineEdit* AbstractVideoProperty::HeightEdit() const {
    return m_frame.height;
}

common::ComboBox* AbstractVideoProperty::ScaleModeList() const {
    return m_frame.scaleMode;
}

} // namespace oxel::ui::exportscreen
