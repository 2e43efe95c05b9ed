// AssetsHelper: plain loaders for sprites, sound clips, materials and templates. Every call loads
// the packaged asset again; nothing is cached (frequent loads go through AssetsManager).
//
// The sprite, clip and material kinds belong to the render and audio modules. Where their
// headers are present the loaders hand back those classes; otherwise they hand back the generic
// asset when its kind name is "sprite", "audio" or "material".
#pragma once
#include <memory>
#include <string>

#include "engine/assets/asset_database.h"

#if __has_include("engine/render/sprite.h")
#include "engine/render/sprite.h"
#define TD_ASSETS_HELPER_SPRITE 1
#endif
#if __has_include("engine/audio/audio_clip.h")
#include "engine/audio/audio_clip.h"
#define TD_ASSETS_HELPER_AUDIO_CLIP 1
#endif
#if __has_include("engine/render/material.h")
#include "engine/render/material.h"
#define TD_ASSETS_HELPER_MATERIAL 1
#endif

namespace td {

class GameObject;

#ifdef TD_ASSETS_HELPER_SPRITE
using SpriteAsset = Sprite;
#else
using SpriteAsset = Asset;
#endif
#ifdef TD_ASSETS_HELPER_AUDIO_CLIP
using AudioClipAsset = AudioClip;
#else
using AudioClipAsset = Asset;
#endif
#ifdef TD_ASSETS_HELPER_MATERIAL
using MaterialAsset = Material;
#else
using MaterialAsset = Asset;
#endif

// A loaded template and the object LoadPrefab handed out: the template's root, or a new
// instance of it. The template's root lives only as long as `asset`; an instance lives in the
// scene on its own.
struct LoadedPrefab {
    std::shared_ptr<TemplateAsset> asset;
    GameObject* gameObject = nullptr;
    explicit operator bool() const { return gameObject != nullptr; }
};

class AssetsHelper {
  public:
    AssetsHelper() = delete;

    // nullptr when nothing is there or it is not a sprite.
    static std::shared_ptr<SpriteAsset> LoadSprite(const std::string& path);
    // nullptr when nothing is there; another kind at the path is logged as an error.
    static std::shared_ptr<AudioClipAsset> LoadAudio(const std::string& path);
    static std::shared_ptr<MaterialAsset> LoadMaterial(const std::string& path);
    // isInstan: a new instance at the template's own position and orientation, without a parent.
    static LoadedPrefab LoadPrefab(const std::string& path, bool isInstan);
};

}  // namespace td
