#pragma once
// The choice of a layer of a composite shot by name, "None" first; its value is the chosen layer's
// identifier, the null identifier for "None".

#include <kit/ComboBox.h>
#include <settings/LorvexAppApi.h>

#include <project/AbstractLayer.h>

#include <QList>

namespace oxel::ui::common {

class LORVEX_APP_API LayerControlWidget : public ComboBox {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    explicit LayerControlWidget(QWidget* parent = nullptr);

    // Refills the list silently.
    void SetLayers(const QList<std::shared_ptr<project::AbstractLayer>>& layers);
};

} // namespace oxel::ui::common
