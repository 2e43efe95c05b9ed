// RunFeedback: what the player sees and feels besides the number itself when something happens
// to it -- a value floating up from the number in the colour of its operation ("+5" and "×2" warm,
// "-3" and "÷2" red), a red flash over the whole view and a small shake of the camera on a bad hit,
// a squash of the number against a block, the number toppling when it is used up, confetti and a
// burst of coins on a win.
//
// Pure presentation: its own objects (under "Feedback" at the scene root, reused), its own random
// numbers (the game's random sequence is left alone), no colliders. MyGame owns one and ticks it
// after all per-frame updates; a level preparation clears it.
#pragma once
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/mesh_renderer.h"

namespace td {

class Camera;
class GameObject;
class Transform;

class RunFeedback {
  public:
    static constexpr float kFloatSeconds = 0.9f;
    static constexpr float kFlashSeconds = 0.35f;

    // The colour a change shows in: gains warm, losses red.
    static glm::vec4 OperationColor(char sign);
    // The text of a change: "+5", "×2", "-3", "÷2"; "+?" and "×?" for the random bonus.
    static std::string OperationText(char sign, const std::string& operand);

    // A text rising from `at` and fading, facing the camera.
    void FloatValue(const std::string& text, const glm::vec4& color, const glm::vec3& at, float size);
    // The whole view tinted by color (alpha = strength), fading out.
    void Flash(const glm::vec4& color);
    // The camera shakes by up to amplitude world units, dying out over seconds.
    void Shake(float amplitude, float seconds);
    // Squashes `t` flat and wide, then lets it spring back.
    void Squash(Transform* t, float amount);
    // Confetti raining around `at` over an area of about `spread`, and coins bursting up.
    void Celebrate(const glm::vec3& at, float spread, int coins);

    // A standing label (slot 0, 1, ...) showing text at `at`, facing the camera, until hidden.
    void ShowLabel(int slot, const std::string& text, const glm::vec4& color, const glm::vec3& at,
                   float size);
    void HideLabels();
    void HideLabel(int slot);
    // The text a label shows now ("" when hidden).
    std::string LabelText(int slot) const;

    // Every frame, after the camera has moved. eye: the camera that draws.
    void Tick(float dt, Camera* eye);
    // Everything back to rest (a level is being prepared).
    void Clear();

    // Inspection (tests).
    struct Floater {
        Ref<GameObject> obj;
        std::string text;
        glm::vec4 color{1};
        float age = 0;
        // Its glyphs' renderers, found once when it is laid out: its fade sets their alpha
        // every frame, and a scene walk per value and frame costs more than the rest of it.
        std::vector<Ref<MeshRenderer>> renderers;
        float shownAlpha = std::numeric_limits<float>::quiet_NaN();  // the alpha they were given last
    };
    const std::vector<Floater>& floaters() const { return m_floaters; }
    float flashAlpha() const;
    float shakeLeft() const { return m_shakeLeft; }
    int piecesFlying() const;

  private:
    struct Piece {
        Ref<GameObject> obj;
        glm::vec3 velocity{0};
        glm::vec3 spin{0};
        float age = 0;
        float life = 0;
        bool live = false;
    };
    struct Squashing {
        Ref<Transform> t;
        float age = 0;
        float amount = 0;
    };
    GameObject* Root();
    GameObject* MakeText(const std::string& text, const glm::vec4& color, float size);
    void LayOut(GameObject* root, const std::string& text, const glm::vec4& color, float size);
    Piece& TakePiece(bool coin);
    float Rand(float lo, float hi);

    Ref<GameObject> m_root;
    std::vector<Floater> m_floaters;
    std::vector<Ref<GameObject>> m_idleTexts;
    std::vector<Piece> m_confetti, m_coins;
    std::vector<Squashing> m_squashes;
    struct Label {
        Ref<GameObject> obj;
        std::string text;
        glm::vec4 color{0};
        float size = 0;
    };
    std::vector<Label> m_labels;
    Ref<GameObject> m_flash;
    glm::vec4 m_flashColor{0};
    float m_flashAge = 1e9f;
    float m_shakeAmplitude = 0, m_shakeSeconds = 0, m_shakeLeft = 0;
    Ref<Transform> m_shaken;  // the eye the shake was put on
    std::minstd_rand m_rng{20260};
};

}  // namespace td
