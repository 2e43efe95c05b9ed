/*
 * Keeps the one war record in a function-local slot, built on first use.
 */
#include "game/gameplay/war/boss_war.h"

#include <memory>

namespace td {

namespace {
std::unique_ptr<BossWar>& Slot() {
    static std::unique_ptr<BossWar> instance;
    return instance;
}
}  // namespace

BossWar& BossWar::Instance() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<BossWar>();
    return *slot;
}

// References taken from Instance() before this call dangle afterwards.
void BossWar::ResetForTests() {
    Slot().reset();
}

}  // namespace td
