// The drop manager over a real document, project and undo processor: drags sent to a viewport with
// hand-made payloads (and the media bin's own payload writer), a recording validator and delegate,
// and the user's answers given beforehand.

#include "TestMediaFiles.h"

#include <common/application/OxelApplication.h>
#include <media/MediaTransfer.h>
#include <model/AbstractCommand.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/LayerMetaTypes.h>
#include <model/UserPrompts.h>
#include <propertytree/DropManager.h>

#include <ScriptedPrompts.h>
#include <WidgetTestSupport.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/Effect3DLayer.h>
#include <project/ImageAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SolidAsset.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/FakePluginManager.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/PyrelFactory.h>

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace oxel;
using namespace oxel::ui::common;
using DropData = DropManager::DropData;
using ObjectHash = QHash<int, QList<QVariant>>;
using IdHash = QHash<int, QList<kcore::KtID>>;

namespace {

// Compared word for word with the text the user is shown, blank line included, so a change of the
// wording has to be made here too.
const QString kCameraQuestion = QStringLiteral(
    "This composite shot is 2D because it does not contain a camera. To create this 3D effect layer you need "
    "to add a camera.\n\nDo you want to add a camera?");

QString Mime(const char* kind) {
    return DragMimeType(kind);
}

QString IdText(const kcore::KtID& id) {
    return QString::fromStdString(id.ToStdString());
}

// The count is written as given and need not match the texts that follow, which lets a test claim
// four billion entries over a single one. The layout is a 32-bit count and then the strings in
// QDataStream's own form.
QByteArray Texts(const QStringList& texts, quint32 count) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << count;
    for (const QString& text : texts)
        out << text;
    return bytes;
}

QByteArray Texts(const QStringList& texts) {
    return Texts(texts, quint32(texts.size()));
}

// The 3D effect and 3D preset formats carry one string with no count in front, so Texts cannot
// build them.
QByteArray OneText(const QString& text) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << text;
    return bytes;
}

// Blocks of (type, identifier) pairs, one block per list, as the property trees write them.
QByteArray Objects(const std::vector<std::vector<std::pair<int, kcore::KtID>>>& blocks) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const auto& block : blocks) {
        // The count belongs to its own block, so a reader has to go on to the end of the data
        // instead of stopping after the first count. Blocks of one and two objects write 1, one
        // pair, 2, two pairs; an empty list of blocks gives an empty payload.
        out << quint32(block.size());
        for (const auto& [type, id] : block)
            out << qint32(type) << IdText(id);
    }
    return bytes;
}

// Gives fixed answers, index 2 and frame 40, so tests can recognise them in what the manager
// passes on. The calls list shows which questions were asked and in what order; setting valid to
// false turns the place under the pointer into a refused one.
struct RecordingValidator : DropManager::Validator {
    QStringList AcceptedFormats() override { return formats; }
    bool IsValidDrop(DropData& data) override {
        calls << QStringLiteral("valid");
        // A copy, because the manager's data is passed by reference and DropIndex goes on to write
        // into it.
        seen = data;
        return valid;
    }
    int DropIndex(DropData& data) override {
        calls << QStringLiteral("index");
        // The indicator's place is returned through the reference, not as the result; the tests
        // look for (7, 9) in the data that SignalDragMoved carries.
        data.IndicatorPosition = QPoint(7, 9);
        return 2;
    }
    int DropFrame(DropData&) override {
        calls << QStringLiteral("frame");
        return 40;
    }

    QStringList formats;
    bool valid = true;
    QStringList calls;
    DropData seen;
};

// Each call pushes one command, as a real delegate does, so that the drop's undo step shows.
struct RecordingDelegate : DropManager::Delegate {
    // An insert fills objects and leaves ids empty, a move or a copy does the reverse, and what
    // tells them apart.
    struct Call {
        QString what;
        ObjectHash objects;
        IdHash ids;
        DropData data;
    };
    void Insert(const ObjectHash& objects, const DropData& data) override {
        Record({"insert", objects, {}, data});
    }
    void Move(const IdHash& ids, const DropData& data) override { Record({"move", {}, ids, data}); }
    void Copy(const IdHash& ids, const DropData& data) override { Record({"copy", {}, ids, data}); }
    void Record(const Call& call) {
        calls.push_back(call);
        // A drop that reaches the delegate twice pushes two commands, yet the tests expect one
        // step, which is how they see that the manager groups a whole drop. A drop that reaches no
        // delegate must leave the stack empty.
        CommandProcessor::Instance().Push(new AbstractCommand());
    }
    std::vector<Call> calls;
};

// The view's viewport: counts the drag events that the manager leaves to it.
class Viewport : public QWidget {
public:
    // Qt hands a drag only to widgets that accept drops, so without this call neither the
    // manager's filter nor the handlers below would see one.
    explicit Viewport(QWidget* parent = nullptr) : QWidget(parent) { setAcceptDrops(true); }
    int passedOn = 0;

protected:
    // Runs just when the event filter lets the event through, so a count of zero means the manager
    // kept it. Neither handler accepts the event, so one left to the view comes back unaccepted.
    void dragEnterEvent(QDragEnterEvent*) override { ++passedOn; }
    void dropEvent(QDropEvent*) override { ++passedOn; }
};

// Works on the program's own document and undo processor, which outlive a test. SetUp puts a fake
// plugin manager, a project and a main window into the document, and TearDown has to undo this or
// the next test would start with them. The manager is a plain member that sees the viewport's
// events as an event filter.
class DropManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Kept before the fakes go in, so that TearDown can put the same plugin manager back.
        savedPlugins = document->GetPluginManager();
        for (const project::AbstractPluginPtr& plugin :
             std::vector<project::AbstractPluginPtr>{video, audio, layerReading})
            plugins->Add(plugin);
        // Marks this plugin as one that reads other layers, which makes it usable only where there
        // is a composite shot: the preset test counts it with a composition set and misses it
        // without one.
        layerReading->requiredFeatures = project::AbstractPlugin::FeatureReadsLayers;
        document->SetPluginManager(plugins);
        document->SetProject(project);
        document->SetMainWindow(&window);
        // Set to 50 so that lengths taken from media must be converted: a clip of 250 frames has
        // to come out as 500. With equal rates a missing conversion would go unnoticed.
        shot->Settings().SetFrameRate(50.0);
        project->Assets().Mutate([&](project::AssetPtrList& list) { list.Append(shot); });
        window.resize(300, 200);
        viewport->setGeometry(10, 10, 280, 180);
        manager.SetDropTarget(document);
        manager.SetComposition(shot);
        // From here on the manager sees the viewport's events first, and Viewport's handlers get
        // what it leaves.
        viewport->installEventFilter(&manager);
        // The processor is shared by the whole program, so the stack is emptied after the set-up
        // for Steps to count from zero.
        processor.GetUndoStack()->clear();
    }
    void TearDown() override {
        // The commands go first, while the project they may refer to is still in the document.
        processor.GetUndoStack()->clear();
        document->SetMainWindow(nullptr);
        document->SetProject(nullptr);
        document->SetPluginManager(savedPlugins);
    }

    // Writes a real movie into the temporary folder, since the asset is made from a file on disk.
    // The container is AVI whatever the name says, so callers pass a name ending in avi.
    project::MediaAssetPtr AddClip(const QString& name, int frames) {
        mediatest::MovieFixture movie;
        movie.container = "avi";
        movie.video = mediatest::VideoFixture{};
        movie.video->frames = frames;
        const QString path = QDir(folder.path()).filePath(name);
        mediatest::WriteMovie(path.toStdString(), movie);
        const project::MediaAssetPtr clip = project->Media().CreateMediaAsset(path.toStdWString());
        project->Assets().Mutate([&](project::AssetPtrList& list) { list.Append(clip); });
        return clip;
    }
    // Returns its argument with its own type, so an asset can be created, added to the project and
    // kept in one expression.
    template <class Asset> std::shared_ptr<Asset> Add(const std::shared_ptr<Asset>& asset) {
        project->Assets().Mutate([&](project::AssetPtrList& list) { list.Append(asset); });
        return asset;
    }

    // The event sent to the viewport, and whether it was accepted.
    bool Enter(const QMimeData& mime, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        QDragEnterEvent event(QPoint(20, 30), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the event before it returns, so the manager's verdict can be read
        // from the event right after it.
        QApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    }
    // Returns the action as it stands after the manager has had the event, which is where a change
    // from copy to move shows. The accepted flag is optional, as most callers look at the action
    // or at the signals.
    Qt::DropAction Move(const QMimeData& mime, const QPoint& at, Qt::KeyboardModifiers modifiers = {},
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction, bool* accepted = nullptr) {
        QDragMoveEvent event(at, actions, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &event);
        if (accepted != nullptr)
            *accepted = event.isAccepted();
        return event.dropAction();
    }
    bool Drop(const QMimeData& mime, Qt::DropAction action = Qt::CopyAction) {
        QDropEvent event(QPointF(20, 30), action, &mime, Qt::LeftButton, Qt::NoModifier);
        // The constructor takes the actions that are possible and picks a default from them; this
        // states the one the user ended on, which decides between a move and a copy.
        event.setDropAction(action);
        QApplication::sendEvent(viewport, &event);
        // The drop's work runs once the event has returned.
        QCoreApplication::processEvents();
        return event.isAccepted();
    }
    // Enter, one move over a valid place, and the drop.
    void DragAndDrop(const QMimeData& mime, Qt::DropAction action = Qt::CopyAction) {
        // A failed assertion leaves just this helper, not the test that called it, so the caller's
        // own checks still run after a refused enter.
        ASSERT_TRUE(Enter(mime));
        Move(mime, QPoint(40, 50));
        Drop(mime, action);
    }
    int Steps() const { return processor.GetUndoStack()->count(); }
    QString StepText() const { return processor.GetUndoStack()->undoText(); }
    std::vector<std::string> Asked() const { return prompts.Lines(); }

    QTemporaryDir folder;
    CommandProcessor& processor = CommandProcessor::Instance();
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    std::shared_ptr<project::AbstractPluginManager> savedPlugins;
    std::shared_ptr<project::testsupport::FakePluginManager> plugins =
        std::make_shared<project::testsupport::FakePluginManager>();
    std::shared_ptr<project::testsupport::FakePlugin> video =
        std::make_shared<project::testsupport::FakePlugin>();
    std::shared_ptr<project::testsupport::FakeAudioPlugin> audio =
        std::make_shared<project::testsupport::FakeAudioPlugin>();
    std::shared_ptr<project::testsupport::FakePlugin> layerReading =
        std::make_shared<project::testsupport::FakePlugin>();
    // Members are initialised in the order they are declared, so the fake plugin manager has to
    // stand above the project that is created with it.
    project::ProjectPtr project = project::Project::Create(plugins);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_HD720_25, 250);
    apptest::ScriptedPrompts prompts;
    QWidget window;
    // The window is its parent and deletes it; the plain pointer is valid as long as window is.
    Viewport* viewport = new Viewport(&window);
    RecordingValidator validator;
    RecordingDelegate delegate;
    kcore::KtID owner = kcore::KtID::Generate();
    // Stands below the owner, the validator and the delegate it is built from, and above the spies
    // that connect to it. Members are destroyed in reverse, so the manager goes before the objects
    // it points to.
    DropManager manager{owner, &validator, &delegate};
    QSignalSpy accepted{&manager, &DropManager::SignalDragAccepted};
    QSignalSpy moved{&manager, &DropManager::SignalDragMoved};
    QSignalSpy rejected{&manager, &DropManager::SignalDragRejected};
};

TEST_F(DropManagerTest, DragEnterTakesTheDragsFormatsInTheViewsOrder) {
    // The view prefers the visual effect, while the drag below lists the layer first and has no
    // tab. The formats seen must follow the view's order and leave out both the tab, which the
    // drag lacks, and the foreign format, which the view does not take.
    validator.formats = {Mime(DragKind::VisualEffect), Mime(DragKind::CompositionLayer), Mime(DragKind::Tab)};
    QMimeData mime;
    mime.setData(Mime(DragKind::CompositionLayer), Objects({}));
    mime.setData(Mime(DragKind::VisualEffect), Texts({}));
    mime.setData(QStringLiteral("application/x-other"), "x");
    EXPECT_TRUE(Enter(mime));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(rejected.count(), 0);
    // The chosen formats are not readable on the manager, so a move makes it hand them to the
    // validator, which keeps a copy.
    Move(mime, QPoint(5, 5));
    EXPECT_EQ(validator.seen.Formats,
              QStringList({Mime(DragKind::VisualEffect), Mime(DragKind::CompositionLayer)}));

    QMimeData foreign;
    foreign.setData(QStringLiteral("application/x-other"), "x");
    EXPECT_FALSE(Enter(foreign));
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(accepted.count(), 1);
    // The refused drag was kept from the view as well: the manager answers for an unsuitable
    // format itself instead of passing the event on.
    EXPECT_EQ(viewport->passedOn, 0);
}

TEST_F(DropManagerTest, TheTextOfADragDecidesWhoseItIs) {
    validator.formats = {Mime(DragKind::CompositionLayer)};
    const kcore::KtID other = kcore::KtID::Generate();
    struct Case {
        const char* what;
        bool nullOwner;
        bool withText;
        QString text;
        bool handled;
    };
    const Case cases[] = {
        {"the owner's own drag", false, true, IdText(owner), true},
        {"another tree's drag", false, true, IdText(other), false},
        {"another program's text", false, true, QStringLiteral("dragged words"), false},
        {"no text at all", false, false, QString(), true},
        {"a timeline takes every drag", true, true, IdText(other), true},
    };
    for (const Case& c : cases) {
        RecordingValidator ownValidator;
        ownValidator.formats = validator.formats;
        // A null owner stands for a view that takes drags whatever their text, as the last case
        // shows. A manager with an owner compares the text with its own identifier, and takes a
        // drag that has no text.
        DropManager own(c.nullOwner ? kcore::KtID() : owner, &ownValidator, &delegate);
        QSignalSpy ownAccepted(&own, &DropManager::SignalDragAccepted);
        // A fresh target for the case, with no other filter on it, so passedOn counts this one
        // event.
        Viewport target;
        target.installEventFilter(&own);
        QMimeData mime;
        mime.setData(Mime(DragKind::CompositionLayer), Objects({}));
        if (c.withText)
            mime.setText(c.text);
        QDragEnterEvent event(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
        EXPECT_EQ(ownAccepted.count(), c.handled ? 1 : 0) << c.what;
        EXPECT_EQ(target.passedOn, c.handled ? 0 : 1) << c.what;
    }
}

TEST_F(DropManagerTest, MediaDragsKeepWhatCanLandInTheCompositeShot) {
    validator.formats = {Mime(DragKind::MediaTree)};
    const project::MediaAssetPtr clip = AddClip(QStringLiteral("clip.avi"), 250);
    const auto solid =
        Add(project::SolidAsset::Create(L"Plane", {1, 0, 0, 1}, 320, 240, project::PAR_Square));
    // The file is not there, so the asset exists in the project but has nothing to show, and it
    // must drop out of the drag.
    const auto missingImage =
        Add(project::ImageAsset::Create(QDir(folder.path()).filePath("gone.png").toStdWString()));
    // A composite shot that shows the target cannot go into it, nor can the target itself.
    const auto user =
        Add(project::CompositionAsset::Create(L"User", project::AudioVideoSettings::Preset_PAL, 100));
    user->AddLayer(project::AssetLayer::Create(shot));
    const auto other =
        Add(project::CompositionAsset::Create(L"Other", project::AudioVideoSettings::Preset_PAL, 100));
    // Six assets are dragged and three can land. The missing image, the shot itself and the
    // composite shot that contains it fall away, and the rest keep their order.
    const QList<project::AssetPtr> dragged{clip, missingImage, shot, user, solid, other};
    QMimeData mime;
    mime.setData(Mime(DragKind::MediaTree), ui::media::MediaTransfer::CreateDragData({}, dragged));

    DragAndDrop(mime);
    ASSERT_EQ(delegate.calls.size(), 1u);
    const QList<QVariant> layers = delegate.calls[0].objects.value(DataTypeAssetLayer);
    EXPECT_EQ(delegate.calls[0].objects.size(), 1);
    ASSERT_EQ(layers.size(), 3);
    // The lengths are in the target's frames at 50 a second: 250 frames of the clip become 500 and
    // 100 of the other composite shot become 200. The solid has no length of its own and takes the
    // shot's 250.
    const std::vector<std::pair<project::AssetPtr, int>> expected{{clip, 500}, {solid, 250}, {other, 200}};
    for (int i = 0; i < 3; ++i) {
        // The variant holds the base LayerPtr, and asking it for the derived pointer type would
        // give null, so the cast follows the extraction.
        const auto layer =
            std::dynamic_pointer_cast<project::AssetLayer>(layers[i].value<project::LayerPtr>());
        ASSERT_TRUE(layer) << i;
        EXPECT_EQ(layer->AssetID(), expected[i].first->ID()) << i;
        EXPECT_EQ(layer->EndFrame(), expected[i].second) << i;
        EXPECT_EQ(layer->StartFrame(), 0) << i;
    }
    // Index and frame are the validator's answers to the move before the drop, carried over into
    // the data that the delegate gets.
    EXPECT_EQ(delegate.calls[0].data.DropIndex, 2);
    EXPECT_EQ(delegate.calls[0].data.DropFrame, 40);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(StepText(), "Drop Objects");
    EXPECT_TRUE(Asked().empty()) << "media alone never asks";

    // Nothing of this drag can land: the view hears a refusal.
    QMimeData self;
    self.setData(Mime(DragKind::MediaTree), ui::media::MediaTransfer::CreateDragData({}, {shot, user}));
    rejected.clear();
    EXPECT_FALSE(Enter(self));
    EXPECT_EQ(rejected.count(), 1);
}

TEST_F(DropManagerTest, ATrimmerDragLastsFromItsInToItsOutMark) {
    validator.formats = {Mime(DragKind::MediaTree), Mime(DragKind::MediaTrimmer)};
    const project::MediaAssetPtr clip = AddClip(QStringLiteral("clip.avi"), 250);
    clip->SetTrimmerInPoint(10);
    // The out mark is part of the range: 10 to 19 is ten frames, not nine.
    clip->SetTrimmerOutPoint(19);
    QMimeData mime;
    mime.setData(Mime(DragKind::MediaTrimmer), ui::media::MediaTransfer::CreateAssetDragData(clip->ID()));
    DragAndDrop(mime);
    ASSERT_EQ(delegate.calls.size(), 1u);
    const QList<QVariant> layers = delegate.calls[0].objects.value(DataTypeAssetLayer);
    ASSERT_EQ(layers.size(), 1);
    const auto layer = std::static_pointer_cast<project::AssetLayer>(layers[0].value<project::LayerPtr>());
    // Ten frames at 25 a second fill twenty at 50.
    EXPECT_EQ(layer->EndFrame(), 20);
    // The start inside the media is converted as well, so the in mark 10 becomes 20.
    EXPECT_EQ(layer->AssetInstanceStart(), 20);
}

TEST_F(DropManagerTest, MovesAskForThePlaceAndAltMoves) {
    validator.formats = {Mime(DragKind::CompositionLayer)};
    QMimeData mime;
    mime.setData(Mime(DragKind::CompositionLayer), Objects({}));
    validator.calls.clear();
    // Before any valid move the drag is not active: a scroll re-evaluates nothing.
    manager.UpdateDragPosition();
    EXPECT_TRUE(validator.calls.isEmpty());
    ASSERT_TRUE(Enter(mime));

    bool eventAccepted = false;
    EXPECT_EQ(Move(mime, QPoint(40, 50), {}, Qt::CopyAction | Qt::MoveAction, &eventAccepted),
              Qt::CopyAction);
    EXPECT_TRUE(eventAccepted);
    // The place is judged first, and the index and the frame are asked for after that; tests of a
    // refused place rely on this order.
    EXPECT_EQ(validator.calls, QStringList({"valid", "index", "frame"}));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.first().at(0).metaType(), QMetaType::fromName("oxel::ui::common::DropManager::DropData"));
    const DropData data = moved.first().at(0).value<DropData>();
    EXPECT_EQ(data.GlobalPosition, viewport->mapToGlobal(QPoint(40, 50)));
    EXPECT_EQ(data.IndicatorPosition, QPoint(7, 9));
    EXPECT_EQ(data.DropIndex, 2);
    EXPECT_EQ(data.DropFrame, 40);

    EXPECT_EQ(Move(mime, QPoint(41, 50), Qt::AltModifier), Qt::MoveAction);
    // A drag that cannot move stays what it offered.
    EXPECT_EQ(Move(mime, QPoint(41, 50), Qt::AltModifier, Qt::CopyAction), Qt::CopyAction);

    validator.calls.clear();
    // There is no event to take a position from, as when the view scrolls under a resting pointer,
    // so the manager reads the cursor. The position seen is therefore the real pointer's, not the
    // (41, 50) of the last move.
    manager.UpdateDragPosition();
    EXPECT_EQ(validator.calls, QStringList({"valid", "index", "frame"}));
    EXPECT_EQ(validator.seen.GlobalPosition, QCursor::pos());

    // One refused move is enough to end the active state: it is reported once, and a later scroll
    // asks the validator nothing until a valid move comes.
    validator.valid = false;
    Move(mime, QPoint(42, 50), {}, Qt::CopyAction | Qt::MoveAction, &eventAccepted);
    EXPECT_FALSE(eventAccepted);
    EXPECT_EQ(rejected.count(), 1);
    validator.calls.clear();
    manager.UpdateDragPosition();
    EXPECT_TRUE(validator.calls.isEmpty()) << "a rejected drag is no longer active";

    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    // Leaving the view is reported as a rejection too, even though the refused move had already
    // ended the active drag, so the count goes from one to two.
    EXPECT_EQ(rejected.count(), 2);
}

TEST_F(DropManagerTest, A3DEffectInA2DShotAsksForACamera) {
    validator.formats = {Mime(DragKind::Effect3D)};
    QMimeData mime;
    mime.setData(Mime(DragKind::Effect3D), OneText(IdText(pyrel::EffectGUID::Sparks3DEffect)));
    // Both answers run in one fixture, so the calls, the prompts, the undo stack and the spy are
    // emptied before the next drag. Otherwise the step left by Yes would be counted against
    // Cancel.
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::Cancel}) {
        delegate.calls.clear();
        prompts.Clear();
        prompts.buttons = {answer};
        processor.GetUndoStack()->clear();
        accepted.clear();
        DragAndDrop(mime);
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].box.text, kCameraQuestion);
        EXPECT_EQ(prompts.asked[0].box.title, PromptTitle());
        EXPECT_EQ(prompts.asked[0].box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
        EXPECT_EQ(prompts.asked[0].box.defaultButton, QMessageBox::NoButton);
        // The question belongs to the document's main window, which SetUp made this one.
        EXPECT_EQ(prompts.asked[0].parent, &window);
        EXPECT_EQ(accepted.count(), 2) << "at the drag's enter and at its drop";
        if (answer == QMessageBox::Cancel) {
            EXPECT_TRUE(delegate.calls.empty());
            EXPECT_EQ(Steps(), 0);
            continue;
        }
        ASSERT_EQ(delegate.calls.size(), 1u);
        const ObjectHash& objects = delegate.calls[0].objects;
        // The effect and the new camera arrive in one insert, under their own types, so a single
        // undo step takes back both. With Cancel the delegate hears nothing at all.
        EXPECT_EQ(objects.size(), 2);
        ASSERT_EQ(objects.value(DataType3DEffectLayer).size(), 1);
        ASSERT_EQ(objects.value(DataTypeCameraLayer).size(), 1);
        const project::LayerPtr effect = objects.value(DataType3DEffectLayer)[0].value<project::LayerPtr>();
        EXPECT_EQ(effect->Type(), project::LayerType::Effect3DLayer);
        // The new layer fills the shot's 250 frames.
        EXPECT_EQ(effect->EndFrame(), 250);
        EXPECT_EQ(objects.value(DataTypeCameraLayer)[0].value<project::LayerPtr>()->Name(), L"New Camera");
        EXPECT_EQ(Steps(), 1);
        EXPECT_EQ(StepText(), "Drop Objects");
    }

    // A composite shot with a camera is 3D already.
    shot->AddLayer(project::CameraLayer::Create(L"Cam", 17.72f, 1000.0f, 1000.0f, 100.0f));
    delegate.calls.clear();
    prompts.Clear();
    DragAndDrop(mime);
    EXPECT_TRUE(prompts.asked.empty());
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].objects.keys(), QList<int>{DataType3DEffectLayer});
}

TEST_F(DropManagerTest, A3DDropThatMakesNoLayerEndsAtOnce) {
    struct Case {
        const char* kind;
        QString text;
        std::vector<std::string> asked;
    };
    // The shot has no camera, yet none of these cases expects the camera question: a layer must
    // have been made before it is worth asking. An identifier that is unknown or unreadable ends
    // the drop silently, and just the preset file that cannot be opened gives a warning.
    const Case cases[] = {
        {DragKind::Effect3D, IdText(kcore::KtID::Generate()), {}},
        {DragKind::Effect3D, QStringLiteral("no identifier"), {}},
        {DragKind::Preset3D,
         QDir(folder.path()).filePath("none.lvqr"),
         {"warning|" + PromptTitle().toStdString() + "|Unable to open preset file."}},
    };
    for (const Case& c : cases) {
        validator.formats = {Mime(c.kind)};
        prompts.Clear();
        accepted.clear();
        viewport->passedOn = 0;
        QMimeData mime;
        mime.setData(Mime(c.kind), OneText(c.text));
        ASSERT_TRUE(Enter(mime));
        Move(mime, QPoint(40, 50));
        // Forgets the signal of the enter, so the zero below speaks of the drop alone.
        accepted.clear();
        EXPECT_FALSE(Drop(mime)) << c.kind;
        // Unlike a refused enter, a drop that yields no layer is left to the view, and so comes
        // back unaccepted.
        EXPECT_EQ(viewport->passedOn, 1) << "the view gets the drop";
        EXPECT_EQ(accepted.count(), 0);
        EXPECT_TRUE(delegate.calls.empty());
        EXPECT_EQ(Steps(), 0);
        EXPECT_EQ(Asked(), c.asked);
        validator.calls.clear();
        manager.UpdateDragPosition();
        EXPECT_TRUE(validator.calls.isEmpty()) << "the drag is over";
    }
}

TEST_F(DropManagerTest, EffectsBecomeNewInstancesOfInstalledPlugins) {
    validator.formats = {Mime(DragKind::VisualEffect), Mime(DragKind::AudioEffect)};
    QMimeData mime;
    mime.setData(Mime(DragKind::VisualEffect),
                 Texts({IdText(video->ID()), IdText(kcore::KtID::Generate()), QStringLiteral("junk")}));
    mime.setData(Mime(DragKind::AudioEffect), Texts({IdText(audio->ID())}));
    DragAndDrop(mime);
    // The two formats give two inserts, in the order of the view's formats. Of the three visual
    // identifiers one is installed, one is unknown and one is no identifier, so one instance is
    // left.
    ASSERT_EQ(delegate.calls.size(), 2u);
    const QList<QVariant> visual = delegate.calls[0].objects.value(DataTypeVisualEffect);
    ASSERT_EQ(visual.size(), 1);
    EXPECT_EQ(delegate.calls[0].objects.size(), 1);
    EXPECT_EQ(visual[0].value<project::EffectInstancePtr>()->PluginID(), video->ID());
    const QList<QVariant> sound = delegate.calls[1].objects.value(DataTypeAudioEffect);
    ASSERT_EQ(sound.size(), 1);
    EXPECT_EQ(sound[0].metaType(), QMetaType::fromName("oxel::project::EffectInstancePtr"));
    EXPECT_EQ(sound[0].value<project::EffectInstancePtr>()->PluginID(), audio->ID());
    EXPECT_EQ(Steps(), 1) << "one step for the whole drop";
}

TEST_F(DropManagerTest, APresetCarriedTwiceIsLoadedOnce) {
    // A preset of a visual effect, an audio effect and one that reads other layers.
    const QString path = QDir(folder.path()).filePath("Mixed.lvqr");
    {
        // The wrapper is written by hand and the effects are real serialised instances, so loading
        // meets the same text that the program produces for them. The three plugins stand in one
        // list, with nothing to mark which are visual and which are audio.
        QString xml = QStringLiteral("<Preset Type=\"2D\"><EffectsPreset>");
        for (const auto& plugin :
             std::vector<std::shared_ptr<project::AbstractPlugin>>{video, audio, layerReading})
            xml += QString::fromStdWString(project::EffectInstance::Create(plugin)->Serialize());
        xml += QStringLiteral("</EffectsPreset></Preset>");
        // Lives in this inner block so that it is closed, and its contents written out, before the
        // drag reads the preset.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml.toUtf8());
    }
    const QString missing = QDir(folder.path()).filePath("Missing.lvqr");
    struct Case {
        bool inShot;
        int visualEffects; // instances of the first Insert under 1900
    };
    // Inside a shot the plain and the layer-reading effect both count as visual, which gives two.
    // Without a composition the layer-reading one is left out, which gives one. The audio effect
    // comes through either way.
    for (const Case c : {Case{true, 2}, Case{false, 1}}) {
        delegate.calls.clear();
        prompts.Clear();
        manager.SetComposition(c.inShot ? shot : nullptr);
        validator.formats = {Mime(DragKind::VisualPreset), Mime(DragKind::AudioPreset)};
        QMimeData mime;
        mime.setData(Mime(DragKind::VisualPreset), Texts({path, missing}));
        // The same file under a second format: the delegate is still called for it, but with
        // nothing, or the effects would land twice. The missing file is named once and warns once.
        mime.setData(Mime(DragKind::AudioPreset), Texts({path}));
        DragAndDrop(mime);
        ASSERT_EQ(delegate.calls.size(), 2u);
        EXPECT_EQ(delegate.calls[0].objects.value(DataTypeVisualEffect).size(), c.visualEffects) << c.inShot;
        EXPECT_EQ(delegate.calls[0].objects.value(DataTypeAudioEffect).size(), 1) << c.inShot;
        EXPECT_TRUE(delegate.calls[1].objects.isEmpty()) << "the audio format's path was loaded already";
        EXPECT_EQ(Asked(), std::vector<std::string>{"warning|" + PromptTitle().toStdString() +
                                                    "|Unable to open preset file."});
    }
}

TEST_F(DropManagerTest, ObjectDragsMoveOrCopyByTheDropAction) {
    validator.formats = {Mime(DragKind::CompositionLayer), Mime(DragKind::CompositionVisualEffect)};
    const kcore::KtID a = kcore::KtID::Generate(), b = kcore::KtID::Generate(), e = kcore::KtID::Generate();
    QMimeData mime;
    // Names this manager's owner, so the drag counts as the view's own and is taken.
    mime.setText(IdText(owner));
    // Two blocks of one format, as a tree that drags two kinds of layer writes them.
    mime.setData(Mime(DragKind::CompositionLayer),
                 Objects({{{DataTypeAssetLayer, a}}, {{DataTypeTextLayer, b}, {DataTypeAssetLayer, e}}}));
    struct Case {
        Qt::DropAction action;
        std::vector<QString> calls;
    };
    // The payload is the same in the three rounds and the drop action alone picks the call. A link
    // is neither a move nor a copy, so the delegate hears nothing.
    for (const Case& c :
         {Case{Qt::MoveAction, {"move"}}, Case{Qt::CopyAction, {"copy"}}, Case{Qt::LinkAction, {}}}) {
        delegate.calls.clear();
        DragAndDrop(mime, c.action);
        std::vector<QString> calls;
        for (const auto& call : delegate.calls)
            calls.push_back(call.what);
        EXPECT_EQ(calls, c.calls) << c.action;
        if (delegate.calls.empty())
            continue;
        // The blocks are merged by type: the asset layer of the first block and that of the second
        // end up in one list, in reading order, while the text layer between them keeps its own.
        const IdHash expected{{DataTypeAssetLayer, {a, e}}, {DataTypeTextLayer, {b}}};
        EXPECT_EQ(delegate.calls[0].ids, expected);
    }
}

TEST_F(DropManagerTest, HostilePayloadsAreSkipped) {
    struct Case {
        const char* what;
        const char* kind;
        QByteArray payload;
        std::vector<QString> calls;
        int inserted; // objects of the one Insert
    };
    const QString videoId = IdText(video->ID());
    // Effect and preset formats reach the delegate with an empty insert when nothing is readable,
    // whereas object formats make no call. The cut to 20 bytes leaves a count, a type, a string
    // length and the first four characters of the identifier, since a QString takes two bytes for
    // a character. The last case has the right length for an identifier, so length alone must not
    // pass.
    const Case cases[] = {
        {"a count of four billion over one identifier",
         DragKind::VisualEffect,
         Texts({videoId}, 0xffffffffu),
         {"insert"},
         1},
        {"a count over nothing", DragKind::VisualPreset, Texts({}, 0x7fffffffu), {"insert"}, 0},
        {"no data", DragKind::AudioEffect, QByteArray(), {"insert"}, 0},
        {"an object count beyond the data",
         DragKind::CompositionLayer,
         Objects({{{DataTypeAssetLayer, kcore::KtID::Generate()}}}).left(20),
         {},
         0},
        {"object identifiers that are not identifiers",
         DragKind::CompositionMask,
         QByteArray::fromHex("00000001000006a4") +
             OneText(QStringLiteral("not an identifier, but 36 long......")),
         {},
         0},
    };
    for (const Case& c : cases) {
        delegate.calls.clear();
        validator.formats = {Mime(c.kind)};
        QMimeData mime;
        mime.setData(Mime(c.kind), c.payload);
        // The move action would show an object payload that got through as a move. Effects and
        // presets are inserted whatever the action.
        DragAndDrop(mime, Qt::MoveAction);
        std::vector<QString> calls;
        int inserted = 0;
        for (const auto& call : delegate.calls) {
            calls.push_back(call.what);
            // Adds up the lists of the types, because an insert may be present and still hold no
            // object.
            for (const QList<QVariant>& objects : call.objects)
                inserted += objects.size();
        }
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(inserted, c.inserted) << c.what;
    }
}

// A drag from another view of this program, through the window system: the camera question comes
// after the drag has let the pointer go.
TEST_F(DropManagerTest, ARealDragAsksAfterTheDragHasEnded) {
    validator.formats = {Mime(DragKind::Effect3D)};
    QWidget source;
    source.resize(80, 60);
    // The source ends at 1580 and the target begins at 1600, so neither covers the other. The
    // target reaches 1900 by 900, so the screen has to be at least that large.
    source.move(1500, 700);
    window.move(1600, 700);
    ASSERT_TRUE(kittest::ShowExposed(source));
    ASSERT_TRUE(kittest::ShowExposed(window));
    source.raise();
    window.raise();

    bool dragRunning = false;
    // Starts as true, so the test fails if the question is never asked, not just if it comes too
    // early.
    bool askedDuringDrag = true;
    // Runs a hook at the moment of the question and then answers from the script like its base, so
    // the test can note whether the drag was still running.
    struct AnsweringPrompts : apptest::ScriptedPrompts {
        std::function<void()> onAsk;
        QMessageBox::StandardButton MessageBox(QWidget* parent, const MessageBoxRequest& request) override {
            onAsk();
            return ScriptedPrompts::MessageBox(parent, request);
        }
    } answering;
    answering.onAsk = [&] { askedDuringDrag = dragRunning; };
    answering.buttons = {QMessageBox::Yes};

    // The drag takes ownership of its data, so this must be on the heap, unlike the payloads of
    // the events sent by hand.
    auto* mime = new QMimeData();
    mime->setData(Mime(DragKind::Effect3D), OneText(IdText(pyrel::EffectGUID::Sparks3DEffect)));
    // Set up before exec, which does not return until the drag has ended. The point (30, 30) of
    // the viewport is (40, 40) in the window, as the viewport sits at (10, 10).
    const kittest::RealDrop drop(window, viewport->mapTo(&window, QPoint(30, 30)));
    auto* drag = new QDrag(&source);
    drag->setMimeData(mime);
    dragRunning = true;
    drag->exec(Qt::CopyAction);
    dragRunning = false;
    ASSERT_TRUE(drop.Result());
    // The drop's work is put off until the drag is over, so exec may return before the delegate is
    // called and the test has to wait for it.
    ASSERT_TRUE(kittest::WaitFor([&] { return !delegate.calls.empty(); })) << "the drop never arrived";
    EXPECT_FALSE(askedDuringDrag);
    EXPECT_EQ(delegate.calls[0].objects.value(DataTypeCameraLayer).size(), 1);
    EXPECT_EQ(Steps(), 1);
}

// The other tests build and read formats through the same function, so a changed name would pass
// them unnoticed. Here the strings are written out in full.
TEST(DragMimeType, EveryKindHasTheProgramsFormat) {
    EXPECT_EQ(DragMimeType(DragKind::MediaTree), "application/oxel-media-tree-lorvex");
    EXPECT_EQ(DragMimeType(DragKind::VisualPresetCompOnly),
              "application/oxel-effects-resource-visualpreset-componly-lorvex");
    EXPECT_EQ(DragMimeType(DragKind::CompositionFreeParticleSystem),
              "application/oxel-composition-free-particle-system-lorvex");
}

} // namespace
