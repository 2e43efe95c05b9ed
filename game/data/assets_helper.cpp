/*
 * Loads a packaged asset through AssetDatabase and narrows it to the kind the caller wants. A
 * missing path gives an empty result without a message from these loaders, and a wrong kind is
 * logged by all of them but LoadSprite. LoadPrefab can go one step further and place a copy of the
 * template in the current world.
 */
#include "game/data/assets_helper.h"

#include <cstring>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace td {

namespace {

// Without the kind's class, the asset's kind name decides.
template <class T>
std::shared_ptr<T> AsKind(const std::shared_ptr<Asset>& asset, [[maybe_unused]] const char* kind) {
    if (!asset) return nullptr;
    // When T is Asset itself a cast would accept any asset, so the kind name has to decide. For a
    // real class the cast is enough and kind goes unused.
    if constexpr (std::is_same_v<T, Asset>) {
        return std::strcmp(asset->Kind(), kind) == 0 ? asset : nullptr;
    } else {
        return std::dynamic_pointer_cast<T>(asset);
    }
}

void WrongKind(const char* loader, const std::string& path, const Asset& asset, const char* wanted) {
    LogError(std::string("AssetsHelper.") + loader + ": " + path + " is a " + asset.Kind() + " asset, not " +
             wanted);
}

}  // namespace

std::shared_ptr<SpriteAsset> AssetsHelper::LoadSprite(const std::string& path) {
    return AsKind<SpriteAsset>(AssetDatabase::Load(path), "sprite");
}

std::shared_ptr<AudioClipAsset> AssetsHelper::LoadAudio(const std::string& path) {
    std::shared_ptr<Asset> asset = AssetDatabase::Load(path);
    auto clip = AsKind<AudioClipAsset>(asset, "audio");
    // The uncast asset is kept to tell the two failures apart: no asset means nothing was found,
    // an asset without a clip means the wrong kind.
    if (asset && !clip) WrongKind("LoadAudio", path, *asset, "a sound clip");
    return clip;
}

std::shared_ptr<MaterialAsset> AssetsHelper::LoadMaterial(const std::string& path) {
    std::shared_ptr<Asset> asset = AssetDatabase::Load(path);
    auto material = AsKind<MaterialAsset>(asset, "material");
    if (asset && !material) WrongKind("LoadMaterial", path, *asset, "a material");
    return material;
}

LoadedPrefab AssetsHelper::LoadPrefab(const std::string& path, bool isInstan) {
    std::shared_ptr<Asset> asset = AssetDatabase::Load(path);
    LoadedPrefab out;
    out.asset = std::dynamic_pointer_cast<TemplateAsset>(asset);
    if (!out.asset) {
        if (asset) WrongKind("LoadPrefab", path, *asset, "a template");
        return out;
    }
    GameObject* root = out.asset->root();
    // A template without a root returns with asset set and gameObject null, so the result tests
    // false although the load succeeded.
    if (!root) return out;
    if (isInstan) {
        Transform* t = root->transform();
        out.gameObject = World::Current().Instantiate(root, t->position(), t->rotation(), nullptr);
    } else {
        // This is the template's own root, so changes made through the pointer alter the template.
        out.gameObject = root;
    }
    return out;
}

}  // namespace td
