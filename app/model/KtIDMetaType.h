#pragma once
// The identifier type of the document as a Qt meta-type, so that it travels in signals by name
// ("kcore::KtID") and in QVariant values.
//
// Qt's hashes of identifiers use the std::hash specialisation beside the type itself and no qHash
// overload here: an overload visible only in the files that include this header made two
// instantiations of the same QHash<KtID, …> hash differently, and the linker kept one of them
// for every file, so a key inserted in one file was missed by a look-up in another.

#include <kcore/KtID.h>

#include <QMetaType>

Q_DECLARE_METATYPE(kcore::KtID)
