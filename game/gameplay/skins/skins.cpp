/*
 * Turns a skin id into a material path and assigns it to renderers. Both Dress overloads ask
 * HasMaterial first, so a missing material changes no renderer.
 */
#include "game/gameplay/skins/skins.h"

#include <set>

#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"

namespace td {

namespace {
std::set<int>& Reported() {
    static std::set<int> reported;
    return reported;
}
}  // namespace

std::string Skins::MaterialPath(int id) {
    return MaterialFolder + std::to_string(id);
}

bool Skins::HasMaterial(int id) {
    std::string path = MaterialPath(id);
    if (!AssetDatabase::Locate(path).empty()) return true;
    // insert reports true only for an id not yet in the set, so later checks of the same missing
    // skin fail silently.
    if (Reported().insert(id).second)
        LogError("skins: material '" + path + "' was not found; skin " + std::to_string(id) +
                 " is not worn and the number and the figures keep their look");
    return false;
}

bool Skins::Dress(const std::vector<Ref<MeshRenderer>>& renderers, int id) {
    if (!HasMaterial(id)) return false;
    std::string path = MaterialPath(id);
    for (auto& ref : renderers)
        if (MeshRenderer* r = ref.Get()) r->material = path;
    return true;
}

bool Skins::Dress(MeshRenderer* renderer, int id) {
    if (!HasMaterial(id)) return false;
    // A null renderer is accepted; the result still tells whether the material exists.
    if (renderer) renderer->material = MaterialPath(id);
    return true;
}

void Skins::ResetForTests() {
    Reported().clear();
}

}  // namespace td
