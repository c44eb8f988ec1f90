#include <kit/BreadCrumbTrail.h>

#include <kit/Icon.h>
#include <kit/Label.h>
#include <kit/UiTheme.h>

#include <QHBoxLayout>

namespace oxel::ui::common {

BreadCrumbTrail::BreadCrumbTrail(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(5, 0, 5, 0);
    setMinimumWidth(50);
}

void BreadCrumbTrail::SetCrumbs(const QStringList& names) {
    hide();
    QLayout* crumbs = layout();
    // The old crumbs are deleted later: a slot of one of them may be what asked for the change.
    while (QLayoutItem* item = crumbs->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* row = static_cast<QHBoxLayout*>(crumbs);
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto* label = new Label(names[i], HeadingFont(12), this);
        label->SetFlags(Label::ElideMiddle, false);
        row->addWidget(label, 0);
        if (i == names.size() - 1) {
            label->SetColor(Qt::white, true);
            row->addStretch(0);
        } else {
            row->addWidget(
                new Icon(QPixmap(QStringLiteral(":/Icons/16/arrow_right.png")), QSize(16, 16), 0, this));
        }
    }
    show();
}

} // namespace oxel::ui::common
