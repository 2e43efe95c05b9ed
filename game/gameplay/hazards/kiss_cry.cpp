/*
 * Routes animation events by method name to the sound player or to two empty targets.
 */
#include "game/gameplay/hazards/kiss_cry.h"

#include "engine/anim/event_methods.h"
#include "engine/core/field_codecs.h"
#include "game/audio/audio_manager.h"
#include "game/frame/globals.h"
#include "game/gameplay/hazards/road_events.h"

namespace td {

void KissCry::BFYX(const std::string& name) {
    // With no sound hook installed, sound counts as on.
    const bool soundOn = RoadEvents::isSoundOn ? RoadEvents::isSoundOn() : true;
    if (!soundOn) return;
    if (AudioManager* audio = Globals::Instance().audioManager()) audio->PlayEF(name);
}

bool KissCry::InvokeEventMethod(const std::string& method, const EventArg& arg) {
    // Built on the first call and shared by all instances; names it does not handle go to the base
    // class.
    static const auto table =
        EventMethods<KissCry>().Add("BFYX", &KissCry::BFYX).Add("K", &KissCry::K).Add("C", &KissCry::C);
    return table.Invoke(*this, method, arg) || Super::InvokeEventMethod(method, arg);
}

}  // namespace td
