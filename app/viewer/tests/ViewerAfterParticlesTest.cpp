// The viewer after a particle shot with a layer and a box deflector, put in as the property tree's
// buttons and type list do while the shot is shown, both selected so that their wire frames draw as
// the pane's controls, in one pane and in the four views: the shot shows its ground and the wire
// frames, and its panes' GL contexts hold between paints what the first shot's pane held; the next
// shot shown (words over a red solid) is drawn as before it, on the render lane and inline.

#include <GL/glew.h>

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include "PanelShot.h"

#include <composition/ObjectListCommands.h>
#include <composition/ParticleTypeCommands.h>
#include <composition/PropertyDataCommands.h>

#include <kit/ShortcutsController.h>
#include <model/CommandProcessor.h>
#include <model/CommonModel.h>
#include <model/DataType.h>
#include <model/TreeItem.h>

#include <project/CameraLayer.h>
#include <project/Effect3DLayer.h>
#include <project/PanelRenderState.h>
#include <project/PropertyKeys.h>
#include <project/TextLayer.h>
#include <pyrel/Deflector.h>
#include <pyrel/Force.h>
#include <pyrel/Particle3DEffect.h>

#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QOpenGLWidget>
#include <QTest>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;
using kcore::matl::KtPoint3_32f;
using Panel = project::PanelRenderState;

QImage PaneImage(const ViewPtr& pane) {
    return static_cast<QOpenGLWidget*>(pane->Widget()->viewport())->grabFramebuffer();
}

// Clear of the middle, where the words and a selected layer's controls are drawn.
QColor Probe(const QImage& picture) {
    return picture.pixelColor(picture.width() * 3 / 10, picture.height() * 7 / 10);
}

bool Red(const QColor& c) {
    return c.red() >= 250 && c.green() <= 4 && c.blue() <= 4;
}

// Samples of the picture, every step pixels each way, that pass.
template <typename Pass> int Count(const QImage& picture, int step, Pass pass) {
    int n = 0;
    for (int y = 0; y < picture.height(); y += step)
        for (int x = 0; x < picture.width(); x += step)
            n += pass(picture.pixelColor(x, y)) ? 1 : 0;
    return n;
}

int WhitePixels(const QImage& picture) {
    return Count(picture, 2,
                 [](const QColor& c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; });
}

// What the pane's context holds between paints of the state that a draw inherits and the pane's
// own draws do not all set: bindings, stacks, switches, masks, pixel transfer, attribute arrays.
std::string PaneGlState(const ViewPtr& pane) {
    auto* widget = static_cast<QOpenGLWidget*>(pane->Widget()->viewport());
    widget->makeCurrent();
    std::string out;
    const auto integers = [&](const char* name, GLenum e, int n = 1) {
        GLint v[4] = {};
        glGetIntegerv(e, v);
        out += std::string(name) + "=";
        for (int k = 0; k < n; ++k)
            out += std::to_string(v[k]) + (k + 1 < n ? "," : " ");
    };
    const auto enabled = [&](const char* name, GLenum e) {
        out += std::string(name) + "=" + std::to_string(int(glIsEnabled(e))) + " ";
    };
    integers("program", GL_CURRENT_PROGRAM);
    integers("unpack-buffer", GL_PIXEL_UNPACK_BUFFER_BINDING);
    integers("pack-buffer", GL_PIXEL_PACK_BUFFER_BINDING);
    integers("array-buffer", GL_ARRAY_BUFFER_BINDING);
    integers("element-buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING);
    integers("vertex-array", GL_VERTEX_ARRAY_BINDING);
    integers("modelview-depth", GL_MODELVIEW_STACK_DEPTH);
    integers("projection-depth", GL_PROJECTION_STACK_DEPTH);
    integers("texture-depth", GL_TEXTURE_STACK_DEPTH);
    integers("polygon-mode", GL_POLYGON_MODE, 2);
    integers("colour-mask", GL_COLOR_WRITEMASK, 4);
    integers("active-texture", GL_ACTIVE_TEXTURE);
    integers("unpack-alignment", GL_UNPACK_ALIGNMENT);
    integers("unpack-row-length", GL_UNPACK_ROW_LENGTH);
    integers("unpack-skip-rows", GL_UNPACK_SKIP_ROWS);
    integers("unpack-skip-pixels", GL_UNPACK_SKIP_PIXELS);
    integers("blend", GL_BLEND_SRC_RGB);
    integers("blend-destination", GL_BLEND_DST_RGB);
    integers("blend-equation", GL_BLEND_EQUATION_RGB);
    integers("depth-function", GL_DEPTH_FUNC);
    enabled("depth-test", GL_DEPTH_TEST);
    enabled("scissor-test", GL_SCISSOR_TEST);
    enabled("blending", GL_BLEND);
    enabled("cull-face", GL_CULL_FACE);
    enabled("alpha-test", GL_ALPHA_TEST);
    enabled("stencil-test", GL_STENCIL_TEST);
    enabled("texture-2d", GL_TEXTURE_2D);
    enabled("texture-3d", GL_TEXTURE_3D);
    enabled("texture-rectangle", GL_TEXTURE_RECTANGLE);
    enabled("texture-cube", GL_TEXTURE_CUBE_MAP);
    enabled("rasteriser-discard", GL_RASTERIZER_DISCARD);
    enabled("logic-op", GL_COLOR_LOGIC_OP);
    enabled("alpha-to-coverage", GL_SAMPLE_ALPHA_TO_COVERAGE);
    enabled("program-point-size", GL_PROGRAM_POINT_SIZE);
    enabled("line-smooth", GL_LINE_SMOOTH);
    for (GLuint a = 0; a < 9; ++a) {
        GLint on = 0;
        glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        out += "attribute" + std::to_string(a) + "=" + std::to_string(on) + " ";
    }
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    out += "line-width=" + std::to_string(lineWidth);
    widget->doneCurrent();
    return out;
}

// The lane or inline, and the layout the particle shot is shown in.
using Case = std::tuple<bool, Panel::LayoutType>;

// PanelShot's red shot with white words over it, and a 3D shot of the same size: a green ground
// plane, a camera, and a particle effect with gravity, to which the test gives the deflectors.
class AfterParticles : public ::testing::TestWithParam<Case>, public viewertest::PanelShot {
protected:
    void SetUp() override {
        qputenv("LORVEX_VIEWER_LANE", std::get<0>(GetParam()) ? "1" : "0");
        AddWords();
        BuildParticleShot();
        window = std::make_unique<QWidget>();
        window->resize(700, 560);
        window->move(0, 0);
        auto* layout = new QGridLayout(window.get());
        viewer = new ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        layout->addWidget(viewer);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        if (HasFailure()) {
            const QString file = QDir::temp().filePath(
                QStringLiteral("after-particles-%1.png")
                    .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                             .replace('/', '-')));
            window->grab().save(file);
            std::cerr << "screenshot: " << file.toStdString() << "\n";
        }
        window.reset();
        QTest::qWait(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("LORVEX_VIEWER_LANE");
    }
    void AddWords() {
        words = project::TextLayer::Create(L"Words", 500, 120);
        auto format = std::make_shared<project::TextLayer::Format>();
        format->Family = L"DejaVu Sans";
        format->Style = L"DejaVu Sans";
        format->Size = 60;
        format->FillColor = kcore::KtColorRGBA_32f{1, 1, 1, 1};
        const project::TextLayer::FormatPtr& shared = words->GetOrAddFormat(format);
        words->AppendToken(
            project::TextLayer::CreateParagraphToken(project::TextLayer::Left, kcore::KtID::Generate()));
        for (const char c : std::string("WWWWWWW"))
            words->AppendToken(project::TextLayer::CreateCharToken(static_cast<unsigned short>(c), shared,
                                                                   kcore::KtID::Generate()));
        words->SetParentComposition(shot);
        words->SetEndFrame(shot->Settings().FrameCount());
        shot->InsertLayer(0, words);
        model->Initialize();
    }
    void BuildParticleShot() {
        project->Assets().AddAsset(green);
        project->Assets().AddAsset(particleShot);
        particleShot->Settings().SetPixelAspectRatio(project::PAR_Square);
        particleShot->ViewerPanelState().SetLayout(std::get<1>(GetParam()));
        const auto place = [&](const project::LayerPtr& layer) {
            layer->SetParentComposition(particleShot);
            layer->SetEndFrame(particleShot->Settings().FrameCount());
            particleShot->AddLayer(layer);
        };
        ground->SetDimensions(project::LayerDimensions::Plane3D);
        ground->Animation().SetStaticValue(project::keys::kRotationX, 90.0f);
        ground->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 100, 0));
        place(ground);
        place(project::CameraLayer::Create(L"Camera", 0, 1080, 1000, 0));
        gravity->SetParentID(effect->ID());
        effect->AddForce(gravity);
        place(project::Effect3DLayer::Create(effect, L"Particles"));
        particleModel = std::make_shared<composition::CompositionModel>(document, particleShot);
        particleModel->Initialize();
    }
    // As the Deflectors row's button inserts a box and the collider's type list and layer list
    // make the second one a layer deflector on the ground; both hide the particles behind them.
    void InsertDeflectors() {
        auto& commands = common::CommandProcessor::Instance();
        box->Shape()->Animation().SetStaticValue("width", 300.0f);
        box->Shape()->Animation().SetStaticValue("height", 150.0f);
        box->Shape()->Animation().SetStaticValue("depth", 200.0f);
        box->Shape()->Animation().SetStaticValue("mask", true);
        commands.Push(new composition::InsertDeflectorCmd(particleModel, effect, box, 0));
        QCoreApplication::processEvents();
        commands.Push(new composition::InsertDeflectorCmd(particleModel, effect, onGround, 1));
        QCoreApplication::processEvents();
        const pyrel::ColliderPtr layerCollider = pyrel::Collider::Create(pyrel::Collider::Layer);
        layerCollider->Animation().SetStaticValue("mask", true);
        commands.Push(new composition::SetDeflectorColliderCmd(particleModel, onGround, layerCollider));
        QCoreApplication::processEvents();
        commands.Push(new composition::SetStaticPropertyDataCmd(
            particleModel, common::DataTypeDeflectorCollider,
            particleModel->ObjectAsVariant(layerCollider->ID()), common::TreeItem::ControlLayer, "layerID",
            QVariant::fromValue(ground->ID())));
        QCoreApplication::processEvents();
    }
    // Both colliders selected, as a click on their rows in the property tree selects them.
    void SelectDeflectors() {
        const QList<kcore::KtID> ids{onGround->Shape()->ID(), box->Shape()->ID()};
        common::CommonModel::SelectionByType selection;
        selection.insert(common::DataTypeDeflectorCollider, ids);
        particleModel->Select(selection, common::DataTypeDeflectorCollider, ids.front());
    }
    ViewPtr Pane(int i = 0) const { return viewer->Controller()->Panes()[std::size_t(i)]; }
    // The pane of the shot's camera: the only one, or the last of the four views.
    ViewPtr CameraPane() const { return Pane(int(viewer->Controller()->Panes().size()) - 1); }
    bool Shows(const ViewPtr& pane, const std::function<bool(const QImage&)>& pass,
               int milliseconds = 15000) {
        return kittest::WaitFor([&] { return pass(PaneImage(pane)); }, milliseconds);
    }

    project::SolidAssetPtr green =
        project::SolidAsset::Create(L"Ground", {0.0f, 1.0f, 0.0f, 1.0f}, 720, 576, project::PAR_Square);
    project::CompositionAssetPtr particleShot =
        project::CompositionAsset::Create(L"Particles", project::AudioVideoSettings::Preset_PAL, 50);
    project::AssetLayerPtr ground = project::AssetLayer::Create(green);
    std::shared_ptr<pyrel::Particle3DEffect> effect = std::static_pointer_cast<pyrel::Particle3DEffect>(
        pyrel::Particle3DEffect::Create(pyrel::EmitterShape::Point));
    pyrel::DeflectorPtr box = pyrel::Deflector::Create(pyrel::Collider::Cuboid);
    pyrel::DeflectorPtr onGround = pyrel::Deflector::Create(pyrel::Collider::Cuboid);
    pyrel::ForcePtr gravity =
        pyrel::Force::Create(pyrel::Collider::Global, pyrel::ForceStrategy::Directional);
    project::TextLayerPtr words;
    composition::CompositionModelPtr particleModel;
    std::unique_ptr<QWidget> window;
    ViewerPanelWidget* viewer = nullptr;
};

TEST_P(AfterParticles, TheParticleShotShowsItsGroundAndTheNextShotIsDrawnAsBeforeIt) {
    viewer->SetComposition(model);
    ASSERT_TRUE(viewer->Controller() && !viewer->Controller()->Panes().empty());
    ASSERT_TRUE(Shows(Pane(), [](const QImage& p) { return Red(Probe(p)) && WhitePixels(p) > 300; }))
        << "a fresh pane draws the words over red: " << Probe(PaneImage(Pane())).name().toStdString() << ", "
        << WhitePixels(PaneImage(Pane())) << " white";
    const int wordsBefore = WhitePixels(PaneImage(Pane()));
    const std::string stateBefore = PaneGlState(Pane());

    viewer->SetComposition(particleModel);
    ASSERT_TRUE(viewer->Controller() && !viewer->Controller()->Panes().empty());
    QTest::qWait(300);
    InsertDeflectors();
    SelectDeflectors();
    for (const int frame : {0, 12, 25}) {
        particleShot->SetCurrentTimeIndicator(frame);
        particleModel->NotifyDataChanged(common::DataTypeCompositionAsset, particleShot->ID(),
                                         common::DataFieldCompositionCti, 1, QVariant());
        QTest::qWait(200);
    }
    // Far more green than the controls' handles cover.
    EXPECT_TRUE(Shows(CameraPane(), [](const QImage& p) {
        return Count(p, 4, [](const QColor& c) { return c.green() > 120 && c.red() < 60 && c.blue() < 60; }) >
               200;
    })) << "the particle shot shows its green ground";
    const auto wireFrame = [](const QImage& p) {
        return Count(p, 1, [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }) >
               100;
    };
    for (std::size_t i = 0; i < viewer->Controller()->Panes().size(); ++i) {
        EXPECT_TRUE(Shows(Pane(int(i)), wireFrame, 5000)) << "the deflectors' wire frames in pane " << i;
        // Between paints, as the words' pane was.
        EXPECT_EQ(PaneGlState(Pane(int(i))), stateBefore) << "pane " << i;
    }

    viewer->SetComposition(model);
    EXPECT_TRUE(
        Shows(Pane(),
              [&](const QImage& p) { return Red(Probe(p)) && std::abs(WhitePixels(p) - wordsBefore) < 20; }))
        << "the words over red after the particle shot: " << Probe(PaneImage(Pane())).name().toStdString()
        << ", " << WhitePixels(PaneImage(Pane())) << " white against " << wordsBefore;
}

INSTANTIATE_TEST_SUITE_P(OnTheLaneAndInline, AfterParticles,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(Panel::LayoutOne, Panel::LayoutFour)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(std::get<0>(info.param) ? "Lane" : "Inline") +
                                    (std::get<1>(info.param) == Panel::LayoutOne ? "OneView" : "FourViews");
                         });

} // namespace
