/*
 * Edits one lifetime curve as key frames on a plot with time 0 to 1000 across and value 10 to -10
 * downwards. A press picks a mode, moves change a working copy in selected, and the release pushes
 * commands; the two scrubber methods work alike. A dragged key frame is out of the stored curve,
 * its original kept in unedited, so PutBackUnedited has to run before the system, key or mode
 * changes. Neighbours' handles are shortened in the curve during a drag and committed at its end.
 * Model notices about the shown curve end a running edit.
 */
#include <composition/LifeTimeGraph.h>
#include <composition/LifeTimeGraphPrivate.h>

#include <composition/KeyFrameCommands.h>
#include <composition/OverlifeListWidget.h>

#include <common/document/OxelDocument.h>
#include <kit/ShortcutsController.h>
#include <model/CommandProcessor.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/ValueMetaTypes.h>

#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace oxel::ui::composition {

namespace {

// The plot starts this many pixels inside the widget. TimeToX and ValueToY give plot pixels
// without it, while mouse positions include it.
constexpr int kOffset = 3;
constexpr int kDeleteShortcut = 9;
constexpr int kShaped = KeyFrame::FreeControlPoints;
constexpr float kNear = 0.00001f;

// Scrubber edits start anew after a final call; one pair of flags for the whole program.
bool g_timeEditStarts = true;
bool g_valueEditStarts = true;

// Time -2 marks a missing neighbour, apart from the -1 of NoKeyFrame. Both lie below the time
// range of the plot, so a test for a negative time catches either.
const KeyFrame& NoNeighbour() {
    static const KeyFrame sentinel(-2, 0.0f);
    return sentinel;
}

bool NearZero(const KtPoint2_32f& point) {
    return std::fabs(point.x) < kNear && std::fabs(point.y) < kNear;
}

bool SamePoint(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    return a.x == b.x && a.y == b.y;
}

// The points are cleared along with the type because other code asks the points, not the type,
// whether a handle exists.
void MakeLinear(KeyFrame& keyFrame) {
    keyFrame.SetType(kLinear);
    keyFrame.SetIncomingPoint(KtPoint2_32f(0.0f, 0.0f));
    keyFrame.SetOutgoingPoint(KtPoint2_32f(0.0f, 0.0f));
}

QVariant PointValue(const KtPoint2_32f& point) {
    return QVariant::fromValue(kcore::matl::KtVector2_32f(point.x, point.y));
}

} // namespace

// Time -1 stands for no key frame in selected and hovered, so these can be plain values instead of
// pointers into a list that changes during edits.
const KeyFrame& LifeTimeGraph::NoKeyFrame() {
    static const KeyFrame sentinel(-1, 0.0f);
    return sentinel;
}

LifeTimeGraph::LifeTimeGraph(const kcore::KtID& panelId, OverlifeListWidget* list, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->owner = this;
    m_d->list = list;
    m_d->panelId = panelId;
    // The menu has no parent widget, so the destructor has to delete it.
    m_d->menu = new QMenu();
    // Without tracking, moves would arrive only while a button is down and key frames could not
    // light up under the pointer.
    setMouseTracking(true);
    setFixedHeight(150);
}

LifeTimeGraph::~LifeTimeGraph() {
    delete m_d->menu;
}

int LifeTimeGraph::TimeToX(int time) const {
    return qRound(time / 1000.0 * m_d->W);
}

// The value axis runs from 10 at row 0 to -10 at row H. With the fixed height of 150, H is 143 and
// value 0 falls on 71.5, rounded to row 72.
int LifeTimeGraph::ValueToY(float value) const {
    return qRound((1.0 - (double(value) - (-10.0)) / (10.0 - (-10.0))) * m_d->H);
}

// Inverse of TimeToX up to rounding. On a plot narrower than 1000 pixels several times share a
// column, so going to pixels and back can change a time.
int LifeTimeGraph::XToTime(int x) const {
    return m_d->W == 0 ? 0 : qRound(double(x) / m_d->W * 1000.0 + 0.0);
}

float LifeTimeGraph::YToValue(int y) const {
    return m_d->H == 0 ? 0.0f : (1.0f - float(y) / float(m_d->H)) * 20.0f - 10.0f;
}

// Converts a distance, not a position: the full height is 20 units, and a positive count gives a
// positive value although rows grow downwards.
float LifeTimeGraph::PixelsToValue(int dy) const {
    return m_d->H == 0 ? 0.0f : float(dy) / float(m_d->H) * 20.0f;
}

int LifeTimeGraph::CurrentMode() const {
    return m_d->mode;
}

const std::string& LifeTimeGraph::CurrentKey() const {
    return m_d->key;
}

const project::KeyFrame& LifeTimeGraph::SelectedKeyFrame() const {
    return m_d->selected;
}

QMenu* LifeTimeGraph::ContextMenu() const {
    return m_d->menu;
}

// Empty until the first model has arrived, since the actions are made then.
QList<QAction*> LifeTimeGraph::MenuActions() const {
    if (!m_d->menuBuilt)
        return {};
    return {m_d->cornerAction, m_d->smoothAction, m_d->resetAction, m_d->separator, m_d->deleteAction};
}

// --- state ---------------------------------------------------------------------------------------

struct LifeTimeGraph::Ops {
    Private& d;
    LifeTimeGraph& g;

    bool Guard() const { return d.Guard(); }

    // Takes the selected key frame as the state to return to and to compare with at the commit.
    // The neighbours are forgotten, so that the next LimitHandleTimes call captures them afresh
    // from the curve.
    void BeginEdit() {
        d.unedited = d.selected;
        d.previous = NoNeighbour();
        d.next = NoNeighbour();
    }
    // Only a pressed or dragged key frame is out of its list; a selected one otherwise stands in it,
    // or was taken away by a change this graph must not undo.
    bool HoldsKeyFrameOut() const {
        // A pending new key frame has never been in the list, so there is nothing to put back for
        // it.
        return (d.mode == LifeTimeGraph::ModePressed || d.mode == LifeTimeGraph::ModeDragKeyFrame) &&
               !d.newKeyPending;
    }
    // Ends an edit by returning the original to the curve if it was held out. It reads the mode,
    // key and system, so it has to run before any of them changes. It also clears the selection in
    // every case; a caller that still needs the working copy has to copy it first.
    void PutBackUnedited() {
        if (d.selected.Time() != -1 && d.system && !d.key.empty() && HoldsKeyFrameOut()) {
            // A key frame that meanwhile stands at the same time is kept, and the original is not
            // added over it.
            if (!d.Curve().Exists(d.unedited.Time()))
                d.Animation().AddKeyFrame(d.key.c_str(), d.unedited);
        }
        d.selected = LifeTimeGraph::NoKeyFrame();
    }
    // Clears the key too, so a caller that wants a curve shown has to set the key afterwards.
    void ResetEditState() {
        d.key.clear();
        d.selected = LifeTimeGraph::NoKeyFrame();
        d.hovered = LifeTimeGraph::NoKeyFrame();
        d.previous = LifeTimeGraph::NoKeyFrame();
        d.next = LifeTimeGraph::NoKeyFrame();
        d.hoveredHandle = 0;
        d.mode = LifeTimeGraph::ModeIdle;
        d.savedIn = KtPoint2_32f(-100.0f, 0.0f);
        d.savedOut = KtPoint2_32f(100.0f, 0.0f);
        d.press = QPoint(0, 0);
        d.leftDown = d.previousShortened = d.nextShortened = false;
        d.menuOpen = d.swallowNextMenu = d.newKeyPending = false;
    }

    CompositionModelPtr Shot() const { return g.Shot(); }
    void Push(QUndoCommand* command) const { common::CommandProcessor::Instance().Push(command); }

    QPoint PointPixel(int time, float value, const KtPoint2_32f& point) const {
        return d.PointPixel(time, value, point);
    }

    // Turns a widget coordinate into a plot coordinate and stops it at the edges. With W at 400, x
    // 103 gives 100, x 1 gives 0 and x 500 gives 400.
    int ClampX(int x) const { return x <= 2 ? 0 : (x > d.W + kOffset ? d.W : x - kOffset); }
    int ClampY(int y) const { return y <= 2 ? 0 : (y > d.H + kOffset ? d.H : y - kOffset); }

    // The pointer is in widget pixels and the key frame in plot pixels. With the offset of 3 the
    // box from -2 to +8 is centred on the key frame and reaches 5 pixels each way.
    static bool InKeyBox(const QPoint& p, int kx, int ky) {
        return kx - 2 <= p.x() && p.x() <= kx + 8 && ky - 2 <= p.y() && p.y() <= ky + 8;
    }
    // Built like the key frame box but smaller, 4 pixels each way around the end of the handle.
    static bool InHandleBox(const QPoint& p, const QPoint& h) {
        return h.x() - 1 <= p.x() && p.x() <= h.x() + 7 && h.y() - 1 <= p.y() && p.y() <= h.y() + 7;
    }

    void Adjacent(int time, const KeyFrame** before, const KeyFrame** after) const {
        *before = nullptr;
        *after = nullptr;
        d.Curve().AdjacentKeyFrames(time, before, after);
    }

    // The result says whether to repaint, not whether something was hit: it is also true once when
    // the pointer has just left a key frame. Where boxes overlap, the earliest key frame wins.
    bool HitKeyFrame(const QPoint& p) {
        const bool was = d.hovered.Time() != -1;
        std::vector<int> times = d.Curve().Locations();
        std::sort(times.begin(), times.end());
        for (int t : times) {
            const KeyFrame& k = d.Curve().At(t);
            if (InKeyBox(p, g.TimeToX(k.Time()), g.ValueToY(FloatOf(k)))) {
                d.hovered = k;
                return true;
            }
        }
        if (was) {
            d.hovered = LifeTimeGraph::NoKeyFrame();
            return true;
        }
        return false;
    }

    // Returns true for a hit and also once when the pointer leaves a handle, as HitKeyFrame does.
    // The handle is remembered by the mode that dragging it would start.
    bool HitHandle(const QPoint& p) {
        const bool was = d.hoveredHandle != 0;
        const KeyFrame& k = d.selected;
        if (!IsUnset(k.IncomingPoint()) &&
            InHandleBox(p, PointPixel(k.Time(), FloatOf(k), k.IncomingPoint()))) {
            d.hoveredHandle = ModeDragIncoming;
            return true;
        }
        if (!IsUnset(k.OutgoingPoint()) &&
            InHandleBox(p, PointPixel(k.Time(), FloatOf(k), k.OutgoingPoint()))) {
            d.hoveredHandle = ModeDragOutgoing;
            return true;
        }
        if (was) {
            d.hoveredHandle = 0;
            return true;
        }
        return false;
    }

    // Gives the value of the neighbour nearer in time if the pointer is within 4 pixels of its
    // row, otherwise the value under the pointer. At equal distance the previous one wins. With a
    // neighbour on row 72, rows 68 to 76 snap. The neighbours are those captured by the last
    // LimitHandleTimes call.
    float SnapValue(int y, int time) const {
        const KeyFrame* nearest = nullptr;
        const bool hasPrevious = d.previous.Time() != -2;
        const bool hasNext = d.next.Time() != -2;
        if (hasPrevious && hasNext)
            nearest = (time - d.previous.Time()) <= (d.next.Time() - time) ? &d.previous : &d.next;
        else if (hasPrevious)
            nearest = &d.previous;
        else if (hasNext)
            nearest = &d.next;
        if (nearest) {
            const float value = FloatOf(*nearest);
            const int r = g.ValueToY(value);
            if (r - 5 < y && y < r + 5)
                return value;
        }
        return g.YToValue(y);
    }

    // The mirror of a neighbour's point, stopped at the top or bottom edge of the plot.
    KtPoint2_32f MirrorInside(const KeyFrame& k, const KtPoint2_32f& other) const {
        // Example with H at 143: a key frame at value 8 whose other point has y -4 would mirror to
        // 12, above the plot. Its row is 14, so the mirrored y becomes the worth of 14 pixels,
        // about 1.96, and ends at the top edge.
        const float value = FloatOf(k);
        KtPoint2_32f mirrored(-other.x, 0.0f);
        const int m = g.ValueToY(value - other.y);
        if (m < 0)
            mirrored.y = g.PixelsToValue(std::abs(g.ValueToY(value)));
        else if (m > d.H)
            mirrored.y = -g.PixelsToValue(std::abs(d.H - g.ValueToY(value)));
        else
            mirrored.y = -other.y;
        return mirrored;
    }

    // A vector that is tiny on both axes is stored as exact zeros, the same form MakeLinear uses
    // for a point that is not there.
    static void SetPointOrClear(KeyFrame& k, bool incoming, const KtPoint2_32f& point) {
        const KtPoint2_32f p = NearZero(point) ? KtPoint2_32f(0.0f, 0.0f) : point;
        if (incoming)
            k.SetIncomingPoint(p);
        else
            k.SetOutgoingPoint(p);
    }

    // Gives a neighbour its own handles back once the dragged key frame has passed it. The key
    // frame may have left the curve in the meantime, which is not an error here.
    void RestorePoints(const KeyFrame& stored) {
        if (!d.Curve().Exists(stored.Time()))
            return;
        d.Edit(stored.Time(), [&stored](KeyFrame& k) {
            k.SetIncomingPoint(stored.IncomingPoint());
            k.SetOutgoingPoint(stored.OutgoingPoint());
        });
    }

    // Works out how far the handles of the moving key frame may reach sideways at column b, and
    // returns the incoming and outgoing x in time units. As a side effect it captures the
    // neighbours in previous and next and shortens their handles inside the curve so that they end
    // before the moving key frame. The key frame itself must not be in the curve, or it would
    // stand in the way of its own neighbours.
    std::pair<float, float> LimitHandleTimes(const KeyFrame& k, int b) {
        float si = d.savedIn.x;
        float so = d.savedOut.x;
        // Copies, because d.previous may already be replaced when the next side asks whether the
        // former previous key frame is now on the other side.
        const KeyFrame P0 = d.previous;
        const KeyFrame N0 = d.next;
        const KeyFrame* prev = nullptr;
        const KeyFrame* next = nullptr;
        Adjacent(k.Time(), &prev, &next);
        // Exactly on a neighbour there is no room to measure, so the handles keep their lengths
        // from the start of the edit and the neighbours are left alone.
        if (k.Time() == d.previous.Time() || k.Time() == d.next.Time())
            return {prev ? si : 0.0f, next ? so : 0.0f};
        const KeyFrameList& curve = d.Curve();
        float inX = 0.0f;
        float outX = 0.0f;
        // A side without a neighbour keeps this large room, so that the side with a neighbour sets
        // the length further down.
        int Gi = 1000;
        int hi = 0;
        if (prev) {
            const int prevTime = prev->Time();
            if (prevTime != d.previous.Time()) {
                // The drag has passed the former next key frame, which is now the previous one.
                // Its shortened points are restored before it is captured, or the shortening would
                // be taken for its original state.
                if (N0.Time() == prevTime)
                    RestorePoints(N0);
                d.previous = curve.At(prevTime);
            }
            const bool isFirst = curve.FirstByTime().Time() == prevTime;
            // Lengths are measured on the captured original, not on the shortened key frame in the
            // curve, so a handle grows back when the drag moves away again.
            KtPoint2_32f po = d.previous.OutgoingPoint();
            if (IsUnset(po) && !IsUnset(d.previous.IncomingPoint()))
                po = MirrorInside(d.previous, d.previous.IncomingPoint());
            const int pp = g.TimeToX(prevTime);
            const int hp = g.TimeToX(int(prevTime + po.x));
            // Example with W at 400: a previous key frame at time 200 stands in column 80 and its
            // handle of 100 ends in column 120. With the drag in column 100 the smaller distance
            // is 20 pixels, so the handle shrinks to 50.
            const int B = std::min(std::abs(pp - b), std::abs(hp - pp));
            const int shortened = g.XToTime(B);
            d.Edit(prevTime, [&](KeyFrame& inList) {
                SetPointOrClear(inList, false, KtPoint2_32f(float(shortened), po.y));
                // The opposite handle of the neighbour is kept as a mirror, so its curve stays
                // straight through the key frame. The first key frame has nothing before it and
                // gets no incoming handle.
                if (IsUnset(inList.IncomingPoint()) || isFirst)
                    inList.SetIncomingPoint(KtPoint2_32f(0.0f, 0.0f));
                else
                    SetPointOrClear(inList, true, KtPoint2_32f(float(-shortened), -po.y));
            });
            d.previousShortened = B < std::abs(hp - pp);
            // A missing incoming handle borrows the mirrored length of the outgoing one, so both
            // sides can be measured.
            if (si == 0.0f)
                si = -so;
            hi = g.TimeToX(int(k.Time() + si));
            Gi = std::min(std::abs(pp - b), std::abs(hi - b));
            inX = float(g.XToTime(-Gi));
        } else {
            d.previous = NoNeighbour();
        }
        int Go = 1000;
        int ho = 0;
        if (next) {
            const int nextTime = next->Time();
            if (nextTime != d.next.Time()) {
                if (P0.Time() == nextTime)
                    RestorePoints(P0);
                d.next = curve.At(nextTime);
            }
            const bool isLast = curve.LastByTime().Time() == nextTime;
            KtPoint2_32f ni = d.next.IncomingPoint();
            if (IsUnset(ni) && !IsUnset(d.next.OutgoingPoint()))
                ni = MirrorInside(d.next, d.next.OutgoingPoint());
            const int pn = g.TimeToX(nextTime);
            const int hn = g.TimeToX(int(nextTime + ni.x));
            const int B = std::min(std::abs(pn - b), std::abs(hn - pn));
            const int shortened = g.XToTime(-B);
            d.Edit(nextTime, [&](KeyFrame& inList) {
                SetPointOrClear(inList, true, KtPoint2_32f(float(shortened), ni.y));
                if (IsUnset(inList.OutgoingPoint()) || isLast)
                    inList.SetOutgoingPoint(KtPoint2_32f(0.0f, 0.0f));
                else
                    SetPointOrClear(inList, false, KtPoint2_32f(float(-shortened), -ni.y));
            });
            d.nextShortened = B < std::abs(hn - pn);
            if (so == 0.0f)
                so = -si;
            ho = g.TimeToX(int(k.Time() + so));
            Go = std::min(pn - b, ho - b);
            outX = float(g.XToTime(Go));
        } else {
            d.next = NoNeighbour();
        }
        // The side with less room sets the length for both, which keeps the handles symmetric.
        // With 20 pixels on the incoming side, 40 on the outgoing and W at 400, the incoming x is
        // -50 and the outgoing drops from 100 to 50. A side left at 0 has no neighbour or no
        // length and stays 0.
        if (Gi <= std::abs(hi - b) && Gi <= Go && si != 0.0f) {
            if (outX != 0.0f)
                outX = -inX;
        } else if (Go <= ho - b && Gi > Go && so != 0.0f) {
            if (inX != 0.0f)
                inX = -outX;
        } else {
            inX = d.selected.IncomingPoint().x;
            outX = d.selected.OutgoingPoint().x;
        }
        return {inX, outX};
    }

    // The vertical counterpart: limits the handles at row a to the plot, less 3 pixels at the top
    // and bottom, and returns the incoming and outgoing y. It changes nothing itself and uses the
    // neighbours captured by LimitHandleTimes just for the check whether the key frame stands on
    // one of them.
    std::pair<float, float> LimitHandleValues(const KeyFrame& k, int a) {
        float si = d.savedIn.y;
        float so = d.savedOut.y;
        const int top = 3;
        const int bottom = d.H - 3;
        const KeyFrame* prev = nullptr;
        const KeyFrame* next = nullptr;
        Adjacent(k.Time(), &prev, &next);
        if (k.Time() == d.previous.Time() || k.Time() == d.next.Time())
            return {prev ? si : 0.0f, next ? so : 0.0f};
        const float value = FloatOf(k);
        // Gives the room of one handle in pixels and as a signed value. With H at 143 and a at
        // 100, a handle of -8 would end on row 157; the limit at row 140 leaves 40 pixels, so it
        // returns about -5.59.
        const auto side = [&](float s, int m, int* G) {
            if (s <= 0.0f) {
                *G = std::min(std::abs(bottom - a), std::abs(m - a));
                return g.PixelsToValue(-*G);
            }
            *G = std::min(std::abs(top - a), std::abs(m - a));
            return g.PixelsToValue(*G);
        };
        float inY = 0.0f;
        float outY = 0.0f;
        int Gi = 1000;
        int mi = 0;
        if (prev) {
            if (si == 0.0f)
                si = -so;
            mi = g.ValueToY(value + si);
            inY = side(si, mi, &Gi);
        }
        int Go = 1000;
        int mo = 0;
        if (next) {
            if (so == 0.0f)
                so = -si;
            mo = g.ValueToY(value + so);
            outY = side(so, mo, &Go);
        }
        // As with the times, the shorter side decides and the other becomes its mirror. If neither
        // side has a usable length, the points of the working copy are kept.
        if (std::abs(mi - a) < Gi || Go < Gi || si == 0.0f) {
            if (std::abs(mo - a) >= Go && Go < Gi && so != 0.0f) {
                if (inY != 0.0f)
                    inY = -outY;
            } else {
                inY = d.selected.IncomingPoint().y;
                outY = d.selected.OutgoingPoint().y;
            }
        } else if (outY != 0.0f) {
            outY = -inY;
        }
        return {inY, outY};
    }

    // Handles that end next to their key frame once shifted 4 pixels outwards are too short to
    // shape the curve: the key frame becomes linear.
    void FlattenShortHandles(KeyFrame& k) const {
        // One short handle is enough: both points are then cleared with the type, as a linear key
        // frame has none.
        const int x = g.TimeToX(k.Time());
        const int y = g.ValueToY(FloatOf(k));
        const QRect box(x - 5, y - 5, 10, 10);
        const float v = FloatOf(k);
        bool flat = false;
        if (!IsUnset(k.IncomingPoint()))
            flat = box.contains(PointPixel(k.Time(), v, k.IncomingPoint()) - QPoint(4, 0));
        if (!flat && !IsUnset(k.OutgoingPoint()))
            flat = box.contains(PointPixel(k.Time(), v, k.OutgoingPoint()) + QPoint(4, 0));
        if (flat)
            MakeLinear(k);
    }

    // Clears the pixel column a key frame is about to take, since several times can share it. With
    // W at 400, column 100 holds the times 249, 250 and 251. For a move it has to run while the
    // moved key frame is still out of the curve, or that one could be removed too.
    void RemoveColumnKeyFrames(const KeyFrame& k, int x) {
        // A notice of these removals would reach OnKeyFrameRemoved, which drops the very edit
        // being committed.
        common::ObserverBlocker blocked(g);
        const QList<int> times = d.columns.values(x);
        if (!times.contains(k.Time()))
            return;
        const KeyFrameList& curve = d.Curve();
        for (int t : times)
            if (curve.Exists(t))
                Push(new RemoveKeyFrameCmd(Shot(), common::DataTypeParticleSystemLifeTime, d.Object(), d.key,
                                           KeyFrame(curve.At(t))));
    }

    void CommitPoint(const KeyFrame& edited, const KeyFrame& stored, bool incoming) {
        const KtPoint2_32f& now = incoming ? edited.IncomingPoint() : edited.OutgoingPoint();
        // The stored point serves both as the old value of the command and as the test that there
        // is something to record.
        const KtPoint2_32f& was = incoming ? stored.IncomingPoint() : stored.OutgoingPoint();
        if (SamePoint(now, was))
            return;
        Push(new SetKeyFrameDataCmd(Shot(), common::TreeItem::ControlFloat, d.key, d.Name(), stored.Time(),
                                    common::DataTypeParticleSystemLifeTime, d.Object(),
                                    incoming ? common::DataFieldKeyFrameIncoming
                                             : common::DataFieldKeyFrameOutgoing,
                                    PointValue(now), PointValue(was)));
    }

    void CommitNeighbour(const KeyFrame& stored, bool incomingFirst) {
        const KeyFrameList& curve = d.Curve();
        // A neighbour that was never captured has time -2 and ends here, as does one that the
        // column clearing or another change has taken away.
        if (stored.Time() < 0 || !curve.Exists(stored.Time()))
            return;
        // The commands record the key frame as they find it for their undo: it gets its stored
        // points back first, and their redo writes the shortened ones again.
        const KeyFrame edited = curve.At(stored.Time());
        d.Edit(stored.Time(), [&stored](KeyFrame& inList) {
            inList.SetType(stored.Type());
            inList.SetIncomingPoint(stored.IncomingPoint());
            inList.SetOutgoingPoint(stored.OutgoingPoint());
        });
        CommitPoint(edited, stored, incomingFirst);
        CommitPoint(edited, stored, !incomingFirst);
        // A neighbour squeezed until both handles are gone also changes its type, with a third
        // command, unless it was linear before.
        if (IsUnset(edited.IncomingPoint()) && IsUnset(edited.OutgoingPoint()) && stored.Type() != kLinear)
            Push(new SetKeyFrameDataCmd(Shot(), common::TreeItem::ControlFloat, d.key, d.Name(),
                                        stored.Time(), common::DataTypeParticleSystemLifeTime, d.Object(),
                                        common::DataFieldKeyFrameType, QVariant::fromValue(KeyFrame::Linear),
                                        QVariant::fromValue(KeyFrame::KeyFrameType(stored.Type()))));
    }

    // Records what LimitHandleTimes did to the neighbours. It needs the originals in previous and
    // next, so it has to run before BeginEdit forgets them. The observer is blocked because a
    // notice about a neighbour would end the edit and select that neighbour.
    void CommitNeighbourHandles() {
        common::ObserverBlocker blocked(g);
        CommitNeighbour(d.previous, false);
        CommitNeighbour(d.next, true);
    }

    // Records the step from unedited to the new state. A key frame held out of the curve has to be
    // put back before this call, so that the command finds it there.
    void PushEdit(const KeyFrame& newKeyFrame) {
        Push(new EditKeyFrameCmd(Shot(), common::DataTypeParticleSystemLifeTime, d.Object(), d.key, d.Name(),
                                 newKeyFrame, d.unedited));
    }
    void PushInsert(const KeyFrame& keyFrame) {
        Push(new InsertKeyFrameCmd(Shot(), common::DataTypeParticleSystemLifeTime, d.Object(), d.key,
                                   keyFrame));
    }

    // Control points of Convert to Smooth: horizontal, as long as the nearer neighbour allows.
    void SmoothHandles(KeyFrame& k) const {
        const KeyFrame* prev = nullptr;
        const KeyFrame* next = nullptr;
        Adjacent(k.Time(), &prev, &next);
        const int p = g.TimeToX(k.Time());
        const int pp = prev ? g.TimeToX(prev->Time()) : 0;
        const int pn = next ? g.TimeToX(next->Time()) : d.W;
        int dd = 0;
        if (!prev)
            dd = pn - p;
        else if (!next)
            dd = p - pp;
        else
            dd = std::min(p - pp, pn - p);
        // The handle is at most 100 time units long. With W at 400, a key frame at 500 and
        // neighbours at 450 and 800, the nearer one is 20 pixels away, so the points get x -50 and
        // 50. With 60 pixels of room the limit of 40 pixels applies and they get -100 and 100.
        const int e = g.TimeToX(k.Time() - 100);
        int dx = 0;
        if (e >= p)
            dx = 0;
        else if (p - dd < e)
            dx = e - p;
        else
            dx = -dd;
        const KtPoint2_32f r(float(g.XToTime(dx)), 0.0f);
        // The first key frame gets an outgoing handle only and the last one an incoming handle
        // only; a sole key frame counts as the first.
        if (!prev) {
            k.SetIncomingPoint(KtPoint2_32f(0.0f, 0.0f));
            k.SetOutgoingPoint(Negated(r));
        } else if (!next) {
            k.SetIncomingPoint(r);
            k.SetOutgoingPoint(KtPoint2_32f(0.0f, 0.0f));
        } else {
            k.SetIncomingPoint(r);
            k.SetOutgoingPoint(Negated(r));
        }
    }

    // The first call of a scrubber edit takes the key frame out of its list, as a drag does.
    void StartScrubberEdit(bool& starts) {
        if (!starts)
            return;
        // LimitHandleTimes and LimitHandleValues start from these lengths on every later call, so
        // they have to be taken before the points of the working copy change.
        d.savedIn = d.selected.IncomingPoint();
        d.savedOut = d.selected.OutgoingPoint();
        BeginEdit();
        d.Animation().RemoveKeyFrame(d.key.c_str(), d.selected.ID());
        // The drag mode is what makes PutBackUnedited return the key frame, so it goes together
        // with the removal above.
        d.mode = LifeTimeGraph::ModeDragKeyFrame;
        starts = false;
    }

    // A model notice ends whatever edit is under way: a key frame taken out of its list goes back,
    // one not committed yet (a new key frame) is dropped.
    void DropEdit() {
        // Runs before the mode is changed, because the mode tells whether a key frame is held out.
        PutBackUnedited();
        // A scrubber edit uses the drag mode. Its flags are raised again here, or the next scrub
        // would go on without taking its key frame out of the list.
        if (d.mode == LifeTimeGraph::ModeDragKeyFrame)
            g_timeEditStarts = g_valueEditStarts = true;
        d.selected = LifeTimeGraph::NoKeyFrame();
        d.newKeyPending = false;
        d.leftDown = false;
        if (d.mode != LifeTimeGraph::ModeIdle)
            d.mode = LifeTimeGraph::ModeSelected;
    }

    void SelectFromModel(const kcore::KtID& keyFrame) {
        const CompositionModelPtr model = Shot();
        if (!model || !d.Curve().Exists(keyFrame))
            return;
        // The running edit ends first; a copy of the reported key frame is then selected and
        // becomes the new base in BeginEdit.
        DropEdit();
        d.selected = d.Curve().GetByID(keyFrame);
        emit g.SignalSelectedKeyFrameChanged(d.selected.Time(), FloatOf(d.selected));
        BeginEdit();
        g.update();
    }
    // True for key frame notices about the curve shown here. An empty key matches nothing, and the
    // keys of the colour page are left to that page.
    bool Concerns(common::DataType type, const std::string& key) const {
        return d.system && type == common::DataTypeParticleSystemLifeTime && key == d.key && !d.key.empty() &&
               !d.IsColourPage(key);
    }
};

void LifeTimeGraph::SetParticleSystem(const pyrel::ParticleSystemPtr& system) {
    Ops ops{*m_d, *this};
    // The key frame belongs to the old system, so it goes back before the pointer is replaced. The
    // key is cleared next, and the graph has no curve until the list selects one.
    ops.PutBackUnedited();
    m_d->system = system;
    ops.ResetEditState();
    update();
}

void LifeTimeGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The plot leaves the 3 pixels of the offset on the near side and 4 on the far side.
    m_d->W = width() - 7;
    m_d->H = height() - 7;
    // Lists the times that fall on each pixel column. It depends on the width, so it is rebuilt
    // from all 1001 times once the new width is stored.
    m_d->columns.clear();
    for (int t = 0; t <= 1000; ++t)
        m_d->columns.insert(TimeToX(t), t);
}

// --- menu ----------------------------------------------------------------------------------------

void LifeTimeGraph::OnModelChanged(const CompositionModelPtr&, const CompositionModelPtr& newModel) {
    // The actions are made once, with the first model, because registering the shortcut needs that
    // model's document. A later model finds them in place.
    if (m_d->menuBuilt || !newModel)
        return;
    m_d->menuBuilt = true;
    m_d->deleteAction = new QAction(tr("Delete"), this);
    m_d->smoothAction =
        new QAction(QIcon(QStringLiteral(":/Icons/16/layer_vector.png")), tr("Convert to Smooth"), this);
    m_d->cornerAction = new QAction(QIcon(QStringLiteral(":/Icons/16/layer_select_point.png")),
                                    tr("Convert to Corner"), this);
    m_d->resetAction = new QAction(QIcon(QStringLiteral(":/Icons/16/layer_vector.png")), tr("Reset"), this);
    for (QAction* action : {m_d->deleteAction, m_d->smoothAction, m_d->cornerAction, m_d->resetAction})
        addAction(action);
    connect(m_d->deleteAction, &QAction::triggered, this, &LifeTimeGraph::SlotDeleteKeyFrameAction);
    connect(m_d->smoothAction, &QAction::triggered, this, &LifeTimeGraph::SlotConvertSmoothAction);
    connect(m_d->cornerAction, &QAction::triggered, this, &LifeTimeGraph::SlotConvertCornerAction);
    // Reset computes the smooth handles anew, so it shares the slot of Convert to Smooth.
    connect(m_d->resetAction, &QAction::triggered, this, &LifeTimeGraph::SlotConvertSmoothAction);
    if (const common::OxelDocumentPtr document = newModel->Document())
        if (const auto shortcuts = document->GetShortcutsController())
            shortcuts->RegisterAction(kDeleteShortcut, m_d->deleteAction, m_d->panelId);
    m_d->menu->addAction(m_d->cornerAction);
    m_d->menu->addAction(m_d->smoothAction);
    m_d->menu->addAction(m_d->resetAction);
    m_d->separator = m_d->menu->addSeparator();
    m_d->menu->addAction(m_d->deleteAction);
}

void LifeTimeGraph::contextMenuEvent(QContextMenuEvent* event) {
    Ops ops{*m_d, *this};
    Private& d = *m_d;
    if (!ops.Guard() || !d.IsSelected() || !d.menuBuilt)
        return;
    // The right press that closed the open menu also causes this event; without the flag it would
    // open the menu again at once.
    if (d.swallowNextMenu) {
        d.swallowNextMenu = false;
        return;
    }
    d.menuOpen = true;
    const QList<QAction*> entries = MenuActions();
    // Shows and enables the entries again when the function is left. A disabled action does not
    // answer its shortcut, so Delete would otherwise stay dead after a menu that had it disabled.
    struct Restore {
        QList<QAction*> entries;
        ~Restore() {
            for (QAction* a : entries) {
                a->setVisible(true);
                a->setEnabled(true);
            }
        }
    } restore{entries};
    for (QAction* a : entries) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    const KeyFrameList& curve = d.Curve();
    const bool linear = d.selected.Type() == kLinear;
    // The sole key frame of a curve can be neither deleted nor converted: its entries are shown
    // but stay disabled.
    const bool onlyOne = curve.Count() == 1 && curve.Exists(d.selected.ID());
    if (!onlyOne) {
        d.deleteAction->setEnabled(true);
        (linear ? d.smoothAction : d.cornerAction)->setEnabled(true);
    }
    (linear ? d.smoothAction : d.cornerAction)->setVisible(true);
    // Reset is offered only if the handles differ from the level ones of 100 time units to each
    // side.
    if (!linear && (!SamePoint(d.selected.IncomingPoint(), KtPoint2_32f(-100.0f, 0.0f)) ||
                    !SamePoint(d.selected.OutgoingPoint(), KtPoint2_32f(100.0f, 0.0f)))) {
        d.resetAction->setVisible(true);
        d.resetAction->setEnabled(!onlyOne);
    }
    d.deleteAction->setVisible(true);
    d.separator->setVisible(true);
    d.menu->exec(event->globalPos());
}

void LifeTimeGraph::SlotConvertSmoothAction() {
    Ops ops{*m_d, *this};
    Private& d = *m_d;
    if (!ops.Guard() || !d.IsSelected())
        return;
    d.menuOpen = false;
    d.hovered = NoKeyFrame();
    // Copied before PutBackUnedited clears the selection.
    KeyFrame k = d.selected;
    k.SetType(kShaped);
    d.savedIn = KtPoint2_32f(-100.0f, 0.0f);
    d.savedOut = KtPoint2_32f(100.0f, 0.0f);
    // The original returns to the curve before the edit is pushed, and the handles are then
    // measured against the neighbours there.
    ops.PutBackUnedited();
    ops.SmoothHandles(k);
    ops.PushEdit(k);
    update();
}

void LifeTimeGraph::SlotConvertCornerAction() {
    Ops ops{*m_d, *this};
    Private& d = *m_d;
    if (!ops.Guard() || !d.IsSelected())
        return;
    d.menuOpen = false;
    d.hovered = NoKeyFrame();
    KeyFrame k = d.selected;
    MakeLinear(k);
    ops.PutBackUnedited();
    {
        common::ScopedTransaction transaction(QStringLiteral("SetKeyFrameControlPoint"));
        const auto push = [&](int field, const QVariant& newValue, const QVariant& oldValue) {
            ops.Push(new SetKeyFrameDataCmd(ops.Shot(), common::TreeItem::ControlFloat, d.key, d.Name(),
                                            k.Time(), common::DataTypeParticleSystemLifeTime, d.Object(),
                                            field, newValue, oldValue));
        };
        // Points that are zero already need no command; the type change is pushed in either case.
        if (!SamePoint(k.IncomingPoint(), d.unedited.IncomingPoint()))
            push(common::DataFieldKeyFrameIncoming, PointValue(k.IncomingPoint()),
                 PointValue(d.unedited.IncomingPoint()));
        if (!SamePoint(k.OutgoingPoint(), d.unedited.OutgoingPoint()))
            push(common::DataFieldKeyFrameOutgoing, PointValue(k.OutgoingPoint()),
                 PointValue(d.unedited.OutgoingPoint()));
        push(common::DataFieldKeyFrameType, QVariant::fromValue(KeyFrame::Linear),
             QVariant::fromValue(KeyFrame::FreeControlPoints));
    }
    update();
}

void LifeTimeGraph::SlotDeleteKeyFrameAction() {
    Ops ops{*m_d, *this};
    Private& d = *m_d;
    if (!d.system || d.key.empty() || !d.IsSelected() || !Shot())
        return;
    const KeyFrameList& curve = d.Curve();
    // A key frame held out of its list by a press goes back first, so that the count rules see the
    // whole curve and the removal takes the stored key frame.
    const kcore::KtID doomedId = curve.Exists(d.selected.ID()) ? d.selected.ID() : d.unedited.ID();
    // Keeps the working copy for the case that the deletion is refused below, since
    // PutBackUnedited clears the selection.
    const KeyFrame held = d.selected;
    ops.PutBackUnedited();
    // A curve keeps at least one key frame. A refused deletion selects the key frame again and
    // leaves everything else as it was.
    if (!curve.Exists(doomedId) || curve.Count() == 1) {
        d.selected = curve.Exists(doomedId) ? curve.GetByID(doomedId) : held;
        return;
    }
    const KeyFrame doomed = curve.GetByID(doomedId);
    d.menuOpen = false;
    d.hovered = NoKeyFrame();
    // The mode is idle before the commands run, so their notices find no edit to put back.
    d.mode = ModeIdle;
    d.leftDown = false;
    common::ScopedTransaction transaction(tr("Delete Keyframe"));
    // With two key frames, one remains after the deletion and has no neighbour to curve towards.
    // Its handles are cleared and it becomes linear within the same transaction.
    if (curve.Count() == 2) {
        const KeyFrame* before = nullptr;
        const KeyFrame* after = nullptr;
        ops.Adjacent(doomed.Time(), &before, &after);
        const KeyFrame* remaining = before ? before : after;
        if (remaining == nullptr) // both at one time
            for (const kcore::KtID& id : curve.Identifiers())
                if (id != doomedId)
                    remaining = &curve.GetByID(id);
        // Copied, because the commands below change the stored key frame while its old points are
        // still needed.
        const KeyFrame r = *remaining;
        const auto push = [&](int field, const QVariant& newValue, const QVariant& oldValue) {
            ops.Push(new SetKeyFrameDataCmd(ops.Shot(), common::TreeItem::ControlFloat, d.key, d.Name(),
                                            r.ID(), common::DataTypeParticleSystemLifeTime, d.Object(), field,
                                            newValue, oldValue));
        };
        if (!IsUnset(r.IncomingPoint()))
            push(common::DataFieldKeyFrameIncoming, PointValue(KtPoint2_32f(0.0f, 0.0f)),
                 PointValue(r.IncomingPoint()));
        if (!IsUnset(r.OutgoingPoint()))
            push(common::DataFieldKeyFrameOutgoing, PointValue(KtPoint2_32f(0.0f, 0.0f)),
                 PointValue(r.OutgoingPoint()));
        push(common::DataFieldKeyFrameType, QVariant::fromValue(KeyFrame::Linear),
             QVariant::fromValue(KeyFrame::FreeControlPoints));
    }
    emit SignalSelectedKeyFrameChanged(-1, 0.0f);
    ops.Push(
        new RemoveKeyFrameCmd(ops.Shot(), common::DataTypeParticleSystemLifeTime, d.Object(), d.key, doomed));
    d.selected = NoKeyFrame();
    update();
}

// --- list ----------------------------------------------------------------------------------------

void LifeTimeGraph::SlotListSelectionChanged(std::string propertyKey) {
    Ops ops{*m_d, *this};
    Private& d = *m_d;
    if (!Shot() || d.IsColourPage(propertyKey))
        return;
    // The key still names the old curve here, which is where a held key frame has to go back. Only
    // then is the state reset and the new key set.
    ops.PutBackUnedited();
    ops.ResetEditState();
    d.key = propertyKey;
    if (d.system && d.system->Animation().HasProperty(d.key.c_str())) {
        // An empty curve starts with one key frame at 500 that carries the static value. It is
        // added without a command, so looking at a property pushes nothing.
        if (d.Curve().IsEmpty()) {
            KeyFrame first(500, d.system->Animation().StaticValue(d.key.c_str()));
            d.Animation().AddKeyFrame(d.key.c_str(), first);
        }
    } else {
        d.key.clear();
    }
    update();
}

void LifeTimeGraph::SlotListCheckChanged(QList<std::string> propertyKeys, QList<QColor> propertyColors) {
    if (!Shot())
        return;
    m_d->checkedKeys = propertyKeys;
    m_d->checkedColors = propertyColors;
    update();
}

// --- model ---------------------------------------------------------------------------------------

void LifeTimeGraph::OnKeyFrameInserted(common::DataType type, const kcore::KtID&, const std::string& key,
                                       const kcore::KtID& keyFrame) {
    Ops ops{*m_d, *this};
    if (ops.Concerns(type, key))
        ops.SelectFromModel(keyFrame);
}

void LifeTimeGraph::OnPropertyChanged(common::DataType type, const kcore::KtID&, const std::string& key,
                                      const kcore::KtID& keyFrame, common::DataField field) {
    Ops ops{*m_d, *this};
    if (!ops.Concerns(type, key))
        return;
    // A key frame's time, data, tangents or type.
    if (common::CodeIn(field, {{common::DataFieldKeyFrameTime, common::DataFieldKeyFrameType}})) {
        ops.SelectFromModel(keyFrame);
        return;
    }
    // Another field leaves no particular key frame to select, so the selection is dropped and
    // listeners are told with time -1.
    ops.DropEdit();
    m_d->selected = NoKeyFrame();
    emit SignalSelectedKeyFrameChanged(-1, 0.0f);
    update();
}

void LifeTimeGraph::OnKeyFrameRemoved(common::DataType type, const kcore::KtID&, const std::string& key,
                                      const kcore::KtID&) {
    Ops ops{*m_d, *this};
    if (!ops.Concerns(type, key))
        return;
    ops.DropEdit();
    m_d->selected = NoKeyFrame();
    emit SignalSelectedKeyFrameChanged(-1, 0.0f);
    // Run with nothing selected, this replaces unedited with the empty key frame, so the removed
    // one cannot be put back later.
    ops.BeginEdit();
    update();
}

// --- mouse ---------------------------------------------------------------------------------------

void LifeTimeGraph::mousePressEvent(QMouseEvent* event) {
    Ops ops{*m_d, *this};
    Private& d = *m_d;
    if (!ops.Guard())
        return;
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) {
        event->ignore();
        return;
    }
    // While the menu is open a press only closes it and does not touch the curve.
    if (d.menuOpen) {
        if (button == Qt::RightButton)
            d.swallowNextMenu = true;
        d.menuOpen = false;
        event->ignore();
        return;
    }
    const QPoint position = event->position().toPoint();
    d.newKeyPending = false;
    d.press = position;
    if (button == Qt::LeftButton)
        d.leftDown = true;
    // A key frame under the pointer takes precedence over a handle. Handles are tested only for
    // the selected key frame, and only if it is not linear.
    if (button == Qt::LeftButton && d.hovered.Time() == -1 && d.IsSelected() &&
        d.selected.Type() != kLinear) {
        const KeyFrame& k = d.selected;
        int hit = 0;
        if (!IsUnset(k.IncomingPoint()) &&
            Ops::InHandleBox(position, ops.PointPixel(k.Time(), FloatOf(k), k.IncomingPoint())))
            hit = ModeDragIncoming;
        // Tested second without an else, so the outgoing handle wins where both boxes overlap.
        if (!IsUnset(k.OutgoingPoint()) &&
            Ops::InHandleBox(position, ops.PointPixel(k.Time(), FloatOf(k), k.OutgoingPoint())))
            hit = ModeDragOutgoing;
        if (hit != 0) {
            // Returns before the selection is dropped: a handle drag goes on with the selected key
            // frame, which stays in the curve meanwhile.
            d.mode = hit;
            update();
            return;
        }
    }
    // A press that grabbed no handle ends the former selection, even if it lands on the same key
    // frame again.
    ops.PutBackUnedited();
    emit SignalSelectedKeyFrameChanged(-1, 0.0f);
    const KeyFrameList& curve = d.Curve();
    std::vector<int> times = curve.Locations();
    std::sort(times.begin(), times.end());
    for (int t : times) {
        const KeyFrame& k = curve.At(t);
        if (!Ops::InKeyBox(position, TimeToX(k.Time()), ValueToY(FloatOf(k))))
            continue;
        d.selected = k;
        // The points are read while k still refers into the curve; the removal below makes that
        // reference unusable.
        d.savedIn = k.IncomingPoint();
        d.savedOut = k.OutgoingPoint();
        ops.BeginEdit();
        // The key frame leaves the curve without a command, so neighbour searches during the drag
        // see only the others. A right press leaves it in place, as it starts no drag.
        if (button == Qt::LeftButton)
            d.Animation().RemoveKeyFrame(d.key.c_str(), d.selected.ID());
        emit SignalSelectedKeyFrameChanged(d.selected.Time(), FloatOf(d.selected));
        d.mode = button == Qt::RightButton ? ModeSelected : ModePressed;
        update();
        return;
    }
    if (button == Qt::LeftButton && position.x() >= 3 && position.x() <= d.W + 3 && position.y() >= 3 &&
        position.y() <= d.H + 3) {
        // A new key frame starts without handles.
        d.savedIn = KtPoint2_32f(0.0f, 0.0f);
        d.savedOut = KtPoint2_32f(0.0f, 0.0f);
        const int time = XToTime(position.x() - 3);
        const float value = YToValue(position.y() - 3);
        const KeyFrame k(time, value);
        d.selected = k;
        ops.BeginEdit();
        // Called for its side effect: the neighbours are captured and their handles make room for
        // the new key frame. The returned lengths are not needed.
        ops.LimitHandleTimes(k, TimeToX(time));
        ops.LimitHandleValues(k, ValueToY(value));
        d.selected = k;
        // The key frame exists only as a working copy until the release inserts it.
        d.mode = ModeNewKeyFrame;
        emit SignalSelectedKeyFrameChanged(time, value);
    } else if (button == Qt::RightButton) {
        d.selected = NoKeyFrame();
        d.mode = ModeIdle;
    }
    update();
}

void LifeTimeGraph::mouseMoveEvent(QMouseEvent* event) {
    Ops ops{*m_d, *this};
    Private& d = *m_d;
    if (!ops.Guard())
        return;
    const QPoint position = event->position().toPoint();
    // Hover tests run on each move with or without a button; the part after them needs the left
    // button and a selection.
    if (ops.HitKeyFrame(position))
        update();
    if (d.IsSelected() && d.selected.Type() != kLinear && ops.HitHandle(position))
        update();
    if (!d.leftDown || !d.IsSelected())
        return;
    const int px = ops.ClampX(position.x());
    int py = ops.ClampY(position.y());
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    // More than 2 pixels on one axis are needed to start a drag, so a click with a slight tremble
    // does not move the key frame.
    if (d.mode == ModePressed &&
        (std::abs(position.x() - d.press.x()) > 2 || std::abs(position.y() - d.press.y()) > 2))
        d.mode = ModeDragKeyFrame;
    const KeyFrameList& curve = d.Curve();
    if (d.mode == ModeDragIncoming || d.mode == ModeDragOutgoing) {
        KeyFrame k = d.selected;
        k.SetType(kShaped);
        const int t = TimeToX(k.Time());
        const int A = ValueToY(FloatOf(k));
        const KeyFrame* prev = nullptr;
        const KeyFrame* next = nullptr;
        ops.Adjacent(k.Time(), &prev, &next);
        const int tp = prev ? TimeToX(prev->Time()) : 0;
        const int tn = next ? TimeToX(next->Time()) : d.W;
        // The room to the nearer neighbour, with the plot edge standing in for a missing one. The
        // other handle is a mirror, so neither may pass this distance.
        const int D = std::min(t - tp, tn - t);
        const int H = d.H;
        if (d.mode == ModeDragIncoming) {
            const int last = curve.IsEmpty() ? k.Time() : curve.LastByTime().Time();
            const bool outUnset = IsUnset(k.OutgoingPoint());
            int G = 0;
            if (px < t) {
                // With the key frame in column 200 and neighbours in 160 and 220 the room is 20
                // pixels, so a pointer in column 150 gives -20. The last key frame without an
                // outgoing handle has no mirror to fit in and may reach back to column 160.
                if (px <= t - D && !outUnset)
                    G = -D;
                else if (outUnset && k.Time() == last)
                    G = tp < px ? px - t : tp - t;
                else
                    G = px - t;
            }
            // Keeps the mirrored handle inside the plot. With the key frame on row 30 and the
            // pointer on row 100 the mirror would end at row -40, so the length is cut to -30.
            // With H at 143, row 100 and the pointer on row 20, it is cut to 43.
            int F = 0;
            if (outUnset && k.Time() == last)
                F = A - py;
            else if (A < py - A)
                F = -A;
            else if (H < 2 * A - py)
                F = H - A;
            else
                F = A - py;
            k.SetIncomingPoint(KtPoint2_32f(float(XToTime(G)), PixelsToValue(F)));
            // The last key frame has nothing after it, so it gets no mirrored outgoing handle.
            if (k.Time() != last)
                k.SetOutgoingPoint(Negated(k.IncomingPoint()));
        } else {
            // The same rules turned around: the first key frame without an incoming handle is the
            // one that may use the whole room to its neighbour.
            const int first = curve.IsEmpty() ? k.Time() : curve.FirstByTime().Time();
            const bool inUnset = IsUnset(k.IncomingPoint());
            int G = 0;
            if (px > t) {
                if (px >= t + D && !inUnset)
                    G = D;
                else if (inUnset && k.Time() == first)
                    G = px < tn ? px - t : tn - t;
                else
                    G = px - t;
            }
            int F = 0;
            if (inUnset && k.Time() == first)
                F = A - py;
            else if (A < py - A)
                F = 1 - A;
            else if (H < 2 * A - py)
                F = H - A;
            else
                F = A - py;
            k.SetOutgoingPoint(KtPoint2_32f(float(XToTime(G)), PixelsToValue(F)));
            if (k.Time() != first)
                k.SetIncomingPoint(Negated(k.OutgoingPoint()));
        }
        d.selected = k;
        update();
    } else if (d.mode == ModeDragKeyFrame) {
        const int time = XToTime(px);
        float value = 0.0f;
        if (alt) {
            value = ops.SnapValue(py, time);
            // The row is taken again from the snapped value, so that the vertical limits fit the
            // value that is stored.
            py = ValueToY(value);
        } else {
            value = YToValue(py);
        }
        // Built anew on each move. Its handles come from the lengths saved at the start, so they
        // recover their size when there is room again.
        KeyFrame k(time, value);
        const auto [inX, outX] = ops.LimitHandleTimes(k, px);
        const auto [inY, outY] = ops.LimitHandleValues(k, py);
        // Handles squeezed to nothing make the key frame linear instead of leaving a shaped one
        // without points.
        if (NearZero(KtPoint2_32f(inX, inY)) && NearZero(KtPoint2_32f(outX, outY))) {
            MakeLinear(k);
        } else {
            k.SetType(kShaped);
            k.SetIncomingPoint(KtPoint2_32f(inX, inY));
            k.SetOutgoingPoint(KtPoint2_32f(outX, outY));
        }
        d.selected = k;
        emit SignalSelectedKeyFrameChanged(time, value);
        update();
    } else if (d.mode == ModeNewKeyFrame) {
        // A pull to the right or down shapes the outgoing handle and one to the left or up the
        // incoming handle. At the last or first key frame the other handle is taken, since no
        // curve lies on that side.
        const int first = curve.IsEmpty() ? d.selected.Time() : curve.FirstByTime().Time();
        const int last = curve.IsEmpty() ? d.selected.Time() : curve.LastByTime().Time();
        const int x = position.x();
        const int y = position.y();
        if (x > d.press.x() + 2 || y > d.press.y() + 2)
            d.mode = d.selected.Time() < last ? ModeDragOutgoing : ModeDragIncoming;
        else if (x < d.press.x() - 2 || y < d.press.y() - 2)
            d.mode = first < d.selected.Time() ? ModeDragIncoming : ModeDragOutgoing;
        else
            return;
        // Tells the release that the handle being dragged belongs to a key frame that still has to
        // be inserted.
        d.newKeyPending = true;
        d.selected.SetType(kLinear);
    }
}

void LifeTimeGraph::mouseReleaseEvent(QMouseEvent* event) {
    Ops ops{*m_d, *this};
    Private& d = *m_d;
    if (!ops.Guard())
        return;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    d.leftDown = false;
    const QPoint position = event->position().toPoint();
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    // The final position comes from the release event, not from the last move.
    if (d.mode == ModeNewKeyFrame || d.mode == ModeDragKeyFrame) {
        const int px = ops.ClampX(position.x());
        const int py = ops.ClampY(position.y());
        const int time = XToTime(px);
        const float value = alt ? ops.SnapValue(py, time) : YToValue(py);
        KeyFrame s(time, value);
        if (d.mode == ModeNewKeyFrame) {
            common::ScopedTransaction transaction(tr("Add KeyFrame"));
            // The neighbours and the pixel column are dealt with before the insertion, all in one
            // transaction. Cleared afterwards, the column would lose the new key frame too.
            ops.CommitNeighbourHandles();
            ops.RemoveColumnKeyFrames(s, px);
            d.selected = NoKeyFrame();
            ops.PushInsert(s);
        } else {
            common::ScopedTransaction transaction(tr("Move KeyFrame"));
            // The handles come from the working copy, which the last move has already limited.
            if (!NearZero(d.selected.IncomingPoint()) || !NearZero(d.selected.OutgoingPoint())) {
                s.SetType(kShaped);
                s.SetIncomingPoint(d.selected.IncomingPoint());
                s.SetOutgoingPoint(d.selected.OutgoingPoint());
            } else {
                MakeLinear(s);
            }
            ops.CommitNeighbourHandles();
            ops.FlattenShortHandles(s);
            ops.RemoveColumnKeyFrames(s, px);
            // Read now, because the notices of the commands below can start a new edit and replace
            // unedited.
            const kcore::KtID moved = d.unedited.ID();
            // Comes after the column is cleared, so the original is not removed with it, and
            // before the edit is pushed, so the command finds it in the curve.
            ops.PutBackUnedited();
            ops.PushEdit(s);
            // The model's notices select the moved key frame; without them the working copy would
            // stay selected while the list holds the real one.
            if (d.Curve().Exists(moved))
                d.selected = d.Curve().GetByID(moved);
        }
        emit SignalSelectedKeyFrameChanged(time, value);
        d.mode = ModeSelected;
        update();
    } else if (d.mode == ModePressed) {
        // A click without a drag puts the key frame back unchanged. PutBackUnedited works from
        // unedited and clears the selection, so the copy goes there first and is taken back
        // afterwards.
        d.unedited = d.selected;
        ops.PutBackUnedited();
        d.selected = d.unedited;
        d.mode = ModeSelected;
        update();
    } else if (d.mode == ModeDragIncoming || d.mode == ModeDragOutgoing) {
        if (d.newKeyPending) {
            d.newKeyPending = false;
            KeyFrame s = d.selected;
            if (!IsUnset(s.IncomingPoint()) || !IsUnset(s.OutgoingPoint()))
                s.SetType(kShaped);
            common::ScopedTransaction transaction(tr("Add KeyFrame"));
            ops.CommitNeighbourHandles();
            // The key frame stands where the button went down; the pointer has moved on since to
            // shape the handle, so the column comes from the press.
            ops.RemoveColumnKeyFrames(s, ops.ClampX(d.press.x()));
            d.selected = NoKeyFrame();
            ops.PushInsert(s);
        } else {
            // A handle drag leaves the key frame in the curve, so nothing has to be put back
            // before the edit.
            ops.PushEdit(d.selected);
        }
        d.mode = ModeSelected;
        update();
    }
}

// --- scrubbers -----------------------------------------------------------------------------------

void LifeTimeGraph::SetSelectedKeyFrameTime(int time, bool final) {
    Ops ops{*m_d, *this};
    Private& d = *m_d;
    if (!ops.Guard() || !d.IsSelected())
        return;
    // Calls with final unset change only the working copy and the neighbours' handles; the call
    // with final set records the whole scrub.
    ops.StartScrubberEdit(g_timeEditStarts);
    KeyFrame k(time, FloatOf(d.selected));
    const int b = TimeToX(time);
    // A linear key frame has no handles to limit. Its neighbours are then not captured either, and
    // CommitNeighbourHandles finds nothing to record.
    if (d.unedited.Type() == kShaped) {
        k.SetType(kShaped);
        const auto [inX, outX] = ops.LimitHandleTimes(k, b);
        const auto [inY, outY] = ops.LimitHandleValues(k, ValueToY(FloatOf(k)));
        k.SetIncomingPoint(KtPoint2_32f(inX, inY));
        k.SetOutgoingPoint(KtPoint2_32f(outX, outY));
    }
    d.selected = k;
    if (final) {
        {
            common::ScopedTransaction transaction(QStringLiteral("Move KeyFrame"));
            // The same order as at the end of a drag: neighbours, short handles, column, original
            // back, then the edit.
            ops.CommitNeighbourHandles();
            ops.FlattenShortHandles(k);
            ops.RemoveColumnKeyFrames(k, b);
            ops.PutBackUnedited();
            ops.PushEdit(k);
        }
        d.mode = ModeSelected;
        // PutBackUnedited has cleared the selection, so the key frame is looked up at its new
        // time. If none stands there, nothing stays selected.
        d.selected = d.Curve().Exists(k.Time()) ? d.Curve().At(k.Time()) : NoKeyFrame();
        ops.BeginEdit();
        g_timeEditStarts = true;
    }
    update();
}

void LifeTimeGraph::SetSelectedKeyFrameValue(float value, bool final) {
    Ops ops{*m_d, *this};
    Private& d = *m_d;
    if (!ops.Guard() || !d.IsSelected())
        return;
    ops.StartScrubberEdit(g_valueEditStarts);
    // The time does not change, so neither the neighbours' handles nor the pixel column are
    // touched, and the handles keep their x. Only their y is limited to the plot.
    KeyFrame k(d.selected.Time(), value);
    if (d.unedited.Type() == kShaped) {
        k.SetType(kShaped);
        const auto [inY, outY] = ops.LimitHandleValues(k, ValueToY(value));
        k.SetIncomingPoint(KtPoint2_32f(d.selected.IncomingPoint().x, inY));
        k.SetOutgoingPoint(KtPoint2_32f(d.selected.OutgoingPoint().x, outY));
    }
    d.selected = k;
    if (final) {
        ops.PutBackUnedited();
        ops.PushEdit(k);
        d.mode = ModeSelected;
        d.selected = d.Curve().Exists(k.Time()) ? d.Curve().At(k.Time()) : NoKeyFrame();
        // The committed key frame becomes the base of the next edit, and the raised flag lets the
        // next scrub take it out of the list again.
        ops.BeginEdit();
        g_valueEditStarts = true;
    }
    update();
}

} // namespace oxel::ui::composition
