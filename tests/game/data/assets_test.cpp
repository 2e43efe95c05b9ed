// The caching asset manager, the path builders and the plain loaders.
#include <gtest/gtest.h>

#include "data_fixture.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/data/asset_path_util.h"
#include "game/data/assets_helper.h"
#include "game/data/assets_manager.h"

namespace td::test {
namespace {

using Assets = DataTest;

// Follows two files through the manager: one cached, which keeps answering with its first object,
// and one uncached, which is read afresh on each call.
TEST_F(Assets, CachedLookupsReadThePackageOnce) {
    fs::path overlay = dir / "overlay";
    WriteFile(overlay / "Notes" / "a.txt", "first");
    // The overlay folder adds to the package, and paths are asked for without the file extension:
    // "Notes/a" finds Notes/a.txt.
    AssetDatabase::AddOverlay(overlay.string());
    AssetsManager manager;
    manager.Init();

    auto first = manager.GetAsset("Notes/a", true);
    ASSERT_TRUE(first);
    // The file changes and then goes away: the cache still answers with the same object.
    WriteFile(overlay / "Notes" / "a.txt", "second");
    // Compares pointers, so an equal text in a newly loaded object would not pass.
    EXPECT_EQ(manager.GetAsset("Notes/a", true), first);
    fs::remove(overlay / "Notes" / "a.txt");
    EXPECT_EQ(manager.GetAsset("Notes/a", true), first);
    EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(first)->text, "first");
    // A remembered path answers from memory even when the caller does not ask for caching.
    EXPECT_EQ(manager.GetAsset("Notes/a", false), first);
    // Without the cache every call loads again and nothing is remembered.
    WriteFile(overlay / "Notes" / "b.txt", "one");
    auto b1 = manager.GetAsset<TextAsset>("Notes/b", false);
    WriteFile(overlay / "Notes" / "b.txt", "two");
    auto b2 = manager.GetAsset<TextAsset>("Notes/b", false);
    // Both results are held at once, so the two objects cannot share an address and the comparison
    // below proves a second load.
    ASSERT_TRUE(b1 && b2);
    EXPECT_NE(b1, b2);
    EXPECT_EQ(b2->text, "two");
    // Only "Notes/a" counts; the two uncached loads of "Notes/b" added no entry.
    EXPECT_EQ(manager.cachedCount(), 1u);

    manager.Depose();
    EXPECT_FALSE(manager.hasCache());
    // After Depose even a request for caching reads the file again, so this sees "two", the latest
    // content.
    EXPECT_EQ(manager.GetAsset<TextAsset>("Notes/b", true)->text, "two");  // still loads, remembers nothing
    EXPECT_EQ(manager.cachedCount(), 0u);
}

TEST_F(Assets, MissesAreLoggedAsThePathOnceWhenCached) {
    AssetsManager manager;
    manager.Init();
    ScopedLogCapture log;
    // With caching on, the first miss is stored as a null result, and the two later calls return
    // it without another lookup or log line.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(manager.GetAsset("Sound/none_such", true), nullptr);
    EXPECT_EQ(log->Count("Sound/none_such"), 1u);
    ASSERT_FALSE(log->records.empty());
    EXPECT_EQ(log->records.back().text, "Sound/none_such");
    EXPECT_EQ(log->records.back().level, LogLevel::Info);
    // A remembered miss stays a miss even once the asset exists.
    fs::path overlay = dir / "overlay";
    WriteFile(overlay / "Sound" / "none_such.txt", "now here");
    AssetDatabase::AddOverlay(overlay.string());
    EXPECT_EQ(manager.GetAsset("Sound/none_such", true), nullptr);

    for (int i = 0; i < 3; ++i) EXPECT_EQ(manager.GetAsset("Bundles/Prefab/Road_999", false), nullptr);
    EXPECT_EQ(log->Count("Bundles/Prefab/Road_999"), 3u);
    // The stored miss counts as an entry, while the three uncached misses above logged three times
    // and added none.
    EXPECT_EQ(manager.cachedCount(), 1u);
}

// Pins the exact text of each built path, since a path that names no asset only shows up as a miss
// at load time.
TEST_F(Assets, PathBuilders) {
    const std::pair<std::string, std::string> cases[] = {
        {AssetPathUtil::GetNormalConfigPath("x"), "Bundles/Independent/x"},
        {AssetPathUtil::GetSoundPath("x"), "Bundles/Sound/x"},
        {AssetPathUtil::GetMaterialPath("x"), "Bundles/Materials/x"},
        {AssetPathUtil::GetImagePath("x"), "Bundles/Image/x"},
        {AssetPathUtil::GetMaterialShuiWen("x"), "Bundles/Prefab/x"},
        {AssetPathUtil::GetUIPrefabPath("x"), "Bundles/UI/x"},
        {AssetPathUtil::GetLevelPrefabPath("3"), "Bundles/GameLv/Game_level_3"},
        {AssetPathUtil::GetPrefab("x"), "Bundles/Prefab/x"},
        {AssetPathUtil::GetScenePrefab("2"), "Bundles/GameLv/Scene2"},
        {AssetPathUtil::GetEffectPath("x"), "Bundles/Effect/x"},
        {AssetPathUtil::GetCountryPath(), "Bundles/Country"},
        {AssetPathUtil::GetCountryImagePath("x"), "Bundles/Country/x"},
        {AssetPaths::Config("Stage"), "ConfigJson/Stage"},
        {AssetPaths::Road(7), "Bundles/Prefab/Road_7"},
        {AssetPaths::SkinMaterial(3), "Bundles/Caizhi/3"},
        {AssetPaths::SkinIcon(0), "Bundles/Image/0"},
        {AssetPaths::Effect("Boom"), "Bundles/NewEffect/Prefab/Boom"},
    };
    // The table was filled while the shared prefix still had its normal value, so this loop must
    // come before the prefix is changed below.
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);

    // The two material builders never use the shared folder.
    std::string saved = AssetPathUtil::path;
    // The prefix is a static that outlives the test. The checks up to the restore are EXPECT,
    // which carries on after a failure; a failing ASSERT would return early and leave "Other/" in
    // place for later tests.
    AssetPathUtil::path = "Other/";
    EXPECT_EQ(AssetPathUtil::GetMaterialPath("m"), "Bundles/Materials/m");
    EXPECT_EQ(AssetPathUtil::GetMaterialShuiWen("m"), "Bundles/Prefab/m");
    EXPECT_EQ(AssetPathUtil::GetCountryPath(), "Other/Country");
    AssetPathUtil::path = saved;
}

TEST_F(Assets, LoadPrefabGivesTheTemplateOrAnInstance) {
    AssetDatabase::AddOverlay(DataFixture("prefabs"));
    // With false the caller gets the shared template itself, which belongs to no scene; with true
    // it gets a separate object already placed in the scene.
    LoadedPrefab templ = AssetsHelper::LoadPrefab("Bundles/Prefab/Marker", false);
    ASSERT_TRUE(templ);
    EXPECT_FALSE(templ.gameObject->inScene());

    LoadedPrefab made = AssetsHelper::LoadPrefab("Bundles/Prefab/Marker", true);
    ASSERT_TRUE(made);
    // The raw pointer is taken before the asset reference is dropped further down, so it can still
    // be used to check that the instance lives on.
    GameObject* go = made.gameObject;
    EXPECT_TRUE(go->inScene());
    EXPECT_EQ(go->parentObject(), nullptr);
    EXPECT_NE(go->FindChild("Tip"), nullptr);
    // The instance keeps the position and rotation stored in the prefab instead of starting at the
    // origin. The angle gets a wider tolerance than the coordinates.
    glm::vec3 p = go->transform()->position();
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 2);
    EXPECT_FLOAT_EQ(p.z, 3);
    EXPECT_NEAR(go->transform()->eulerAngles().y, 90, 1e-3);
    made.asset.reset();  // the instance does not depend on its template
    EXPECT_TRUE(go->inScene());

    // A missing prefab gives a result that tests as false, even when an instance was asked for, so
    // callers must check it before using gameObject.
    EXPECT_FALSE(AssetsHelper::LoadPrefab("Bundles/Prefab/None", true));
}

TEST_F(Assets, LoadersRefuseAnotherKind) {
    ScopedLogCapture log;
    // The path exists but holds a configuration table. Each of the three loaders refuses it and
    // logs one line, which makes the count 3.
    EXPECT_EQ(AssetsHelper::LoadAudio("ConfigJson/Stage"), nullptr);
    EXPECT_EQ(AssetsHelper::LoadMaterial("ConfigJson/Stage"), nullptr);
    EXPECT_FALSE(AssetsHelper::LoadPrefab("ConfigJson/Stage", false));
    EXPECT_EQ(log->Count("ConfigJson/Stage is a text asset"), 3u);
    // A sprite request for something else answers nothing, quietly.
    EXPECT_EQ(AssetsHelper::LoadSprite("ConfigJson/Stage"), nullptr);
    EXPECT_EQ(AssetsHelper::LoadSprite("Bundles/Image/none"), nullptr);
    // Still 3: neither LoadSprite call added a line, so a caller learns of a wrong kind only from
    // the null result.
    EXPECT_EQ(log->Count("ConfigJson/Stage is a text asset"), 3u);
}

}  // namespace
}  // namespace td::test
