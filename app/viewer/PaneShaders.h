#pragma once
// The basic programs a pane draws with.
//
// Mesa's software driver compiles a program once for each context that draws with it, and frees
// a context's compilations when that context goes only for the programs still named then. A program
// deleted while another context still holds it (its last draw used it) lives on unnamed; a context
// that drew with it and goes meanwhile leaves its compilation behind, and when the program finally
// goes Mesa hands that compilation to the context that is gone, writing into freed memory: a crash
// or a hang in the next draw. The render engine's programs went so with the engine while panes were
// still open, so a pane draws only with programs no other living context draws with, and they are
// never deleted: a pane that goes leaves its table to the next pane.

#include <settings/LorvexAppApi.h>

namespace kcore::gl {
class KtShaderProgramTable;
}

namespace oxel::ui::viewer {

// The table of the QOpenGLContext current on this thread (a pane widget's, in its paint): one a
// pane that went left, or made on first use; left for the next pane when the context goes. Only on the thread
// the context belongs to. Throws KtGLSLexception when a program does not build.
LORVEX_APP_API const kcore::gl::KtShaderProgramTable& PaneShaders();

} // namespace oxel::ui::viewer
