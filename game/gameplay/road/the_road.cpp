/*
 * Makes a road's listed elements live at creation and, on Info, returns the surviving ones to
 * their recorded pose.
 */
#include "game/gameplay/road/the_road.h"

#include "engine/core/field_codecs.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "game/gameplay/road/dress_move.h"

namespace td {

namespace {

void MakeLive(GameObject* element) {
    if (!element->activeSelf()) element->SetActive(true);
    if (auto* box = element->GetComponent<BoxCollider>(); box && !box->enabled()) box->SetEnabled(true);
}

}  // namespace

void TheRoad::OnInitFirst() {
    // Empty references are skipped, so indices in posList need not match those in AIPosList.
    for (auto& t : AIPosList)
        if (Transform* marker = t.Get()) posList.push_back(marker->localPosition());
    for (auto& ref : NumberList)
        if (GameObject* element = ref.Get()) MakeLive(element);
}

void TheRoad::Info() {
    for (auto& ref : NumberList) {
        GameObject* element = ref.Get();
        if (!element || element->IsDestroying()) continue;
        // The pose is restored before MakeLive, so an inactive element does not wake where play
        // left it.
        if (auto* dress = element->GetComponent<DressMove>()) {
            element->transform()->SetLocalScale(dress->_localScale);
            element->transform()->SetPosition(dress->_startPos);
        }
        MakeLive(element);
    }
}

}  // namespace td
