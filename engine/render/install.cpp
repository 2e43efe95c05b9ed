/*
 * Registers the three render components with ComponentRegistry, then calls AddRenderAssetKinds, so
 * one call sets up the whole render module.
 */
#include "engine/render/install.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"

namespace td {

void InstallRenderComponents() {
    ComponentRegistry::Add<Light>();
    ComponentRegistry::Add<MeshRenderer>();
    ComponentRegistry::Add<Camera>();
    AddRenderAssetKinds();
}

}  // namespace td
