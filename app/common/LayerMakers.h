#pragma once
// New layers with the program's defaults, shared by the layer actions, paste, the text tool and
// the drop handlers. The start frame of a new layer stays 0: the caller places it.

#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/PointLayer.h>
#include <project/TextLayer.h>

#include <QString>

namespace oxel::ui::common {

// "New Camera" with the 35 mm lens's zoom for the composite shot, focused at that distance, ending
// with the composite shot.
project::CameraLayerPtr CreateNewCameraLayer(const project::CompositionAssetPtr& composition, float aperture,
                                             float blur);
// With one paragraph of the given justification.
project::TextLayerPtr CreateTextLayer(const QString& name, int justification, int width, int height);
project::PointLayerPtr CreatePointLayer(const QString& name);
project::LightLayerPtr CreateLightLayer(const QString& name, project::LightLayer::LightType type);
project::GradeLayerPtr CreateGradeLayer(const QString& name, int width, int height);

} // namespace oxel::ui::common
