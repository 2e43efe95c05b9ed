// Loading the configuration tables through the hub: the packaged tables, one table per frame,
// the working-directory override, and failures that leave the registry empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include "data_fixture.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "game/data/config_manager.h"
#include "game/frame/main.h"
#include "game/frame/manager_base.h"

namespace td::test {
namespace {

// Starts the hub with only what table loading needs: the factories for timers, UI, audio and
// effects are replaced by empty ones. The replacements are members, so they last from before
// StartHub until the test object is destroyed.
class ConfigLoading : public DataTest {
  protected:
    ConfigLoading()
        : m_noTimers(AppConst::TimerManager, {}),
          m_noUi(AppConst::UIManager, {}),
          m_noAudio(AppConst::AudioManager, {}),
          m_noEffects(Globals::EffectManagerKey, {}) {}

    // Adding the component starts the loading, but the tables are read over the following frames,
    // so a test must call Frames before it looks at them. The name "Main" matters: the failure
    // test finds the object by it.
    void StartHub() { GameObject::Create("Main")->AddComponent<Main>(); }

  private:
    ScopedManagerFactory m_noTimers, m_noUi, m_noAudio;
    ScopedFrameServiceFactory m_noEffects;
};

TEST_F(ConfigLoading, PackagedTablesArePublishedTogetherAfterTheThirdFrame) {
    ScopedLogCapture log;
    StartHub();
    ASSERT_NE(Globals::Instance().configManager(), nullptr);
    EXPECT_TRUE(log->Contains("开始加载配置文件"));
    Frames(2);
    // Two frames in, nothing can be seen, not even the tables already read. Tables become visible
    // together, so game code never meets a partial set.
    EXPECT_TRUE(ConfigMng::configs().empty());
    EXPECT_EQ(ConfigMng::GetConfig(int(ConfigTypeEnum::Language), 1), nullptr);
    Frames(1);
    // Fatal, because the checks below dereference lookups that are null until the tables are
    // published.
    ASSERT_EQ(ConfigMng::configs().size(), 3u);
    EXPECT_TRUE(log->Contains("配置文件加载完毕"));
    EXPECT_FALSE(log->Contains(LogLevel::Error, ""));

    // Every text has all fifteen translations.
    auto texts = ConfigMng::GetAllConfigsWithType<LanguageConfig>(ConfigTypeEnum::Language);
    ASSERT_TRUE(texts);
    EXPECT_GE(texts->size(), 20u);
    for (const auto& [id, text] : *texts) {
        SCOPED_TRACE(id);
        // Reads each translation by its key, so a missing or empty language is reported by name
        // along with the id of the text.
        for (const char* key : LanguageConfig::LanguageKeys())
            EXPECT_FALSE(text->Get<std::string>(key).empty()) << key;
        EXPECT_FALSE(text->Ru().empty());
        EXPECT_NE(text->Zh(), text->En());
    }

    // Nine skins, ids 0 to 8, every property of the right kind.
    auto shop = ConfigMng::GetAllConfigsWithType<ShopInfoConfig>(ConfigTypeEnum::ShopInfo);
    ASSERT_TRUE(shop);
    std::vector<int32_t> ids;
    for (const auto& [id, item] : *shop) {
        ids.push_back(id);
        EXPECT_EQ(item->TypeID(), id);
        // The sum has no meaning; it only forces each getter to run. A getter throws when the
        // stored type is not the one it expects, for example when Money_price is written as 3
        // instead of 3.0.
        EXPECT_NO_THROW((void)(item->Type() + item->IsLock() + item->LockType() + item->Xin_price() +
                               item->Dia_price() + item->Ad_price() + item->LookAds() + item->Money_price()));
    }
    // The comparison includes order: iteration follows the file, so the skins must also be listed
    // from 0 to 8.
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    EXPECT_EQ(ConfigManager::GetLevelConfigCount(),
              int(ConfigMng::GetAllConfigs(ConfigTypeEnum::Stage)->size()));
    EXPECT_GT(ConfigManager::GetLevelConfigCount(), 0);
    for (const auto& [id, record] : *ConfigMng::GetAllConfigs(ConfigTypeEnum::Stage)) {
        auto stage = std::dynamic_pointer_cast<StageConfig>(record);
        ASSERT_TRUE(stage);
        // The range 1 to 8 lies inside the shop ids checked above, so each stage points at a skin
        // that exists, and never at skin 0.
        EXPECT_GE(stage->SkinIndex(), 1);
        EXPECT_LE(stage->SkinIndex(), 8);
        EXPECT_GT(stage->Need(), 0);
    }

    // Typed lookups answer nothing for a record of another class.
    EXPECT_TRUE(ConfigMng::GetConfig<ShopInfoConfig>(ConfigTypeEnum::ShopInfo, 8));
    EXPECT_FALSE(ConfigMng::GetConfig<StageConfig>(ConfigTypeEnum::ShopInfo, 8));
    EXPECT_FALSE(ConfigMng::GetConfig<ShopInfoConfig>(ConfigTypeEnum::ShopInfo, 9));
    // Asking for a whole table as the wrong class gives an empty map, not null, and logs an error.
    // That is why this comes after the check that loading logged no errors.
    auto wrong = ConfigMng::GetAllConfigsWithType<StageConfig>(ConfigTypeEnum::ShopInfo);
    ASSERT_TRUE(wrong);
    EXPECT_TRUE(wrong->empty());
    EXPECT_TRUE(log->Contains(LogLevel::Error, "配置转换失败"));

    // Deposing the manager keeps the tables.
    Globals::Instance().Depose();
    EXPECT_EQ(ConfigMng::configs().size(), 3u);
}

TEST_F(ConfigLoading, WorkingDirectoryFileReplacesOnlyItsTable) {
    // The override is found by its path relative to the working directory, ConfigJson/Stage with
    // no extension.
    WriteFile(dir / "ConfigJson" / "Stage", "[{\"id\": 7, \"need\": 1, \"skinIndex\": 2}]");
    fs::path before = fs::current_path();
    fs::current_path(dir);
    ScopedLogCapture log;
    StartHub();
    Frames(3);
    // The working directory belongs to the whole process, so it is put back before the first check
    // that could end the test early.
    fs::current_path(before);

    EXPECT_TRUE(log->Contains("加载下载目录的Stage"));
    EXPECT_FALSE(log->Contains("加载下载目录的Language"));
    // The override replaces the table as a whole and is not merged: only record 7 is left, while
    // ShopInfo still has its nine packaged records.
    EXPECT_EQ(ConfigManager::GetLevelConfigCount(), 1);
    auto stage = ConfigMng::GetConfig<StageConfig>(ConfigTypeEnum::Stage, 7);
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->SkinIndex(), 2);
    EXPECT_EQ(ConfigMng::GetAllConfigs(ConfigTypeEnum::ShopInfo)->size(), 9u);
}

TEST_F(ConfigLoading, AFailingTablePublishesNothing) {
    struct Case {
        // A root replaces the whole package, while an overlay is laid over the normal one; a null
        // leaves that part as it is.
        const char* root;
        const char* overlay;
        std::string error;
    };
    const Case cases[] = {
        // ShopInfo missing from the package: the parser gets nothing.
        {"missing_shop", nullptr,
         "加载[ShopInfo]出错,请检查对应的配置文件 加载[ShopInfoConfig]出错,传入的参数为Null!"},
        // ShopInfo with a duplicate id, after a Language table that parsed.
        {nullptr, "bad_shop", "加载[ShopInfo]出错,请检查对应的配置文件 duplicate id 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Restart();
        // Both cases run in one test, so the overlays and root of the previous one must be cleared
        // before the hub starts again.
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(c.root ? DataFixture(c.root) : std::string(TD_SOURCE_ASSET_ROOT));
        if (c.overlay) AssetDatabase::AddOverlay(DataFixture(c.overlay));
        ScopedLogCapture log;
        StartHub();
        // Two frames more than a complete load takes, so a late publication would be caught too.
        Frames(5);
        EXPECT_TRUE(log->Contains(LogLevel::Error, c.error));
        EXPECT_FALSE(log->Contains("配置文件加载完毕"));
        EXPECT_TRUE(ConfigMng::configs().empty());
        // In the second case Language had parsed before ShopInfo failed, yet it cannot be looked
        // up either: one bad table holds back the good ones.
        EXPECT_EQ(ConfigMng::GetConfig(int(ConfigTypeEnum::Language), 1), nullptr);
        EXPECT_EQ(ConfigMng::GetAllConfigs(ConfigTypeEnum::Language), nullptr);
        EXPECT_EQ(ConfigManager::GetLevelConfigCount(), 0);
        if (c.root) {
            // Only the first case lacks the file. In the second the text is found and fails in the
            // parser, so there is no miss to log.
            EXPECT_EQ(log->Count("ConfigJson/ShopInfo"), 1u);  // the asset manager's miss line
        }
        // The game goes on.
        EXPECT_NE(GameObject::Find("Main"), nullptr);
        Frames(1);
    }
}

TEST_F(ConfigLoading, EmptyStageTableLoads) {
    AssetDatabase::AddOverlay(DataFixture("empty_stage"));
    StartHub();
    Frames(3);
    // This is what separates an empty table from a failed load: the level count is 0 in both, but
    // here the table itself exists.
    ASSERT_NE(ConfigMng::GetAllConfigs(ConfigTypeEnum::Stage), nullptr);
    EXPECT_EQ(ConfigManager::GetLevelConfigCount(), 0);
    EXPECT_EQ(ConfigMng::GetAllConfigs(ConfigTypeEnum::ShopInfo)->size(), 9u);
}

TEST_F(ConfigLoading, RegisterMakesTheTableAndRefusesATakenId) {
    auto record = std::make_shared<StageConfig>();
    // The record gets its map before anything else, because a record without one throws when its
    // values are read or written.
    record->InitData(std::make_shared<DataMap>());
    record->SetId(5);
    ConfigMng::Register(ConfigTypeEnum::Stage, 5, record);
    EXPECT_EQ(ConfigMng::GetConfig<StageConfig>(ConfigTypeEnum::Stage, 5), record);
    // The id is refused even though the record is the same object, and the table keeps its single
    // entry.
    EXPECT_THROW(ConfigMng::Register(ConfigTypeEnum::Stage, 5, record), ConfigError);
    EXPECT_EQ(ConfigMng::GetAllConfigs(ConfigTypeEnum::Stage)->size(), 1u);
}

}  // namespace
}  // namespace td::test
