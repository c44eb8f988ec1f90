#pragma once
// A path shown as a row of names separated by right-pointing arrows, the last name in white: where
// the selected object sits (a composite shot, a layer, an effect).

#include <settings/LorvexAppApi.h>

#include <QStringList>
#include <QWidget>

namespace oxel::ui::common {

class BreadCrumbTrail : public QWidget {
public:
    LORVEX_APP_API explicit BreadCrumbTrail(QWidget* parent = nullptr);

    // Replaces the crumbs: a label per name, an arrow between two, then a stretch that keeps them
    // at the left. An empty list leaves the trail empty but shown.
    LORVEX_APP_API void SetCrumbs(const QStringList& names);
};

} // namespace oxel::ui::common
