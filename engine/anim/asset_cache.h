// Shared, read-only animation assets: many animators play one controller or clip, so a loaded
// asset is kept for as long as anyone holds it and handed out again for the same path. Once
// the last holder lets go the next load reads the file again.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/assets/asset_database.h"

namespace td {

template <class T>
std::shared_ptr<const T> LoadShared(const std::string& assetPath) {
    static std::unordered_map<std::string, std::weak_ptr<const T>> cache;
    auto it = cache.find(assetPath);
    if (it != cache.end())
        if (auto held = it->second.lock()) return held;
    std::shared_ptr<const T> loaded = AssetDatabase::Load<T>(assetPath);
    if (loaded) cache[assetPath] = loaded;
    return loaded;
}

}  // namespace td
