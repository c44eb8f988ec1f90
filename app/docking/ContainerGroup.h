#pragma once
// A widget that nests a row or column of docked containers inside a container layout of the other
// direction; its own layout is a container layout.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QWidget>

namespace oxel::ui {

class ContainerLayout;

class LORVEX_APP_API ContainerGroup : public QWidget {
    Q_OBJECT

public:
    explicit ContainerGroup(QWidget* parent);
    ~ContainerGroup() override;

    const kcore::KtID& GetID() const { return m_id; }
    ContainerLayout* Layout() const { return m_layout; }
    void SetMargins(int left, int top, int right, int bottom);

private:
    kcore::KtID m_id;
    ContainerLayout* m_layout;
};

} // namespace oxel::ui
