#pragma once
// What the manipulator suites share: a composite-shot pane whose viewport is its canvas (zoom 1,
// no pan, square pixels; flat world (0, 0) is the pane's centre, y up) over the test shot with a 200 x 100
// solid layer added, drags through the pane's control manager with hand-made pointer records, the undo stack,
// and read-backs of what a control draws into a real pane.

#include <GL/glew.h>

#include <viewer/CompositionViewModel.h>
#include <viewer/Control.h>
#include <viewer/ControlManager.h>
#include <viewer/MouseState.h>

#include "CompositionTestKit.h"
#include "PaneHarness.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <project/SolidAsset.h>

#include <QImage>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace viewertest {

using PanelState = oxel::project::PanelRenderState;

class ManipulatorFixture : public ::testing::Test, public comptest::ShotFixture {
protected:
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 576;

    explicit ManipulatorFixture(PanelState::ViewType view = PanelState::View2D) {
        Start();
        apptest::UseEngine(document, project);
        shot->Settings().SetPixelAspectRatio(oxel::project::PAR_Square);
        AddSinglePane(shot->ViewerPanelState(), view);
        project->Assets().AddAsset(solid);
        layer = oxel::project::AssetLayer::Create(solid);
        layer->SetName(L"Solid");
        AddLayer(layer);
        for (const oxel::project::LayerPtr& each : shot->Layers())
            each->SetEndFrame(250);
        viewModel = std::make_shared<oxel::ui::viewer::CompositionViewModel>(model, 0, nullptr);
        viewModel->CreateView(unsigned(shot->Width()), unsigned(shot->Height()), 2);
        viewModel->SetViewportSize(shot->Width(), shot->Height());
        manager = std::make_unique<oxel::ui::viewer::ControlManager>(viewModel);
    }

    // Registers a top-level control with the manager, as populating does.
    template <typename C> std::shared_ptr<C> Add(const std::shared_ptr<C>& control) {
        manager->TopLevelControls().push_back(control);
        manager->Register(control);
        return control;
    }
    oxel::ui::viewer::TimelineObjectPtr ObjectOf(const oxel::project::LayerPtr& of) const {
        return oxel::ui::viewer::TimelineObject::Create(of);
    }
    void Select(const oxel::ui::viewer::AbstractViewModel::SelectionByType& selection) {
        viewModel->SetSelection(selection);
    }

    // Press, steps and release through the manager; whether the press was taken.
    bool Drag(const std::vector<QPoint>& path, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        oxel::ui::viewer::MouseState state;
        state.Press(path.front().x(), path.front().y(), Qt::LeftButton, modifiers);
        if (!manager->MousePress(&state, kcore::KtID()))
            return false;
        for (std::size_t i = 1; i < path.size(); ++i) {
            state.Move(path[i].x(), path[i].y(), modifiers);
            manager->MouseMove(&state);
        }
        state.Release(path.back().x(), path.back().y(), Qt::LeftButton, modifiers);
        manager->MouseRelease(&state);
        return true;
    }
    // A pointer move with no button, which marks the control under it as hovered.
    void Hover(int x, int y) {
        oxel::ui::viewer::MouseState state;
        state.Move(x, y, Qt::NoModifier);
        manager->MouseMove(&state);
    }

    QUndoStack& Stack() { return *oxel::ui::common::CommandProcessor::Instance().GetUndoStack(); }
    template <typename T> static T Static(const oxel::project::LayerPtr& of, const char* key) {
        return boost::get<T>(of->Animation().StaticValue(key));
    }

    // What the controls draw over black, read back (RGBA, rows from the bottom).
    struct Picture {
        std::vector<unsigned char> bytes;
        int width = 0;
        int height = 0;
        // GL pixels (origin bottom left).
        std::vector<int> At(float x, float y) const {
            const int px = int(x), py = int(y);
            if (px < 0 || py < 0 || px >= width || py >= height)
                return {0, 0, 0, 0};
            const unsigned char* p = &bytes[std::size_t(4 * (py * width + px))];
            return {p[0], p[1], p[2], p[3]};
        }
        void SaveAs(const char* name) const {
            apptest::PaneHarness::Save(
                QImage(bytes.data(), width, height, QImage::Format_RGBA8888).mirrored(), name);
        }
    };
    Picture Draw(const std::function<void()>& render) {
        Picture picture;
        picture.width = kWidth;
        picture.height = kHeight;
        picture.bytes.resize(std::size_t(kWidth * kHeight * 4));
        apptest::PaneHarness pane(kWidth, kHeight);
        pane.Draw([&](unsigned) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            render();
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.bytes.data());
        });
        return picture;
    }
    static bool Near(const std::vector<int>& pixel, int r, int g, int b, int tolerance = 3) {
        return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
               std::abs(pixel[2] - b) <= tolerance;
    }

    oxel::project::SolidAssetPtr solid = oxel::project::SolidAsset::Create(
        L"Solid", {0.0f, 0.0f, 1.0f, 1.0f}, 200, 100, oxel::project::PAR_Square);
    oxel::project::AssetLayerPtr layer;
    std::shared_ptr<oxel::ui::viewer::CompositionViewModel> viewModel;
    std::unique_ptr<oxel::ui::viewer::ControlManager> manager;
};

} // namespace viewertest
