// The render scene's lists against a full walk of the scene: after any mix of enabling, disabling,
// activating, reparenting (also into and out of the template space), copying and destroying, the
// lists hold exactly the renderers, cameras and lights that are active, enabled and not being
// destroyed, and the main camera and light are the ones the walk finds. Also: what the frame
// build keeps of a renderer between frames follows its moves, its mesh and its material.
#include "engine/render/render_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_frame.h"

namespace td {
namespace {

// Builds the expected set straight from the world, without touching the scene's lists. The filter
// tests the state on each found component, so whatever the search returns, a disabled, inactive or
// dying one is left out.
template <class T>
std::set<T*> Walked(World& world) {
    std::set<T*> out;
    for (T* c : world.FindObjectsOfType<T>(true))
        if (c->isActiveAndEnabled() && !c->IsDestroying()) out.insert(c);
    return out;
}

// A component waiting for its deferred destruction may still stand in a list, so it is dropped
// here as it is in Walked; the two sets can then be compared between ticks. A set would hide a
// repeat, so the raw list is measured too: a list of a, a makes a set of size 1 against a length
// of 2 and fails.
template <class T>
std::set<T*> Listed(const std::vector<T*>& list) {
    std::set<T*> out;
    for (T* c : list)
        if (!c->IsDestroying()) out.insert(c);
    EXPECT_EQ(std::set<T*>(list.begin(), list.end()).size(), list.size()) << "listed twice";
    return out;
}

// What the main camera was before the lists: a walk in scene order.
Camera* WalkedMainCamera(World& world) {
    // A tagged camera beats an untagged one whatever the depths: tagged at depth 2 wins over
    // untagged at depth 0. Within either group the lowest depth wins, and the strict comparison
    // keeps the first one met on a tie.
    Camera* tagged = nullptr;
    Camera* any = nullptr;
    for (Camera* c : world.FindObjectsOfType<Camera>()) {
        if (!c->isActiveAndEnabled() || c->IsDestroying()) continue;
        if (c->CompareTag("MainCamera") && (!tagged || c->depth < tagged->depth)) tagged = c;
        if (!any || c->depth < any->depth) any = c;
    }
    return tagged ? tagged : any;
}

// Random model test. The parameter seeds the generator, and Make and Step draw their choices
// through Pick, so a failing seed replays the same operations. Check then compares the scene's
// lists with a fresh walk.
class RenderSceneModel : public ::testing::TestWithParam<unsigned> {
  protected:
    World world;
    std::mt19937 rng{GetParam()};
    // Handles are kept instead of pointers because objects die during the run; Resolve gives null
    // for a dead one, where a stored pointer would dangle.
    std::vector<ObjectHandle> objects;  // every object made, some since destroyed
    // Members are initialised in the order they are declared, so this must stay below world.
    GameObject* templateRoot = world.CreateTemplateObject("Shelf");

    // Uniform over 0 to n - 1, so n must be at least 1. AnyObject tests for an empty list before
    // it calls this.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // Up to eight random draws for an object that is still alive. It returns null when there are
    // no objects or the draws all hit dead ones, so callers must test the result. The object may
    // be inactive or sit in the template space.
    GameObject* AnyObject() {
        for (int tries = 0; tries < 8 && !objects.empty(); ++tries)
            if (auto* go = static_cast<GameObject*>(HandleTable::Resolve(objects[size_t(Pick(int(objects.size())))])))
                if (!go->IsDestroying()) return go;
        return nullptr;
    }
    // Null means either no live object was drawn or the drawn one has no such component; the step
    // is then a no-op.
    template <class T>
    T* AnyComponent() {
        GameObject* go = AnyObject();
        return go ? go->GetComponent<T>() : nullptr;
    }
    // One object in three is asked to be a root, and it also becomes one when AnyObject finds
    // nothing. Otherwise the parent may be inactive or a template, so a component can be added
    // where it must not be listed. Of the ten kinds, 0 to 6 give a renderer, 7 and 8 a camera, and
    // 9 a light.
    void Make() {
        GameObject* parent = Pick(3) == 0 ? nullptr : AnyObject();
        GameObject* go = GameObject::Create("o" + std::to_string(objects.size()), parent ? parent->transform() : nullptr);
        objects.push_back(go->Handle());
        const int kind = Pick(10);
        if (kind < 7) {
            auto* r = go->AddComponent<MeshRenderer>();
            r->mesh = Pick(2) ? "builtin:box" : "builtin:sphere";
        } else if (kind < 9) {
            // Three possible depths make ties common, which is why Check compares the depth of the
            // main camera and not its identity.
            go->AddComponent<Camera>()->depth = float(Pick(3));
            if (Pick(2)) go->SetTag("MainCamera");
        } else {
            go->AddComponent<Light>();
        }
    }
    // Performs one random operation. Creation holds two of the eleven cases, and many of the
    // others do nothing when the drawn object lacks the component.
    void Step() {
        switch (Pick(11)) {
            case 0:
            case 1: Make(); break;
            case 2:
                if (auto* r = AnyComponent<MeshRenderer>()) r->SetEnabled(!r->enabled());
                break;
            case 3:
                if (auto* c = AnyComponent<Camera>()) c->SetEnabled(!c->enabled());
                if (auto* l = AnyComponent<Light>()) l->SetEnabled(!l->enabled());
                break;
            case 4:
                if (GameObject* go = AnyObject()) go->SetActive(!go->activeSelf());
                break;
            // Moving an object under its own descendant would close a loop in the hierarchy, so
            // such a pair, the same object drawn twice, or a missing target sends the object to
            // the root instead.
            case 5: {
                GameObject* go = AnyObject();
                GameObject* to = AnyObject();
                if (go && to && to != go && !to->transform()->IsChildOf(go->transform()))
                    go->transform()->SetParent(to->transform());
                else if (go)
                    go->transform()->SetParent(nullptr);
                break;
            }
            case 6:  // off to the template space and, now and then, back
                if (GameObject* go = AnyObject()) go->transform()->SetParent(templateRoot->transform());
                // The target may itself lie in the template space, in which case the child only
                // changes its parent there. The IsChildOf test again prevents a loop.
                if (Pick(2) && templateRoot->transform()->childCount() > 0) {
                    Transform* back = templateRoot->transform()->GetChild(0);
                    GameObject* to = AnyObject();
                    if (to && to->transform() != back && !to->transform()->IsChildOf(back))
                        back->SetParent(to->transform());
                }
                break;
            // Cases 7 and 8 only mark for destruction, so up to the next Tick the lists and the
            // walk are compared while dying components are still around. Case 9 destroys at once,
            // taking either the whole object or just its renderer.
            case 7:
                if (auto* r = AnyComponent<MeshRenderer>()) world.Destroy(r);
                break;
            case 8:
                if (GameObject* go = AnyObject()) world.Destroy(go);
                break;
            case 9:
                if (GameObject* go = AnyObject()) {
                    if (Pick(2)) world.DestroyImmediate(go);
                    else if (auto* r = go->GetComponent<MeshRenderer>()) world.DestroyImmediate(r);
                }
                break;
            case 10:
                // The copy joins the pool, so later steps can disable, move or destroy it like an
                // object from Make.
                if (GameObject* go = AnyObject()) objects.push_back(world.Instantiate(go)->Handle());
                break;
        }
    }
    // A failed ASSERT leaves only this function, so the caller wraps it in ASSERT_NO_FATAL_FAILURE
    // to stop the run at the first bad step.
    void Check(int step) {
        RenderScene& scene = RenderScene::Of(world);
        ASSERT_EQ(Listed(scene.renderers()), Walked<MeshRenderer>(world)) << "step " << step;
        ASSERT_EQ(Listed(scene.cameras()), Walked<Camera>(world)) << "step " << step;
        ASSERT_EQ(Listed(scene.lights()), Walked<Light>(world)) << "step " << step;
        Camera* main = scene.mainCamera();
        Camera* walked = WalkedMainCamera(world);
        // Between cameras of equal tag and depth either may be the main one.
        ASSERT_EQ(main == nullptr, walked == nullptr) << "step " << step;
        // The assertion above has shown that both are null or neither is, so walked can be
        // dereferenced here.
        if (main) {
            ASSERT_EQ(main->CompareTag("MainCamera"), walked->CompareTag("MainCamera")) << "step " << step;
            ASSERT_EQ(main->depth, walked->depth) << "step " << step;
        }
        ASSERT_EQ(scene.mainLight() == nullptr, Walked<Light>(world).empty()) << "step " << step;
    }
};

// Twelve objects give the first steps something to act on. The world ticks on steps 0, 7, 14 and
// so on, so destructions pile up over several steps and the lists are checked both before and
// after the tick that carries them out.
TEST_P(RenderSceneModel, ListsMatchAFullWalkOfTheScene) {
    for (int i = 0; i < 12; ++i) Make();
    for (int step = 0; step < 600; ++step) {
        Step();
        ASSERT_NO_FATAL_FAILURE(Check(step));
        if (step % 7 == 0) {
            world.Tick(1.f / 60);  // deferred destruction happens at the end of the frame
            ASSERT_NO_FATAL_FAILURE(Check(step));
            // The build walks only what is listed: no instance of a renderer outside the lists.
            RenderFrame f = BuildRenderFrame(world, nullptr, 1.f);
            // Five listed renderers allow at most ten instances, and an empty list allows none.
            EXPECT_LE(f.instances.size(), 2 * RenderScene::Of(world).renderers().size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RenderSceneModel, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

// The world is constructed with the fixture, before SetUp runs, so it exists by the time Create,
// which is passed no world, makes the camera. The camera stands at z = -10 while the tests place
// their box near the origin.
class RenderStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>();
        cam->transform()->SetPosition({0, 0, -10});
    }
    RenderFrame Build() { return BuildRenderFrame(world, nullptr, 1.f); }
    World world;
};

// One renderer is changed step by step and the frame rebuilt after each change, so a value kept
// from the previous build would show up as a stale result. The steps build on each other: later
// expectations count on the earlier moves and scales.
TEST_F(RenderStateTest, TheKeptStateFollowsMovesParentsMeshesAndMaterials) {
    auto* parent = GameObject::Create("Parent");
    auto* go = GameObject::Create("Box", parent->transform());
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = "builtin:box";
    RenderFrame f = Build();
    ASSERT_EQ(f.instances.size(), 1u);
    // Elements 12 and 13 of the model matrix hold the x and y of the translation.
    EXPECT_FLOAT_EQ(f.instances[0].model[12], 0.f);

    go->transform()->SetLocalPosition({1, 0, 0});
    f = Build();
    EXPECT_FLOAT_EQ(f.instances[0].model[12], 1.f) << "the object's own move";
    parent->transform()->SetPosition({0, 2, 0});
    f = Build();
    EXPECT_FLOAT_EQ(f.instances[0].model[13], 2.f) << "a parent's move";
    parent->transform()->SetLocalScale({-1, 1, 1});
    f = Build();
    // The box sits at local x = 1 under a parent now scaled by -1 in x, so its world x is 1 * -1 =
    // -1.
    EXPECT_FLOAT_EQ(f.instances[0].model[12], -1.f);
    EXPECT_TRUE(f.batches[0].mirrored) << "a parent's mirroring scale";

    // New names, also of the same length (a string written over in place) and long ones.
    uint64_t lastId = f.batches[0].mesh->id();
    // Ten times four characters take "builtin:box" from 11 to 51, too long for the short-string
    // storage of common std::string implementations, so the text lives on the heap. The cube and
    // quad names are both 12 long and cover the in-place case.
    std::string lows;
    for (int i = 0; i < 10; ++i) lows += ":low";
    for (const std::string& name : {std::string("builtin:cube"), std::string("builtin:quad"),
                                    "builtin:box" + lows, "builtin:sphere" + lows, std::string("builtin:sphere")}) {
        r->mesh = name;
        f = Build();
        ASSERT_EQ(f.batches.size(), 1u) << name;
        // The id is compared with that of the name just before, so keeping the old mesh for even
        // one change fails.
        EXPECT_NE(f.batches[0].mesh->id(), lastId) << "a new mesh name: " << name;
        lastId = f.batches[0].mesh->id();
    }
    r->material = "builtin:missing-material-falls-back";
    f = Build();
    ASSERT_EQ(f.batches.size(), 1u);
    r->mesh = "";
    EXPECT_TRUE(Build().instances.empty()) << "no mesh, nothing drawn";
    r->mesh = "builtin:box";
    // A zero y scale leaves the box without volume, and its matrix cannot be inverted. The x scale
    // returns from -1 to 1 in the same step, so mirroring plays no part.
    parent->transform()->SetLocalScale({1, 0, 1});
    EXPECT_TRUE(Build().instances.empty()) << "squashed flat";
    // Being skipped must not stick: the same renderer has to come back once its scale is usable
    // again.
    parent->transform()->SetLocalScale({1, 1, 1});
    EXPECT_EQ(Build().instances.size(), 1u);
}

}  // namespace
}  // namespace td
