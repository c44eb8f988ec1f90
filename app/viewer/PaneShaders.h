#pragma once
// The basic programs a pane draws with, made in the context that draws with them.
//
// Mesa's software driver compiles a program once for each context that draws with it, and frees
// a context's compilations when that context goes only for the programs still named then. A program
// deleted while another context still holds it (its last draw used it) lives on unnamed; a context
// that drew with it and goes meanwhile leaves its compilation behind, and when the program finally
// goes Mesa hands that compilation to the context that is gone, writing into freed memory: a crash
// or a hang in the next draw. The render engine's programs went so with the engine while panes were
// still open, so a pane draws only with programs of its own context, deleted there before it goes.

#include <common/settings/LorvexAppApi.h>

namespace kcore::gl {
class KtShaderProgramTable;
}

namespace oxel::ui::viewer {

// The table of the QOpenGLContext current on this thread (a pane widget's, in its paint), made in
// it on first use and deleted in it when the context is about to be destroyed. Only on the thread
// the context belongs to. Throws KtGLSLexception when a program does not build.
LORVEX_APP_API const kcore::gl::KtShaderProgramTable& PaneShaders();

} // namespace oxel::ui::viewer
