// What a collision contact tells each of the two objects: the other collider and its body, where
// they touched and how fast they met. The physics step builds one for every component's
// OnCollisionEnter; it is valid during that call only (do not store it or its pointers).
#pragma once
#include <glm/vec3.hpp>
#include <vector>

namespace td {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    glm::vec3 point{0};    // world position, halfway between the two surfaces
    glm::vec3 normal{0};   // unit normal pointing from the other collider toward this one
    float separation = 0;  // negative while the two overlap
};

struct Collision {
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // the body moving the other collider; null for static ones and movers
    GameObject* gameObject = nullptr;  // the other object
    Transform* transform = nullptr;    // the other object's transform
    // The other side's velocity minus this side's at the contact, as they were before the step
    // that brought them together (after the step the solver has already stopped them).
    glm::vec3 relativeVelocity{0};
    std::vector<ContactPoint> contacts;  // at least one

    int contactCount() const { return int(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(size_t(index)); }
};

}  // namespace td
