#include <viewer/ToolMode.h>

#include <viewer/ViewerData.h>

#include <common/OxelDocument.h>
#include <common/ShortcutsController.h>

#include <QAction>
#include <QSignalMapper>
#include <QWidget>

namespace oxel::ui::viewer {

namespace {

using Pairs = std::initializer_list<std::pair<int, int>>;

// The controls every object kind gets from the selection, hand and orbit tools.
constexpr Pairs kObjectControls = {{1203, 1},  {1506, 18}, {1500, 2},  {1504, 2},
                                   {1502, 30}, {1503, 32}, {1505, 11}, {1501, 9}};

} // namespace

ToolMode::ToolMode(const AbstractViewModelPtr& viewModel, int type, const QCursor& idle,
                   const QCursor& pressed)
    : m_type(type), m_selection(std::make_unique<SelectionManager>(viewModel, type)), m_viewModel(viewModel),
      m_idleCursor(idle), m_pressedCursor(pressed) {}

ToolMode::~ToolMode() = default;

void ToolMode::KeyPress(QKeyEvent* event) {
    m_selection->Controls().KeyPress(event);
}

void ToolMode::KeyRelease(QKeyEvent* event) {
    m_selection->Controls().KeyRelease(event);
}

void ToolMode::Refresh() {
    m_selection->Controls().Refresh();
    emit RefreshView();
}

void ToolMode::RubberBandColours(QColor& outline, QColor& fill) {
    outline = QColor(255, 255, 255, 255);
    fill = QColor(255, 255, 255, 64);
}

void ToolMode::EnableViewerShortcuts(bool enable) {
    const ViewerData* data = m_viewModel->PanelData();
    const std::shared_ptr<common::ShortcutsController> controller =
        m_viewModel->Document()->GetShortcutsController();
    if (data && controller)
        controller->EnableShortcuts(data->shortcutActions, enable, data->panelId);
}

void ToolMode::RegisterControls(std::initializer_list<std::pair<int, int>> pairs) {
    std::map<int, int>& registry = m_selection->Controls().ControlTypes();
    for (const auto& [dataType, controlType] : pairs)
        registry[dataType] = controlType;
    m_selection->Controls().Populate();
}

SelectionToolMode::SelectionToolMode(const AbstractViewModelPtr& viewModel)
    : ToolMode(viewModel, ToolSelection, Qt::ArrowCursor, Qt::ArrowCursor) {
    if (InLayerPane())
        RegisterControls({{1500, 2}});
    else
        RegisterControls(kObjectControls);
}

void SelectionToolMode::MousePress(MouseState& state) {
    kcore::KtID picked;
    Selection().MousePress(&state, picked);
    if (Selection().Controls().MousePress(&state, picked))
        emit RefreshView();
}

void SelectionToolMode::MouseMove(MouseState& state) {
    const bool moved = Selection().Controls().MouseMove(&state);
    if (moved)
        emit RefreshView();
    if (moved || InLayerPane())
        return;
    if (state.IsRubberBandActive())
        Selection().RubberBand(state.RubberBandRect());
}

void SelectionToolMode::MouseRelease(MouseState& state) {
    const bool released = Selection().Controls().MouseRelease(&state);
    if (released)
        emit RefreshView();
    if (released || InLayerPane())
        return;
    if (!state.WasRubberBand())
        Selection().MouseRelease(&state);
}

HandToolMode::HandToolMode(QObject* scene, const AbstractViewModelPtr& viewModel)
    : ToolMode(viewModel, ToolHand, Qt::OpenHandCursor, Qt::ClosedHandCursor), m_scene(scene) {
    if (InLayerPane())
        RegisterControls({{1500, 2}});
    else
        RegisterControls(kObjectControls);
}

TextToolMode::TextToolMode(const AbstractViewModelPtr& viewModel)
    : ToolMode(viewModel, ToolText, Qt::IBeamCursor, Qt::IBeamCursor) {
    RegisterControls({{1506, 19}});
}

bool TextToolMode::ShowsRubberBand() {
    const project::PanelRenderState::ViewType view = ViewModel()->ViewState().type;
    return view == project::PanelRenderState::View2D || view == project::PanelRenderState::ViewActiveCamera;
}

void TextToolMode::RubberBandColours(QColor& outline, QColor& fill) {
    outline = QColor(0, 127, 255, 255);
    fill = QColor(255, 255, 255, 0);
}

MaskShapeToolMode::MaskShapeToolMode(const AbstractViewModelPtr& viewModel, int id)
    : ToolMode(viewModel, id, Qt::ArrowCursor, Qt::ArrowCursor) {
    if (InLayerPane())
        RegisterControls({{1500, 27}});
    else
        RegisterControls({{1500, 27}, {1506, 27}, {1504, 27}});
}

MaskToolMode::MaskToolMode(const AbstractViewModelPtr& viewModel)
    : ToolMode(viewModel, ToolFreehandMask, Qt::ArrowCursor, Qt::ArrowCursor) {
    if (InLayerPane())
        RegisterControls({{1500, 22}});
    else
        RegisterControls({{1500, 22}, {1506, 22}, {1504, 22}});
}

OrbitToolMode::OrbitToolMode(QObject* scene, const AbstractViewModelPtr& viewModel)
    : ToolMode(viewModel, ToolOrbit, Qt::ArrowCursor, Qt::ArrowCursor), m_scene(scene) {
    RegisterControls(kObjectControls);
}

void RegisterShortcutActions(const kcore::KtID& owner, const std::vector<int>& ids,
                             const std::shared_ptr<common::ShortcutsController>& controller,
                             QWidget* target) {
    auto* mapper = new QSignalMapper(target);
    for (const int id : ids) {
        auto* action = new QAction(target);
        action->setData(id);
        controller->RegisterAction(id, action, owner);
        target->addAction(action);
        QObject::connect(action, &QAction::triggered, mapper, qOverload<>(&QSignalMapper::map));
        mapper->setMapping(action, id);
    }
    QObject::connect(mapper, SIGNAL(mappedInt(int)), target, SLOT(SlotShortcutTriggered(int)));
}

} // namespace oxel::ui::viewer
