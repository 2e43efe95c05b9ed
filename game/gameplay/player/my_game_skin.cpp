// The skin the player's number wears: every third shown level a trial of the next skin to earn,
// otherwise the chosen one; the blue figures follow.
#include "engine/render/mesh_renderer.h"
#include "game/data/skin_progress.h"
#include "game/data/user.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/skins/skins.h"

namespace td {

namespace {
// A skin without its material is logged once and leaves the digits as they are (skins.h).
void Dress(std::vector<Ref<MeshRenderer>>& renderers, int id) {
    Skins::Dress(renderers, id);
}
}  // namespace

void MyGame::GetHuoDePiFuJinDu() {
    m_is_3 = false;
    m_curPiFuIndex = SkinProgress::NextSkin();
    GameData& data = User::Instance()->Data();
    if (Skins::IsTrialLevel(m_curPiFuIndex, data._showLv)) {
        LinShiPiFu(m_curPiFuIndex);
        m_is_3 = true;
        return;
    }
    SetPiFu();
    ChildMonsterPools::Instance().SetBlueMaterials(data.curPreId);
}

void MyGame::SetPiFu() {
    Dress(m_reshRendererList, User::Instance()->Data().curPreId);
}

void MyGame::LinShiPiFu(int id) {
    StartCoroutine(YanChiHuanPiFu(id));
    Dress(m_reshRendererList, id);
}

Task MyGame::YanChiHuanPiFu(int id) {
    co_await Wait(0.1f);
    ChildMonsterPools::Instance().SetBlueMaterials(id);
}

void MyGame::SetBodyMaterials(Msg&) {
    SetPiFu();
    StartCoroutine(YanChiHuanPiFu(User::Instance()->Data().curPreId));
}

}  // namespace td
