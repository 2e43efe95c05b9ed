/*
 * Gives a road one of several looks, chosen by a sky number. RoadPaletteFor turns the number into
 * an entry of a fixed table. ApplyRoadPalette paints that entry onto the sky, grass, camera, light
 * and road pieces found in the running scene, and DressRoadSides fills both verges with props
 * built from simple meshes. FitFogTo adjusts the fog afterwards for a given subject distance; it
 * has to follow ApplyRoadPalette, which sets the fog back to its base range.
 */
#include "game/gameplay/road/road_look.h"

#include <algorithm>
#include <random>
#include <string>

#include "engine/core/gameobject.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "game/gameplay/road/the_road.h"

namespace td {

namespace {

// An entry's position matters: it is what the sky number selects, and it also becomes the number
// in the sky material's name, so reordering entries means reordering those materials too.
const RoadPalette kPalettes[kRoadPaletteCount] = {
    {"meadow",
     {0.36f, 0.62f, 0.98f, 1},
     {0.80f, 0.90f, 1.00f, 1},
     {0.43f, 0.74f, 0.36f, 1},
     {0.56f, 0.60f, 0.70f, 1},
     {0.62f, 0.70f, 0.86f, 1},
     {1.00f, 0.97f, 0.92f, 1},
     {0.50f, 0.52f, 0.58f, 1},
     0},
    {"sunset",
     {0.55f, 0.45f, 0.80f, 1},
     {1.00f, 0.80f, 0.62f, 1},
     {0.62f, 0.66f, 0.32f, 1},
     {0.62f, 0.55f, 0.60f, 1},
     {0.80f, 0.62f, 0.66f, 1},
     {1.00f, 0.86f, 0.70f, 1},
     {0.56f, 0.46f, 0.50f, 1},
     1},
    {"frost",
     {0.50f, 0.66f, 0.92f, 1},
     {0.88f, 0.93f, 1.00f, 1},
     {0.90f, 0.94f, 0.98f, 1},
     {0.52f, 0.60f, 0.74f, 1},
     {0.66f, 0.76f, 0.92f, 1},
     {0.95f, 0.97f, 1.00f, 1},
     {0.54f, 0.58f, 0.66f, 1},
     2},
    {"dunes",
     {0.38f, 0.68f, 0.94f, 1},
     {1.00f, 0.93f, 0.76f, 1},
     {0.92f, 0.78f, 0.50f, 1},
     {0.64f, 0.58f, 0.56f, 1},
     {0.86f, 0.72f, 0.58f, 1},
     {1.00f, 0.95f, 0.84f, 1},
     {0.56f, 0.52f, 0.48f, 1},
     3},
};

constexpr float kFogStart = 30.f;
constexpr float kFogEnd = 150.f;

// Accepts null, so the result of a FindChild that found nothing can be passed straight in.
void Tint(GameObject* go, const glm::vec4& color) {
    if (!go) return;
    if (auto* r = go->GetComponent<MeshRenderer>()) r->color = color;
}

// Only parts with a y scale above 0.5 cast a shadow. The parent is dereferenced and must not be
// null.
GameObject* Prop(GameObject* parent, const char* mesh, glm::vec3 pos, glm::vec3 scale, glm::vec4 color) {
    GameObject* go = GameObject::Create("Prop", parent->transform());
    go->transform()->SetLocalPosition(pos);
    go->transform()->SetLocalScale(scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->color = color;
    r->castShadow = scale.y > 0.5f;
    return go;
}

}  // namespace

const RoadPalette& RoadPaletteFor(int skyIndex) {
    // The second modulo brings negative numbers into range: with four palettes, -1 gives 3 (dunes)
    // and 5 gives 1 (sunset).
    int i = ((skyIndex % kRoadPaletteCount) + kRoadPaletteCount) % kRoadPaletteCount;
    return kPalettes[i];
}

// The palette must be the table entry itself, as RoadPaletteFor returns it, because its index is
// worked out from its address; a copy would give a meaningless index. Scene objects that are not
// found are skipped, and a null road still gets the sky, camera and light changes.
void ApplyRoadPalette(const RoadPalette& p, TheRoad* road) {
    if (GameObject* sky = GameObject::Find("Sky"))
        if (auto* r = sky->GetComponent<MeshRenderer>()) {
            // Each palette's sky is its own picture: the haze at the horizon deepening upward.
            r->material = std::string("Bundles/Look/Sky") + std::to_string(&p - kPalettes);
            r->color = glm::vec4(1);
        }
    if (GameObject* grass = GameObject::Find("Grass")) Tint(grass, p.land);
    if (Camera* cam = Camera::main()) {
        // Background and fog share one colour, so fully fogged geometry blends into the cleared
        // background.
        cam->clearColor = p.haze;
        cam->fogColor = p.haze;
        cam->fogStart = kFogStart;
        cam->fogEnd = kFogEnd;
    }
    if (World* world = World::CurrentOrNull())
        for (auto& root : world->roots())
            if (auto* l = root->GetComponentInChildren<Light>()) {
                l->color = p.sun;
                l->ambientColor = p.ambient;
                // Stops at the first root that holds a light; lights under later roots keep their
                // colours.
                break;
            }
    if (!road) return;
    GameObject* root = road->gameObject();
    Tint(root->FindChild("Ground"), p.road);
    Tint(root->FindChild("Arena"), p.arena);
}

void FitFogTo(Camera* camera, float subjectDistance) {
    if (!camera) return;
    float d = std::max(0.f, subjectDistance);
    // Starts from the constants, not the camera's current values, so repeated calls do not add up.
    // At distance 20 the fog runs from 50 to 190: it still begins 30 beyond the subject, and the
    // band widens from 120 to 140.
    float start = kFogStart + d, end = kFogEnd + 2.f * d;
    if (camera->fogStart != start) camera->fogStart = start;
    if (camera->fogEnd != end) camera->fogEnd = end;
}

// The layout follows from the seed, the palette's prop kind and the road's length. Every random
// draw shifts the ones after it, so adding, removing or moving one rearranges the rest of the
// scenery.
void DressRoadSides(TheRoad* road, const RoadPalette& p, int seed) {
    if (!road) return;
    GameObject* root = road->gameObject();
    GameObject* ground = root->FindChild("Ground");
    if (!ground) return;
    // Along the whole road and the arena, from a little behind the start.
    float zFrom = -6.f, zTo = 60.f;
    if (GameObject* end = road->EnpPosObj.Get()) zTo = end->transform()->localPosition().z + 24.f;
    GameObject* side = GameObject::Create("Scenery", root->transform());
    std::minstd_rand rng(uint32_t(seed) * 2654435761u + 17u);
    auto rand = [&rng](float lo, float hi) {
        return lo + (hi - lo) * float(rng() - rng.min()) / float(rng.max() - rng.min());
    };
    // Steps average 3.4, so the default span of 66 gives about 19 rows, or some 29 props once a
    // quarter of the places are left empty.
    for (float z = zFrom; z < zTo; z += rand(2.6f, 4.2f)) {
        for (int s : {-1, 1}) {
            if (rand(0, 1) < 0.25f) continue;
            float x = float(s) * rand(7.f, 11.5f);  // clear of the arena's edges
            // The shift of up to 1 either way keeps the two sides from lining up; neighbours on
            // one side stay at least 0.6 apart in z, since the smallest step is 2.6.
            glm::vec3 at{x, 0, z + rand(-1.f, 1.f)};
            // One factor scales both sizes and height offsets, so the parts of a prop stay joined
            // at any size.
            float k = rand(0.8f, 1.35f);
            switch (p.props) {
                case 0:
                case 1: {
                    // Kind 0 uses a fixed green, while kind 1 draws two more random numbers for
                    // each tree, so the same seed lays the two out differently.
                    glm::vec4 leaves = p.props == 0
                                           ? glm::vec4(0.26f, 0.62f, 0.30f, 1)
                                           : glm::vec4(rand(0.85f, 1.f), rand(0.42f, 0.62f), 0.2f, 1);
                    Prop(side, "builtin:cylinder", at + glm::vec3(0, 0.45f * k, 0),
                         {0.22f * k, 0.45f * k, 0.22f * k}, {0.48f, 0.32f, 0.2f, 1});
                    Prop(side, "builtin:sphere", at + glm::vec3(0, 1.25f * k, 0), glm::vec3(1.1f * k),
                         leaves);
                    break;
                }
                case 2:
                    Prop(side, "builtin:cylinder", at + glm::vec3(0, 0.3f * k, 0),
                         {0.2f * k, 0.3f * k, 0.2f * k}, {0.45f, 0.33f, 0.25f, 1});
                    for (int tier = 0; tier < 3; ++tier) {
                        // Widths shrink from 1.1 to 0.8 to 0.5 times k, and the last tier is
                        // coloured near white.
                        float w = (1.1f - 0.3f * float(tier)) * k;
                        Prop(side, "builtin:roundedbox",
                             at + glm::vec3(0, (0.8f + 0.55f * float(tier)) * k, 0), {w, 0.5f * k, w},
                             tier == 2 ? glm::vec4(0.95f, 0.97f, 1.f, 1) : glm::vec4(0.2f, 0.48f, 0.38f, 1));
                    }
                    break;
                // Also catches any prop kind without a case of its own.
                default:
                    if (rand(0, 1) < 0.5f) {
                        Prop(side, "builtin:roundedbox", at + glm::vec3(0, 0.35f * k, 0),
                             {1.2f * k, 0.7f * k, 0.9f * k}, {0.78f, 0.55f, 0.38f, 1});
                    } else {
                        glm::vec4 cactus{0.32f, 0.62f, 0.35f, 1};
                        Prop(side, "builtin:capsule", at + glm::vec3(0, 0.9f * k, 0),
                             {0.3f * k, 0.9f * k, 0.3f * k}, cactus);
                        // The side arm's y scale peaks at about 0.47, below the shadow limit, so
                        // only the trunk casts one.
                        Prop(side, "builtin:capsule", at + glm::vec3(0.28f * k, 1.1f * k, 0),
                             {0.18f * k, 0.35f * k, 0.18f * k}, cactus);
                    }
                    break;
            }
        }
    }
}

}  // namespace td
