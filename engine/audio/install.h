// The audio module's install function: the AudioListener and AudioSource components and the
// asset kind of sounds (.wav, .ogg).
#pragma once

namespace td {

void InstallAudioComponents();

// Part of the install kept next to the importer (audio_clip.cpp).
void AddAudioAssetKind();

}  // namespace td
