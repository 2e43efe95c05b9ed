/*
 * Keeps the lists of what a world draws and numbers the batch keys. Renderers store their own list
 * index, so joining and leaving need no search; cameras and lights are searched for, which keeps
 * their order. The frame build asks for key numbers while it walks the renderers and trims them
 * when done, and the generation counter tells it which stored numbers are void.
 */
#include "engine/render/render_scene.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"

namespace td {

RenderScene& RenderScene::Of(World& world) {
    return world.OwnSystem<RenderScene>();
}

RenderScene::~RenderScene() {
    // Whatever is still listed (nothing is after a world's teardown) stops calling back.
    for (MeshRenderer* r : m_renderers) {
        r->m_scene = nullptr;
        r->m_sceneIndex = MeshRenderer::kNotListed;
    }
    for (Camera* c : m_cameras) c->m_scene = nullptr;
    for (Light* l : m_lights) l->m_scene = nullptr;
}

void RenderScene::Add(MeshRenderer* r) {
    if (r->m_sceneIndex != MeshRenderer::kNotListed) return;
    r->m_sceneIndex = uint32_t(m_renderers.size());
    m_renderers.push_back(r);
}

void RenderScene::Remove(MeshRenderer* r) {
    const uint32_t i = r->m_sceneIndex;
    if (i == MeshRenderer::kNotListed) return;
    // The last entry fills the gap: removing B from A, B, C, D leaves A, D, C with D at index 1.
    // When r is itself the last, the line that updates last writes r's old index back, so
    // kNotListed has to be set after it.
    MeshRenderer* last = m_renderers.back();
    m_renderers[i] = last;
    last->m_sceneIndex = i;
    m_renderers.pop_back();
    r->m_sceneIndex = MeshRenderer::kNotListed;
}

namespace {
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <class T>
void RemoveKeepingOrder(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}
}  // namespace

void RenderScene::Add(Camera* c) { AddOnce(m_cameras, c); }
void RenderScene::Remove(Camera* c) { RemoveKeepingOrder(m_cameras, c); }
void RenderScene::Add(Light* l) { AddOnce(m_lights, l); }
void RenderScene::Remove(Light* l) { RemoveKeepingOrder(m_lights, l); }

Camera* RenderScene::mainCamera() const {
    Camera* tagged = nullptr;
    Camera* any = nullptr;
    for (Camera* c : m_cameras) {
        if (c->IsDestroying()) continue;
        if (c->CompareTag("MainCamera") && (!tagged || c->depth < tagged->depth)) tagged = c;
        if (!any || c->depth < any->depth) any = c;
    }
    return tagged ? tagged : any;
}

Light* RenderScene::mainLight() const {
    for (Light* l : m_lights)
        if (!l->IsDestroying()) return l;
    return nullptr;
}

namespace {
// The table position is taken from the low bits, so the final shifts fold the high bits down into
// them.
uint64_t Mix(uint64_t material, uint64_t mesh, bool mirrored) {
    uint64_t h = material * 0x9e3779b97f4a7c15ull;
    h ^= mesh + 0x632be59bd9b4e019ull + (h << 6) + (h >> 2);
    h ^= mirrored ? 0xd6e8feb86659fd93ull : 0;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 32);
}
}  // namespace

uint32_t RenderScene::KeyIndex(uint64_t material, uint64_t mesh, bool mirrored) {
    // Counting the key about to be added, at least half the slots stay empty, so the probe below
    // is sure to meet one and stop. With 32 keys in 64 slots the table grows to 128, as 2 * 33 is
    // more than 64.
    if (m_keyTable.size() < 2 * (m_keys.size() + 1)) {
        // Grow the table (a power of two, at most half full) and put every key back.
        size_t size = std::max<size_t>(64, m_keyTable.size() * 2);
        while (size < 2 * (m_keys.size() + 1)) size *= 2;
        m_keyTable.assign(size, 0);
        for (uint32_t k = 0; k < m_keys.size(); ++k) {
            size_t at = Mix(m_keys[k].material, m_keys[k].mesh, m_keys[k].mirrored) & (size - 1);
            while (m_keyTable[at]) at = (at + 1) & (size - 1);
            m_keyTable[at] = k + 1;
        }
    }
    const size_t mask = m_keyTable.size() - 1;
    size_t at = Mix(material, mesh, mirrored) & mask;
    // Ends at the key itself or at the first empty slot, which is where the new key then goes.
    while (uint32_t slot = m_keyTable[at]) {
        const BatchKey& k = m_keys[slot - 1];
        if (k.material == material && k.mesh == mesh && k.mirrored == mirrored) return slot - 1;
        at = (at + 1) & mask;
    }
    m_keys.push_back({material, mesh, mirrored});
    m_keyTable[at] = uint32_t(m_keys.size());
    return uint32_t(m_keys.size() - 1);
}

void RenderScene::TrimKeys(size_t inUse) {
    // With 300 keys in use a list of 2000 is dropped, as it exceeds 4 * 300; with 600 in use it
    // stays.
    if (m_keys.size() < 1024 || m_keys.size() < 4 * inUse) return;
    m_keys.clear();
    m_keyTable.clear();
    // 0 is skipped on wrap-around, so a draw state holding 0 never matches.
    if (++m_keyGeneration == 0) m_keyGeneration = 1;
}

}  // namespace td
