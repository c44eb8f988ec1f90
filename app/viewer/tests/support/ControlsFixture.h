/*
 * Opens a view model on the shot, for its layer pane or its composition pane, and builds the
 * control manager on top of it. Adopt, Top, Select, Pane and Drag work through these two objects,
 * which are null until Open has run. Top makes a control and hands it to the manager, Pane turns
 * layer positions into pane pixels, and Drag feeds such pixels to the manager as mouse events. The
 * free helpers then read property values back and compare them.
 */
#pragma once
// A composite-shot pane over the composition kit's shot, flat at zoom 1 so that pane pixels and
// layer pixels are one to one, with its control manager; controls are made on it and driven
// through the manager as the pane's tools drive them, and undo goes through the real processor.

#include <viewer/CompositionViewModel.h>
#include <viewer/Control.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/LayerViewModel.h>
#include <viewer/SelectionManager.h>

#include "CompositionTestKit.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <model/CommandProcessor.h>

#include <QPoint>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>

namespace viewertest {

using namespace comptest;
using namespace oxel::ui::viewer;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;

// boost::get throws when the property holds another type, so a wrong key or type fails the test
// instead of yielding a wrong value.
inline KtPoint2_32f Point2(const project::PropertyManager& properties, const char* key, int time = 0) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return boost::get<KtPoint2_32f>(properties.ValueAtTime(key, time, noEngine, nullptr));
}
inline KtVector2_32f Vector2(const project::PropertyManager& properties, const char* key, int time = 0) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return boost::get<KtVector2_32f>(properties.ValueAtTime(key, time, noEngine, nullptr));
}
// Each axis is checked by itself: (0.009, 0.009) off passes at 0.01, though the points are about
// 0.0127 apart.
inline bool Near(const KtPoint2_32f& a, const KtPoint2_32f& b, float tolerance = 0.01f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}
inline bool Near(const KtVector2_32f& a, const KtVector2_32f& b, float tolerance = 0.01f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

class PaneFixture : public ShotFixture {
public:
    // Call once the shot holds what the test needs.
    void Open(bool layerPane = false) {
        Start();
        apptest::UseEngine(document, project);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        for (const project::LayerPtr& layer : shot->Layers())
            layer->SetEndFrame(250);
        if (layerPane) {
            AddSinglePane(shot->LayerPanelState());
            const auto layerModel = std::make_shared<LayerViewModel>(model, 0, nullptr);
            layerModel->SetLayer(asset);
            // The layer has to be set first: the viewport takes its size from the model's width
            // and height.
            layerModel->SetViewportSize(layerModel->Width(), layerModel->Height());
            viewModel = layerModel;
        } else {
            AddSinglePane(shot->ViewerPanelState());
            viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
            viewModel->CreateView(unsigned(shot->Width()), unsigned(shot->Height()), 2);
            viewModel->SetViewportSize(shot->Width(), shot->Height());
        }
        manager = std::make_unique<ControlManager>(viewModel);
    }
    ~PaneFixture() {
        // The modifiers source isn't a member of the fixture, so one set by a test would outlast
        // it. The manager then goes while the view model still stands.
        SetKeyboardModifiersSource(nullptr);
        manager.reset();
    }

    // A top-level control of the manager, as Populate makes them.
    ControlPtr Adopt(const ControlPtr& control) {
        // The control has to enter both the top-level list and the manager's register.
        manager->TopLevelControls().push_back(control);
        manager->Register(control);
        return control;
    }
    ControlPtr Top(int controlType, const project::LayerPtr& layer) {
        return Adopt(CreateControlOfType(controlType, TimelineObject::Create(layer), manager.get()));
    }
    using Selected = std::vector<std::pair<common::DataType, KtID>>;
    // Ids are grouped by type, in the order given, into a new selection; the manager is refreshed
    // after the view model has it.
    void Select(const Selected& objects) {
        ViewSelection::Hash selection;
        for (const auto& [type, id] : objects)
            selection[type].append(id);
        viewModel->SetSelection(selection);
        manager->Refresh();
    }
    // A point from the layer's centre, in pane pixels.
    QPoint Pane(const project::LayerPtr& layer, const KtPoint2_32f& centred) const {
        // The probe only lends its conversions and isn't adopted. The point goes from centred to
        // local, to world, to widget, and is then rounded to the nearest pixel, halves away from
        // zero.
        const Control probe(manager.get(), TimelineObject::Create(layer), ControlPlain, 6);
        const KtPoint2_32f local = probe.FromCentred(centred);
        const KtPoint2_32f w = probe.WorldToWidget(
            kcore::matl::TransformPoint3(probe.WorldTransformation(), KtPoint3_32f(local.x, local.y, 0)));
        return QPoint(int(std::lround(w.x)), int(std::lround(w.y)));
    }
    // Press, one move per step, release, all through the manager.
    void Drag(const QPoint& from, std::initializer_list<QPoint> steps,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier, int button = Qt::LeftButton) {
        state.Press(from.x(), from.y(), button, modifiers);
        manager->MousePress(&state, KtID());
        for (const QPoint& p : steps) {
            state.Move(p.x(), p.y(), modifiers);
            manager->MouseMove(&state);
        }
        // With no steps the release falls on the press point, which makes a plain click without a
        // move.
        const QPoint end = steps.size() ? *(steps.end() - 1) : from;
        state.Release(end.x(), end.y(), button, modifiers);
        manager->MouseRelease(&state);
    }
    // The children's control types, in order.
    static std::vector<int> Types(const ControlPtr& control) {
        // A null control gives an empty list, so a comparison fails without a crash. Only direct
        // children are listed.
        std::vector<int> types;
        if (control)
            for (const ControlPtr& child : control->Children())
                types.push_back(child->Type());
        return types;
    }
    common::CommandProcessor& Processor() { return common::CommandProcessor::Instance(); }

    std::shared_ptr<ShotViewModel> viewModel;
    std::unique_ptr<ControlManager> manager;
    MouseState state;
};

} // namespace viewertest
