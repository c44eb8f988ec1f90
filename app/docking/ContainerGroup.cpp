/*
 * Gives each group a newly generated identifier and a zero-margin container layout installed on
 * the group itself, to which margin changes are forwarded.
 */
#include <docking/ContainerGroup.h>

#include <docking/ContainerLayout.h>

namespace oxel::ui {

ContainerGroup::ContainerGroup(QWidget* parent)
    : QWidget(parent), m_id(kcore::KtID::Generate()),
      m_layout(new ContainerLayout(this, QMargins(0, 0, 0, 0))) {}

ContainerGroup::~ContainerGroup() = default;

void ContainerGroup::SetMargins(int left, int top, int right, int bottom) {
    m_layout->SetMargins(left, top, right, bottom);
}

} // namespace oxel::ui
