// How the sequence model completes a selection before the views see it: linked partners, Control
// unions and area toggles, presses on a selected clip, transitions alone, and the current item.

#include "SequenceTestKit.h"

#include <model/DataType.h>

namespace seqtest {
namespace {

using Selection = CommonModel::SelectionByType;
// These short names keep the table rows readable. A selection is keyed by data type, so the
// picture and the sound of one linked pair sit under different keys.
constexpr common::DataType kVisual = common::DataTypeVisualObject;
constexpr common::DataType kAudio = common::DataTypeAudioObject;
constexpr common::DataType kTransition = common::DataTypeTransition;

// X, Y and Z lie on the second video track at frames 0-10, 20-30 and 40-50, apart from each other,
// so a selection can change without links between them playing a part. The rows that need a linked
// pair or a transition use the kit's own V, A and T.
class SelectionTest : public SequenceFixture {
protected:
    SelectionTest() {
        // Two clips without partners, and one whose partner is on no track (the model never holds it).
        x = Cut<project::VisualObject>(Video(1), plane, "X", 0, 10);
        y = Cut<project::VisualObject>(Video(1), plane, "Y", 20, 30);
        z = Cut<project::VisualObject>(Video(1), movie, "Z", 40, 50);
        Link(z, Loose<project::AudioObject>(movie, "Z audio"));
        Start();
    }

    // Ids by name, so the table reads as the user sees it.
    Selection
    Sel(std::initializer_list<std::pair<common::DataType, std::vector<std::string>>> entries) const {
        // Names are appended in the order written, and the lists are compared in order. A Control
        // union puts the newly chosen clips first and the kept ones after them, which is why
        // adding Y to X must be written as Y, X.
        Selection selection;
        for (const auto& [type, clipNames] : entries)
            for (const std::string& name : clipNames)
                selection[type].append(IdOf(name));
        return selection;
    }
    // The map runs from id to name, so the lookup walks it and takes the first match. Names used
    // in the table have to be unique.
    KtID IdOf(const std::string& name) const {
        for (const auto& [id, known] : names)
            if (known == name)
                return id;
        // An unknown name gives a default id and no failure of its own, so a new row must use
        // names that the fixture has registered.
        return KtID();
    }
    void Choose(const Selection& selection, int options = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                common::DataType focusType = common::DataTypeNone, const KtID& focus = KtID()) {
        CommonModel::DataRecord record;
        record.selection = selection;
        record.type = focusType;
        record.id = focus;
        record.modifiers = modifiers;
        // Without options the payload stays unset instead of holding a zero, so the record
        // describes a plain selection and not a mouse gesture.
        if (options != 0)
            record.payload = options;
        model->SetSelection(record);
    }
    // The table expects a lone selected object to be current, several without a focus to give
    // "none", and a named focus to win: V with A gives "none", but "A" when the record names A.
    std::string Current() const {
        const TreeItemPtr item = model->CurrentItem();
        return item ? NameOf(item->ObjectID()) : "none";
    }

    project::VisualObjectPtr x;
    project::VisualObjectPtr y;
    project::VisualObjectPtr z;
};

TEST_F(SelectionTest, TheModelCompletesEachSelection) {
    // The options combine as bits: the release row passes press and release together, and that
    // turns the kept pair X, Y into X alone.
    const int press = common::SelectionOptionPress;
    const int area = common::SelectionOptionArea;
    const int release = common::SelectionOptionRelease;
    const struct {
        const char* what;
        Selection previous;
        Selection chosen;
        int options;
        Qt::KeyboardModifiers modifiers;
        std::string focus; // empty: the record names none
        Selection expected;
        std::string current;
    } cases[] = {
        {"a press on a selected clip keeps the selection", Sel({{kVisual, {"X", "Y"}}}),
         Sel({{kVisual, {"X"}}}), press, Qt::NoModifier, "", Sel({{kVisual, {"X", "Y"}}}), "none"},
        {"the release after it selects the clip alone", Sel({{kVisual, {"X", "Y"}}}), Sel({{kVisual, {"X"}}}),
         press | release, Qt::NoModifier, "", Sel({{kVisual, {"X"}}}), "X"},
        {"a press on an unselected clip selects it alone", Sel({{kVisual, {"X", "Y"}}}),
         Sel({{kVisual, {"W"}}}), press, Qt::NoModifier, "", Sel({{kVisual, {"W"}}}), "W"},
        {"a linked clip brings its partner",
         {},
         Sel({{kVisual, {"V"}}}),
         press,
         Qt::NoModifier,
         "",
         Sel({{kVisual, {"V"}}, {kAudio, {"A"}}}),
         "none"},
        {"and the named focus stays current",
         {},
         Sel({{kAudio, {"A"}}}),
         press,
         Qt::NoModifier,
         "A",
         Sel({{kAudio, {"A"}}, {kVisual, {"V"}}}),
         "A"},
        {"a partner the model does not hold is not added",
         {},
         Sel({{kVisual, {"Z"}}}),
         press,
         Qt::NoModifier,
         "",
         Sel({{kVisual, {"Z"}}}),
         "Z"},
        {"a transition is selected alone",
         {},
         Sel({{kVisual, {"V"}}, {kTransition, {"T"}}}),
         press,
         Qt::NoModifier,
         "",
         Sel({{kTransition, {"T"}}}),
         "T"},
        {"an area selects clips only",
         {},
         Sel({{kVisual, {"V"}}, {kTransition, {"T"}}}),
         area,
         Qt::NoModifier,
         "",
         Sel({{kVisual, {"V"}}, {kAudio, {"A"}}}),
         "none"},
        {"Control adds a clicked clip", Sel({{kVisual, {"X"}}}), Sel({{kVisual, {"Y"}}}), press,
         Qt::ControlModifier, "", Sel({{kVisual, {"Y", "X"}}}), "none"},
        {"Control with a transition drops the clips", Sel({{kVisual, {"X"}}}), Sel({{kTransition, {"T"}}}),
         press, Qt::ControlModifier, "", Sel({{kTransition, {"T"}}}), "T"},
        {"a Control area deselects a selected clip and its partner", Sel({{kVisual, {"V"}}}),
         Sel({{kVisual, {"V", "X"}}}), area, Qt::ControlModifier, "", Sel({{kVisual, {"X"}}}), "X"},
        {"a Control area keeps what it does not touch", Sel({{kVisual, {"Y"}}}), Sel({{kVisual, {"X"}}}),
         area, Qt::ControlModifier, "", Sel({{kVisual, {"X", "Y"}}}), "none"},
    };
    for (const auto& c : cases) {
        // The rows share one model. This plain selection replaces what the row before left behind,
        // so each row starts from its own previous state, an empty one included.
        Choose(c.previous);
        const KtID focus = IdOf(c.focus);
        // The focus type is derived from the chosen clips: audio if they hold an audio entry,
        // otherwise video. A row that names a video clip as focus while also choosing audio would
        // get the wrong type here.
        Choose(c.chosen, c.options, c.modifiers,
               c.focus.empty() ? common::DataTypeNone : (c.chosen.contains(kAudio) ? kAudio : kVisual),
               focus);
        EXPECT_EQ(model->Selection().selection, c.expected) << c.what;
        EXPECT_EQ(Current(), c.current) << c.what;
    }
}

// Control toggles against the selection from before the drag, here X, and not against the last
// step. The second step covers X and Y: X was selected before and goes, Y was not and stays.
// Compared with the first step's result, Y and X, both would go and nothing would be left.
TEST_F(SelectionTest, EveryStepOfAnAreaDragMergesWithTheSelectionFromBeforeTheDrag) {
    Choose(Sel({{kVisual, {"X"}}}));
    Choose(Sel({{kVisual, {"Y"}}}), common::SelectionOptionArea, Qt::ControlModifier);
    EXPECT_EQ(model->Selection().selection, Sel({{kVisual, {"Y", "X"}}}));
    // The area grows over X, which was selected before the drag: X goes, whatever the last step said.
    Choose(Sel({{kVisual, {"X", "Y"}}}), common::SelectionOptionArea, Qt::ControlModifier);
    EXPECT_EQ(model->Selection().selection, Sel({{kVisual, {"Y"}}}));
    // The drag's end is an ordinary selection again: the next press compares with its result.
    Choose(Sel({{kVisual, {"Y"}}}), common::SelectionOptionPress);
    EXPECT_EQ(model->Selection().selection, Sel({{kVisual, {"Y"}}}));
}

// Exactly one entry is expected, and it already holds both V and A. An observer told of V first
// and of its partner later would make two entries and fail here.
TEST_F(SelectionTest, TheObserversSeeTheCompletedSelection) {
    Choose(Sel({{kVisual, {"V"}}}), common::SelectionOptionPress);
    EXPECT_EQ(spy.Take(), (std::vector<std::string>{"selected 1000 1203: V 1204: A"}));
}

} // namespace
} // namespace seqtest
