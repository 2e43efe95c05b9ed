// EffectManager: short visual effects made from effect templates ("Bundles/NewEffect/Prefab/..."),
// placed at a point or on a target object and hidden again after a lifetime in seconds.
//
// The hub builds the one manager at start-up (frame service "EffectManager") and drives it from its
// frame-update delegate; callers reach it as `Globals::Instance().effectMng()`. Every effect object
// ever made stays under the scene object "EffectPool" (a child of the hub's host object) and is
// reused by the next request of the same template path once it is hidden, so a level makes only as
// many objects of a kind as overlap on screen. Nothing here destroys an effect object.
//
// A request for a missing template, or for an asset that is not a template, makes nothing and
// returns 0; it is logged once per path.
//
// Ids: 1, 2, 3 ... in the order of the requests that produced an effect, never reused; 0 = no
// effect. RemoveEffect and expiry both take effect at the end of the next Update, never while the
// live map is walked.
//
// Rotations: every caller in the game passes the all-zero quaternion, which is no orientation at all;
// a quaternion of (near) zero length is applied as no rotation, any other one normalised.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/ref.h"
#include "game/frame/callbacks.h"
#include "game/frame/manager_base.h"

namespace td {

class Animator;
class AnimatorController;

class EffectManager : public MngBase {
  public:
    // One effect object, owned by its template's list.
    class Effect {
      public:
        explicit Effect(GameObject* obj) : m_obj(obj) {}

        // Remaining lifetime in seconds.
        float ExsitTime = 0;

        GameObject* EffectObj() const { return m_obj.Get(); }
        bool alive() const { return m_obj.Alive(); }

        // Stores target, flags and lifetime, puts the object at the target's position with the
        // rotation and shows it.
        void Reset(GameObject* target, bool isFollowing, float time, const glm::quat& rotation, bool isGoto);
        // Restarts an animator on the object (rebind, advance one frame time, rebind), then shows or
        // hides the object. An animator whose steps only write poses of the object's parts is
        // rebound once, as the effect goes away, and shown again as it was left.
        void SetActive(bool active);
        bool GetActive() const;
        // Per-frame step: dies with its target (unless kept alive), or follows it.
        void Update();

        // The id this effect serves while it is live, 0 while it is free to be taken.
        int liveId = 0;

        bool isFollowing() const { return m_isFollowing; }
        bool isGoto() const { return m_isGoto; }
        GameObject* target() const { return m_target.Get(); }

      private:
        // True when no track of the animator's controller moves the effect's own object.
        bool PosesOnlyParts(Animator& animator);

        bool m_isFollowing = false;
        bool m_startPosed = false;  // hidden here just after a Rebind, untouched since
        const AnimatorController* m_checkedController = nullptr;  // what m_partsOnly is for
        bool m_partsOnly = false;
        Ref<GameObject> m_obj;
        Ref<GameObject> m_target;
        bool m_isGoto = false;
    };

    // Made by the hub through MngBase::Create, which runs Init on the finished object.
    explicit EffectManager(GameObject* hostObject);
    ~EffectManager() override;

    // An effect on a target object; 0 when the target is nothing or no effect object can be made.
    int AddEffect(GameObject* effectPos, bool isFollowing, const std::string& prefabPath, float existTime,
                  const glm::quat& rotation, bool isGoto, bool startCameraPath);
    // An effect at a world point (always on layer 0); 0 when no effect object can be made.
    int AddEffect(const glm::vec3& pos, const std::string& prefabPath, float existTime,
                  const glm::quat& rotation, bool startCameraPath);
    // Schedules the removal of a live id at the end of the next Update; other ids are ignored.
    void RemoveEffect(int id);
    // Advances the id counter without making an effect.
    int CreateValidId();
    // Makes hidden effect objects of the template until it has `count` in all, so that a burst of
    // requests later (the deaths of a war) makes none; a missing template is logged once.
    void Prewarm(const std::string& prefabPath, int count);

    // Frame step (subscribed to the hub's frame-update delegate).
    void Update(float deltaTime);
    // Unsubscribes from the hub's delegate.
    void Dispose() override;

    // Inspection (tests, the state dump).
    GameObject* effectPoolRoot() const { return m_effectPoolRoot.Get(); }
    const Effect* FindLive(int id) const;
    const std::vector<std::shared_ptr<Effect>>* EffectsOf(const std::string& prefabPath) const;
    size_t liveCount() const { return m_effectDic.size(); }
    int lastId() const { return m_id; }

  protected:
    // Makes the "EffectPool" root under the host object and subscribes to the hub's frame step.
    void Init() override;

  private:
    // A free (hidden) effect of the template, else a new one; nullptr when none can be made.
    std::shared_ptr<Effect> GetEffect(const std::string& prefabPath);
    // A new effect object of the template in its list (shown as instantiated); nullptr when none
    // can be made.
    std::shared_ptr<Effect> MakeEffect(const std::string& prefabPath);
    GameObject* EnsureRoot();
    int Register(std::shared_ptr<Effect> effect);

    std::map<int, std::shared_ptr<Effect>> m_effectDic;
    Ref<GameObject> m_effectPoolRoot;
    Ref<GameObject> m_host;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Effect>>> m_effectPool;
    int m_id = 0;
    std::set<int> m_effectToBeRemovedSet;
    std::set<std::string> m_reported;  // template paths that could not make an effect, logged once
    bool m_subscribed = false;
};

}  // namespace td
