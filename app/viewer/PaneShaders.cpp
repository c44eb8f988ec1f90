#include <viewer/PaneShaders.h>

#include <glaro/gl/GlInitialise.h>
#include <glaro/gl/KtShaderProgramTable.h>

#include <QOpenGLContext>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace oxel::ui::viewer {

namespace {

// By context; touched only on the threads the contexts belong to, which for panes is the GUI
// thread alone.
std::unordered_map<const QOpenGLContext*, std::unique_ptr<kcore::gl::KtShaderProgramTable>>& Tables() {
    static std::unordered_map<const QOpenGLContext*, std::unique_ptr<kcore::gl::KtShaderProgramTable>> tables;
    return tables;
}

// Tables of panes that have gone, for the next panes: the programs belong to the share group, so a
// new pane's context draws with them as with its own, and each pane opened no longer adds a table.
// They are never deleted, which is what the rule above asks: deleting them, in their context or
// not, had the software driver crash in a later draw of the engine's programs of the same source.
std::vector<std::unique_ptr<kcore::gl::KtShaderProgramTable>>& Spare() {
    static std::vector<std::unique_ptr<kcore::gl::KtShaderProgramTable>> spare;
    return spare;
}

void SpareTable(QOpenGLContext* context) {
    const auto found = Tables().find(context);
    if (found == Tables().end())
        return;
    Spare().push_back(std::move(found->second));
    Tables().erase(found);
}

} // namespace

const kcore::gl::KtShaderProgramTable& PaneShaders() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        throw std::logic_error("A pane's programs need its context current.");
    std::unique_ptr<kcore::gl::KtShaderProgramTable>& table = Tables()[context];
    if (!table) {
        if (!Spare().empty()) {
            table = std::move(Spare().back());
            Spare().pop_back();
        } else {
            // A pane may draw before any engine filled the GL table.
            kcore::gl::InitialiseGl();
            table = std::make_unique<kcore::gl::KtShaderProgramTable>(false);
        }
        QObject::connect(
            context, &QOpenGLContext::aboutToBeDestroyed, context, [context] { SpareTable(context); },
            Qt::DirectConnection);
    }
    return *table;
}

} // namespace oxel::ui::viewer
