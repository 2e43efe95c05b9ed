// The game audio module's install function: the Sound and Vibrator components, the audio
// manager, the hub's vibration service (Shock and DuanShock end at the Vibrator) and the audio
// part of the state dump.
#pragma once

namespace td {

void InstallGameAudioComponents();

// Parts of the install kept next to what they use (vibrator.cpp, audio_state.cpp).
void AddVibrationService();
void AddGameAudioStateDump();

}  // namespace td
