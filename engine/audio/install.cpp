/*
 * Adds both audio components to the component registry, then has the clip importer register its
 * file kinds.
 */
#include "engine/audio/install.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"

namespace td {

void InstallAudioComponents() {
    ComponentRegistry::Add<AudioListener>();
    ComponentRegistry::Add<AudioSource>();
    AddAudioAssetKind();
}

}  // namespace td
