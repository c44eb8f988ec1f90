#pragma once
// The selection logic of one tool of a viewer pane: presses, releases and rubber bands turned into a
// selection of project objects, added to or replacing the last one, and handed to the pane's view
// model, which posts it to the document model. Objects are found under the pointer by asking the
// render engine what it drew there and by asking the controls. Owns the pane's control manager for
// the tool. GUI thread only.

#include <settings/LorvexAppApi.h>
#include <viewer/ControlManager.h>
#include <viewer/MouseState.h>

#include <model/DataType.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>

#include <QHash>
#include <QList>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

namespace oxel::ui::viewer {

class AbstractViewModel;

class SelectionManager {
public:
    using Record = QHash<common::DataType, QList<kcore::KtID>>;

    LORVEX_APP_API SelectionManager(const std::shared_ptr<AbstractViewModel>& viewModel, int toolModeId);
    LORVEX_APP_API ~SelectionManager();
    LORVEX_APP_API SelectionManager(const SelectionManager&) = delete;
    SelectionManager& operator=(const SelectionManager&) = delete;

    ControlManager& Controls() { return m_controls; }
    const ControlManager& Controls() const { return m_controls; }
    const Record& Selection() const { return m_selection; }

    // Throws the view model's "item id not cached" before anything changes. The text tool selects
    // text layers only.
    LORVEX_APP_API void Select(const kcore::KtID& id, bool add);
    void ClearSelection();
    // The document model's selection, written back; nothing is handed over.
    void SetSelection(const Record& selection);
    // Click selection at a press; out receives the object selected.
    LORVEX_APP_API bool MousePress(MouseState* state, kcore::KtID& out);
    // The first object under the pointer, or an empty selection.
    LORVEX_APP_API bool MouseRelease(MouseState* state);
    // Exactly the objects inside the rectangle, handed over only when they changed.
    LORVEX_APP_API bool RubberBand(const QRect& rect);
    std::vector<kcore::KtID> ObjectsInRect(const QRect& rect);
    // The pane's timeline objects that the render engine drew inside the rectangle (pane pixels).
    LORVEX_APP_API static kcore::KtList<kcore::KtID>
    GetSelectedLayers(const QRect& rect, const std::shared_ptr<AbstractViewModel>& viewModel);

private:
    std::shared_ptr<AbstractViewModel> m_viewModel;
    Record m_selection;
    ControlManager m_controls;
    std::vector<kcore::KtID> m_lastRubberBand;
    int m_toolModeId;
};

// The 10 x 10 pick rectangle of a click.
LORVEX_APP_API QRect PickRect(int x, int y);
// Ctrl or Shift held.
bool IsAddToSelectionModifier();
// Where IsAddToSelectionModifier reads the keyboard; tests give their own, nullptr restores the
// real keyboard.
LORVEX_APP_API void SetKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source);
LORVEX_APP_API bool SameIDs(const std::vector<kcore::KtID>& a, const std::vector<kcore::KtID>& b);
// Clips and layers, whose controls go with their objects.
LORVEX_APP_API bool IsTimelineObjectType(int dataType);

} // namespace oxel::ui::viewer
