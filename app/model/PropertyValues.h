#pragma once
// Animated property values converted to and from the QVariants of the value controls, by control
// type: display texts, static and default values, comparison and conversion between controls. GUI
// thread only.

#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <project/PropertyManager.h>
#include <project/PropertyValue.h>

#include <QString>
#include <QVariant>

#include <string>

namespace oxel::ui::common::DataUtilities {

// The control's QVariant as a property value; text receives the value's display text (left alone
// for layer references).
LORVEX_APP_API project::PropertyValue VariantToPropertyValue(TreeItem::Control control, const QVariant& value,
                                                             QString& text);
// The reverse; the value must hold the control's alternative (boost::bad_get otherwise).
LORVEX_APP_API QVariant PropertyValueToVariant(TreeItem::Control control,
                                               const project::PropertyValue& value);
// The value's own alternative, and the control that suits it, when no control is known.
LORVEX_APP_API QVariant PropertyValueAsVariant(const project::PropertyValue& value);
LORVEX_APP_API TreeItem::Control ControlTypeOfValue(const project::PropertyValue& value);

LORVEX_APP_API QVariant GetPropertyStaticValue(project::PropertyManager& manager, TreeItem::Control control,
                                               const std::string& key);
LORVEX_APP_API QVariant GetPropertyDefaultValue(project::PropertyManager& manager, TreeItem::Control control,
                                                const std::string& key);
// Stores the static value and answers its display text.
LORVEX_APP_API QString SetPropertyStaticValue(project::PropertyManager& manager, TreeItem::Control control,
                                              const std::string& key, const QVariant& value);

// Never throw: an unknown control compares unequal and converts to an invalid QVariant.
LORVEX_APP_API bool ValuesEqual(TreeItem::Control control, const QVariant& a, const QVariant& b);
LORVEX_APP_API QVariant ConvertControlValue(TreeItem::Control from, const QVariant& value,
                                            TreeItem::Control to);

} // namespace oxel::ui::common::DataUtilities
