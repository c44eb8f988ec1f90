// The effects screen's layout text (reading, repair, validation, the storage form and the built-in
// default) and the screen that builds it and carries out docking requests, on the X server with
// the application's real signal hub and window-system model.

#include "WidgetTestSupport.h"

#include <common/application/ProjectFile.h>
#include <common/formats/ScreenXmlException.h>
#include <docking/AbstractPanel.h>
#include <docking/Container.h>
#include <docking/ContainerGroup.h>
#include <docking/ContainerLayout.h>
#include <docking/ContainerManager.h>
#include <docking/PanelOverlay.h>
#include <docking/ScreenDropEdgeOverlay.h>
#include <docking/Tab.h>
#include <docking/TabBar.h>
#include <docking/WindowSystemModel.h>
#include <kit/FloatingTitleBar.h>
#include <kit/WindowStateButton.h>
#include <panels/EffectsPanelManager.h>
#include <screens/EffectsLayoutMarshall.h>
#include <screens/EffectsScreen.h>
#include <window/MainAppWindow.h>

#include <ProgramUnderTest.h>
#include <SettingsSandbox.h>

#include <QContextMenuEvent>
#include <QDataStream>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace oxel::ui;
using kcore::KtID;

namespace {

void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString BuiltIn() {
    QFile file(":/Data/XML/DefaultScreenLayout.xml");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

struct Nodes {
    QWidget host;
    WindowSystemModelPtr model = WindowSystemModel::Create();
    std::shared_ptr<ContainerManager> containers = std::make_shared<ContainerManager>(model);
    std::shared_ptr<EffectsPanelManager> panels = std::make_shared<EffectsPanelManager>(&host, model);
    EffectsLayoutMarshall marshall{nullptr, model, containers, panels};

    // The error text of reading, repairing and validating text; empty when it loads.
    QString Load(const QString& text) {
        try {
            marshall.ReadScreen(text);
            marshall.ApplyOpenCompositeShots({}, false, false);
            marshall.Validate();
        } catch (const common::ScreenXmlException& e) {
            return e.Text();
        }
        return QString();
    }
};

QString Panel(int type, bool current = true, bool active = false) {
    return QString("<Panel Type=\"%1\" IsCurrentPanel=\"%2\" IsActive=\"%3\"/>")
        .arg(type)
        .arg(current ? 1 : 0)
        .arg(active ? 1 : 0);
}

// A valid version-1 layout: one container per required panel, Sequence active.
QString Layout(const QString& extra = QString(), const QString& screenAttributes = "Version=\"1\"") {
    return QString("<Screen %1><ScreenLayout Orientation=\"1\" Spacing=\"0\">"
                   "<Container HasFocus=\"0\" Stretch=\"1\">%2%3</Container>"
                   "<Container HasFocus=\"0\" Stretch=\"1\">%4%5</Container>"
                   "<Container HasFocus=\"1\" Stretch=\"1\">%6</Container>%7"
                   "</ScreenLayout></Screen>")
        .arg(screenAttributes, Panel(1), Panel(128, false), Panel(32), Panel(512, false),
             Panel(16, true, true), extra);
}

// Tag, Stretch and children of every layout item, in order: "C0.55[1,2,1024,2048]".
QString Shape(const QDomElement& layout) {
    QStringList items;
    for (QDomElement e = layout.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == "Container") {
            QStringList types;
            for (QDomElement p = e.firstChildElement("Panel"); !p.isNull(); p = p.nextSiblingElement("Panel"))
                types << p.attribute("Type");
            items << "C" + e.attribute("Stretch") + "[" + types.join(',') + "]";
        } else if (e.tagName() == "ContainerGroup") {
            const QDomElement inner = e.firstChildElement("ContainerLayout");
            items << "G" + e.attribute("Stretch") + "o" + inner.attribute("Orientation") + "(" +
                         Shape(inner) + ")";
        }
    }
    return items.join(' ');
}

QString Shape(const QString& text) {
    QDomDocument document;
    EXPECT_TRUE(document.setContent(text)) << text.toStdString();
    return Shape(document.documentElement().firstChildElement("ScreenLayout"));
}

// The panels that became active, in order.
struct ActiveNotices : WindowSystemModelObserver {
    explicit ActiveNotices(const WindowSystemModelPtr& model) { SetModel(model); }
    QList<KtID> ids;
    void OnDataChanged(const common::CommonModel::Notification& n) override {
        if (int(n.type) == DataTypePanel && int(n.field) == FieldPanelActive)
            ids << n.id;
    }
};

const QString kDefaultShape = "C0.55[1,2,1024,2048] G2o2(G1o1(C0.51[4,128,256] C1.49[32,512]) C0.61[16])";

// A valid layout whose last container lies inside count nested container groups, two elements a
// group.
QString NestedGroups(int count) {
    const QString group = "<ContainerGroup Stretch=\"1\"><ContainerLayout Orientation=\"1\" Spacing=\"0\" "
                          "MarginsLeft=\"0\" MarginsTop=\"0\" MarginsRight=\"0\" MarginsBottom=\"0\">";
    return Layout(group.repeated(count) + "<Container HasFocus=\"0\" Stretch=\"1\">" + Panel(2) +
                  "</Container>" + QString("</ContainerLayout></ContainerGroup>").repeated(count));
}

} // namespace

TEST(ScreenLayoutXml, ReadingAndValidationFailWithTheirTexts) {
    struct Case {
        const char* name;
        QString text;
        QString error;
    };
    const QString c = "<Container HasFocus=\"0\" Stretch=\"1\">%1</Container>";
    const std::vector<Case> cases{
        {"valid", Layout(), ""},
        {"focus text", Layout().replace("HasFocus=\"0\"", "HasFocus=\"true\""), "Attribute conversion error"},
        {"orientation 3", Layout().replace("Orientation=\"1\"", "Orientation=\"3\""),
         "Invalid attribute value"},
        {"type 3", Layout(c.arg(Panel(3))), "Invalid attribute value"},
        {"timeline without shot", Layout(c.arg(Panel(64))), "Missing attribute"},
        {"type 8 cannot be built", Layout(c.arg(Panel(8))), "Failed to load panel"},
        {"two active", Layout(c.arg(Panel(2, true, true))), "Two panels are active"},
        {"no active", Layout().replace("IsActive=\"1\"", "IsActive=\"0\""), "No active panel found"},
        {"no text panel", Layout().replace("Type=\"128\"", "Type=\"256\""), "Concrete panel type not found"},
        {"no current panel", Layout(c.arg(Panel(2, false))), "Failed to validate Effects Screen"},
        {"empty container", Layout(c.arg("")), "Failed to validate Effects Screen"},
        {"newer version", Layout({}, "Version=\"2\""), "Invalid version"},
        {"cut short", Layout().left(Layout().indexOf("</Container>")), "Failed to load container panels"},
        {"floating without current",
         Layout().replace("</Screen>", "<FloatingWindow HasFocus=\"0\" Geometry=\"\">" + Panel(2, false) +
                                           "</FloatingWindow></Screen>"),
         "Floating container doesn't have a current panel"},
    };
    for (const Case& test : cases) {
        Nodes nodes;
        EXPECT_EQ(nodes.Load(test.text), test.error) << test.name;
    }
}

TEST(ScreenLayoutXml, NestingBeyondTheLimitIsRefusedByEveryLayoutReader) {
    // 3,000 groups crashed the effects screen: the layout is read, repaired and written back by
    // recursion, one level or more a group. Here the screen lies at depth 1, so the text nesting
    // limit alone would take two groups more than a project file, where it lies at depth 3, holds.
    const int deepestInText = (oxel::project::xml::kMaxElementDepth - 4) / 2;
    struct Case {
        const char* name;
        QString text;
        QString error; // of the layout reader
        bool refused;  // by the other readers too
    } cases[] = {
        {"the deepest groups a project file holds", NestedGroups(common::kMaxContainerGroupLevel), "", false},
        {"one group deeper", NestedGroups(common::kMaxContainerGroupLevel + 1), "Failed to load layout",
         false},
        {"the deepest the nesting limit takes", NestedGroups(deepestInText), "Failed to load layout", false},
        {"one group deeper still", NestedGroups(deepestInText + 1), "Failed to load Effects Screen", true},
        {"3,000 groups", NestedGroups(3000), "Failed to load Effects Screen", true},
        {"100,000 elements deep",
         Layout(QString("<Deep>").repeated(100000) + QString("</Deep>").repeated(100000)),
         "Failed to load Effects Screen", true},
    };
    const QString shots = "<OpenCompositeShots Version=\"0\" TimelineType=\"1200\">%1</OpenCompositeShots>";
    apptest::WorkingFolder folder;
    const QString builtIn = WindowSystemModel::DefaultLayoutXml();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nodes nodes;
        EXPECT_EQ(nodes.Load(c.text), c.error);
        if (c.refused) {
            EXPECT_THROW(EffectsLayoutMarshall::ReadOpenCompositeShots(shots.arg(c.text)),
                         common::ScreenXmlException);
        }
        // The storage form of a refused text is the text itself, as for one that does not parse.
        EXPECT_EQ(StripLayoutForStorage(c.text) == c.text, c.refused);
        EXPECT_EQ(MarkSequencePanelActive(c.text) == c.text, c.refused);
        // A custom default beside the program: the built-in one replaces a refused text.
        ASSERT_TRUE(folder.Write("customScreenXml.xml", c.text.toUtf8()));
        EXPECT_EQ(WindowSystemModel::DefaultLayoutXml() == builtIn, c.refused);
    }
}

TEST(ScreenLayoutXml, OldVersionsGetTheirMissingPanelsAndEmptyGroupsGo) {
    Nodes nodes;
    const QString group = "<ContainerGroup Stretch=\"1\"><ContainerLayout Orientation=\"2\" Spacing=\"-3\" "
                          "MarginsLeft=\"-1\" MarginsTop=\"0\" MarginsRight=\"0\" MarginsBottom=\"0\"/>"
                          "</ContainerGroup><ContainerGroup Stretch=\"1\"/>";
    ASSERT_EQ(nodes.Load(Layout(group, "")), "");
    EXPECT_EQ(nodes.marshall.Version(), 0);
    const auto& root = nodes.marshall.Root();
    EXPECT_EQ(root->children.size(), 3u); // the two empty groups are gone
    const auto typesOf = [&](int anchor) {
        QList<int> types;
        for (const auto& [id, panel] : nodes.marshall.PanelTable())
            if (panel->owner ==
                nodes.marshall.PanelTable().at(nodes.marshall.FindPanelNode(anchor, {}))->owner)
                types << panel->Type;
        std::sort(types.begin(), types.end());
        return types;
    };
    EXPECT_EQ(typesOf(1), (QList<int>{1, 128, 1024}));
    EXPECT_EQ(typesOf(32), (QList<int>{32, 512}));
}

TEST(ScreenLayoutXml, TheBuiltInLayoutLoadsWithoutFallback) {
    Nodes nodes;
    EXPECT_EQ(nodes.Load(BuiltIn()), "");
    EXPECT_EQ(Shape(BuiltIn()),
              "C0.55[1,2,1024,2048] G2.0o2(G1.0o1(C0.51[4,128,256] C1.49[32,512]) C0.61[16])");
}

TEST(ScreenLayoutXml, OpenCompositeShotsReadAndRejectTheirFaults) {
    const KtID x = KtID::Generate();
    const QString text = QString("<OpenCompositeShots Version=\"0\" TimelineType=\"1404\" TimelineId=\"%1\">"
                                 "<CompositeShot Name=\"A\" CompositionId=\"%1\"/></OpenCompositeShots>")
                             .arg(QString::fromStdString(x.ToStdString()));
    const OpenCompositeShotsRecord record = EffectsLayoutMarshall::ReadOpenCompositeShots(text);
    EXPECT_EQ(record.TimelineType, 1404);
    EXPECT_EQ(record.TimelineId, x);
    EXPECT_EQ(record.compositions, QList<KtID>{x});
    EXPECT_EQ(EffectsLayoutMarshall::ReadOpenCompositeShots("").TimelineType, 1200);
    for (const QString& bad :
         {QString(text).replace("1404", "1300"), QString(text).replace("Version=\"0\"", "Version=\"1\""),
          QString(text).left(40)})
        EXPECT_THROW(EffectsLayoutMarshall::ReadOpenCompositeShots(bad), common::ScreenXmlException)
            << bad.toStdString();
}

TEST(ScreenLayoutXml, TheStorageFormKeepsNestedGroupsAndMakesSequenceActive) {
    // [E / G(G1(A / C) | G2(B / timeline))]: the timeline goes, the nested groups stay.
    const QString shot = "<Panel Type=\"64\" IsCurrentPanel=\"1\" IsActive=\"1\" CompositionId=\"" +
                         QString::fromStdString(KtID::Generate().ToStdString()) + "\"/>";
    const auto group = [](const QString& orientation, const QString& inside) {
        return "<ContainerGroup Stretch=\"1\"><ContainerLayout Orientation=\"" + orientation +
               "\" Spacing=\"0\" MarginsLeft=\"0\" MarginsTop=\"0\" MarginsRight=\"0\" MarginsBottom=\"0\">" +
               inside + "</ContainerLayout></ContainerGroup>";
    };
    const auto container = [](const QString& panels) {
        return "<Container HasFocus=\"0\" Stretch=\"1\">" + panels + "</Container>";
    };
    const QString text =
        "<Screen Version=\"1\"><ScreenLayout Orientation=\"2\" Spacing=\"0\">" + container(Panel(1)) +
        group("1", group("2", container(Panel(32) + Panel(512, false)) + container(Panel(128))) +
                       group("2", container(Panel(16, true, false)) + container(shot))) +
        "</ScreenLayout><FloatingWindow HasFocus=\"0\" Geometry=\"\">" + shot + "</FloatingWindow></Screen>";
    const QString stored = MarkSequencePanelActive(StripLayoutForStorage(text));
    EXPECT_EQ(Shape(stored), "C1[1] G1o1(G1o2(C1[32,512] C1[128]) G1o2(C1[16]))");
    EXPECT_FALSE(stored.contains("FloatingWindow"));
    Nodes nodes;
    EXPECT_EQ(nodes.Load(stored), "");
    const auto sequence = nodes.marshall.PanelTable().at(nodes.marshall.FindPanelNode(16, {}));
    EXPECT_TRUE(sequence->IsActive);
    EXPECT_TRUE(sequence->IsCurrentPanel);
}

class EffectsScreenTest : public ::testing::Test {
protected:
    apptest::SettingsSandbox sandbox;
    apptest::WorkingFolder folder;
    WindowSystemModelPtr model = WindowSystemModel::Create();

    void TearDown() override { FlushDeletes(); }
};

TEST_F(EffectsScreenTest, BuildsTheDefaultLayoutAndWritesItBack) {
    EffectsScreen screen(nullptr, model);
    screen.resize(1400, 800);
    ASSERT_TRUE(kittest::ShowExposed(screen));
    ContainerLayout* top = screen.TopLayout();
    EXPECT_EQ(top->Orientation(), 1);
    EXPECT_EQ(top->Spacing(), 0);
    EXPECT_EQ(top->MarginLeft(), 5);
    ASSERT_EQ(top->count(), 3); // container, splitter, group
    EXPECT_NE(qobject_cast<Container*>(top->itemAt(0)->widget()), nullptr);
    auto* group = qobject_cast<ContainerGroup*>(top->itemAt(2)->widget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Layout()->Orientation(), 2);
    EXPECT_DOUBLE_EQ(top->StretchAt(2), 2.0);

    const QString saved = screen.SaveXml();
    EXPECT_EQ(Shape(saved), kDefaultShape);
    AbstractPanel* active = screen.GetContainerManager()->ActivePanel();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetPanelType(), common::PanelTypeMedia);
    EXPECT_TRUE(active->IsCurrent());
    EXPECT_TRUE(screen.GetPanelManager()->Panel(common::PanelTypeViewer)->IsCurrent());
    EXPECT_TRUE(screen.GetPanelManager()->Panel(common::PanelTypeEffects)->IsCurrent());
    // Kept with the build's artefacts: what the default layout looks like.
    QDir().mkpath(LORVEX_ARTEFACT_DIR);
    EXPECT_TRUE(kittest::Grab(screen).save(QDir(LORVEX_ARTEFACT_DIR).filePath("effects-screen-default.png")));

    // The written text builds the same screen again.
    model->SetEffectsScreenText(saved);
    EffectsScreen again(nullptr, model);
    EXPECT_EQ(Shape(again.SaveXml()), kDefaultShape);
}

TEST_F(EffectsScreenTest, ALayoutThatCannotBeBuiltGivesTheDefault) {
    for (const QString& text :
         {Layout("<Container HasFocus=\"0\" Stretch=\"1\">" + Panel(8) + "</Container>"),
          QString("<Screen><ScreenLayout"), QString("not xml"), NestedGroups(3000)}) {
        model->SetEffectsScreenText(text);
        EffectsScreen screen(nullptr, model);
        EXPECT_EQ(Shape(screen.SaveXml()), kDefaultShape) << text.toStdString();
    }
    // A broken custom default falls back to the built-in one.
    for (const QString& custom :
         {QString("<Screen><ScreenLayout Orientation=\"1\" Spacing=\"0\"/></Screen>"), NestedGroups(3000)}) {
        ASSERT_TRUE(folder.Write("customScreenXml.xml", custom.toUtf8()));
        model->SetEffectsScreenText("x");
        EffectsScreen screen(nullptr, model);
        EXPECT_EQ(Shape(screen.SaveXml()), kDefaultShape);
    }
}

TEST_F(EffectsScreenTest, FloatingWindowsComeBackOnTheScreen) {
    // The saved geometry of a 400 x 300 window, with every rectangle and the maximised flag changed.
    QWidget sample;
    sample.setGeometry(100, 100, 400, 300);
    const auto blob = [&](const QRect& rect, bool maximised) {
        QByteArray saved = sample.saveGeometry();
        QDataStream in(saved);
        in.setVersion(QDataStream::Qt_4_0);
        quint32 magic = 0;
        quint16 major = 0, minor = 0;
        QRect frame, normal, geometry;
        qint32 screenNumber = 0, screenWidth = 0;
        quint8 wasMaximised = 0, fullScreen = 0;
        in >> magic >> major >> minor >> frame >> normal >> screenNumber >> wasMaximised >> fullScreen >>
            screenWidth >> geometry;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_0);
        out << magic << major << minor << rect << rect << screenNumber << quint8(maximised ? 1 : 0)
            << fullScreen << screenWidth << rect;
        return bytes.toBase64();
    };
    const int huge = 1 << 30;
    struct Case {
        const char* name;
        QByteArray geometry;
        QRect expected; // empty: anywhere on the screen
    } cases[] = {
        {"on the screen", blob(QRect(100, 100, 400, 300), false), QRect(100, 100, 400, 300)},
        // Showing a window this large asked for 8.6 GB and more.
        {"2^30 x 2^30", blob(QRect(0, 0, huge, huge), false), {}},
        {"maximised over 2^30 x 2^30", blob(QRect(0, 0, huge, huge), true), {}},
        {"far off the screen", blob(QRect(-100000, 50000, 400, 300), false), {}},
    };
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->SetEffectsScreenText(Layout().replace(
            "</Screen>", "<FloatingWindow HasFocus=\"0\" Geometry=\"" + QString::fromLatin1(c.geometry) +
                             "\">" + Panel(2) + "</FloatingWindow></Screen>"));
        EffectsScreen screen(nullptr, model);
        Container* floating = screen.GetContainerManager()->FindContainerOfPanel(
            screen.GetPanelManager()->Panel(common::PanelType(2))->GetPanelID());
        ASSERT_NE(floating, nullptr);
        EXPECT_TRUE(desktop.contains(floating->geometry()))
            << floating->geometry().width() << " x " << floating->geometry().height();
        EXPECT_FALSE(floating->isMaximized());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(floating->geometry(), c.expected);
        }
        floating->close();
        FlushDeletes();
    }
}

TEST_F(EffectsScreenTest, DocksBesideContainersAndAlongEdges) {
    model->SetEffectsScreenText(Layout());
    EffectsScreen screen(nullptr, model);
    screen.resize(1200, 700);
    ASSERT_TRUE(kittest::ShowExposed(screen));
    const auto panels = screen.GetPanelManager();
    const auto containers = screen.GetContainerManager();
    ASSERT_EQ(Shape(screen.SaveXml()), "C1[1,128] C1[32,512] C1[16]");

    // Text dropped below the Viewer's container: the layout is horizontal, so a vertical group.
    AbstractPanel* text = panels->Panel(common::PanelTypeText);
    Container* viewer = containers->FindContainerOfPanel(panels->PanelId(common::PanelTypeViewer));
    screen.SlotRemovePanel(containers->FindContainerOfPanel(text->GetPanelID())->GetID(), text);
    screen.SlotCreateNewContainer(viewer->GetID(), 2, text);
    EXPECT_EQ(Shape(screen.SaveXml()), "C1[1] G1o2(C1[32,512] C1[128]) C1[16]");
    EXPECT_TRUE(text->IsActivePanel());

    // Media dropped on the top edge turns the top layout vertical around a group of the rest.
    AbstractPanel* media = panels->Panel(common::PanelTypeMedia);
    const KtID mediaContainer = containers->FindContainerOfPanel(media->GetPanelID())->GetID();
    // As in a real drop, the emptied container is deleted only after the docking.
    screen.SlotRemovePanel(mediaContainer, media);
    screen.SlotDroppedPanelOntoScreenEdge(0, media);
    QCoreApplication::sendPostedEvents(&screen, QEvent::LayoutRequest);
    FlushDeletes();
    EXPECT_EQ(screen.TopLayout()->Orientation(), 2);
    EXPECT_EQ(Shape(screen.SaveXml()), "C1[1] G1o1(G1o2(C1[32,512] C1[128]) C1[16])");

    // Unknown identifiers change nothing; an insert into a missing container docks at the edge.
    const QString before = Shape(screen.SaveXml());
    screen.SlotMoveContainer(KtID::Generate(), 1, KtID::Generate());
    screen.SlotDroppedContainerOntoScreenEdge(1, KtID::Generate());
    screen.SlotUndockContainer(KtID::Generate());
    screen.SlotClosePanel(KtID::Generate());
    EXPECT_EQ(Shape(screen.SaveXml()), before);
}

TEST_F(EffectsScreenTest, UndocksClosesAndReopensPanels) {
    model->SetEffectsScreenText(Layout());
    EffectsScreen screen(nullptr, model);
    screen.resize(1200, 700);
    ASSERT_TRUE(kittest::ShowExposed(screen));
    const auto panels = screen.GetPanelManager();
    const auto containers = screen.GetContainerManager();

    AbstractPanel* layer = panels->Panel(common::PanelTypeLayer);
    const Container* viewerContainer = containers->FindContainerOfPanel(layer->GetPanelID());
    const KtID viewerContainerId = viewerContainer->GetID();
    layer->resize(400, 300);
    screen.SlotUndockPanel(layer->GetPanelID());
    Container* floating = containers->FindContainerOfPanel(layer->GetPanelID());
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->IsFloating());
    EXPECT_TRUE(layer->IsInFloatingWindow());
    EXPECT_TRUE(screen.SaveXml().contains("FloatingWindow"));

    // Closing the floating window closes its panel; reopening puts it at the right edge.
    screen.SlotWindowClosed(floating->GetID());
    FlushDeletes();
    EXPECT_FALSE(panels->HasPanel(common::PanelTypeLayer));
    screen.SlotOpenPanelFromType(common::PanelTypeLayer);
    EXPECT_EQ(Shape(screen.SaveXml()), "C1[1,128] C1[32] C1[16] C1[512]");

    // Closing the active panel of a container that keeps others: the screen activates nothing, and
    // the tab bar hands the activity to the closed tab's neighbour, so exactly one panel is active.
    AbstractPanel* text = panels->Panel(common::PanelTypeText);
    AbstractPanel* media = panels->Panel(common::PanelTypeMedia);
    screen.SlotSetPanelActive(text);
    ASSERT_TRUE(text->IsActivePanel());
    ActiveNotices activations(model);
    screen.SlotClosePanel(text->GetPanelID());
    FlushDeletes();
    EXPECT_EQ(activations.ids, QList<KtID>{media->GetPanelID()});
    EXPECT_EQ(containers->ActivePanel(), media);
    int active = 0;
    for (Container* container : containers->Containers())
        for (AbstractPanel* panel : container->Panels())
            active += panel->IsActivePanel() ? 1 : 0;
    EXPECT_EQ(active, 1);
    EXPECT_FALSE(panels->HasPanel(common::PanelTypeText));
    // Reopened, it goes back into the container it was closed from.
    screen.SlotOpenPanelFromType(common::PanelTypeText);
    EXPECT_EQ(Shape(screen.SaveXml()), "C1[1,128] C1[32] C1[16] C1[512]");
    EXPECT_TRUE(containers->FindContainer(viewerContainerId) != nullptr);
}

TEST_F(EffectsScreenTest, UndockedWindowsTakeTheSizeOfWhatTheyHoldWithTheirFrame) {
    // The floating windows are placed over the main window.
    MainAppWindow window;
    window.setGeometry(100, 50, 1500, 900);
    const QRect main = window.geometry();
    const auto centredAt = [&](const QSize& size) {
        return QPoint(main.left() + (main.right() - main.left() - size.width() + 1) / 2,
                      main.top() + (main.bottom() - main.top() - size.height() + 1) / 2);
    };
    model->SetEffectsScreenText(Layout());
    // The screen lies in the main window, as in the program: its floating windows centre over the
    // window their screen lies in.
    EffectsScreen screen(&window, model);
    screen.resize(1200, 700);
    ASSERT_TRUE(kittest::ShowExposed(window));
    const auto panels = screen.GetPanelManager();
    const auto containers = screen.GetContainerManager();

    // A panel: its own size plus the floating frame and the tab bar.
    AbstractPanel* media = panels->Panel(common::PanelTypeMedia);
    const QSize panelSize = media->size();
    ASSERT_GT(panelSize.width(), 100);
    screen.SlotUndockPanel(media->GetPanelID());
    Container* floating = containers->FindContainerOfPanel(media->GetPanelID());
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->IsFloating());
    EXPECT_EQ(floating->size(), panelSize + QSize(6, 66));
    EXPECT_EQ(floating->pos(), centredAt(floating->size()));

    // A container: its own size plus the floating frame; all its panels go along in order.
    AbstractPanel* viewer = panels->Panel(common::PanelTypeViewer);
    Container* docked = containers->FindContainerOfPanel(viewer->GetPanelID());
    const QSize containerSize = docked->size();
    const QList<KtID> order = docked->PanelIdsInTabOrder();
    ASSERT_EQ(order.size(), 2);
    screen.SlotUndockContainer(docked->GetID());
    FlushDeletes();
    Container* moved = containers->FindContainerOfPanel(viewer->GetPanelID());
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->IsFloating());
    EXPECT_EQ(moved->size(), containerSize + QSize(6, 36));
    EXPECT_EQ(moved->pos(), centredAt(moved->size()));
    EXPECT_EQ(moved->PanelIdsInTabOrder(), order);

    // Docked again, they return at the right edge.
    screen.SlotWindowDocked(moved->GetID());
    FlushDeletes();
    EXPECT_EQ(Shape(screen.SaveXml()), "C1[128] C1[16] C1[32,512]");
}

// A real drag needs the X server to itself: another program's window under the pointer would take
// the drop. The drag runs in a child of this program on a private server.
TEST(EffectsScreenRealDrag, ATabDraggedOntoItsNeighboursRightZoneDocksBesideIt) {
    apptest::PrivateXServer server(1400, 900);
    ASSERT_FALSE(server.Display().empty());
    QTemporaryDir output;
    apptest::ChildProgram child(QCoreApplication::applicationFilePath().toStdString(),
                                {"--gtest_filter=EffectsScreenRealDrag.DISABLED_OnAServerOfItsOwn",
                                 "--gtest_also_run_disabled_tests"},
                                {{"DISPLAY", server.Display()}}, output.path().toStdString());
    const std::optional<int> code = child.Wait(180000);
    ASSERT_TRUE(code.has_value()) << "the child never ended";
    EXPECT_EQ(*code, 0) << child.Output() << child.Errors();
}

TEST(EffectsScreenRealDrag, DISABLED_OnAServerOfItsOwn) {
    apptest::SettingsSandbox sandbox;
    const WindowSystemModelPtr model = WindowSystemModel::Create();
    model->SetEffectsScreenText(Layout());
    EffectsScreen screen(nullptr, model);
    screen.setGeometry(40, 40, 1200, 700);
    ASSERT_TRUE(kittest::ShowExposed(screen));
    ASSERT_TRUE(kittest::Activate(screen));
    const auto panels = screen.GetPanelManager();
    AbstractPanel* media = panels->Panel(common::PanelTypeMedia);
    AbstractPanel* text = panels->Panel(common::PanelTypeText);
    Container* shared = screen.GetContainerManager()->FindContainerOfPanel(media->GetPanelID());
    ASSERT_TRUE(media->IsCurrent());
    Tab* tab = shared->GetTabBar()->TabOf(text->GetPanelID());
    ASSERT_NE(tab, nullptr);

    // Text's tab taken by the pointer and let go over the right zone of Media, which its container shows.
    QWindow* window = screen.windowHandle();
    const QPoint zone = media->mapTo(&screen, media->Overlay()->IconRect(1).center());
    QTimer::singleShot(150, [&] { QTest::mouseMove(window, zone); });
    QTimer::singleShot(300, [&] { QTest::mouseMove(window, zone + QPoint(1, 0)); });
    QTimer::singleShot(450, [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, zone + QPoint(1, 0)); });
    kittest::SendMouse(tab, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    kittest::SendMouse(tab, QEvent::MouseMove, QPoint(24, 10), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(&screen, QEvent::LayoutRequest);
    FlushDeletes();

    EXPECT_EQ(Shape(screen.SaveXml()), "C1[1] C1[128] C1[32,512] C1[16]");
    EXPECT_TRUE(text->IsActivePanel());
    EXPECT_TRUE(text->IsCurrent());
    EXPECT_EQ(screen.GetContainerManager()->ActivePanel(), text);
    // The drag took its tab along, and still the edge strips went down again.
    for (int edge = 0; edge < 4; ++edge)
        EXPECT_FALSE(screen.EdgeOverlay(edge)->isVisible()) << edge;

    // Floated from its tab's menu, as the user clicks it...
    Container* own = screen.GetContainerManager()->FindContainerOfPanel(text->GetPanelID());
    Tab* textTab = own->GetTabBar()->TabOf(text->GetPanelID());
    QMenu* menu = textTab->ContextMenu();
    QTimer::singleShot(200, [&] {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(textTab->FloatAction()).center());
    });
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), textTab->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(textTab, &request);
    FlushDeletes();
    Container* floating = screen.GetContainerManager()->FindContainerOfPanel(text->GetPanelID());
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->IsFloating());
    EXPECT_EQ(Shape(screen.SaveXml()), "C1[1] C1[32,512] C1[16]");
    ASSERT_TRUE(kittest::WaitFor([&] { return floating->isVisible(); }));

    // ...and docked again from the floating window's title bar: at the right edge.
    QTest::mouseClick(floating->TitleBar()->DockButton(), Qt::LeftButton);
    FlushDeletes();
    EXPECT_EQ(Shape(screen.SaveXml()), "C1[1] C1[32,512] C1[16] C1[128]");
    EXPECT_FALSE(text->IsInFloatingWindow());
}
