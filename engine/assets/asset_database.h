// The asset database. A packaged asset is addressed by a path without extension relative to
// the asset root ("Bundles/Prefab/Road_7"). Each kind of asset has its file extensions and an
// importer; the database tries the roots in order (extra folders first, the packaged root last)
// and, in each root, the extensions in the order the kinds were registered. A missing asset is
// nullptr, not an error; a file that exists but cannot be imported is logged with the file and
// the problem, and reads as nullptr.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/reflect.h"

namespace td {

class Asset {
public:
    virtual ~Asset() = default;
    virtual const char* Kind() const = 0;
    std::string path;  // asset path without extension
    std::string file;  // file it was loaded from
};

class TextAsset : public Asset {
public:
    const char* Kind() const override { return "text"; }
    std::string text;
};

// A scene-object template. The root lives in the world's template space for as long as the
// asset does; Instantiate copies it into the scene.
class TemplateAsset : public Asset {
public:
    ~TemplateAsset() override;
    const char* Kind() const override { return "template"; }
    GameObject* root() const { return m_root.Get(); }
    void SetRoot(GameObject* root) { m_root = Ref<GameObject>(root); }

private:
    Ref<GameObject> m_root;
};

class AssetDatabase {
public:
    using Importer = std::function<std::shared_ptr<Asset>(const std::string& file, const std::string& assetPath)>;

    // The packaged root; overlays are searched first, in the order they were added.
    static void SetRoot(const std::string& dir);
    static void AddOverlay(const std::string& dir);
    static void ClearOverlays();
    static const std::string& root();
    static std::vector<std::string> SearchRoots();
    // The default packaged asset root: $TALLYDASH_ASSETS, next to the executable, or the source tree.
    static std::string FindDefaultRoot(const std::string& exeDir);

    // Kinds: each registers its extensions (".prefab") with an importer.
    static void RegisterKind(const std::string& kind, const std::vector<std::string>& extensions, Importer importer);

    // The file for an asset path, or "" when no root has it.
    static std::string Locate(const std::string& assetPath, std::string* kindOut = nullptr);
    // Loads the asset at the path (every call imports again; callers cache).
    static std::shared_ptr<Asset> Load(const std::string& assetPath);
    // Why the last Load of this asset path failed to import ("" when it did not fail).
    static std::string ImportError(const std::string& assetPath);
    template <class T>
    static std::shared_ptr<T> Load(const std::string& assetPath) {
        return std::dynamic_pointer_cast<T>(Load(assetPath));
    }
    // Reads a whole file; false when it cannot be read, with the reason in *error: not there, a
    // folder or other non-regular file (a named pipe is never opened, so a read never blocks),
    // or larger than maxBytes.
    static bool ReadFile(const std::string& file, std::string& out, std::string* error = nullptr,
                         size_t maxBytes = kMaxFileBytes);
    // The largest asset file any reader takes (docs/assets.md, "Limits").
    static constexpr size_t kMaxFileBytes = size_t(16) << 20;
};

}  // namespace td

namespace td {
class World;
// Lets World::LoadScene(name) build "Scenes/<name>" from the asset roots.
void InstallSceneLoader(World& world);
}  // namespace td
