// BossWar: the few facts about the current boss war that the two sides need from each other and
// that no message carries: whether the boss answered StartBossWar, and how many figures each side
// really formed. The player's side reads them when its figures are ready to fight, to end a war
// that cannot be fought (a side of 0 or 1 forms no figure, a missing figure template forms none)
// by the two numbers at once instead of waiting for a contact that never comes.
//
// It also remembers the last GameFinish seen on the bus, for the state dump ("war" in
// `tallydash sim --state`, with the live figures of each side, the boss's count and BossHaveHp).
//
// A plain object made on first use; main thread only. Cleared at every level preparation.
#pragma once

namespace td {

class BossWar {
  public:
    struct Side {
        bool started = false;  // its formation task began
        bool ready = false;    // its figures were told to fight (or it had none to form)
        int formed = 0;        // figures placed by its formation
    };

    static BossWar& Instance();
    // Throws the record away (tests that run several games in one process).
    static void ResetForTests();

    Side& SideOf(bool blue) { return blue ? m_blue : m_red; }
    const Side& SideOf(bool blue) const { return blue ? m_blue : m_red; }
    // Forgets the sides (a new level is being prepared).
    void Clear() {
        m_blue = {};
        m_red = {};
    }

    // The last GameFinish dispatched: result code and reward.
    bool finishSeen = false;
    int finishCode = 0;
    int finishReward = 0;

  private:
    Side m_blue, m_red;
};

}  // namespace td
