#pragma once
// The clipboard and drag records of project objects, key frames, property values and text tokens,
// and the reader of the media data that media drags carry. Records travel in a QDataStream of Qt's
// default version; they may come from another process, so every reader stops at the end of the
// data or at a read error and answers a code instead. An object comes back as a fresh object
// built from the XML its own serialiser wrote.

#include <common/document/OxelDocument.h>
#include <settings/LorvexAppApi.h>

#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>
#include <project/EffectInstance.h>
#include <project/KeyFrame.h>
#include <project/LayerReferences.h>
#include <project/Mask.h>
#include <project/Project.h>
#include <project/TextLayer.h>
#include <pyrel/Deflector.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/ParticleSystem.h>

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QVariant>

namespace oxel::ui::common {

// Result codes of the readers and writers.
inline constexpr int kRecordOk = 1000;
// An object refers to an asset that is not in the project.
inline constexpr int kRecordAssetMissing = 1001;
// Data that cannot be read as a record of its kind (also a record cut short).
inline constexpr int kRecordUnreadable = 1002;
// An effect refers to a plug-in that is not installed.
inline constexpr int kRecordPluginMissing = 1003;

// The assets named by the "ID" attributes of "Asset" elements at any depth of media-data XML, each
// once, in the order first named. Identifiers that name no asset of the project, or are no
// identifiers, are passed over with kRecordAssetMissing; so is what follows where the XML breaks.
LORVEX_APP_API int AssetsFromMediaData(const project::ProjectPtr& project, const QByteArray& mediaData,
                                       QList<project::AssetPtr>& assets);

// Lists of one kind of object: a 32-bit count, then each object's record. The writers always
// answer kRecordOk. A reader appends the objects it could make and answers the first failure of
// an element: kRecordAssetMissing for an asset layer over an asset the project lacks,
// kRecordPluginMissing for an effect of a plug-in that is not installed, kRecordUnreadable for
// data that ends early or is no such record. validLayers holds the identifier texts of the layers
// that the pasted objects may refer to (kinds that refer to no layer ignore it). Exceptions of
// the project's XML readers (malformed or newer XML) pass through.
LORVEX_APP_API int WriteLayers(const OxelDocumentPtr& document, const QList<project::LayerPtr>& layers,
                               QDataStream& stream);
LORVEX_APP_API int ReadLayers(const OxelDocumentPtr& document, QDataStream& stream,
                              const project::LayerValidSet& validLayers, QList<project::LayerPtr>& layers);
LORVEX_APP_API int WriteMasks(const OxelDocumentPtr& document, const QList<project::MaskPtr>& masks,
                              QDataStream& stream);
LORVEX_APP_API int ReadMasks(const OxelDocumentPtr& document, QDataStream& stream,
                             const project::LayerValidSet& validLayers, QList<project::MaskPtr>& masks);
// Each record is the XML and then the plug-in's identifier text.
LORVEX_APP_API int WriteEffectInstances(const OxelDocumentPtr& document,
                                        const QList<project::EffectInstancePtr>& effects,
                                        QDataStream& stream);
LORVEX_APP_API int ReadEffectInstances(const OxelDocumentPtr& document, QDataStream& stream,
                                       const project::LayerValidSet& validLayers,
                                       QList<project::EffectInstancePtr>& effects);
LORVEX_APP_API int WriteForces(const OxelDocumentPtr& document, const QList<pyrel::ForcePtr>& forces,
                               QDataStream& stream);
LORVEX_APP_API int ReadForces(const OxelDocumentPtr& document, QDataStream& stream,
                              const project::LayerValidSet& validLayers, QList<pyrel::ForcePtr>& forces);
LORVEX_APP_API int WriteDeflectors(const OxelDocumentPtr& document,
                                   const QList<pyrel::DeflectorPtr>& deflectors, QDataStream& stream);
LORVEX_APP_API int ReadDeflectors(const OxelDocumentPtr& document, QDataStream& stream,
                                  const project::LayerValidSet& validLayers,
                                  QList<pyrel::DeflectorPtr>& deflectors);
LORVEX_APP_API int WriteEmitterSystems(const OxelDocumentPtr& document,
                                       const QList<pyrel::EmitterSystemPtr>& systems, QDataStream& stream);
LORVEX_APP_API int ReadEmitterSystems(const OxelDocumentPtr& document, QDataStream& stream,
                                      const project::LayerValidSet& validLayers,
                                      QList<pyrel::EmitterSystemPtr>& systems);
LORVEX_APP_API int WriteParticleSystems(const OxelDocumentPtr& document,
                                        const QList<pyrel::ParticleSystemPtr>& systems, QDataStream& stream);
LORVEX_APP_API int ReadParticleSystems(const OxelDocumentPtr& document, QDataStream& stream,
                                       const project::LayerValidSet& validLayers,
                                       QList<pyrel::ParticleSystemPtr>& systems);

// The control type of the property row, the count, then each key frame's XML.
LORVEX_APP_API int WriteKeyFrames(int controlType, const QList<project::KeyFrame>& keyFrames,
                                  QDataStream& stream);
// Exceptions of the key-frame reader (malformed XML) pass through.
LORVEX_APP_API int ReadKeyFrames(QDataStream& stream, int& controlType, QList<project::KeyFrame>& keyFrames);

// The control type, then the value's fields by control type; control types without a value
// write only the code and read back leaving value untouched.
LORVEX_APP_API int WritePropertyValue(int controlType, const QVariant& value, QDataStream& stream);
LORVEX_APP_API int ReadPropertyValue(QDataStream& stream, int& controlType, QVariant& value);

// The tokens of layer from first through last with the formats they use, as one XML text.
LORVEX_APP_API int WriteTextTokens(const project::TextLayerPtr& layer,
                                   const project::TextLayer::TokenPtr& first,
                                   const project::TextLayer::TokenPtr& last, QDataStream& stream);
// Fills tokens and formats from the record; on unreadable data they stay as they were.
LORVEX_APP_API int ReadTextTokens(const project::TextLayerPtr& layer, QDataStream& stream,
                                  project::TextLayer::TokenList& tokens,
                                  project::TextLayer::FormatList& formats);

} // namespace oxel::ui::common
