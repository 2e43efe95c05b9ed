// Transform: local position, rotation and scale of a GameObject relative to its parent.
//
// Conventions (one place for them): left-handed, +X right, +Y up, +Z forward. Euler angles
// are in degrees; a rotation of (x, y, z) turns by z around Z, then by x around X, then by y
// around Y (q = qY * qX * qZ), so y is the heading, x the pitch and z the roll.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace td {

enum class Space { World, Self };

glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);  // each angle in [0, 360)

class Transform : public Component {
    TD_COMPONENT(Transform, Component)
public:
    glm::vec3 localPosition() const { return m_localPosition; }
    glm::quat localRotation() const { return m_localRotation; }
    glm::vec3 localScale() const { return m_localScale; }
    glm::vec3 localEulerAngles() const { return QuatToEuler(m_localRotation); }
    // Inline: animators, physics and the game's effects set local values by the thousand a frame.
    void SetLocalPosition(const glm::vec3& p) {
        m_localPosition = p;
        ++m_version;
        ++s_poseEpoch;
    }
    void SetLocalRotation(const glm::quat& q) {
        m_localRotation = glm::normalize(q);
        ++m_version;
        ++s_poseEpoch;
    }
    void SetLocalScale(const glm::vec3& s) {
        m_localScale = s;
        ++m_version;
        ++s_poseEpoch;
    }
    void SetLocalEulerAngles(const glm::vec3& e) { SetLocalRotation(EulerToQuat(e)); }
    // Sets those of the three local values that are given, as their setters would, as one change
    // (an animation writing a part's position, rotation and scale).
    // Inline: an effect's animator writes a dozen parts' poses a frame through it.
    void SetLocalPose(const glm::vec3* p, const glm::quat* q, const glm::vec3* s) {
        if (p) m_localPosition = *p;
        if (q) m_localRotation = glm::normalize(*q);
        if (s) m_localScale = *s;
        ++m_version;
        ++s_poseEpoch;
    }
    // All three, each taken from the first components of a four-lane value (an animation's
    // samples), without copying them through three-component temporaries first.
    void SetLocalPose(const glm::vec4& p, const glm::quat& q, const glm::vec4& s) {
        m_localPosition.x = p.x;
        m_localPosition.y = p.y;
        m_localPosition.z = p.z;
        m_localRotation = glm::normalize(q);
        m_localScale.x = s.x;
        m_localScale.y = s.y;
        m_localScale.z = s.z;
        ++m_version;
        ++s_poseEpoch;
    }

    // Inline: a pose checked since the last change of any transform is read without a call.
    glm::vec3 position() const { return WorldPose().origin; }
    glm::quat rotation() const { return WorldPose().rotation; }
    glm::vec3 eulerAngles() const { return QuatToEuler(rotation()); }
    glm::vec3 lossyScale() const { return WorldPose().scale; }
    // position(), rotation() and lossyScale() in one read.
    void GetWorldPose(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const {
        const Pose& w = WorldPose();
        position = w.origin;
        rotation = w.rotation;
        scale = w.scale;
    }
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    void SetEulerAngles(const glm::vec3& e) { SetRotation(EulerToQuat(e)); }
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    // SetPosition(p) and, when q is given, SetRotation(*q), with the parent's pose read once;
    // hands back position() and rotation() as they read afterwards (physics placing a body's
    // object and keeping the pose it now has, without walking up the chain three more times),
    // and returns worldStamp() as it reads afterwards.
    uint64_t SetWorldPose(const glm::vec3& p, const glm::quat* q, glm::vec3& position, glm::quat& rotation);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }

    void Translate(const glm::vec3& delta, Space space = Space::Self);
    void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // Hierarchy.
    Transform* parent() const;
    Transform* root() const;
    // worldPositionStays keeps the world pose; false keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    // "a/b/c" relative to this transform; nullptr when absent. Inactive children are found.
    Transform* Find(const std::string& path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsChildOf(const Transform* other) const;
    // Path from the root ("Root/Child/Leaf").
    std::string Path() const;

    // Bumped whenever this transform's local values change (physics uses it to tell manual moves).
    uint64_t version() const { return m_version; }
    // Changes whenever the world pose may have changed (this transform's or an ancestor's local
    // values, or its parent); equal stamps mean the same world matrix. Never 0.
    uint64_t worldStamp() const { return WorldPose().stamp; }
    // For the world, whenever it gives an object another parent (or none) behind the setters'
    // back: poses checked before are checked again.
    static void HierarchyChanged();

    template <class L>
    static void DeclareFields(L&) {}  // the scene format writes transforms by hand

private:
    // The world pose, worked out on the first read after this transform's local values, its
    // parent or its parent's world pose changed: every read walks up the chain comparing a few
    // numbers a level instead of multiplying rotations. Nothing has to tell a child that an
    // ancestor moved or that it was put under another parent.
    struct Pose {
        glm::vec3 origin{0};  // the world position
        glm::quat rotation{1, 0, 0, 0};  // the local rotations up the chain, multiplied
        glm::vec3 scale{1};              // the local scales up the chain, multiplied
        uint64_t stamp = 0;              // new whenever the pose is worked out again
        uint64_t epoch = 0;              // the pose epoch it was last checked in
        uint64_t localVersion = ~uint64_t(0);
        const Transform* parent = nullptr;
        uint64_t parentStamp = 0;
        // A local point p is at linear * p + origin in the world; worked out on demand (a moving
        // figure is mostly asked where it is, not where its points are).
        glm::mat3 linear{1};
        uint64_t linearStamp = 0;
        // From the world back to local space (inverse * p + inverseOffset; zero scales map to
        // 0), worked out on demand.
        glm::mat3 inverse{1};
        glm::vec3 inverseOffset{0};
        uint64_t inverseStamp = 0;
    };
    const Pose& WorldPose() const { return m_pose.epoch == s_poseEpoch ? m_pose : CheckPose(); }
    // WorldPose when the pose was last checked before the latest change: walks up the chain.
    const Pose& CheckPose() const;
    // Works the pose out anew from the local values and the parent's pose `up` (just checked;
    // null without a parent), leaving its epoch as it is.
    void StorePose(const Transform* parent, const Pose* up) const;
    static uint64_t s_poseEpoch;
    // The pose's linear part; the pose (and so the chain above) must have just been checked.
    const glm::mat3& LinearOfCheckedPose() const;
    // The pose with its inverse worked out.
    const Pose& WorldToLocal() const;

    glm::vec3 m_localPosition{0};
    glm::quat m_localRotation{1, 0, 0, 0};
    glm::vec3 m_localScale{1};
    uint64_t m_version = 0;
    mutable Pose m_pose;
};

}  // namespace td
