/*
 * Draws the lifetime graph from state that it only reads. Each paint event builds a painter that
 * gathers the key frames into marks, draws the curve through them and then draws the marks
 * themselves. The curve needs the marks in time order, and drawing the markers sorts them anew, so
 * these steps cannot change places. The checked curves read their own key frame lists and do
 * without the marks. Curves and handles are shifted by 3 pixels, which takes them through the
 * centres of the markers.
 */
#include <composition/LifeTimeGraphPrivate.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace oxel::ui::composition {

namespace {

// One key frame ready to draw. The key frame is a copy, so handles filled in for drawing never
// reach the curve. The x and y are the top left of the marker's box, whose centre lies 3 pixels
// further right and down.
struct Mark {
    int time;
    KeyFrame keyFrame;
    bool edited;
    int x;
    int y;
};

// A one-pixel outline makes drawRect cover one pixel more than its size: 4 gives 5 pixels, x + 1
// to x + 5, centred on x + 3.
void PlainMarker(QPainter& painter, int x, int y) {
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(x + 1, y + 1, 4, 4);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawRect(x + 2, y + 2, 2, 2);
}

// Covers x to x + 6, two pixels more than the plain marker but with the same centre, so a marker
// does not shift when it is highlighted.
void HighlightMarker(QPainter& painter, int x, int y) {
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(x, y, 6, 6);
    painter.setPen(QColor(64, 127, 255));
    painter.setBrush(QColor(64, 127, 255));
    painter.drawRect(x + 1, y + 1, 4, 4);
}

} // namespace

// Paints the plot in layers, back to front: the frame, the edited curve and its area, the key frames
// with their handles, the other checked curves dashed, and the middle line.
struct LifeTimeGraph::Painter {
    // The QPainter opens on the widget here and closes with this object, so a Painter may live
    // only inside a paint event.
    Painter(LifeTimeGraph& graph, const Private& state)
        : d(state), g(graph), W(state.W), h(graph.height()), painter(&graph) {}

    // The sides and the short line between them run past the bottom line at h - 4 down to h - 1,
    // which leaves ticks at the start, middle and end of life.
    void DrawFrame() {
        painter.setPen(QColor(64, 64, 64));
        painter.drawLine(3, 3, 3, h - 1);
        painter.drawLine(3, 3, W + 3, 3);
        painter.drawLine(W + 3, 3, W + 3, h - 1);
        painter.drawLine(3, h - 4, W + 3, h - 4);
        painter.drawLine(W / 2 + 3, h - 4, W / 2 + 3, h - 1);
    }

    // The key frames to mark in time order; the edited one, out of its list while the mouse edits
    // it, is drawn from the graph's copy.
    void CollectMarks() {
        const KeyFrameList& curve = d.Curve();
        times = curve.Locations();
        std::sort(times.begin(), times.end());
        // Both values describe the list alone; they are taken before the edited key frame joins
        // the times.
        single = times.size() == 1;
        singleTime = single ? times.front() : -1;
        // During a handle drag the key frame normally still stands in its list and is found there
        // by its time. Only a pending new one has to be added, as in the pressed, new and key
        // frame drag modes.
        const bool editedOut =
            d.IsSelected() &&
            ((d.mode >= ModePressed && d.mode <= ModeDragKeyFrame) ||
             ((d.mode == ModeDragIncoming || d.mode == ModeDragOutgoing) && d.newKeyPending));
        if (editedOut) {
            times.push_back(d.selected.Time());
            std::sort(times.begin(), times.end());
        }

        // Dragging onto another key frame puts the same time in twice. With 0, 500 and 1000 in the
        // list and the edited one at 500, the times are 0, 500, 500, 1000: the first 500 takes the
        // graph's copy, and the cleared flag sends the second to the list.
        bool editedPending = true;
        for (int t : times) {
            Mark mark{t, KeyFrame(), false, 0, 0};
            if (editedPending && t == d.selected.Time()) {
                mark.keyFrame = d.selected;
                mark.edited = true;
                editedPending = false;
            } else {
                mark.keyFrame = curve.At(t);
            }
            // A key frame with one handle gets the mirror image as its other: an outgoing (100, 0)
            // gives an incoming (-100, 0). With neither set, both stay at zero and the curve's
            // control points fall on the key frame itself.
            KeyFrame& k = mark.keyFrame;
            if (IsUnset(k.IncomingPoint()) && !IsUnset(k.OutgoingPoint()))
                k.SetIncomingPoint(Negated(k.OutgoingPoint()));
            else if (IsUnset(k.OutgoingPoint()) && !IsUnset(k.IncomingPoint()))
                k.SetOutgoingPoint(Negated(k.IncomingPoint()));
            mark.x = g.TimeToX(t);
            mark.y = g.ValueToY(FloatOf(k));
            marks.push_back(mark);
        }
    }

    void DrawCurve() {
        // Without a selection the column is far outside the plot, so no mark can match it.
        selectedColumn = d.IsSelected() ? g.TimeToX(d.selected.Time()) : -1000;
        QPainterPath path;
        const Mark* previousMark = nullptr;
        for (size_t i = 0; i < marks.size(); ++i) {
            const Mark& m = marks[i];
            // While a key frame is dragged, those it covers drop out of the curve. The test
            // compares pixel columns and not times, so a close neighbour that maps to the same
            // column drops out too.
            if (!m.edited && d.mode == ModeDragKeyFrame && m.x == selectedColumn)
                continue;
            // Left of its first key frame the curve holds that key frame's value.
            if (previousMark == nullptr) {
                path.moveTo(4, m.y + 3);
                if (m.x >= 1)
                    path.lineTo(m.x + 4, m.y + 3);
                if (single || (singleTime >= 0 && g.TimeToX(singleTime) == selectedColumn))
                    path.lineTo(W + 3, m.y + 3);
            } else {
                // A segment is shaped by the earlier key frame's outgoing point and the later
                // one's incoming point. The earlier one is the last mark drawn, not simply the one
                // before in the list, since covered marks are skipped.
                const KeyFrame& p = previousMark->keyFrame;
                const QPoint c1 = d.PointPixel(p.Time(), FloatOf(p), p.OutgoingPoint()) + QPoint(3, 3);
                const QPoint c2 =
                    d.PointPixel(m.time, FloatOf(m.keyFrame), m.keyFrame.IncomingPoint()) + QPoint(3, 3);
                path.cubicTo(c1, c2, QPointF(m.x + 3, m.y + 3));
            }
            if (i + 1 == marks.size() && m.x < W)
                path.lineTo(W + 3, m.y + 3);
            previousMark = &m;
        }
        if (!path.isEmpty()) {
            // The area is a copy closed along the bottom line, so the stroke follows the open path
            // and does not outline the area. The fill goes first, or it would hide half the
            // stroke.
            QPainterPath area = path;
            area.lineTo(W + 3, h - 4);
            area.lineTo(4, h - 4);
            area.closeSubpath();
            painter.fillPath(area, QColor(74, 90, 122));
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.strokePath(path, QPen(QColor(64, 127, 255)));
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    }

    // The edited key frame shows its handles in grey with the active one lit; another one shows
    // them only when shortened, in red. Linear key frames have none to show.
    void DrawHandles(const Mark& m, bool edited, bool shortened) {
        const int firstTime = times.empty() ? -1 : times.front();
        const int lastTime = times.empty() ? -1 : times.back();
        const KeyFrame& k = m.keyFrame;
        if (k.Type() == kLinear)
            return;
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QPoint c(m.x + 3, m.y + 3);
        // The hovered handle is stored as the drag mode it would start, so both are compared with
        // the same constants. Incoming wins, so at most one handle is lit.
        const bool inActive = d.hoveredHandle == ModeDragIncoming || d.mode == ModeDragIncoming;
        const bool outActive =
            !inActive && (d.hoveredHandle == ModeDragOutgoing || d.mode == ModeDragOutgoing);
        for (const bool incoming : {true, false}) {
            // No segment arrives at the first key frame or leaves the last, so a handle there
            // would shape nothing.
            if ((incoming && m.time == firstTime) || (!incoming && m.time == lastTime))
                continue;
            const KtPoint2_32f& own = incoming ? k.IncomingPoint() : k.OutgoingPoint();
            const QPoint q = d.PointPixel(k.Time(), FloatOf(k), own) + QPoint(3, 3);
            if (edited) {
                const bool active = incoming ? inActive : outActive;
                painter.setPen(QColor(200, 200, 200));
                painter.drawLine(c, q);
                painter.setPen(active ? QColor(Qt::white) : QColor(200, 200, 200));
                painter.setBrush(active ? QColor(64, 127, 255) : QColor(Qt::black));
                const int r = active ? 3 : 2;
                painter.drawEllipse(q, r, r);
            } else if (shortened) {
                painter.setPen(QColor(215, 0, 0));
                painter.setBrush(QColor(215, 0, 0));
                painter.drawLine(c, q);
                painter.drawEllipse(q, 2, 2);
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    void DrawMarks() {
        // The edited key frame last, so that it stays on top of a key frame it is dropped onto.
        std::stable_sort(marks.begin(), marks.end(),
                         [](const Mark& a, const Mark& b) { return !a.edited && b.edited; });
        // The order of the tests matters: the edited key frame lies in the dragged column itself
        // and must be caught first, and a neighbour in that column has to turn red instead of
        // showing its handles.
        for (const Mark& m : marks) {
            const bool inDraggedColumn = d.mode == ModeDragKeyFrame && m.x == selectedColumn;
            const bool isPrevious = m.time == d.previous.Time();
            const bool isNext = m.time == d.next.Time();
            if (m.edited) {
                DrawHandles(m, true, false);
                HighlightMarker(painter, m.x, m.y);
            } else if ((isPrevious || isNext) && !inDraggedColumn) {
                DrawHandles(m, false, isPrevious ? d.previousShortened : d.nextShortened);
                PlainMarker(painter, m.x, m.y);
            } else if (inDraggedColumn) {
                painter.setPen(QColor(225, 0, 0));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(m.x + 1, m.y + 1, 4, 4);
                painter.setPen(QColor(175, 0, 0));
                painter.setBrush(QColor(175, 0, 0));
                painter.drawRect(m.x + 2, m.y + 2, 2, 2);
            } else if (d.hovered.Time() != -1 && m.keyFrame.ID() == d.hovered.ID()) {
                HighlightMarker(painter, m.x, m.y);
            } else {
                PlainMarker(painter, m.x, m.y);
            }
        }
    }

    void DrawCheckedCurves() {
        // The keys and colours are parallel lists; the shorter one ends the loop. The edited curve
        // is left out as it is already drawn, and a property must exist before it is asked whether
        // it is static.
        for (qsizetype i = 0; i < d.checkedKeys.size() && i < d.checkedColors.size(); ++i) {
            const std::string& key = d.checkedKeys[i];
            if (key == d.key || d.IsColourPage(key) || !d.system->Animation().HasProperty(key.c_str()))
                continue;
            const project::PropertyManager& animation = d.system->Animation();
            QPainterPath other;
            if (animation.IsStatic(key.c_str())) {
                const int y = g.ValueToY(FloatOf(animation.StaticValue(key.c_str())));
                other.moveTo(4, y + 3);
                other.lineTo(g.TimeToX(500) + 4, y + 3);
                other.lineTo(W + 3, y + 3);
            } else {
                const KeyFrameList& list = animation.KeyFrames(key.c_str());
                std::vector<int> otherTimes = list.Locations();
                std::sort(otherTimes.begin(), otherTimes.end());
                const KeyFrame* p = nullptr;
                for (size_t j = 0; j < otherTimes.size(); ++j) {
                    const KeyFrame& k = list.At(otherTimes[j]);
                    const int x = g.TimeToX(k.Time());
                    const int y = g.ValueToY(FloatOf(k));
                    if (p == nullptr) {
                        other.moveTo(4, y + 3);
                        if (x >= 1)
                            other.lineTo(x + 4, y + 3);
                        if (otherTimes.size() == 1)
                            other.lineTo(W + 3, y + 3);
                    } else {
                        other.cubicTo(d.PointPixel(p->Time(), FloatOf(*p), p->OutgoingPoint()) + QPoint(3, 3),
                                      d.PointPixel(k.Time(), FloatOf(k), k.IncomingPoint()) + QPoint(3, 3),
                                      QPointF(x + 3, y + 3));
                    }
                    if (j + 1 == otherTimes.size() && x < W)
                        other.lineTo(W + 3, y + 3);
                    p = &k;
                }
            }
            // Dash lengths count in pen widths, so this one-pixel pen draws 6 pixels and skips 6.
            QPen dashed(d.checkedColors[i]);
            dashed.setStyle(Qt::CustomDashLine);
            dashed.setDashPattern({6, 6});
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setOpacity(0.75);
            painter.strokePath(other, dashed);
            painter.setOpacity(1.0);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    }

    // Halfway between the frame lines at 3 and h - 4: a height of 101 gives 50. The opacity is not
    // set back, so a layer added after this one would come out half transparent.
    void DrawMiddleLine() {
        painter.setPen(QColor(64, 64, 64));
        painter.setOpacity(0.5);
        painter.drawLine(3, (h - 2) / 2 + 1, W + 3, (h - 2) / 2 + 1);
    }

    const Private& d;
    const LifeTimeGraph& g;
    const int W;
    const int h;
    QPainter painter;
    std::vector<int> times;
    bool single = false;
    int singleTime = -1;
    std::vector<Mark> marks;
    int selectedColumn = -1000;
};

// Without a model, a system and a property key there is no curve to read, and the widget stays
// blank.
void LifeTimeGraph::paintEvent(QPaintEvent*) {
    if (!m_d->Guard())
        return;
    Painter painting(*this, *m_d);
    painting.DrawFrame();
    painting.CollectMarks();
    painting.DrawCurve();
    painting.DrawMarks();
    painting.DrawCheckedCurves();
    painting.DrawMiddleLine();
}

} // namespace oxel::ui::composition
