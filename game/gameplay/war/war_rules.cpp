#include "game/gameplay/war/war_rules.h"

namespace td {

WarProgress TrackWarProgress(int myNumber, int bossHp, int blue, int red) {
    WarProgress w;
    w.blueTracked = bossHp > myNumber;
    w.remaining = w.blueTracked ? blue : red;
    w.total = w.blueTracked ? myNumber : bossHp;
    // A side that started with nothing has nothing left to lose: the fight is over for it.
    w.p = w.total > 0 ? float(w.total - w.remaining) / float(w.total) : 1.f;
    return w;
}

WarResult DecideWar(int myNumber, int bossHp) {
    WarResult r;
    r.won = myNumber > bossHp;
    if (r.won) {
        r.finishCode = 1;
        r.reward = myNumber - bossHp;
        r.bossHaveHp = 0;
    } else {
        r.finishCode = 2;
        r.reward = 0;
        r.bossHaveHp = bossHp - myNumber;
    }
    return r;
}

}  // namespace td
