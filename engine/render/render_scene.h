// RenderScene: what a world has to draw, kept up to date as it changes instead of looked for every
// frame. Mesh renderers, cameras and lights join their world's list in OnEnable and leave it in
// OnDisable (and at the latest when they are destroyed), so the lists hold exactly the active and
// enabled ones; the frame build, the main camera and the main light read them directly. Pooled
// figures waiting inactive cost the frame nothing.
//
// Renderers are kept in no particular order (one leaving swaps the last one into its place).
// Cameras and lights are few and stay in the order they were enabled, so "the first light" is the
// one enabled earliest that is still live.
//
// It also numbers the batches the build groups renderers into (material, mesh, mirrored), so a
// renderer that keeps its mesh and material finds its batch without a lookup.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/world.h"

namespace td {

class MeshRenderer;
class Camera;
class Light;

class RenderScene : public WorldSystem {
  public:
    explicit RenderScene(World&) {}
    ~RenderScene() override;
    // The world's render scene (created on first use).
    static RenderScene& Of(World& world);

    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Light* l);
    void Remove(Light* l);

    const std::vector<MeshRenderer*>& renderers() const { return m_renderers; }
    const std::vector<Camera*>& cameras() const { return m_cameras; }
    const std::vector<Light*>& lights() const { return m_lights; }

    // The main camera (the active, enabled one tagged MainCamera with the lowest depth, else the
    // one with the lowest depth; the earlier enabled on a tie) and the first light, or nullptr.
    Camera* mainCamera() const;
    Light* mainLight() const;

    // Batch keys: what renderers must share to be drawn in one call.
    struct BatchKey {
        uint64_t material;  // Material::id()
        uint64_t mesh;      // Mesh::id()
        bool mirrored;
    };
    // The number of a key (the same number for the same key until the numbering starts over).
    uint32_t KeyIndex(uint64_t material, uint64_t mesh, bool mirrored);
    const std::vector<BatchKey>& keys() const { return m_keys; }
    // Bumped whenever the numbering starts over: numbers taken under another one are void.
    uint32_t keyGeneration() const { return m_keyGeneration; }
    // Starts the numbering over when it has grown far past what the scene uses (meshes made and
    // dropped, such as the digits of a changing number). Called by the build between frames.
    void TrimKeys(size_t inUse);

  private:
    std::vector<MeshRenderer*> m_renderers;
    std::vector<Camera*> m_cameras;
    std::vector<Light*> m_lights;
    std::vector<BatchKey> m_keys;
    std::vector<uint32_t> m_keyTable;  // open addressing: key index + 1, 0 = empty
    uint32_t m_keyGeneration = 1;
};

}  // namespace td
