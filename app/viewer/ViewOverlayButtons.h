#pragma once
// The small items a viewer pane draws over its picture: the navigation buttons that move the pane's
// camera while they are dragged, the zoom read-out with its zoom menu, the view-kind button with
// its menu, and the canvas coordinates under the pointer. They are scene items of the pane's
// GraphicsScene, which places them and listens to their signals.

#include <settings/LorvexAppApi.h>

#include <QCursor>
#include <QGraphicsWidget>
#include <QPoint>
#include <QPointF>

#include <memory>

class QAction;
class QMenu;

namespace oxel::ui::viewer {

class CameraController;

// Drags the camera by the pointer's motion, the pointer held at the screen's centre so that the
// motion is unbounded. kind is the NavigationType (0 dolly, 1 move, 2 drag zoom, 3 rotate).
class ViewNavigationButton : public QGraphicsWidget {
    Q_OBJECT

public:
    enum { Type = UserType + 1002 };

    explicit ViewNavigationButton(int kind);
    ~ViewNavigationButton() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override { return QRectF(0, 0, 30, 30); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void SetCameraController(const std::shared_ptr<CameraController>& controller);
    void SetActive(bool active);
    LORVEX_APP_API bool IsActive() const;
    int Kind() const;

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint) const override;
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The zoom of the pane, "(…)" while the picture is fitted to the pane.
class LORVEX_APP_API ViewScaleButton : public QGraphicsWidget {
    Q_OBJECT

public:
    enum { Type = UserType + 1001 };
    // SetScale's modes.
    enum Mode : int { NotFitting = 100, Fitting = 101 };

    explicit ViewScaleButton(double initialScale);
    ~ViewScaleButton() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void SetScale(double scale, int mode);
    bool IsFitting() const;
    const QString& Text() const;
    QMenu* Menu() const;
    // "100.0%" for 1.
    static QString ScaleText(double scale);

signals:
    void SignalScaleChanged(double scaleValue);
    void SignalScaleToFit();

public slots:
    void SlotMenuActionTriggered();

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint) const override;
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The pane's view kind ("2D", "Active Camera", "Perspective", "Front", ...) with the menu that
// switches it; the 2D view has no menu.
class LORVEX_APP_API ViewCameraButton : public QGraphicsWidget {
    Q_OBJECT

public:
    enum { Type = UserType + 1000 };

    explicit ViewCameraButton(int viewType);
    ~ViewCameraButton() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void SetViewType(int viewType);
    int ViewType() const;
    void SetHighlighted(bool highlighted);
    bool IsHighlighted() const;
    QString Text() const;
    QMenu* Menu() const;

signals:
    void MenuActionTriggered(int actionId);

public slots:
    void SlotMenuActionTriggered();

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint) const override;
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The canvas point under the pointer, from the canvas's centre, y up.
class ViewCoordinateLabel : public QGraphicsWidget {
    Q_OBJECT

public:
    enum { Type = UserType + 1003 };

    LORVEX_APP_API explicit ViewCoordinateLabel(const QPointF& initial);
    LORVEX_APP_API ~ViewCoordinateLabel() override;

    int type() const override { return Type; }
    LORVEX_APP_API QRectF boundingRect() const override;
    LORVEX_APP_API void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                              QWidget* widget) override;
    LORVEX_APP_API void SetPoint(const QPointF& point);
    LORVEX_APP_API const QString& XText() const;
    LORVEX_APP_API const QString& YText() const;

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint) const override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::viewer
