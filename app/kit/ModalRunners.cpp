#include <kit/ModalRunners.h>

#include <QDrag>
#include <QMenu>
#include <QPoint>

namespace oxel::ui::common {
namespace {

class ProgramRunner final : public ModalRunner {
public:
    QAction* RunMenu(QMenu& menu, const QPoint& globalPos) override { return menu.exec(globalPos); }
    Qt::DropAction RunDrag(QDrag& drag, Qt::DropActions supported, Qt::DropAction defaultAction) override {
        return drag.exec(supported, defaultAction);
    }
};

ModalRunner* g_replacement = nullptr;

} // namespace

ModalRunner& ModalRunner::Current() {
    static ProgramRunner program;
    return g_replacement != nullptr ? *g_replacement : program;
}

void ModalRunner::Replace(ModalRunner* runner) {
    g_replacement = runner;
}

QAction* ExecMenu(QMenu& menu, const QPoint& globalPos) {
    return ModalRunner::Current().RunMenu(menu, globalPos);
}

Qt::DropAction ExecDrag(QDrag& drag, Qt::DropActions supported, Qt::DropAction defaultAction) {
    return ModalRunner::Current().RunDrag(drag, supported, defaultAction);
}

} // namespace oxel::ui::common
