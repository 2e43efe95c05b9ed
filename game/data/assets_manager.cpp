/*
 * Serves assets by path from a map that exists between Init and Depose, and turns to a logged load
 * for whatever the map does not hold.
 */
#include "game/data/assets_manager.h"

#include "engine/core/log.h"

namespace td {

void AssetsManager::Init() {
    m_assets.emplace();
}

void AssetsManager::Depose() {
    if (m_assets) m_assets->clear();
    m_assets.reset();
}

std::shared_ptr<Asset> AssetsManager::LoadLogged(const std::string& path) {
    std::shared_ptr<Asset> asset = AssetDatabase::Load(path);
    if (!asset) Log(path);
    return asset;
}

std::shared_ptr<Asset> AssetsManager::GetAsset(const std::string& path, bool poolflag) {
    if (m_assets) {
        auto it = m_assets->find(path);
        // Answers whatever poolflag is, since the flag governs storing alone: a remembered miss
        // returns nullptr here without another load or log line.
        if (it != m_assets->end()) return it->second;
    }
    std::shared_ptr<Asset> asset = LoadLogged(path);
    // Before Init or after Depose there is no cache to remember it in.
    if (poolflag && m_assets) m_assets->emplace(path, asset);
    return asset;
}

}  // namespace td
