// Pastes arbitrary clipboard data into a small composite shot: the first byte chooses the format,
// the rest is the payload. Besides memory errors and exceptions that escape the paste, it stops on
// a paste that leaves more than one undo step, and on undo that does not bring the shot back to
// what it was.
#include "ClipboardFuzzShot.h"

#include "AppFuzzSupport.h"

#include <composition/CompositionPaste.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what, const QString& before, const QString& after) {
    std::fprintf(stderr, "%s\nbefore:%s\nafter:%s\n", what, qPrintable(before), qPrintable(after));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clipboardfuzz;
    if (size == 0)
        return 0;
    // No window system: the clipboard stays in the process.
    appfuzz::Application();

    FuzzShot shot;
    const QStringList formats = Formats();
    auto* mime = new QMimeData;
    const QString format = formats.at(data[0] % formats.size());
    mime->setData(format, QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    QApplication::clipboard()->setMimeData(mime);
    const QString before = State(shot);
    if (IsTextFormat(format))
        oxel::ui::composition::PasteText(shot.model, shot.text);
    else
        oxel::ui::composition::PasteClipboard(shot.model);
    QUndoStack& stack = *oxel::ui::common::CommandProcessor::Instance().GetUndoStack();
    if (stack.count() > 1)
        Fail("one paste left several undo steps", before, State(shot));
    while (stack.canUndo())
        stack.undo();
    if (State(shot) != before)
        Fail("undo did not restore the shot", before, State(shot));
    QApplication::clipboard()->clear();
    return 0;
}
