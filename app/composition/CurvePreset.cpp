/*
 * Builds short key frame curves from four presets, offers them as icon buttons and puts one on a
 * property as an undoable command. A button only reports its preset by signal;
 * PresetCurveKeyFrames turns a preset and a value range into a key frame list, and SetPresetCmd
 * takes such a list as its new state. Applying and reverting both replace the property's whole
 * curve, so the old curve has to be captured before the first Apply.
 */
#include <composition/CurvePreset.h>

#include <model/CodedObjects.h>
#include <model/KtIDMetaType.h>
#include <model/ValueMetaTypes.h>

#include <project/PropertyManager.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace oxel::ui::composition {

namespace {

// The value at fraction f of the range, worked in double and kept as a float.
float At(float minimum, float maximum, float f) {
    // For a range of -100 to 300 the distance is 400, so fraction 0.55 gives -100 + 220 = 120. In
    // float, the distance of a very wide range such as -3e38 to 3e38 would overflow.
    const double range = std::fabs(double(maximum) - double(minimum));
    return float(double(minimum) + range * double(f));
}

} // namespace

// Each preset has key frames at 0 and 1000, with values placed relative to the range: for 0 to
// 200, the falling one goes from 115 to 105. A value outside the four presets yields an empty
// list.
project::KeyFrameList PresetCurveKeyFrames(CurvePreset preset, float minimum, float maximum) {
    project::KeyFrameList list;
    switch (preset) {
    case PresetConstant:
        list.Set(0, At(minimum, maximum, 0.55f));
        list.Set(1000, At(minimum, maximum, 0.55f));
        break;
    case PresetFalling:
        list.Set(0, At(minimum, maximum, 0.575f));
        list.Set(1000, At(minimum, maximum, 0.525f));
        break;
    case PresetRiseAndFall:
        list.Set(0, At(minimum, maximum, 0.55f));
        list.Set(200, At(minimum, maximum, 0.575f));
        list.Set(1000, At(minimum, maximum, 0.525f));
        break;
    case PresetRising: {
        list.Set(0, At(minimum, maximum, 0.5f));
        list.Set(1000, At(minimum, maximum, 0.7f));
        // Taken by reference, so the edits reach the key frame in the list; it must have been set
        // first. The control points are fixed numbers and do not scale with the range.
        project::KeyFrame& first = list.At(0);
        first.SetType(project::KeyFrame::FreeControlPoints);
        first.SetOutgoingPoint(kcore::matl::KtPoint2_32f(100.0f, 5.0f));
        project::KeyFrame& last = list.At(1000);
        last.SetType(project::KeyFrame::FreeControlPoints);
        last.SetIncomingPoint(kcore::matl::KtPoint2_32f(-100.0f, 0.0f));
        break;
    }
    }
    return list;
}

QString PresetIconPath(CurvePreset preset) {
    switch (preset) {
    case PresetFalling:
        return QStringLiteral(":/Icons/Special/graph_2.png");
    case PresetRiseAndFall:
        return QStringLiteral(":/Icons/Special/graph_3.png");
    case PresetRising:
        return QStringLiteral(":/Icons/Special/graph_4.png");
    case PresetConstant:
    default:
        return QStringLiteral(":/Icons/Special/graph_1.png");
    }
}

CurveButton::CurveButton(CurvePreset preset, QWidget* parent)
    : common::ToolButton(QIcon(QStringLiteral(":/Icons/16/invalid_state.png")), 0, parent), m_preset(preset) {
    // Registering the type by name lets the preset travel through queued signal connections.
    qRegisterMetaType<CurvePreset>("CurvePreset");
    setIconSize(QSize(40, 25));
    setIcon(QIcon(PresetIconPath(preset)));
    // Clicking a preset leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, &CurveButton::SlotClicked);
}

CurveButton::~CurveButton() = default;

CurvePreset CurveButton::Preset() const {
    return m_preset;
}

void CurveButton::SlotClicked() {
    emit SignalPresetCurveSelected(m_preset);
}

SetPresetCmd::SetPresetCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                           const std::string& key, const project::KeyFrameList& newKeyFrames,
                           const project::KeyFrameList& oldKeyFrames, QUndoCommand* parent)
    : CompositionCommand(model, ValidatedParent(
                                    [&] {
                                        // The check belongs to the base class's argument, so an
                                        // unknown key throws before the command is attached to its
                                        // parent.
                                        const project::PropertyManager& manager =
                                            common::DataUtilities::GetPropertyManager(common::DataType(type),
                                                                                      object);
                                        if (!manager.HasProperty(key.c_str()))
                                            throw std::domain_error("Property key does not exist");
                                    },
                                    parent)),
      m_type(type), m_object(object), m_key(key), m_new(newKeyFrames) {
    setText(QStringLiteral("Set Preset for %1").arg(QString::fromStdString(key)));
    // An empty old list means the current key frames are read now. A caller that has already
    // altered the curve, for instance for a preview, passes the earlier ones so that undo returns
    // to them.
    m_old =
        oldKeyFrames.IsEmpty()
            ? common::DataUtilities::GetPropertyManager(common::DataType(type), object).KeyFrames(key.c_str())
            : oldKeyFrames;
}

SetPresetCmd::~SetPresetCmd() = default;

void SetPresetCmd::Install(const project::KeyFrameList& keyFrames) {
    project::PropertyManager& target =
        common::DataUtilities::GetPropertyManagerWithKey(common::DataType(m_type), m_object, m_key);
    // Adding does not remove what is there: without this, going from the rise-and-fall preset to
    // the falling one would leave its key frame at 200 behind.
    target.ClearKeyFrames(m_key.c_str());
    std::vector<int> times = keyFrames.Locations();
    std::sort(times.begin(), times.end());
    // Every key frame once, in time order, with its own identity.
    std::vector<kcore::KtID> done;
    // One time can hold several key frames. If it were also listed more than once, each of them
    // would be met again, so identifiers already added are skipped.
    for (int time : times)
        for (const kcore::KtID& id : keyFrames.IdentifiersAt(time))
            if (std::find(done.begin(), done.end(), id) == done.end()) {
                target.AddKeyFrame(m_key.c_str(), keyFrames.GetByID(id));
                done.push_back(id);
            }
    // Sent once, after the last key frame is in, so observers do not see a half-built curve. It
    // names no single key frame, since the whole curve was replaced.
    Model()->NotifyPropertyChanged(common::DataType(m_type),
                                   common::DataUtilities::GetObjectId(common::DataType(m_type), m_object),
                                   m_key, kcore::KtID(), common::DataFieldNone, 1);
}

void SetPresetCmd::Apply() {
    Install(m_new);
}

void SetPresetCmd::Revert() {
    Install(m_old);
}

} // namespace oxel::ui::composition
