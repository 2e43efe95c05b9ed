// Light: the scene's one directional light (of the active, enabled ones, the one enabled first).
// It shines along its transform's +Z with colour * intensity; ambientColor lights every lit
// surface from all sides, a little brighter from above than from below, so shadowed sides never
// go black.
// A scene without a light is lit by a default one from above, in front and to the left.
//
// RenderSettings holds the scene-wide switches of blob shadows.
#pragma once
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace td {

class World;
class RenderScene;

enum class LightType { Directional = 0 };

class Light : public Component {
    TD_COMPONENT(Light, Component)
  public:
    LightType type = LightType::Directional;
    glm::vec4 color{1, 0.97f, 0.92f, 1};
    float intensity = 1.f;
    glm::vec4 ambientColor{0.45f, 0.47f, 0.52f, 1};

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("type", &Light::type)("color", &Light::color)("intensity", &Light::intensity)("ambientColor",
                                                                                        &Light::ambientColor);
    }

    // The light used for rendering, or nullptr.
    ~Light() override;
    void OnEnable() override;
    void OnDisable() override;

    static Light* main();
    static Light* main(World& world);
    // The way the light travels, in world space (unit length).
    glm::vec3 direction() const;
  private:
    friend class RenderScene;
    RenderScene* m_scene = nullptr;  // the world's list, once enabled there
};

struct RenderSettings {
    // Blob shadows lie on the plane y = shadowGroundY (or at the object's bottom when that is
    // lower), darkest at shadowOpacity when the object touches the ground and fading out by
    // shadowFadeHeight above it. Their diameter is shadowScale times the object's footprint.
    static inline float shadowGroundY = 0.f;
    static inline float shadowOpacity = 0.35f;
    static inline float shadowFadeHeight = 4.f;
    static inline float shadowScale = 1.2f;
    static inline bool shadowsEnabled = true;
};

}  // namespace td
