/*
 * Turns method names from animation events into bus messages or an effect. InvokeEventMethod looks
 * the name up in a table and falls back to the base class; MyGame listens to the three messages
 * and refreshes or replays its number display.
 */
#include "game/gameplay/hazards/zhen_send_event.h"

#include "engine/anim/event_methods.h"
#include "engine/core/field_codecs.h"
#include "engine/core/transform.h"
#include "game/frame/globals.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/effects/effect_manager.h"

namespace td {

void ZhenSendEvent::PlayNumberAnimator() {
    MsgMng::Dispatch(MsgTypeEnum::PlayNumberAnimator);
}

void ZhenSendEvent::PlayZhuanTiaoShiAnimator() {
    MsgMng::Dispatch(MsgTypeEnum::PlayZhuanTiaoShiAnimator);
}

void ZhenSendEvent::PlayNumberTiaoShiAnimator() {
    // With 0 MyGame shows the number it has; with 1 it would reload the stored starting number.
    MsgMng::Dispatch(MsgTypeEnum::PlayNumberTiaoShiAnimator, MakeMsgArgs({MsgArg(0)}));
}

void ZhenSendEvent::ChuiZiEffect() {
    // The offset is added in world axes, so turning the object does not turn it.
    if (EffectManager* effects = Globals::Instance().effectMng())
        effects->AddEffect(transform()->position() + kHammerOffset, kHammerEffect, kHammerEffectTime,
                           glm::quat(0, 0, 0, 0), true);
}

bool ZhenSendEvent::InvokeEventMethod(const std::string& method, const EventArg& arg) {
    // Built on the first call and shared by all instances.
    static const auto table = EventMethods<ZhenSendEvent>()
                                  .Add("PlayNumberAnimator", &ZhenSendEvent::PlayNumberAnimator)
                                  .Add("PlayZhuanTiaoShiAnimator", &ZhenSendEvent::PlayZhuanTiaoShiAnimator)
                                  .Add("PlayNumberTiaoShiAnimator", &ZhenSendEvent::PlayNumberTiaoShiAnimator)
                                  .Add("ChuiZiEffect", &ZhenSendEvent::ChuiZiEffect);
    return table.Invoke(*this, method, arg) || Super::InvokeEventMethod(method, arg);
}

}  // namespace td
