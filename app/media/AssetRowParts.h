#pragma once
// The parts every asset row of the media bin shows, and their layout: type icon, name editor,
// properties button, info text and thumbnail; file rows add an "Offline" mark between the name and
// the button. The view modes switch between the 67-pixel icon row and the 22-pixel list row.

#include <QPointer>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QWidget;

namespace oxel::ui::common {
class InLineEdit;
class Label;
class ToolButton;
} // namespace oxel::ui::common

namespace oxel::ui::media {

struct AssetRowParts {
    static constexpr int kIconMode = 1001;
    static constexpr int kListRowHeight = 22;

    int viewMode = kIconMode;
    QLabel* typeIcon = nullptr;
    common::InLineEdit* nameEditor = nullptr;
    common::ToolButton* propertiesButton = nullptr;
    QLabel* infoLabel = nullptr;
    QBoxLayout* textBox = nullptr;
    QLabel* thumbnail = nullptr;
    common::Label* offlineLabel = nullptr; // file rows only

    // Builds the parts on row around the given thumbnail; with offline, the file rows' layout.
    void Build(QWidget* row, QLabel* thumbnailLabel, bool offline);
    void SetViewMode(QWidget* row, int mode);
    int RowHeight() const;
};

} // namespace oxel::ui::media
