// Camera: where the scene is seen from. It looks down its transform's +Z with +Y up
// (perspective with a vertical fieldOfView in degrees, or orthographic with orthographicSize
// = half the view height in world units), clears to clearColor, and clips at near/far.
//
// The main camera is the active, enabled camera tagged "MainCamera" (the one with the lowest
// depth if several are); without a tagged one, the active, enabled camera with the lowest depth.
//
// Matrices are for GL: the view matrix turns the engine's left-handed space into GL's
// right-handed eye space (Z flipped), the projection gives GL clip space.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace td {

class World;
class RenderScene;

struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1};
};

class Camera : public Component {
    TD_COMPONENT(Camera, Component)
  public:
    bool orthographic = false;
    float orthographicSize = 5.f;
    float fieldOfView = 60.f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    glm::vec4 clearColor{0.19f, 0.3f, 0.47f, 1.f};
    float depth = 0.f;
    // Distance fog: surfaces fade into fogColor from fogStart to fogEnd world units from the eye
    // (off while fogEnd is not beyond fogStart).
    glm::vec4 fogColor{0.8f, 0.88f, 1.f, 1.f};
    float fogStart = 0.f;
    float fogEnd = 0.f;

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("orthographic", &Camera::orthographic)("orthographicSize", &Camera::orthographicSize)(
            "fieldOfView", &Camera::fieldOfView)("nearClipPlane", &Camera::nearClipPlane)(
            "farClipPlane", &Camera::farClipPlane)("clearColor", &Camera::clearColor)(
            "depth", &Camera::depth)("fogColor", &Camera::fogColor)("fogStart", &Camera::fogStart)(
            "fogEnd", &Camera::fogEnd);
    }

    ~Camera() override;
    void OnEnable() override;
    void OnDisable() override;

    static Camera* main();
    static Camera* main(World& world);

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;
    // Screen points are in pixels of the current screen (Screen::width/height), origin at the
    // bottom left; z is the distance in front of the camera in world units.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    Ray ScreenPointToRay(const glm::vec2& screen) const;
    float aspect() const;
  private:
    friend class RenderScene;
    RenderScene* m_scene = nullptr;  // the world's list, once enabled there
};

}  // namespace td
