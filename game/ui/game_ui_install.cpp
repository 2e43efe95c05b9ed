/*
 * Connects the game's UI to the engine and the hub: it registers the component types and installs
 * callbacks that the hub, the localisation and the state dump call later. The callbacks look up
 * the current objects each time they run and handle their absence, so installing needs no world or
 * view yet.
 */
#include "game/ui/game_ui_install.h"

#include <typeindex>
#include <nlohmann/json.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "engine/core/state_dump.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_install.h"
#include "engine/ui/ui_system.h"
#include "game/data/config_mng.h"
#include "game/frame/globals.h"
#include "game/frame/ui_root_access.h"
#include "game/ui/dialogs.h"
#include "game/ui/game_view.h"
#include "game/ui/main_view.h"
#include "game/ui/start_views.h"
#include "game/ui/loading_ui.h"
#include "game/ui/test_ad_screen.h"
#include "game/ui/ui_root.h"
#include "game/ui/ui_manager.h"
#include "game/ui/view_base.h"

namespace td {
namespace {

// Skips a type that is already registered, so InstallGameUi can follow code that added some of
// these types itself.
template <class T>
void AddOnce() {
    if (!ComponentRegistry::Find(std::type_index(typeid(T)))) ComponentRegistry::Add<T>();
}

// The text of a key in a language column of the Language table.
std::optional<std::string> LanguageLookup(const std::string& key, const std::string& language) {
    const ConfigTable* table = ConfigMng::GetAllConfigs(ConfigTypeEnum::Language);
    if (!table) return std::nullopt;
    // The first record with the key and a usable column wins. If the asked language has no column,
    // "en" is used; a record with neither lets the search go on.
    for (const auto& [id, record] : *table) {
        if (!record || !record->Has("key")) continue;
        try {
            if (record->Get<std::string>("key") != key) continue;
            if (record->Has(language)) return record->Get<std::string>(language);
            if (record->Has("en")) return record->Get<std::string>("en");
        } catch (const std::exception&) {
            continue;  // a record of another shape
        }
    }
    return std::nullopt;
}

Json UiState() {
    Json out = Json::object();
    World* world = World::CurrentOrNull();
    Json views = Json::array();
    if (UIManager* ui = Globals::Instance().uiManager())
        for (const std::string& name : ui->OpenViews()) views.push_back(name);
    out["language"] = ui::Localization::language();
    out["views"] = views;
    if (world) {
        Json layer = ui::UiSystem::Of(*world).DumpState();
        // The layer's entries are merged into the top level, so one named "language" or "views"
        // would replace the value set above.
        for (auto& [k, v] : layer.items()) out[k] = v;
    }
    TestAdScreen* ads = TestAdScreen::Existing();
    out["ad"] = ads ? ads->State() : Json(nullptr);
    return out;
}

}  // namespace

void InstallGameUi() {
    ui::InstallUiModule();
    AddOnce<UIRoot>();
    AddOnce<ViewBase>();
    AddOnce<LoadingUI>();
    AddOnce<WaiteView>();
    AddOnce<NoNetWarningUI>();
    AddOnce<BaseDlg>();
    AddOnce<BaseLayer>();
    AddOnce<OnButtonPressed>();
    AddOnce<TestAdScreen>();
    AddOnce<GameView>();
    AddOnce<MainView>();
    AddOnce<GameStartView>();
    AddOnce<LoadingView>();

    ManagerFactories::Set(AppConst::UIManager, [](const ManagerContext& ctx) -> std::unique_ptr<ManagerBase> {
        return std::make_unique<UIManager>(ctx.uiCanvas);
    });
    Globals::SetGameViewOpener([](Globals& hub, const std::string& viewName) -> Component* {
        auto data = std::make_shared<GameViewData>();
        // Set before ShowView, so the view can already find its data in the hub while it opens.
        hub.mgamedata = data;
        UIManager* ui = hub.uiManager();
        if (!ui) return nullptr;
        ViewBase* view = ui->ShowView(viewName, data);
        auto* screen = dynamic_cast<GameScreenView*>(view);
        // Covers both a view that did not open and one that is not a game screen, since
        // dynamic_cast of null gives null.
        if (!screen) return nullptr;
        screen->SetShowInfo();
        return view;
    });
    UiRootAccess::Hooks().root = [] { return UIRoot::Existing() ? UIRoot::Existing()->gameObject() : nullptr; };
    UiRootAccess::Hooks().splash = [] { return UIRoot::Existing() ? UIRoot::Existing()->Splash.Get() : nullptr; };
    ui::Localization::SetLookup(LanguageLookup);
    // Localised texts count as ready once the Language table is loaded; until then LanguageLookup
    // finds nothing.
    ui::Localization::SetReadiness([] { return ConfigMng::GetAllConfigs(ConfigTypeEnum::Language) != nullptr; });
    StateDump::AddProvider("ui", UiState);
    StateDump::AddProvider("gameView", [] {
        GameView* view = GameView::Existing();
        return view ? view->State() : Json(nullptr);
    });
}

void AttachTestAdScreen(World& world) { TestAdScreen::Create(world); }

}  // namespace td
