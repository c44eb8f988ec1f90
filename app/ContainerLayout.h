#pragma once
// The layout of docked containers, container groups and the splitters between them.

#include "BaseLayout.h"

namespace oxel::ui {

class ContainerLayout : public BaseLayout {
    Q_OBJECT

public:
    ContainerLayout(QWidget* parent, const QMargins& margins);
    ~ContainerLayout() override;

    // The size of the item at index; (-1, -1) out of range.
    QSize ItemSize(int index) const;
    // Gives the neighbours of the splitter at index new stretches, unless the one that would shrink
    // is already at its minimum.
    void SetNeighbourStretches(int index, double before, double after);
    double StretchAt(int index) const;
    int Orientation() const { return m_orientation; }
};

} // namespace oxel::ui
