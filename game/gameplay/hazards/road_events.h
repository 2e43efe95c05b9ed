// Seams between the road side of a run (road, gates, hazards) and the player, so that neither
// names the other's classes. The player component sets these hooks once (in its creation step)
// and clears them when it goes away; with a hook unset the road side does without it (noted per
// hook).
//
//     RoadEvents::roadBuilt = [this](const RoadEvents::Handover& h) {
//         npc_Boy = Ref<Animator>(h.npc);  PlayStartPos = Ref<GameObject>(h.startPos);
//         EnpPosObj = Ref<GameObject>(h.endPos);  SZCZ(h.skyIndex);
//     };
//     RoadEvents::playerNumber = [](GameObject* go) -> std::optional<int> {
//         if (auto* p = go->GetComponent<MyGame>()) return p->MyNumber;  return std::nullopt;
//     };
//     RoadEvents::isSoundOn = [] { return MyGame::instance && MyGame::instance->isSound; };
#pragma once
#include <functional>
#include <optional>

namespace td {

class Animator;
class GameObject;
class TheRoad;

struct RoadEvents {
    // What GameRoad.CJGQ hands the player after it built a road. The pointers are valid during the
    // call only; keep them as Ref<>. When no road could be built (missing or broken template) the
    // hook is still called, with road and markers null, so the player drops the old road's markers
    // and stays on the home state.
    struct Handover {
        Animator* npc = nullptr;         // the road's character animator (MyGame.npc_Boy)
        GameObject* startPos = nullptr;  // start marker (MyGame.PlayStartPos)
        GameObject* endPos = nullptr;    // end marker (MyGame.EnpPosObj)
        int skyIndex = 0;                // for MyGame.SZCZ
        TheRoad* road = nullptr;         // the road built, or null
    };

    // Receives the markers of every road built, in the order npc, start, end, sky index.
    // Unset: the road is built and nobody is told.
    static inline std::function<void(const Handover&)> roadBuilt;

    // The player's current number when go is the player's object, nullopt for anything else.
    // The pushing plate reacts only to the player. Unset: nothing counts as the player.
    static inline std::function<std::optional<int>(GameObject* go)> playerNumber;

    // The player's sound switch (MyGame.isSound), read by KissCry. Unset: sound counts as on, the
    // player's default.
    static inline std::function<bool()> isSoundOn;

    // Clears every hook (tests; the player when it is destroyed).
    static void Clear() {
        roadBuilt = nullptr;
        playerNumber = nullptr;
        isSoundOn = nullptr;
    }
};

}  // namespace td
