/*
 * Registers each enabled camera with its world's render scene and converts points between world
 * space and screen pixels. Both directions use the same view and projection matrices at the
 * current screen's aspect ratio, so ScreenToWorldPoint undoes WorldToScreenPoint for a point in
 * front of the camera. It does so by walking along the ray from ScreenPointToRay.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/platform_info.h"
#include "engine/core/field_codecs.h"
#include "engine/core/world.h"
#include "engine/render/render_scene.h"

namespace td {

Camera::~Camera() {
    if (m_scene) m_scene->Remove(this);
}

void Camera::OnEnable() {
    // Looked up on the first enable only, so OnDisable and the destructor use the same scene even
    // if another world is current by then.
    if (!m_scene) m_scene = &RenderScene::Of(World::Current());
    m_scene->Add(this);
}

void Camera::OnDisable() {
    if (m_scene) m_scene->Remove(this);
}

Camera* Camera::main() {
    World* world = World::CurrentOrNull();
    return world ? main(*world) : nullptr;
}

Camera* Camera::main(World& world) {
    return RenderScene::Of(world).mainCamera();
}

glm::mat4 Camera::viewMatrix() const {
    // Scale is ignored: only where the camera is and where it looks.
    glm::mat4 pose =
        glm::translate(glm::mat4(1), transform()->position()) * glm::toMat4(transform()->rotation());
    // The flip comes after the inverse pose: a point 5 units ahead has z = 5 in camera space and
    // -5 in eye space, where GL looks down -Z.
    return glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(pose);
}

glm::mat4 Camera::projectionMatrix(float aspectRatio) const {
    float a = aspectRatio > 0 ? aspectRatio : 1.f;
    if (orthographic) {
        float h = orthographicSize, w = orthographicSize * a;
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

float Camera::aspect() const {
    return Screen::height() > 0 ? float(Screen::width()) / float(Screen::height()) : 1.f;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    glm::vec4 eye = viewMatrix() * glm::vec4(world, 1);
    glm::vec4 clip = projectionMatrix(aspect()) * eye;
    glm::vec3 ndc = clip.w != 0 ? glm::vec3(clip) / clip.w : glm::vec3(clip);
    return {(ndc.x * 0.5f + 0.5f) * float(Screen::width()), (ndc.y * 0.5f + 0.5f) * float(Screen::height()),
            -eye.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    Ray r = ScreenPointToRay(glm::vec2(screen));
    // The ray starts on the near plane; screen.z is measured from the camera along its axis.
    glm::vec3 fwd = transform()->forward();
    float along = glm::dot(r.direction, fwd);
    float startDepth = glm::dot(r.origin - transform()->position(), fwd);
    // An off-axis ray covers less depth than length: with screen.z 10, startDepth 0.3 and along
    // 0.8, t is 9.7 / 0.8 = 12.125.
    float t = along != 0 ? (screen.z - startDepth) / along : 0;
    return r.origin + r.direction * t;
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    float w = float(Screen::width() > 0 ? Screen::width() : 1),
          h = float(Screen::height() > 0 ? Screen::height() : 1);
    glm::vec2 ndc(screen.x / w * 2 - 1, screen.y / h * 2 - 1);
    glm::mat4 inv = glm::inverse(projectionMatrix(aspect()) * viewMatrix());
    glm::vec4 nearP = inv * glm::vec4(ndc, -1, 1), farP = inv * glm::vec4(ndc, 1, 1);
    // The inverse projection gives homogeneous points, so each must be divided by its own w before
    // the two are subtracted.
    glm::vec3 a = glm::vec3(nearP) / nearP.w, b = glm::vec3(farP) / farP.w;
    return {a, glm::normalize(b - a)};
}

}  // namespace td
