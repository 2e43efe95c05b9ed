// ChildMonsterPools: the registry of idle battle balls, one pool per side under the keys
// "buleBall" (the player's side) and "redBall" (the boss's side), and the count of the live ones.
// The red pool also lends its balls to the pieces the player's number throws off on the road.
//
// Pools are strict about ownership: a ball is either in exactly one pool (inactive) or out of
// every pool. SetPools refuses a ball that is already pooled, GetPools never hands out a ball
// twice, and every take is stamped with a lease number. A borrower that may lose its ball to a
// wholesale recycle (a level preparation takes back every active ball) returns it with
// ReturnLeased, which does nothing unless the ball is still out on that same lease.
//
// A plain object made on first use of Instance(); main thread only. It holds Refs only, so the
// balls of a world that was torn down read as gone and are skipped.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/gameobject.h"
#include "engine/core/ref.h"

namespace td {

class ChildMonsterPools {
  public:
    static constexpr const char* BlueKey = "buleBall";
    static constexpr const char* RedKey = "redBall";
    static constexpr const char* TemplateFolder = "Bundles/Stage/";
    static constexpr const char* MaterialFolder = "Bundles/Caizhi/";

    static ChildMonsterPools& Instance();
    // Throws the registry away (tests and tools that run several games in one process).
    static void ResetForTests();

    // Puts obj into the pool of key and deactivates it. A ball that is already in a pool is
    // left where it is (logged): a pool never holds one ball twice.
    void SetPools(const std::string& key, GameObject* obj);
    // Takes the most recently pooled ball of key (activated), or makes a new one from the
    // template "Bundles/Stage/<key>" under the side's parent. nullptr only when no ball can be
    // made (missing template, logged once). The second argument is not used.
    GameObject* GetPools(const std::string& key, GameObject* obj = nullptr);
    // Brings the figures the pool of `key` hands out next, from the `skip`th on, `count` of
    // them, into the cache ahead of a formation (GameObject::Prefetch): nothing changes.
    void Prefetch(const std::string& key, size_t skip, size_t count) const;

    // The lease of the ball's current take (0 while it is pooled or was never taken here).
    uint64_t LeaseOf(const GameObject* obj) const;
    bool IsPooled(const GameObject* obj) const;
    // Gives back a borrowed ball only while it is still out on that lease; true when pooled now.
    bool ReturnLeased(const std::string& key, GameObject* obj, uint64_t lease);

    // Takes back every active child of father into the pool of key (the level preparation's
    // recycle): each is reset for a new formation when it is a Ball, then pooled.
    void HuiShouChildren(const std::string& key, GameObject* father);

    // Every blue ball (children of BlueObj, pooled or not) wears the skin material id; a skin
    // without its material changes nothing (logged once).
    void SetBlueMaterials(int id);
    // Counts the active balls of each side and dispatches SetVsNumberEvet(blue, red).
    void CheckBallShowNumber();
    // True when no ball in the pool list of key is active.
    bool IsAllOver(const std::string& key) const;
    // Deactivates every active object in every pool list.
    void Recovery();

    // Idle balls of key that still exist.
    int PooledCount(const std::string& key) const;

    Ref<GameObject> BlueObj;
    Ref<GameObject> RedObj;
    int blueNumber = 0;
    int redNunmber = 0;

    // The idle balls per side, created on first use.
    std::unique_ptr<std::map<std::string, std::vector<Ref<GameObject>>>> PonlsDict;

  private:
    struct Record {
        bool pooled = false;
        uint64_t lease = 0;
    };
    GameObject* MakeBall(const std::string& key);
    Record* Find(const GameObject* obj);
    const Record* Find(const GameObject* obj) const;

    std::unordered_map<ObjectHandle, Record, ObjectHandleHash> m_records;
    std::unordered_map<std::string, std::shared_ptr<TemplateAsset>> m_templates;
    std::set<std::string> m_missingTemplates;  // logged once, not looked up again
    uint64_t m_nextLease = 1;

    static std::unique_ptr<ChildMonsterPools> m_instance;
};

}  // namespace td
