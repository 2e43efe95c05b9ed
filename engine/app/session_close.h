// The last steps of a game session, once its world is gone: the audio output is closed while the
// stored preferences are committed, then the log is flushed. Closing SDL's audio device waits for
// it to drain (two buffers and the one in flight), time in which the preferences reach the disk.
#pragma once

namespace td {

void CloseAudioAndStores();

}  // namespace td
