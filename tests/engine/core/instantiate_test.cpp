// Instantiate copies templates and live objects and remaps references into the copy;
// scene and template files build through the component registry.
#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/assets/scene_io.h"
#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace td;

namespace {
// Holds one field of each kind that copying and loading have to handle: plain values, a vector,
// references to an object, a transform and a component, and a list of references.
class Linker : public Component {
    TD_COMPONENT(Linker, Component)
public:
    int count = 0;
    float speed = 1.5f;
    glm::vec3 offset{0};
    Ref<GameObject> target;
    Ref<Transform> point;
    Ref<Linker> partner;
    std::vector<Ref<GameObject>> list;
    int awakeCount = 0;  // not declared: not copied
    void Awake() override { ++awakeCount; }
    // The names given here are also the keys in template files, and a key that is not declared is
    // refused. Each call on f returns something callable, which lets the declarations be chained.
    template <class L>
    static void DeclareFields(L& f) {
        f("count", &Linker::count)("speed", &Linker::speed)("offset", &Linker::offset)("target", &Linker::target)(
            "point", &Linker::point)("partner", &Linker::partner)("list", &Linker::list);
    }
};
}  // namespace

TEST(Instantiate, RemapsInsideReferencesAndKeepsOutsideOnes) {
    ComponentRegistry::Add<Linker>();
    World world;
    // Not below Root, so it is not part of what gets copied and references to it must stay as they
    // are.
    auto* outside = world.CreateObject("Outside");
    auto* root = world.CreateObject("Root");
    auto* child = world.CreateObject("Child", root->transform());
    child->transform()->SetLocalPosition({1, 2, 3});
    auto* a = root->AddComponent<Linker>();
    auto* b = child->AddComponent<Linker>();
    a->count = 7;
    a->target = Ref<GameObject>(child);
    a->point = Ref<Transform>(child->transform());
    a->partner = Ref<Linker>(b);
    // Mixes an outside and an inside reference, so the elements must be remapped one by one: the
    // first stays Outside, the second becomes the copy.
    a->list = {Ref<GameObject>(outside), Ref<GameObject>(root)};
    child->SetActive(false);

    GameObject* copy = world.Instantiate(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Root(Clone)");
    auto* ca = copy->GetComponent<Linker>();
    // Finds the child by name although the copy of it is inactive.
    GameObject* cchild = copy->FindChild("Child");
    ASSERT_NE(cchild, nullptr);
    EXPECT_FALSE(cchild->activeSelf());
    EXPECT_EQ(cchild->transform()->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(ca->count, 7);
    EXPECT_EQ(ca->target.Get(), cchild);
    EXPECT_EQ(ca->point.Get(), cchild->transform());
    EXPECT_EQ(ca->partner.Get(), cchild->GetComponent<Linker>());
    EXPECT_EQ(ca->list[0].Get(), outside);
    EXPECT_EQ(ca->list[1].Get(), copy);
    // awakeCount is not declared, so the copy starts from 0 and its own Awake makes it 1.
    EXPECT_EQ(ca->awakeCount, 1) << "the copy wakes up once, after its fields are set";
}

TEST(Instantiate, TemplateFileBuildsAndCopiesWithParent) {
    // The file names the component type as text, so the type must be registered before
    // BuildTemplate. Several tests add the same type, so adding it again has to be harmless.
    ComponentRegistry::Add<Linker>();
    World world;
    // Reference fields hold paths that start below the object carrying the component: "Sign/Digit"
    // is a grandchild of Gate, and "." is Gate itself.
    Json doc = Json::parse(R"({"root": {"name": "Gate", "layer": 14, "tag": "Gate",
        "components": [{"type": "Linker", "count": 3, "target": "Sign/Digit", "partner": ".", "offset": [0, 1, 0]}],
        "children": [{"name": "Sign", "position": [0, 2, 0],
                      "children": [{"name": "Digit", "active": false}]}]}})");
    // The template lives outside the scene, which is why its Awake has not run; the file name is
    // passed for use in error messages.
    GameObject* tmpl = BuildTemplate(world, doc, "Gate.prefab");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(tmpl->inScene());
    EXPECT_EQ(tmpl->GetComponent<Linker>()->awakeCount, 0) << "templates never run";
    auto* parent = world.CreateObject("Road");
    // Moved to z 10 so that the last check can see the parent: Sign has local z 0, so its world z
    // must be 10.
    parent->transform()->SetLocalPosition({0, 0, 10});
    GameObject* gate = world.Instantiate(tmpl, parent->transform());
    EXPECT_TRUE(gate->inScene());
    EXPECT_EQ(gate->layer(), 14);
    EXPECT_EQ(gate->tag(), "Gate");
    auto* l = gate->GetComponent<Linker>();
    EXPECT_EQ(l->count, 3);
    EXPECT_EQ(l->offset, glm::vec3(0, 1, 0));
    EXPECT_EQ(l->target.Get(), gate->FindChild("Sign/Digit"));
    // The "." must lead to the Linker of the copy, not to that of the template.
    EXPECT_EQ(l->partner.Get(), l);
    EXPECT_FLOAT_EQ(gate->FindChild("Sign")->transform()->position().z, 10.f);
}

TEST(SceneFiles, BadFilesNameFileObjectAndField) {
    ComponentRegistry::Add<Linker>();
    World world;
    struct Case {
        const char* json;
        const char* expect;
    } cases[] = {
        {R"({"root": {"name": "A", "components": [{"type": "Nope"}]}})", "unknown component type 'Nope'"},
        {R"({"root": {"name": "A", "children": [{"name": "B", "components": [{"type": "Linker", "count": "x"}]}]}})",
         "object 'A/B': field 'Linker.count': expected an integer"},
        {R"({"root": {"name": "A", "components": [{"type": "Linker", "speeed": 2}]}})", "field 'Linker.speeed': unknown field"},
        {R"({"root": {"name": "A", "components": [{"type": "Linker", "target": "Missing"}]}})",
         "no object at path 'Missing'"},
        {R"({"root": {"name": "A", "layer": 40}})", "layer must be 0-31"},
        {R"({"root": {"name": "A", "positon": [0, 0, 0]}})", "field 'positon': unknown key"},
    };
    // Each case holds a single mistake, and its message must contain both the file name and the
    // expected text. The misspelt keys "speeed" and "positon" have to stay misspelt: they check
    // that unknown keys are refused, not skipped.
    for (auto& c : cases) {
        try {
            BuildTemplate(world, Json::parse(c.json), "bad.prefab");
            // Reached only when BuildTemplate did not throw; it records the failure and the loop
            // goes on with the next case.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const SceneError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find("bad.prefab"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
        }
    }
    // A failed build must leave no half-made objects among the world's roots.
    EXPECT_EQ(world.roots().size(), 0u);
}

TEST(SceneFiles, AssetOverlaysAreSearchedFirstAndMissingIsNothing) {
    World world;
    AssetDatabase::SetRoot(TD_TEST_FIXTURES "/core/root");
    AssetDatabase::AddOverlay(TD_TEST_FIXTURES "/core/overlay");
    auto text = AssetDatabase::Load<TextAsset>("Texts/hello");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "overlay\n");
    // Falls back to the root folder when the overlay has no such asset.
    EXPECT_TRUE(AssetDatabase::Load<TextAsset>("Texts/only_root"));
    EXPECT_EQ(AssetDatabase::Load("Texts/absent"), nullptr);
    // A path that climbs out with ".." gives null, like an absent asset, and does not throw.
    EXPECT_EQ(AssetDatabase::Load("../escape"), nullptr);
    auto t = AssetDatabase::Load<TemplateAsset>("Prefab/Thing");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->root()->name(), "Thing");
    // The world needs this loader before LoadSceneNow can turn a scene name into objects.
    InstallSceneLoader(world);
    EXPECT_TRUE(world.LoadSceneNow("Demo"));
    GameObject* holder = world.Find("Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_NE(holder->FindChild("Thing"), nullptr) << "a template entry instantiates the template";
    // Overlays are static, so they are removed before another test loads assets.
    AssetDatabase::ClearOverlays();
}
