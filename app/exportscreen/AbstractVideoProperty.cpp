#include <exportscreen/AbstractVideoProperty.h>

namespace oxel::ui::exportscreen {

AbstractVideoProperty::AbstractVideoProperty(QWidget* parent) : QWidget(parent) {}

AbstractVideoProperty::~AbstractVideoProperty() = default;

} // namespace oxel::ui::exportscreen
