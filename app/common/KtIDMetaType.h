#pragma once
// The identifier type of the document as a Qt meta-type, so that it travels in signals by name
// ("kcore::KtID") and in QVariant values.

#include <kcore/KtID.h>

#include <QMetaType>

Q_DECLARE_METATYPE(kcore::KtID)
