// The lifetime panel's widget and its colour page in a real window over the particle shot: which
// particle system the panel edits as the selection changes, the numeric fields, and the colour and
// alpha gradients with their settings.

#include "ParticleEditorKit.h"

#include <composition/CurvePreset.h>
#include <composition/LifeTimeColor.h>
#include <composition/LifeTimeGraph.h>
#include <composition/LifeTimeWidget.h>
#include <composition/OverlifeListWidget.h>
#include <panels/LifeTimePanel.h>

#include <kit/CheckBox.h>
#include <kit/ColorGradientWidget.h>
#include <kit/ColoredCheckBox.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/Theme.h>
#include <model/ValueMetaTypes.h>

#include <pyrel/EmitterSystem.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>

namespace comptest {
namespace {

using composition::LifeTimeColor;
using composition::LifeTimeWidget;
using project::KeyFrame;

// --- colour page ---------------------------------------------------------------------------------

class LifeTimeColorTest : public ParticleEditorTest {
protected:
    // The list and the editor are children of the window, which owns them. The list stays hidden
    // because the tests call the editor's selection slot themselves. The model goes in before the
    // particle system, so the system is set on an editor that already has its model.
    LifeTimeColorTest() {
        list = new composition::OverlifeListWidget(&window);
        list->hide();
        editor = new LifeTimeColor(KtID::Generate(), list, &window);
        editor->setGeometry(10, 10, 600, 300);
        editor->SetModel(f.model, {common::DataTypeParticleSystemLifeTime, common::DataTypeParticleSystem},
                         common::CommonModel::kDeferredObserver);
        editor->SetParticleSystem(particles.system);
    }
    // This body runs before the base class's members are destroyed, so the editor lets go of the
    // model while the model and the window still exist.
    ~LifeTimeColorTest() override { editor->SetModel(nullptr); }
    // The window has to be on screen first, since isVisible() is false for a child of a hidden
    // window. ASSERT_TRUE in a helper returns only from the helper: if exposing fails, the slot is
    // skipped but the calling test runs on.
    void Show(const std::string& key) {
        ASSERT_TRUE(kittest::ShowExposed(window));
        editor->SlotListSelectionChanged(key);
    }
    // Keys are key frame times, where 1000 is the end of life. The curve is written directly, not
    // through an undo command, so the stack stays at zero for the test. Tests call this before
    // Show, so the page meets the finished curve when the key is chosen. An empty map just clears
    // the curve.
    void SetColours(const std::map<int, QColor>& stops) {
        project::PropertyManager& animation = particles.system->Animation();
        animation.ClearKeyFrames("colorOverlife");
        for (const auto& [time, colour] : stops)
            animation.AddKeyFrame("colorOverlife", KeyFrame(time, common::ToKtColor(colour)));
    }
    // The gradient's value maps stop positions to colours. Positions are per cent of the lifetime,
    // a tenth of the key frame time: the frame at 500 appears as stop 50.
    common::ColorGradientValue Shown(common::ColorGradientWidget* gradient) const {
        return gradient->Value().value<common::ColorGradientValue>();
    }

    composition::OverlifeListWidget* list = nullptr;
    LifeTimeColor* editor = nullptr;
};

TEST_F(LifeTimeColorTest, AnEmptyCurveGetsOneWhiteStopAtMidLifeWithoutAnUndoStep) {
    SetColours({});
    Show("colorOverlife");
    EXPECT_EQ(Times("colorOverlife"), std::vector<int>({500}));
    // The pointer form of boost::get gives null when the variant holds another type, so a wrong
    // value type fails the next assertion instead of throwing.
    const auto* white = boost::get<kcore::KtColorRGBA_32f>(&Curve("colorOverlife").At(500).Value());
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(*white, (kcore::KtColorRGBA_32f{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(Shown(editor->ColorGradient()).keys(), QList<int>({50}));
    EXPECT_TRUE(editor->ColorGradient()->isVisible());
    EXPECT_FALSE(editor->AlphaGradient()->isVisible());
    // The stop was added merely by showing the curve, so there must be nothing for the user to
    // undo.
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(LifeTimeColorTest, TheTypeDecidesTheRowsShownAndIsOneStepOnItsChannelsField) {
    Show("colorOverlife");
    ASSERT_EQ(Stack().count(), 0); // filling the boxes pushes nothing
    // The order of the rows matters. A combo box reports a change only when its index differs from
    // the current one, so each row needs another type than the row before it; that gives the three
    // undo steps counted after the loop.
    struct {
        int type;
        bool enabled;
        bool mixAndLoops;
        bool keyOnly;
    } cases[] = {{1, true, true, false}, {2, true, false, true}, {0, false, false, false}};
    for (const auto& c : cases) {
        editor->TypeBox()->setCurrentIndex(editor->TypeBox()->FindData(c.type));
        EXPECT_EQ(particles.system->Color().ColorType, c.type);
        EXPECT_EQ(editor->ColorGradient()->isEnabled(), c.enabled) << c.type;
        EXPECT_EQ(editor->MixBox()->isVisible(), c.mixAndLoops) << c.type;
        EXPECT_EQ(editor->LoopField()->isVisible(), c.mixAndLoops) << c.type;
        EXPECT_EQ(editor->KeyFrameOnlyBox()->isVisible(), c.keyOnly) << c.type;
        // The type box has to stay visible even for type 0, where the other rows are hidden, or
        // there would be no way to choose another type.
        EXPECT_TRUE(editor->TypeBox()->isVisible());
    }
    EXPECT_EQ(Stack().count(), 3);
    // Undo comes back through the model's notice: the box follows without a new step.
    Stack().undo();
    // The last step went from 2 to 0, so undoing it brings back 2 and with it the key-frame-only
    // row.
    EXPECT_EQ(editor->TypeBox()->currentData().toInt(), 2);
    EXPECT_TRUE(editor->KeyFrameOnlyBox()->isVisible());
    // The index is the telling check. A step pushed by the box while it follows the undo would
    // replace the undone one, leaving the count at 3 but moving the index from 2 to 3.
    EXPECT_EQ(Stack().index(), 2);
    EXPECT_EQ(Stack().count(), 3);

    // The same box now works on the alpha channel. Choosing 1 must land in AlphaType, while
    // ColorType keeps the 2 that the undo restored.
    editor->SlotListSelectionChanged("alphaOverlife");
    editor->TypeBox()->setCurrentIndex(editor->TypeBox()->FindData(1));
    EXPECT_EQ(particles.system->Color().AlphaType, 1);
    EXPECT_EQ(particles.system->Color().ColorType, 2);
}

TEST_F(LifeTimeColorTest, TheMixBoxOffersThreeEntriesAndShowsNoneForAPresetsMix) {
    // The value 1 is set before the page is shown because the box has no entry for it: its data
    // are 0, 2 and 3.
    particles.system->EditColor([](pyrel::ColorSettings& colors) { colors.ColorMix = 1; });
    Show("colorOverlife");
    QStringList texts;
    QList<int> data;
    for (int i = 0; i < editor->MixBox()->count(); ++i) {
        texts << editor->MixBox()->itemText(i);
        data << editor->MixBox()->itemData(i).toInt();
    }
    EXPECT_EQ(texts, QStringList({"Off", "First Key Frame", "Last Key Frame"}));
    EXPECT_EQ(data, QList<int>({0, 2, 3}));
    // Index -1 leaves the box blank. Falling back to some entry could write that entry's value
    // over the 1; the empty undo stack confirms that nothing was pushed.
    EXPECT_EQ(editor->MixBox()->currentIndex(), -1);
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(LifeTimeColorTest, MovingAStopOntoAnotherReplacesItInOneStep) {
    SetColours({{200, Qt::red}, {600, Qt::blue}});
    const KtID moved = Curve("colorOverlife").At(200).ID();
    Show("colorOverlife");
    // A move that ends where it began changes nothing, so it must not leave an empty step on the
    // stack.
    emit editor->ColorGradient()->SignalMoveStop(20, 20);
    EXPECT_EQ(Stack().count(), 0);
    // Stop 20 is the frame at 200 and stop 60 the one at 600. The move takes the place of the blue
    // frame, and the surviving frame keeps the ID of the one that was moved.
    emit editor->ColorGradient()->SignalMoveStop(20, 60);
    EXPECT_EQ(Times("colorOverlife"), std::vector<int>({600}));
    EXPECT_EQ(Curve("colorOverlife").At(600).ID(), moved);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Move Key Frame");
    // Moving and replacing form a single step, so one undo must bring back both: the red frame at
    // 200 and the overwritten blue one at 600.
    Stack().undo();
    EXPECT_EQ(Times("colorOverlife"), std::vector<int>({200, 600}));
    EXPECT_EQ(Shown(editor->ColorGradient()).value(60), QColor(Qt::blue));
}

TEST_F(LifeTimeColorTest, InsertingOnAStopReplacesItsKeyFrameAndDeletingRemovesIt) {
    SetColours({{200, Qt::red}, {600, Qt::blue}});
    const KtID old = Curve("colorOverlife").At(600).ID();
    Show("colorOverlife");
    emit editor->ColorGradient()->SignalInsertStop(60, QColor(Qt::green));
    ASSERT_EQ(Times("colorOverlife"), std::vector<int>({200, 600}));
    // Inserting on an occupied stop does not recolour the existing frame but puts a new one with
    // its own ID in its place.
    EXPECT_NE(Curve("colorOverlife").At(600).ID(), old);
    EXPECT_EQ(common::ToQColor(boost::get<kcore::KtColorRGBA_32f>(Curve("colorOverlife").At(600).Value())),
              QColor(Qt::green));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Add Key Frame");
    emit editor->ColorGradient()->SignalDeleteStop(20);
    EXPECT_EQ(Times("colorOverlife"), std::vector<int>({600}));
    EXPECT_EQ(Stack().text(1), "Remove Key Frame");
    // The steps come back in reverse: first the deleted frame at 200, then the replaced one. The
    // old ID at 600 shows that the original frame returns, not a copy with a fresh identity.
    Stack().undo();
    Stack().undo();
    EXPECT_EQ(Curve("colorOverlife").At(600).ID(), old);
}

TEST_F(LifeTimeColorTest, AKeyFrameOffTheStopGridIsNeverLookedUpAtItsStop) {
    // Time 505 is drawn at stop 50, but stop 50 stands for time 500, where there is no frame.
    // Going from stop to time therefore finds nothing, and deleting, moving and recolouring must
    // all leave the curve and the undo stack alone.
    SetColours({{505, Qt::red}});
    Show("colorOverlife");
    EXPECT_EQ(Shown(editor->ColorGradient()).keys(), QList<int>({50}));
    emit editor->ColorGradient()->SignalDeleteStop(50);
    emit editor->ColorGradient()->SignalMoveStop(50, 70);
    emit editor->ColorGradient()->SignalColorChanged(QColor(Qt::green), 50);
    EXPECT_EQ(Times("colorOverlife"), std::vector<int>({505}));
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(LifeTimeColorTest, AlphaStopsAreGreysOfTheKeyFrameValues) {
    particles.system->Animation().ClearKeyFrames("alphaOverlife");
    particles.system->Animation().AddKeyFrame("alphaOverlife", KeyFrame(500, 0.5f));
    Show("alphaOverlife");
    EXPECT_TRUE(editor->AlphaGradient()->isVisible());
    // 0.5 of 255 is 127.5, and the grey shown is cut down to 127, not rounded up.
    EXPECT_EQ(Shown(editor->AlphaGradient()).value(50), QColor(127, 127, 127));
    // The way back uses the grey's own fraction: 128 becomes 128/255, about 0.502, not the earlier
    // 0.5.
    emit editor->AlphaGradient()->SignalColorChanged(QColor(128, 128, 128), 50);
    EXPECT_FLOAT_EQ(boost::get<float>(Curve("alphaOverlife").At(500).Value()),
                    float(QColor(128, 128, 128).redF()));
    EXPECT_EQ(Stack().count(), 1);
}

TEST_F(LifeTimeColorTest, DraggingTheLoopsWritesAtOnceAndReleasingMakesOneStep) {
    Show("colorOverlife");
    // Showing the page may already have caused notices; clearing the recorder makes the count
    // below cover the drag alone.
    f.recorder.Clear();
    common::LabelScrubber* loops = editor->LoopField();
    // This plays a drag by hand. The value at its start is stored first, then each value is set
    // and announced, and the finishing signal comes last.
    loops->StoreCommittedValue();
    for (unsigned value : {2u, 3u, 5u}) {
        loops->SetValue(QVariant(value));
        emit loops->SignalValueChanged(0);
    }
    EXPECT_EQ(particles.system->Color().ColorLoops, 5u);
    EXPECT_EQ(Stack().count(), 0);
    const QList<Delivery> live = f.recorder.Of("data");
    // One notice for each of the values 2, 3 and 5: the system changes during the drag, although
    // the undo stack is still empty.
    ASSERT_EQ(live.size(), 3);
    EXPECT_EQ(live.last().field, int(common::DataFieldParticleColorLoops));
    EXPECT_EQ(live.last().mode, 0);
    emit loops->SignalEditingFinished();
    ASSERT_EQ(Stack().count(), 1);
    // The step reaches from the stored start value to the last one, so undo goes from 5 straight
    // back to 1 and does not stop at 3 or 2.
    Stack().undo();
    EXPECT_EQ(particles.system->Color().ColorLoops, 1u);
    EXPECT_EQ(loops->Value().toUInt(), 1u);
}

// --- the panel's widget --------------------------------------------------------------------------

class LifeTimeWidgetTest : public ParticleEditorTest {
protected:
    // Unlike the colour page's fixture, this one sets no particle system. The tests pick it
    // through the model's selection, which is the behaviour under test.
    LifeTimeWidgetTest() {
        widget = new LifeTimeWidget(KtID::Generate(), &window);
        widget->setGeometry(0, 0, 1000, 700);
        const QList<common::DataType> types = {
            common::DataTypeCompositionAsset, common::DataType3DEffectLayer, common::DataTypeParticleSystem,
            common::DataTypeParticleSystemLifeTime, common::DataTypeFreeParticleSystem};
        widget->SetModel(f.model, common::CommonModel::TypeSet(types.begin(), types.end()), 0);
    }
    ~LifeTimeWidgetTest() override { widget->SetModel(nullptr); }

    // The first particle system inside the free system's emitter. Selecting it together with that
    // free system is the one pairing that does not lead to the prompt.
    pyrel::ParticleSystemPtr Emitted() const {
        return particles.freeSystem->FreeEmitterSystem()->ParticleSystems().Front();
    }
    // Changing the list's current item takes the same path as a user's choice, so the graph and
    // the page follow. The key must name an existing row, since the result is used without a null
    // check.
    void Choose(const std::string& key) {
        composition::OverlifeWidget* row = widget->List()->Row(key);
        widget->List()->setCurrentItem(row->Item());
    }
    // A typed entry into a numeric field, ended with Return.
    // The entry ends when the focus leaves the editor: the window must be the active one.
    void Type(common::LabelScrubber* field, const QString& text) {
        // The lambda returns an assertion result, so a failure inside it reaches this ASSERT with
        // its text. As in any void helper, the ASSERT ends only this function, not the test.
        ASSERT_TRUE(kittest::WhileActive(window, [&] {
            QTest::mouseClick(field, Qt::LeftButton);
            if (!field->IsEditing())
                return ::testing::AssertionFailure() << "no editor";
            field->InlineEditor()->setFocus(Qt::OtherFocusReason);
            // Selecting everything makes the typed text replace the old value instead of being
            // added to it.
            field->InlineEditor()->selectAll();
            QTest::keyClicks(field->InlineEditor(), text);
            QTest::keyClick(field->InlineEditor(), Qt::Key_Return);
            return field->IsEditing() ? ::testing::AssertionFailure() << "still editing"
                                      : ::testing::AssertionSuccess();
        }));
    }

    LifeTimeWidget* widget = nullptr;
};

TEST_F(LifeTimeWidgetTest, TheSelectionDecidesWhichParticleSystemIsEdited) {
    ASSERT_TRUE(kittest::ShowExposed(window));
    EXPECT_TRUE(widget->IsPromptShown());
    ASSERT_TRUE(f.model->ObjectIndex().Item(particles.system->ID())) << "the model's rows of the system";
    // Each case selects some systems and free systems and names the one to be edited. A mixed
    // selection is unambiguous only when the free system emits the selected system, and then the
    // emitted system wins.
    struct {
        const char* name;
        QList<KtID> systems;
        QList<KtID> freeSystems;
        pyrel::ParticleSystemPtr shown; // null: the prompt
    } cases[] = {
        {"one system", {particles.system->ID()}, {}, particles.system},
        {"one free system", {}, {particles.freeSystem->ID()}, particles.freeSystem},
        {"a system and the free system emitting it",
         {Emitted()->ID()},
         {particles.freeSystem->ID()},
         Emitted()},
        {"a system and an unrelated free system",
         {particles.system->ID()},
         {particles.freeSystem->ID()},
         nullptr},
        {"two systems", {particles.system->ID(), Emitted()->ID()}, {}, nullptr},
    };
    for (const auto& c : cases) {
        Select(f.model, {{1703, c.systems}, {1707, c.freeSystems}});
        EXPECT_EQ(widget->IsPromptShown(), c.shown == nullptr) << c.name;
        // While the prompt is up, the widget may still hold the system of an earlier case, so the
        // system is compared only where one should be shown.
        if (c.shown) {
            EXPECT_EQ(widget->ParticleSystem(), c.shown) << c.name;
        }
    }
    // Nothing selected: the last system stays in the editor.
    Select(f.model, {{1703, {particles.system->ID()}}});
    Select(f.model, {});
    EXPECT_FALSE(widget->IsPromptShown());
    EXPECT_EQ(widget->ParticleSystem(), particles.system);
    EXPECT_EQ(widget->Crumbs(),
              QStringList({"Shot", "Particles", QString::fromStdWString(particles.system->Name())}));

    // Setting the name on the layer is followed by a hand-sent notice, and the crumb is read after
    // that. This is why the fixture observes the layer type too.
    particles.layer->SetName(L"Sparks");
    f.model->NotifyDataChanged(common::DataType3DEffectLayer, particles.layer->ID(),
                               common::DataFieldLayerName, 1, {});
    EXPECT_EQ(widget->Crumbs().value(1), "Sparks");

    // The prompt only covers the editor; the system stays set behind it. The removal notice that
    // follows must also drop the system, so that the widget does not hold on to a deleted one.
    widget->ShowPrompt();
    EXPECT_TRUE(widget->IsPromptShown());
    EXPECT_EQ(widget->ParticleSystem(), particles.system);
    f.model->NotifyRemoved(common::DataTypeParticleSystem, particles.system->ID(), QVariant());
    EXPECT_TRUE(widget->IsPromptShown());
    EXPECT_FALSE(widget->ParticleSystem());
}

TEST_F(LifeTimeWidgetTest, ARowOfTheSystemCountsAsSelectingIt) {
    const common::TreeItemPtr system = f.model->ObjectIndex().Item(particles.system->ID());
    ASSERT_TRUE(system);
    common::TreeItemPtr row;
    // A lambda cannot call itself by name, so it is held in a std::function captured by reference.
    // The walk goes depth first through the whole subtree, and the test on row keeps the first
    // property row found.
    std::function<void(const common::TreeItemPtr&)> find = [&](const common::TreeItemPtr& item) {
        for (const common::TreeItemPtr& child : item->Children()) {
            if (!row && child->ObjectType() == common::DataTypePropertyRow)
                row = child;
            find(child);
        }
    };
    find(system);
    ASSERT_TRUE(row) << "no property row below the system";
    // The selection carries the row's own ID, not the system's; the widget has to find the system
    // the row belongs to.
    Select(f.model, {{2111, {row->ObjectID()}}});
    EXPECT_EQ(widget->ParticleSystem(), particles.system);
}

TEST_F(LifeTimeWidgetTest, SwitchingSystemsKeepsEachOnesRowsAndSelectingAgainResetsNothing) {
    ASSERT_TRUE(kittest::ShowExposed(window));
    Select(f.model, {{1703, {particles.system->ID()}}});
    Choose("scaleOverlife");
    widget->List()->Row("speedOverlife")->CheckBox()->InnerCheckBox()->click();
    // Selecting the system already being edited must not rebuild the list, or the current row
    // would jump back to the first one.
    Select(f.model, {{1703, {particles.system->ID()}}});
    EXPECT_EQ(widget->List()->currentItem(), widget->List()->Row("scaleOverlife")->Item());

    // The free system has not been edited before, so it starts on the first row with nothing
    // checked. Its colour row is hidden, unlike that of the ordinary system.
    Select(f.model, {{1707, {particles.freeSystem->ID()}}});
    EXPECT_EQ(widget->List()->currentItem(), widget->List()->item(0));
    EXPECT_TRUE(widget->List()->Row("colorOverlife")->Item()->isHidden());
    EXPECT_TRUE(widget->List()->CheckedKeys().isEmpty());

    // Returning restores this system's own current row and check marks, which the visit to the
    // free system must not have overwritten.
    Select(f.model, {{1703, {particles.system->ID()}}});
    EXPECT_EQ(widget->List()->currentItem(), widget->List()->Row("scaleOverlife")->Item());
    EXPECT_EQ(widget->List()->CheckedKeys(), QList<std::string>({"speedOverlife"}));
    EXPECT_FALSE(widget->List()->Row("colorOverlife")->Item()->isHidden());
    EXPECT_EQ(widget->Graph()->CurrentKey(), "scaleOverlife");
}

TEST_F(LifeTimeWidgetTest, TheFieldsShowAndEditTheSelectedKeyFrameInPerCent) {
    ASSERT_TRUE(kittest::ShowExposed(window));
    SetCurve("speedOverlife", {{0, 0.0f}, {250, 1.5f}, {1000, 0.0f}});
    Select(f.model, {{1703, {particles.system->ID()}}});
    Choose("speedOverlife");
    EXPECT_EQ(widget->ValueLabel()->text(), "Speed:");
    // Choosing a curve does not select a key frame, so there is nothing to edit yet and the
    // location shows a dash.
    EXPECT_FALSE(widget->LocationField()->isEnabled());
    EXPECT_EQ(widget->LocationField()->ShownText(), "-");
    composition::LifeTimeGraph* graph = widget->Graph();
    // The point lies a few pixels off the key frame's computed position but still hits it. A right
    // press alone is enough to select the frame.
    const QPoint key(graph->TimeToX(250) + 3, graph->ValueToY(1.5f) + 3);
    Mouse(graph, QEvent::MouseButtonPress, key, Qt::RightButton, Qt::RightButton);
    ASSERT_TRUE(widget->LocationField()->isEnabled());
    // Time 250 of 1000 reads as 25 per cent, and the value 1.5 as 150.
    EXPECT_DOUBLE_EQ(widget->LocationField()->Value().toDouble(), 25.0);
    EXPECT_EQ(widget->ValueField()->Value().toInt(), 150);

    // Typing 33 moves the frame from 250 to 330. It stays selected, so the next entry, -50, goes
    // to the same frame at its new time and is stored as -0.5. Each entry is one step.
    Type(widget->LocationField(), QStringLiteral("33"));
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({0, 330, 1000}));
    Type(widget->ValueField(), QStringLiteral("-50"));
    EXPECT_FLOAT_EQ(ValueAt("speedOverlife", 330), -0.5f);
    EXPECT_EQ(Stack().count(), 2);

    // The colour rows change the page, not the fields.
    Choose("colorOverlife");
    EXPECT_EQ(widget->CurveStack()->currentIndex(), 1);
    EXPECT_EQ(widget->ValueLabel()->text(), "Speed:");
}

TEST_F(LifeTimeWidgetTest, APressOnTheGraphEndsATypedEntryAndIsSwallowed) {
    ASSERT_TRUE(kittest::ShowExposed(window));
    SetCurve("speedOverlife", {{0, 0.0f}, {250, 1.5f}, {1000, 0.0f}});
    Select(f.model, {{1703, {particles.system->ID()}}});
    Choose("speedOverlife");
    composition::LifeTimeGraph* graph = widget->Graph();
    Mouse(graph, QEvent::MouseButtonPress, QPoint(graph->TimeToX(250) + 3, graph->ValueToY(1.5f) + 3),
          Qt::RightButton, Qt::RightButton);
    common::LabelScrubber* location = widget->LocationField();
    QTest::mouseClick(location, Qt::LeftButton);
    ASSERT_TRUE(location->IsEditing());
    // No Return follows, unlike in Type(): the entry is left open so that the press on the graph
    // has to end it.
    location->InlineEditor()->selectAll();
    QTest::keyClicks(location->InlineEditor(), QStringLiteral("60"));
    const int before = graph->CurrentMode();
    // The press must commit the typed 60, moving the frame from 250 to 600, and do nothing else.
    // The release is sent as well, because the graph must not react to one whose press was
    // swallowed.
    Mouse(graph, QEvent::MouseButtonPress, QPoint(700, 40), Qt::LeftButton, Qt::LeftButton);
    Mouse(graph, QEvent::MouseButtonRelease, QPoint(700, 40), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(location->IsEditing());
    EXPECT_EQ(Times("speedOverlife"), std::vector<int>({0, 600, 1000}));
    EXPECT_EQ(graph->CurrentMode(), before); // the graph saw neither press nor release as an edit
    // The single step is the typed move; the click itself adds none.
    EXPECT_EQ(Stack().count(), 1);
}

TEST_F(LifeTimeWidgetTest, ThePresetButtonsReplaceTheShownCurve) {
    ASSERT_TRUE(kittest::ShowExposed(window));
    const auto buttons = widget->PresetButtons();
    const std::array<int, 4> widths{41, 40, 40, 40};
    const std::array<int, 4> sides{13, 13, 13, 15};
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->width(), widths[i]);
        EXPECT_EQ(buttons[i]->BorderSides(), sides[i]);
    }
    // No curve chosen yet: nothing happens.
    widget->SlotPresetCurveSelected(composition::PresetConstant);
    EXPECT_EQ(Stack().count(), 0);
    Select(f.model, {{1703, {particles.system->ID()}}});
    Choose("scaleOverlife");
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Set Preset for scaleOverlife");
    EXPECT_EQ(Times("scaleOverlife"), std::vector<int>({0, 1000}));
    // The comparison allows a few float steps, so an end value of exactly 4 would pass as well.
    EXPECT_FLOAT_EQ(ValueAt("scaleOverlife", 1000), 3.9999998f);
}

TEST(LifeTimePanel, HostsTheEditorWithItsPromptAndOffersTheGraphsActions) {
    ShotFixture f;
    ParticleShot particles(f);
    // The shot and its particles are built first, so the model starts with them already there.
    f.Start(false);
    QWidget window;
    window.resize(900, 700);
    auto* panel = new LifeTimePanel(&window);
    panel->setGeometry(0, 0, 900, 700);
    ASSERT_TRUE(kittest::ShowExposed(window));
    panel->SetCompositionModel(f.model);
    EXPECT_EQ(panel->CompositionId(), f.shot->ID());
    EXPECT_EQ(panel->PanelTitle(), "Lifetime");
    EXPECT_TRUE(panel->Widget()->IsPromptShown());
    QStringList actions;
    for (QAction* action : panel->PanelActions())
        actions << action->text();
    EXPECT_TRUE(actions.contains("Delete")) << actions.join(",").toStdString();
    // The panel's observers answer for the model's observer interface.
    composition::LifeTimeWidget* widget = panel->Widget();
    // The list names QObject* because the three pointers have different types. For an interface,
    // qobject_cast succeeds only if the class declares it with Q_INTERFACES; inheriting it is not
    // enough, and the gap would show only at run time, as a null.
    for (QObject* part : std::initializer_list<QObject*>{widget, widget->Graph(), widget->ColorEditor()})
        EXPECT_EQ(qobject_cast<composition::CompositionModelObserver*>(part) != nullptr, true)
            << part->metaObject()->className();
    Select(f.model, {{1703, {particles.system->ID()}}});
    EXPECT_FALSE(panel->Widget()->IsPromptShown());
    // The panel leaves the model while everything is still alive. Afterwards the locals are
    // destroyed in reverse order: the window with its panel, then the particles, then the fixture.
    panel->SetCompositionModel(nullptr);
}

} // namespace
} // namespace comptest
