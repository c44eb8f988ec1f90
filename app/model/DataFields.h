#pragma once
// The plain fields of coded objects (see CodedObjects.h): read, written with the undo text of the
// edit, and the notices that tell the models of other screens which fields changed. GUI thread
// only.
//
// Bad codes, missing fields, objects or values of the wrong type are caller errors: they throw
// std::invalid_argument with a fixed English message and change nothing.

#include <model/DataType.h>
#include <model/WindowMessages.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QList>
#include <QString>
#include <QVariant>

namespace oxel::ui::common::DataUtilities {

LORVEX_APP_API QVariant GetFieldValue(DataType type, const QVariant& object, DataField field);
// Writes the field and answers the undo text of the change, filled with the value written.
LORVEX_APP_API QString SetFieldValue(DataType type, const QVariant& object, DataField field,
                                     const QVariant& value);

// Tell the models of other screens, one data-changed message per field in list order, through the
// main window (window); an empty list sends nothing.
LORVEX_APP_API void NotifyMediaFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                             const QList<int>& fields);
LORVEX_APP_API void NotifySequenceFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                                const QList<int>& fields);
LORVEX_APP_API void NotifyCompositionFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                                   const kcore::KtID& composition, const QList<int>& fields);

} // namespace oxel::ui::common::DataUtilities

namespace oxel::ui::common {

// The notices under the names the first share of the application core gives them.
inline void SendMediaModelFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                        const QList<int>& fields) {
    DataUtilities::NotifyMediaFieldsChanged(window, type, id, fields);
}
inline void SendSequenceModelFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                           const QList<int>& fields) {
    DataUtilities::NotifySequenceFieldsChanged(window, type, id, fields);
}
inline void SendCompositionModelFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                              const kcore::KtID& composition, const QList<int>& fields) {
    DataUtilities::NotifyCompositionFieldsChanged(window, type, id, composition, fields);
}

} // namespace oxel::ui::common
