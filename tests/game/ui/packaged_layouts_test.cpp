// Every packaged layout file builds without a problem; while the UI art is not in the tree, a
// missing sprite under Bundles/UI is the one problem allowed (the image stays and draws nothing).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/game_modules.h"
#include "engine/assets/asset_database.h"
#include "engine/core/world.h"
#include "engine/render/sprite.h"
#include "engine/ui/layout_file.h"
#include "game/ui/game_ui_install.h"

namespace td {
namespace {

namespace fs = std::filesystem;

TEST(PackagedLayouts, BuildWithoutProblems) {
    InstallGameModules();
    const std::string previousRoot = AssetDatabase::root();
    AssetDatabase::ClearOverlays();
    AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
    Sprites::ClearCache();
    World world;
    int files = 0;
    for (auto& entry : fs::recursive_directory_iterator(TD_SOURCE_ASSET_ROOT)) {
        if (entry.path().extension() != ".ui") continue;
        ++files;
        std::string text;
        ASSERT_TRUE(AssetDatabase::ReadFile(entry.path().string(), text));
        std::vector<ui::LayoutProblem> problems;
        EXPECT_NE(ui::BuildLayout(world, text, entry.path().string(), &problems, false), nullptr) << entry.path();
        for (auto& p : problems) {
            const std::string prefix = "no sprite 'Bundles/UI/";
            if (p.message.rfind(prefix, 0) == 0) {
                std::string name = p.message.substr(prefix.size(), p.message.find('\'', prefix.size()) - prefix.size());
                if (!fs::exists(fs::path(TD_SOURCE_ASSET_ROOT) / "Bundles/UI" / (name + ".png"))) continue;
            }
            ADD_FAILURE() << entry.path().filename().string() << ":" << p.line << ": " << p.message;
        }
    }
    EXPECT_GE(files, 5);
    AssetDatabase::SetRoot(previousRoot);
    Sprites::ClearCache();
}

}  // namespace
}  // namespace td
