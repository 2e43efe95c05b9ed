// The render module's install function: the Camera, Light and MeshRenderer components and the
// asset kinds of meshes (.mesh) and materials (.mat).
#pragma once

namespace td {

void InstallRenderComponents();

// Part of the install kept next to the importers (render_assets.cpp).
void AddRenderAssetKinds();

}  // namespace td
