#pragma once
// The drop-down menu of the kit's buttons and tool buttons. A large menu (object name "LargeMenu")
// shows its action icons at 48 pixels through a style of its own.

#include <settings/LorvexAppApi.h>

#include <QMenu>

#include <memory>

namespace oxel::ui::common {

class Menu : public QMenu {
    Q_OBJECT

public:
    LORVEX_APP_API explicit Menu(bool large, QWidget* parent = nullptr);
    LORVEX_APP_API ~Menu() override;

private:
    std::unique_ptr<QStyle> m_style;
};

} // namespace oxel::ui::common
