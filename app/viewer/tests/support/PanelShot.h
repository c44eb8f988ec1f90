/*
 * Assembles a project whose shot holds two solid layers, makes it the application document's
 * current project and lays a CompositionModel over it. The member initialisers create the assets
 * and layers, and the constructor then joins them up, so a test starts with a model already
 * initialised. The document and the undo stack belong to the process, not to the shot, which is
 * why the destructor empties the one and detaches the project from the other.
 */
#pragma once
// A small 2D composite shot for the panel and transport tests, the render engine pointed at its
// project.

#include <composition/CompositionModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <model/CommandProcessor.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/SolidAsset.h>

#include <RenderEngine.h>

#include <initializer_list>

namespace viewertest {

using namespace oxel;
using namespace oxel::ui;

// A 2D shot of 720 x 576 square pixels with one solid layer of the frame's size in red, and a
// second, blue solid layer that is switched off.
struct PanelShot {
    PanelShot() {
        document = common::OxelApplication::Instance()->GetDocument();
        document->SetProject(project);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        project->Assets().AddAsset(red);
        project->Assets().AddAsset(blue);
        project->Assets().AddAsset(shot);
        // Both layers are attached to the shot and stretched to its frame count before they are
        // added, so neither ends before the shot does.
        for (const auto& layer : {redLayer, blueLayer}) {
            layer->SetParentComposition(shot);
            layer->SetEndFrame(shot->Settings().FrameCount());
            shot->AddLayer(layer);
        }
        redLayer->SetName(L"Red");
        blueLayer->SetName(L"Blue");
        blueLayer->SetVisible(false);
        model = std::make_shared<composition::CompositionModel>(document, shot);
        model->Initialize();
        apptest::UseEngine(document, project);
    }
    ~PanelShot() {
        // Commands left on the shared stack would outlive this shot and reach the next test.
        common::CommandProcessor::Instance().GetUndoStack()->clear();
        document->SetProject(nullptr);
    }
    void Select(std::initializer_list<project::LayerPtr> layers) {
        QList<kcore::KtID> ids;
        for (const auto& layer : layers)
            ids.append(layer->ID());
        // With no layers given, the selection stays empty and the current item is a null ID;
        // otherwise the first layer listed becomes the current one.
        common::CommonModel::SelectionByType selection;
        if (!ids.isEmpty())
            selection.insert(common::DataTypeAssetLayer, ids);
        model->Select(selection, common::DataTypeAssetLayer, ids.isEmpty() ? kcore::KtID() : ids.front());
    }

    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::SolidAssetPtr red =
        project::SolidAsset::Create(L"Red", {1.0f, 0.0f, 0.0f, 1.0f}, 720, 576, project::PAR_Square);
    project::SolidAssetPtr blue =
        project::SolidAsset::Create(L"Blue", {0.0f, 0.0f, 1.0f, 1.0f}, 720, 576, project::PAR_Square);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 50);
    // Members initialise in declaration order, so the solids must stay declared above the layers
    // made from them.
    project::AssetLayerPtr redLayer = project::AssetLayer::Create(red);
    project::AssetLayerPtr blueLayer = project::AssetLayer::Create(blue);
    composition::CompositionModelPtr model;
};

} // namespace viewertest
