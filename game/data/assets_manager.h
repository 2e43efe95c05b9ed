// AssetsManager: the hub's asset loader ("AssetsManager"). GetAsset loads a packaged asset by
// path and, when asked to, remembers the result, a miss included: with the cache on, a path is
// looked up in the package once per process and a missing path is logged once. The cache holds
// the loaded assets themselves (never instances made from templates) until Depose.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/assets/asset_database.h"
#include "game/frame/manager_base.h"

namespace td {

class AssetsManager : public ManagerBase {
  public:
    void Init() override;
    void Depose() override;

    // The asset at path, or nullptr; a miss is logged as a line holding the path alone.
    // poolflag: remember the result (also a miss) and answer later calls from memory.
    std::shared_ptr<Asset> GetAsset(const std::string& path, bool poolflag);
    template <class T>
    std::shared_ptr<T> GetAsset(const std::string& path, bool poolflag) {
        return std::dynamic_pointer_cast<T>(GetAsset(path, poolflag));
    }

    // The uncached load with its miss line, for callers that run without the hub's manager.
    static std::shared_ptr<Asset> LoadLogged(const std::string& path);

    bool hasCache() const { return m_assets.has_value(); }
    size_t cachedCount() const { return m_assets ? m_assets->size() : 0; }

  private:
    // Exists from Init to Depose; an entry holding nullptr is a remembered miss.
    std::optional<std::unordered_map<std::string, std::shared_ptr<Asset>>> m_assets;
};

}  // namespace td
