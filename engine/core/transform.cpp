#include "engine/core/transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/gameobject.h"
#include "engine/core/world.h"

namespace td {

glm::quat EulerToQuat(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {
float Wrap360(float a) {
    a = std::fmod(a, 360.f);
    if (a < 0) a += 360.f;
    if (a >= 360.f - 1e-4f) a = 0;  // keep 359.99999 from showing up for a zero angle
    return a;
}
}  // namespace

glm::vec3 QuatToEuler(const glm::quat& qIn) {
    // Rotation matrix of q = qY * qX * qZ is R = Ry * Rx * Rz; read the angles back from it.
    glm::quat q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]. R[1][2] (row 1, col 2) = -sin(x).
    float sx = -m[2][1];
    sx = glm::clamp(sx, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);  // R[0][2], R[2][2]
        z = std::atan2(m[0][1], m[1][1]);  // R[1][0], R[1][1]
    } else {
        // Gimbal lock: put everything into y.
        z = 0;
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

// Bumped by every change of any transform's local values or parent. A pose checked since the last
// bump is still right, so a frame's reads after the last move (the render build: three renderers
// a figure, each reading up the same chain) do not walk up the chain again.
uint64_t Transform::s_poseEpoch = 1;

void Transform::HierarchyChanged() {
    ++s_poseEpoch;
}

Transform* Transform::parent() const {
    GameObject* p = gameObject() ? gameObject()->m_parent : nullptr;
    return p ? p->transform() : nullptr;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform*>(t);
}

namespace {
uint64_t g_poseStamp = 0;

float SafeInverse(float s) { return std::abs(s) < 1e-12f ? 0.f : 1.f / s; }
}  // namespace

const Transform::Pose& Transform::CheckPose() const {
    Pose& w = m_pose;
    const Transform* p = parent();
    const Pose* up = p ? &p->WorldPose() : nullptr;
    w.epoch = s_poseEpoch;
    if (w.localVersion == m_version && w.parent == p && (!up || w.parentStamp == up->stamp)) return w;
    StorePose(p, up);
    return w;
}

void Transform::StorePose(const Transform* p, const Pose* up) const {
    Pose& w = m_pose;
    if (up) {
        w.origin = p->LinearOfCheckedPose() * m_localPosition + up->origin;
        w.rotation = up->rotation * m_localRotation;
        w.scale = up->scale * m_localScale;
    } else {
        w.origin = m_localPosition;
        w.rotation = m_localRotation;
        w.scale = m_localScale;
    }
    w.stamp = ++g_poseStamp;
    w.localVersion = m_version;
    w.parent = p;
    w.parentStamp = up ? up->stamp : 0;
}

const glm::mat3& Transform::LinearOfCheckedPose() const {
    Pose& w = m_pose;
    if (w.linearStamp != w.stamp) {
        glm::mat3 local = glm::mat3_cast(m_localRotation);
        local[0] *= m_localScale.x;
        local[1] *= m_localScale.y;
        local[2] *= m_localScale.z;
        const Transform* p = w.parent;
        w.linear = p ? p->LinearOfCheckedPose() * local : local;
        w.linearStamp = w.stamp;
    }
    return w.linear;
}

const Transform::Pose& Transform::WorldToLocal() const {
    const Pose& w = WorldPose();
    if (w.inverseStamp != w.stamp) {
        // Undo this level after the levels above: p -> scale^-1 * rotation^-1 * (above(p) - local
        // position), with a zero scale mapping to 0.
        glm::mat3 undo = glm::mat3_cast(m_localRotation);
        undo[0] *= SafeInverse(m_localScale.x);
        undo[1] *= SafeInverse(m_localScale.y);
        undo[2] *= SafeInverse(m_localScale.z);
        undo = glm::transpose(undo);
        if (Transform* p = parent()) {
            const Pose& up = p->WorldToLocal();
            m_pose.inverse = undo * up.inverse;
            m_pose.inverseOffset = undo * (up.inverseOffset - m_localPosition);
        } else {
            m_pose.inverse = undo;
            m_pose.inverseOffset = undo * -m_localPosition;
        }
        m_pose.inverseStamp = w.stamp;
    }
    return m_pose;
}

glm::mat4 Transform::localToWorldMatrix() const {
    const Pose& w = WorldPose();
    glm::mat4 m(LinearOfCheckedPose());
    m[3] = glm::vec4(w.origin, 1);
    return m;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    const Pose& w = WorldPose();
    return LinearOfCheckedPose() * p + w.origin;
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    const Pose& w = WorldToLocal();
    return w.inverse * p + w.inverseOffset;
}

void Transform::SetPosition(const glm::vec3& p) {
    if (Transform* par = parent()) SetLocalPosition(par->InverseTransformPoint(p));
    else SetLocalPosition(p);
}

void Transform::SetRotation(const glm::quat& q) {
    if (Transform* par = parent()) SetLocalRotation(glm::inverse(par->rotation()) * q);
    else SetLocalRotation(q);
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    SetPosition(p);
    SetRotation(q);
}

uint64_t Transform::SetWorldPose(const glm::vec3& p, const glm::quat* q, glm::vec3& position, glm::quat& rotation) {
    Transform* par = parent();
    if (!par) {
        SetLocalPosition(p);
        if (q) SetLocalRotation(*q);
        position = m_localPosition;
        rotation = m_localRotation;
        return worldStamp();
    }
    // The same local values SetPosition and SetRotation would work out from the parent's pose.
    const Pose& up = par->WorldToLocal();
    m_localPosition = up.inverse * p + up.inverseOffset;
    if (q) m_localRotation = glm::normalize(glm::inverse(up.rotation) * *q);
    ++m_version;
    ++s_poseEpoch;
    // The parent's pose was checked after the latest change but this one, and no pose above
    // depends on this transform: it stays checked. This pose follows from it as a read would
    // work it out, so it is checked too (physics placing a crowd's pieces under one parent reads
    // that parent once, not once a piece).
    par->m_pose.epoch = s_poseEpoch;
    StorePose(par, &up);
    m_pose.epoch = s_poseEpoch;
    position = m_pose.origin;
    rotation = m_pose.rotation;
    return m_pose.stamp;
}

void Transform::Translate(const glm::vec3& delta, Space space) {
    if (space == Space::Self) SetPosition(position() + rotation() * delta);
    else SetPosition(position() + delta);
}

void Transform::Rotate(const glm::vec3& euler, Space space) {
    glm::quat r = EulerToQuat(euler);
    if (space == Space::Self) SetLocalRotation(m_localRotation * r);
    else SetRotation(r * rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    const float length2 = glm::dot(dir, dir);
    if (length2 < 1e-12f) return;  // closer than 1e-6
    dir *= 1.f / std::sqrt(length2);
    glm::vec3 up = worldUp;
    // Nearly along the up direction (|cos| > 0.9999), without normalising it: turn about z.
    const float along = glm::dot(dir, up);
    if (along * along > 0.9999f * 0.9999f * glm::dot(up, up)) up = glm::vec3(0, 0, 1);
    // Left-handed look rotation: forward = +Z.
    glm::vec3 right = glm::normalize(glm::cross(up, dir));
    glm::vec3 realUp = glm::cross(dir, right);
    glm::mat3 m(right, realUp, dir);
    SetRotation(glm::quat_cast(m));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* go = gameObject();
    if (!go) return;
    GameObject* np = newParent ? newParent->gameObject() : nullptr;
    if (np == go->m_parent) return;
    assert((!newParent || !newParent->IsChildOf(this)) && "cannot parent an object under its own child");
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    World::Current().Reparent(go, np);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        glm::vec3 ps = newParent ? newParent->lossyScale() : glm::vec3(1);
        auto div = [](float a, float b) { return std::abs(b) < 1e-12f ? a : a / b; };
        SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    ++m_version;
}

int Transform::childCount() const { return gameObject() ? int(gameObject()->m_children.size()) : 0; }

Transform* Transform::GetChild(int index) const {
    GameObject* go = gameObject();
    if (!go || index < 0 || index >= int(go->m_children.size())) return nullptr;
    return go->m_children[size_t(index)]->transform();
}

Transform* Transform::Find(const std::string& path) const {
    GameObject* go = gameObject() ? gameObject()->FindChild(path) : nullptr;
    return go ? go->transform() : nullptr;
}

int Transform::GetSiblingIndex() const {
    GameObject* go = gameObject();
    if (!go) return 0;
    const auto& list = go->m_parent ? go->m_parent->m_children : World::Current().roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == go) return int(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    if (!go || !go->m_parent) return;
    auto& list = go->m_parent->m_children;
    int cur = GetSiblingIndex();
    auto item = std::move(list[size_t(cur)]);
    list.erase(list.begin() + cur);
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, std::move(item));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == other) return true;
    return false;
}

std::string Transform::Path() const {
    std::string p = gameObject() ? gameObject()->name() : "";
    for (Transform* t = parent(); t; t = t->parent()) p = t->gameObject()->name() + "/" + p;
    return p;
}

}  // namespace td
