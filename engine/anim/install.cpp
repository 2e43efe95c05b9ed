/*
 * Registers the module's two components and then its two asset kinds, whose importers live beside
 * their parsers.
 */
#include "engine/anim/install.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"

namespace td {

void InstallAnimComponents() {
    ComponentRegistry::Add<Animator>();
    ComponentRegistry::Add<Animation>();
    AddClipAssetKind();
    AddControllerAssetKind();
}

}  // namespace td
