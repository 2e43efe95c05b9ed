// The animation module's install function: the Animator and Animation components and the
// asset kinds of clips (.anim) and controllers (.controller).
#pragma once

namespace td {

void InstallAnimComponents();

// Parts of the install kept next to their importers (clip.cpp, controller.cpp).
void AddClipAssetKind();
void AddControllerAssetKind();

}  // namespace td
