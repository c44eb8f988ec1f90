#pragma once
// The name cell (column 0) of a property row: the property's name, the keyframe toggle that
// switches the property between a static and an animated value, and, in the property panels, a
// button that unfolds the detail row. It forwards to the value cell of the same row.

#include <propertytree/PropertyTreeWidget.h>
#include <settings/LorvexAppApi.h>

#include <memory>

namespace oxel::ui::common {

class Icon;

class LORVEX_APP_API PropertyTreeTitleWidget : public PropertyTreeWidget {
    Q_OBJECT

public:
    enum KeyFrameState : int {
        Animated = 1,
        KeyFrameOnFrame = 2,
    };

    PropertyTreeTitleWidget(QWidget* controlRow, const TreeItemPtr& item, QTreeWidgetItem* treeItem,
                            int treeMode, QWidget* parent = nullptr);
    ~PropertyTreeTitleWidget() override;

    void SetName(const QString& name) override;
    void SetControlMode(int mode) override;
    virtual void SetDetailButtonChecked(bool checked);

    PropertyTreeLabel* TitleLabel() const;
    QWidget* ControlRow() const;
    ToolButton* KeyFrameToggle() const;
    ToolButton* DetailButton() const;
    // The picture shown instead of the toggle; none when there is a toggle.
    Icon* NotAnimatableIcon() const;
    void SetKeyFrameState(int flags);

public slots:
    void SlotSetPropertyIsAnimated(bool isAnimatad);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct TitlePrivate;
    std::unique_ptr<TitlePrivate> m_t;
};

} // namespace oxel::ui::common
