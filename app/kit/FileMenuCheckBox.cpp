#include <kit/FileMenuCheckBox.h>

#include <kit/ApplicationConstants.h>

namespace oxel::ui::common {
namespace {

// Where the four unchecked and the four checked pictures begin.
constexpr int kUncheckedGroup = 0;
constexpr int kCheckedGroup = 4;

} // namespace

FileMenuCheckBox::FileMenuCheckBox(QWidget* parent) : FileMenuCheckBox(QString(), parent) {}

FileMenuCheckBox::FileMenuCheckBox(const QString& text, QWidget* parent)
    : PicturedCheckBox(text, kFileMenuCheckBoxIndicatorSize,
                       {"light_unchecked", "light_unchecked_disabled", "light_unchecked_over",
                        "light_unchecked_pressed", "light_checked", "light_checked_disabled",
                        "light_checked_over", "light_checked_pressed"},
                       parent) {}

FileMenuCheckBox::~FileMenuCheckBox() = default;

void FileMenuCheckBox::PlaceAt(const QPoint& point) {
    PlaceIndicatorAt(point);
}

void FileMenuCheckBox::SetHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    update();
}

QPixmap FileMenuCheckBox::CurrentPicture() const {
    // A partly checked box shows as checked: the file menu has no picture for it.
    return Face(isChecked() ? kCheckedGroup : kUncheckedGroup, Hovered() || m_highlighted);
}

} // namespace oxel::ui::common
