#include "app/render_icons.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "app/game_host.h"
#include "app/game_modules.h"
#include "engine/app/window_backend.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/skins/skins.h"

namespace td {
namespace {

// The digit the icons show: the number every run starts from is 1, but a 1 is a thin stroke
// that hardly shows the colour; the 8 fills the square.
constexpr const char* kDigitMesh = "builtin:digit:8";
// The figure stands in front of the digit's lower right at about half its height, a little
// larger than on the road so its face reads at icon size.
constexpr float kFigureHeight = 0.55f;
const glm::vec3 kFigureSpot{0.42f, -0.5f, -0.32f};
// Seen slightly from above and from the right so the digit's depth shows.
const glm::vec3 kCameraEuler{14, -24, 0};
// Share of the square left empty round the models.
constexpr float kMargin = 0.06f;

// Copies what a template looks like (objects, poses, renderers) into the scene without its
// behaviour: the crowd's components want the game's managers, an icon needs none of them.
GameObject* CopyLooks(const GameObject* from, Transform* parent) {
    GameObject* to = GameObject::Create(from->name(), parent);
    const Transform* t = from->transform();
    to->transform()->SetLocalPosition(t->localPosition());
    to->transform()->SetLocalRotation(t->localRotation());
    to->transform()->SetLocalScale(t->localScale());
    to->SetActive(from->activeSelf());
    if (auto* r = from->GetComponent<MeshRenderer>()) {
        auto* copy = to->AddComponent<MeshRenderer>();
        copy->mesh = r->mesh;
        copy->material = r->material;
        copy->color = r->color;
        copy->SetEnabled(r->enabled());
    }
    for (auto& child : from->children()) CopyLooks(child.get(), to->transform());
    return to;
}

// The box round every vertex of every renderer, in the camera's rotated space.
bool ViewBounds(const std::vector<MeshRenderer*>& renderers, const glm::quat& view, glm::vec3& lo, glm::vec3& hi) {
    glm::mat3 toView = glm::mat3_cast(glm::inverse(view));
    lo = glm::vec3(std::numeric_limits<float>::max());
    hi = -lo;
    bool any = false;
    for (MeshRenderer* r : renderers) {
        if (!r->gameObject()->activeInHierarchy()) continue;
        auto mesh = r->resolvedMesh();
        if (!mesh) continue;
        glm::mat4 m = r->transform()->localToWorldMatrix();
        for (const glm::vec3& p : mesh->positions) {
            glm::vec3 v = toView * glm::vec3(m * glm::vec4(p, 1));
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
            any = true;
        }
    }
    return any;
}

// Straight RGBA from the same picture drawn over black and over white (both top row first).
std::vector<uint8_t> Unmatte(const std::vector<uint8_t>& overBlack, const std::vector<uint8_t>& overWhite) {
    std::vector<uint8_t> out(overBlack.size());
    for (size_t i = 0; i + 3 < out.size(); i += 4) {
        // Over black a pixel is a*c, over white a*c + (1-a): the difference is what shows through.
        float through = 0;
        for (int c = 0; c < 3; ++c) through += float(overWhite[i + c]) - float(overBlack[i + c]);
        float alpha = std::clamp(1.f - through / (3 * 255.f), 0.f, 1.f);
        if (alpha * 255 < 1) {
            out[i] = out[i + 1] = out[i + 2] = out[i + 3] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            out[i + c] = uint8_t(std::clamp(std::lround(float(overBlack[i + c]) / alpha), 0L, 255L));
        out[i + 3] = uint8_t(std::lround(alpha * 255));
    }
    return out;
}

}  // namespace

int RunRenderIcons(const RenderIconsOptions& o, std::ostream& out, std::ostream& err) {
    InstallGameModules();
    if (o.outDir.empty()) {
        err << "tallydash render-icons: --out DIR is required\n";
        return 2;
    }
    if (o.size < 16 || o.size > 2048) {
        err << "tallydash render-icons: --size must be between 16 and 2048\n";
        return 2;
    }
    logging::Configure(true, o.logFile);
    AssetDatabase::SetRoot(AssetDatabase::FindDefaultRoot(GameHost::ExecutableDir()));
    AssetDatabase::ClearOverlays();
    for (auto& dir : o.overlays) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            err << "tallydash render-icons: asset folder '" << dir << "' does not exist\n";
            return 2;
        }
        AssetDatabase::AddOverlay(dir);
    }
    // A missing or unreadable skin material would come out as a plain white icon: refuse instead.
    RenderAssets::ClearCache();
    for (int id = 0; id < Skins::Count; ++id) {
        std::string problem;
        if (!Skins::HasMaterial(id)) problem = "is missing";
        else if (!RenderAssets::FindMaterial(Skins::MaterialPath(id), &problem)) problem = "cannot be read: " + problem;
        if (!problem.empty()) {
            err << "tallydash render-icons: skin " << id << "'s material '" << Skins::MaterialPath(id) << "' "
                << problem << "\n";
            return 1;
        }
    }

    int code = 1;
    {
        World world;
        WindowBackend backend;
        std::string error;
        if (!backend.OpenOffscreen(o.size, o.size, &error)) {
            err << "tallydash render-icons: needs an offscreen GL context: " << error << "\n";
            return 1;
        }
        backend.AttachWorld(world);

        auto figureTemplate =
            AssetDatabase::Load<TemplateAsset>(std::string(ChildMonsterPools::TemplateFolder) + ChildMonsterPools::BlueKey);
        if (!figureTemplate || !figureTemplate->root()) {
            err << "tallydash render-icons: the figure template '" << ChildMonsterPools::TemplateFolder
                << ChildMonsterPools::BlueKey << "' cannot be loaded\n";
            return 1;
        }

        // The digit, one unit tall and centred, with the figure in front of it.
        std::vector<Ref<MeshRenderer>> skinned;
        std::vector<MeshRenderer*> all;
        auto* digit = GameObject::Create("Digit")->AddComponent<MeshRenderer>();
        digit->mesh = kDigitMesh;
        skinned.emplace_back(digit);
        GameObject* figure = CopyLooks(figureTemplate->root(), nullptr);
        // The crowd's body is the template's child named like the pool, as the pools dress it.
        if (Transform* body = figure->transform()->Find(ChildMonsterPools::BlueKey))
            if (auto* r = body->gameObject()->GetComponent<MeshRenderer>()) skinned.emplace_back(r);
        if (skinned.size() < 2) {
            err << "tallydash render-icons: the figure template has no body renderer '" << ChildMonsterPools::BlueKey
                << "'\n";
            return 1;
        }
        // Scale the figure to its height on the icon, feet on the digit's baseline, facing us.
        figure->transform()->SetLocalEulerAngles({0, 180, 0});
        all.push_back(digit);
        figure->GetComponentsInChildren<MeshRenderer>(all, false);
        glm::vec3 lo, hi;
        if (!ViewBounds({all.begin() + 1, all.end()}, glm::quat(1, 0, 0, 0), lo, hi) || hi.y - lo.y <= 0) {
            err << "tallydash render-icons: the figure template draws nothing\n";
            return 1;
        }
        float scale = kFigureHeight / (hi.y - lo.y);
        figure->transform()->SetLocalScale(figure->transform()->localScale() * scale);
        figure->transform()->SetLocalPosition(kFigureSpot - glm::vec3(0, lo.y * scale, 0));

        auto* light = GameObject::Create("Sun")->AddComponent<Light>();
        light->transform()->SetEulerAngles({40, -35, 0});
        // Lit so that the face towards the camera shows about the material's own colour.
        light->intensity = 0.8f;
        light->ambientColor = {0.52f, 0.53f, 0.58f, 1};

        auto* camera = GameObject::Create("IconCamera")->AddComponent<Camera>();
        camera->gameObject()->SetTag("MainCamera");
        camera->orthographic = true;
        glm::quat view = EulerToQuat(kCameraEuler);
        camera->transform()->SetRotation(view);

        std::error_code dirError;
        std::filesystem::create_directories(o.outDir, dirError);
        if (dirError) {
            err << "tallydash render-icons: cannot create '" << o.outDir << "': " << dirError.message() << "\n";
            return 1;
        }
        code = 0;
        for (int id = 0; id < Skins::Count && code == 0; ++id) {
            Skins::Dress(skinned, id);
            // Framing follows the models, so a changed figure or digit still fills the square.
            if (!ViewBounds(all, view, lo, hi)) {
                err << "tallydash render-icons: nothing to draw\n";
                code = 1;
                break;
            }
            glm::vec3 centre = (lo + hi) * 0.5f;
            float half = std::max(hi.x - lo.x, hi.y - lo.y) * 0.5f / (1 - 2 * kMargin);
            camera->orthographicSize = half;
            camera->nearClipPlane = 0.1f;
            camera->farClipPlane = (hi.z - lo.z) + 10;
            camera->transform()->SetPosition(view * glm::vec3(centre.x, centre.y, lo.z - 5));

            std::vector<uint8_t> overBlack, overWhite;
            glm::ivec2 size;
            for (auto* pass : {&overBlack, &overWhite}) {
                float bg = pass == &overBlack ? 0.f : 1.f;
                camera->clearColor = {bg, bg, bg, 1};
                world.Tick(1.f / 60);
                if (!backend.ReadFrame(*pass, size)) {
                    err << "tallydash render-icons: the frame cannot be read back\n";
                    code = 1;
                }
            }
            if (code) break;
            std::vector<uint8_t> rgba = Unmatte(overBlack, overWhite);
            std::string file = (std::filesystem::path(o.outDir) / (std::to_string(id) + ".png")).string();
            if (!WritePNG(file, size.x, size.y, rgba.data(), &error)) {
                err << "tallydash render-icons: " << error << "\n";
                code = 1;
                break;
            }
            out << file << "\n";
        }
        backend.Close();
    }
    RenderAssets::ClearCache();
    logging::Flush();
    return code;
}

}  // namespace td
