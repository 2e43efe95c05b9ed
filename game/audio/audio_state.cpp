// Sound and vibration in the headless state dump: what the audio manager's channels hold and
// play, its volumes and clip cache, and how many vibrations the desktop has counted. Playing
// states run on the game clock, so the dump is the same on every run.
#include "engine/core/state_dump.h"

#include <nlohmann/json.hpp>
#include "game/audio/audio_manager.h"
#include "game/audio/install.h"
#include "game/audio/vibrator.h"
#include "game/frame/globals.h"

namespace td {
namespace {

Json SourceState(const AudioSource* s) {
    if (!s) return nullptr;
    return Json{{"clip", s->clip() ? Json(s->clip()->name()) : Json(nullptr)},
                {"playing", s->isPlaying()},
                {"paused", s->isPaused()}};
}

Json AudioState() {
    Json out = Json::object();
    if (AudioManager* m = Globals::Instance().audioManager()) {
        out["bgVolume"] = m->bgVolume();
        out["efVolume"] = m->efVolume();
        out["background"] = SourceState(m->bgSource());
        Json effects = Json::array();
        for (int i = 0; i < AudioManager::EffectChannels; ++i) effects.push_back(SourceState(m->efSource(i)));
        out["effects"] = effects;
    }
    Json cache = Json::array();
    if (const auto* audios = AudioManager::audios())
        for (const auto& a : *audios) cache.push_back(a.name);
    out["cache"] = cache;
    out["vibrations"] = HandheldVibration::count();
    return out;
}

}  // namespace

void AddGameAudioStateDump() {
    StateDump::AddProvider("audio", AudioState);
}

}  // namespace td
