// Shared set-up for the physics tests: a fresh world per test, boxes and bodies made in one
// line, and a component that writes down every contact its object hears of.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collision.h"
#include "engine/physics/install.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "support/frame_steps.h"

namespace td::test {

struct HeardContact {
    std::string self, other;
    bool trigger = false;
    bool otherHasBody = false;
    glm::vec3 relativeVelocity{0};
    glm::vec3 normal{0};
    glm::vec3 point{0};
    uint64_t frame = 0;
};

// Writes down the contacts of its object; optional reactions run after writing.
class ContactLog : public Component {
    TD_COMPONENT(ContactLog, Component)
  public:
    std::vector<HeardContact>* heard = nullptr;
    std::function<void(Collider*)> onTrigger;
    std::function<void(const Collision&)> onCollision;

    void OnTriggerEnter(Collider* other) override {
        heard->push_back({name(), other->gameObject()->name(), true});
        if (onTrigger) onTrigger(other);
    }
    void OnCollisionEnter(const Collision& c) override {
        HeardContact h{name(), c.gameObject->name(), false, c.rigidbody != nullptr, c.relativeVelocity};
        h.normal = c.GetContact(0).normal;
        h.point = c.GetContact(0).point;
        heard->push_back(h);
        if (onCollision) onCollision(c);
    }
};

enum class BodyKind { None, Dynamic, Kinematic };

// The modules the fixture uses, installed before its members replace any factory:
// the physics components.
struct PhysicsTestModules {
    PhysicsTestModules() { InstallPhysicsComponents(); }
};

class PhysicsTest : public ::testing::Test, private PhysicsTestModules, public FrameSteps<PhysicsTest> {
  public:
    void StepFrame(float dt) { world.Tick(dt); }

  protected:
    static constexpr float kDt = kFrame;
    World world;
    std::vector<HeardContact> heard;

    // A box of the given size centred at pos, listening to its contacts.
    GameObject* Box(const std::string& name, const glm::vec3& pos, const glm::vec3& size,
                    BodyKind body = BodyKind::None, bool trigger = false, int layer = 0,
                    Transform* parent = nullptr) {
        GameObject* go = world.CreateObject(name, parent);
        go->SetLayer(layer);
        go->transform()->SetPosition(pos);
        auto* log = go->AddComponent<ContactLog>();
        log->heard = &heard;
        if (body != BodyKind::None) {
            auto* rb = go->AddComponent<Rigidbody>();
            rb->isKinematic = body == BodyKind::Kinematic;
        }
        auto* box = go->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return go;
    }
    // A 20 x 1 x 20 slab whose top is at height top.
    GameObject* Ground(float top = 0, int layer = 0) {
        return Box("Ground", {0, top - 0.5f, 0}, {20, 1, 20}, BodyKind::None, false, layer);
    }

    std::vector<HeardContact> HeardBy(const std::string& self) const {
        std::vector<HeardContact> out;
        for (auto& h : heard)
            if (h.self == self) out.push_back(h);
        return out;
    }
    // "self<-other" for each contact heard, in order.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (auto& h : heard) out.push_back(h.self + "<-" + h.other + (h.trigger ? " trigger" : ""));
        return out;
    }
};

inline float Y(GameObject* go) {
    return go->transform()->position().y;
}

}  // namespace td::test
