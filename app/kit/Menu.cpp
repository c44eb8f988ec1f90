#include <kit/Menu.h>

#include <kit/Styles.h>

namespace oxel::ui::common {

Menu::Menu(bool large, QWidget* parent) : QMenu(parent) {
    if (!large)
        return;
    setObjectName(QStringLiteral("LargeMenu"));
    m_style = CreateMenuStyle();
    setStyle(m_style.get());
}

Menu::~Menu() {
    if (m_style)
        ResetOwnStyle(*this);
}

} // namespace oxel::ui::common
