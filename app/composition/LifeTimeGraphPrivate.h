/*
 * Holds the graph's whole editing state in one struct, with the value helpers that read key frames
 * and their handles. Handles are offsets from their key frame, and a key frame time of -1 stands
 * for none. Code that reads the curve has to pass Guard first, because the accessors use the
 * system without a check.
 */
#pragma once
// The private part of the lifetime graph, shared by the files that implement it: the graph's state
// and the small value helpers that its editing and its painting both use. Only the graph's own
// sources include this.

#include <composition/LifeTimeGraph.h>
#include <composition/OverlifeListWidget.h>

#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <QHash>
#include <QPoint>

#include <functional>
#include <string>

namespace oxel::ui::composition {

using kcore::matl::KtPoint2_32f;
using project::KeyFrame;
using project::KeyFrameList;

constexpr int kLinear = KeyFrame::Linear;

// The pointer form of boost::get gives null for another type instead of throwing, so a value that
// is not a float reads as 0.
inline float FloatOf(const KeyFrame& keyFrame) {
    const float* value = boost::get<float>(&keyFrame.Value());
    return value ? *value : 0.0f;
}

inline float FloatOf(const project::PropertyValue& value) {
    const float* f = boost::get<float>(&value);
    return f ? *f : 0.0f;
}

// A handle of exactly (0, 0) counts as absent; (0, 0.5) is a real one.
inline bool IsUnset(const KtPoint2_32f& point) {
    return point.x == 0.0f && point.y == 0.0f;
}

inline KtPoint2_32f Negated(const KtPoint2_32f& point) {
    return KtPoint2_32f(-point.x, -point.y);
}

struct LifeTimeGraph::Private {
    pyrel::ParticleSystemPtr system;
    LifeTimeGraph* owner = nullptr;
    OverlifeListWidget* list = nullptr;
    kcore::KtID panelId;
    bool leftDown = false;
    bool previousShortened = false;
    bool nextShortened = false;
    bool menuOpen = false;
    bool swallowNextMenu = false;
    bool newKeyPending = false;
    std::string key;
    QList<std::string> checkedKeys;
    QList<QColor> checkedColors;
    KeyFrame unedited;
    // These four start as the sentinel, whose time of -1 is what IsSelected tests for.
    KeyFrame selected = NoKeyFrame();
    KeyFrame hovered = NoKeyFrame();
    KeyFrame previous = NoKeyFrame();
    KeyFrame next = NoKeyFrame();
    int mode = ModeIdle;
    // Takes ModeDragIncoming or ModeDragOutgoing, and 0 while no handle is hovered.
    int hoveredHandle = 0;
    KtPoint2_32f savedIn{-100.0f, 0.0f};
    KtPoint2_32f savedOut{100.0f, 0.0f};
    int W = 0;
    int H = 0;
    QPoint press;
    QMenu* menu = nullptr;
    QAction* deleteAction = nullptr;
    QAction* smoothAction = nullptr;
    QAction* cornerAction = nullptr;
    QAction* resetAction = nullptr;
    QAction* separator = nullptr;
    bool menuBuilt = false;
    QMultiHash<int, int> columns;

    const KeyFrameList& Curve() const { return system->Animation().KeyFrames(key.c_str()); }
    // Writes of the curve go through the system's manager, so that they count as its changes.
    project::PropertyManager& Animation() const { return system->Animation(); }
    // Finds the key frame by its time but edits it by its ID, so one must stand at that time in
    // the list.
    void Edit(int time, const std::function<void(KeyFrame&)>& edit) const {
        Animation().EditKeyFrame(key.c_str(), Curve().At(time).ID(), edit);
    }
    QVariant Object() const { return QVariant::fromValue(system); }
    QString Name() const { return list ? list->LabelOf(key) : QStringLiteral("Error!"); }
    bool IsColourPage(const std::string& k) const { return list && list->ColourPageKeys().contains(k); }
    bool IsSelected() const { return selected.Time() != -1; }
    bool Guard() const { return owner->Model() && system && !key.empty(); }
    // Adds the offset before mapping: a key frame at 300 with value 2 and point (-100, 0.5) gives
    // the pixel of time 200 and value 2.5. Fractions of a time unit are cut off.
    QPoint PointPixel(int time, float value, const KtPoint2_32f& point) const {
        return QPoint(owner->TimeToX(int(time + point.x)), owner->ValueToY(value + point.y));
    }
};

} // namespace oxel::ui::composition
