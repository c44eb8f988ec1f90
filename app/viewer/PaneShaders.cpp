#include <viewer/PaneShaders.h>

#include <glaro/gl/GlInitialise.h>
#include <glaro/gl/KtShaderProgramTable.h>

#include <QOpenGLContext>
#include <QThread>

#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace oxel::ui::viewer {

namespace {

// By context; touched only on the threads the contexts belong to, which for panes is the GUI
// thread alone.
std::unordered_map<const QOpenGLContext*, std::unique_ptr<kcore::gl::KtShaderProgramTable>>& Tables() {
    static std::unordered_map<const QOpenGLContext*, std::unique_ptr<kcore::gl::KtShaderProgramTable>> tables;
    return tables;
}

void DeleteTable(QOpenGLContext* context) {
    const auto found = Tables().find(context);
    if (found == Tables().end())
        return;
    std::unique_ptr<kcore::gl::KtShaderProgramTable> table = std::move(found->second);
    Tables().erase(found);
    QOpenGLContext* before = QOpenGLContext::currentContext();
    QSurface* beforeSurface = before ? before->surface() : nullptr;
    // Deleted in their own context, while it is still there: Mesa then frees its compilations at
    // once, whoever else still holds the programs.
    if (context->surface() && context->makeCurrent(context->surface()))
        table.reset();
    else
        table.release();
    // Only a context of this thread can be made current here again.
    if (before && before != context && beforeSurface && before->thread() == QThread::currentThread())
        before->makeCurrent(beforeSurface);
}

} // namespace

const kcore::gl::KtShaderProgramTable& PaneShaders() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        throw std::logic_error("A pane's programs need its context current.");
    std::unique_ptr<kcore::gl::KtShaderProgramTable>& table = Tables()[context];
    if (!table) {
        // A pane may draw before any engine filled the GL table.
        kcore::gl::InitialiseGl();
        table = std::make_unique<kcore::gl::KtShaderProgramTable>(false);
        QObject::connect(
            context, &QOpenGLContext::aboutToBeDestroyed, context, [context] { DeleteTable(context); },
            Qt::DirectConnection);
    }
    return *table;
}

} // namespace oxel::ui::viewer
