#include "game/gameplay/autopilot/autopilot.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/app_hooks.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/state_dump.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"
#include "game/frame/globals.h"
#include "game/gameplay/autopilot/install.h"
#include "game/gameplay/player/game_center.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/road/game_road.h"
#include "game/gameplay/road/the_road.h"

namespace td {

namespace {

// How hard it steers toward its lane (per second) and how much the drag may change per frame
// (below the player's 1.9 jump limit, so every drag is taken as given).
constexpr float kGain = 10.f;
constexpr float kMaxDragChange = 1.8f;

struct State {
    bool enabled = false;
    bool hooked = false;
    ScriptedPointer* pointer = nullptr;
    AutopilotOptions options;
    uint64_t levelSerial = ~uint64_t(0);
    double levelSeenAt = 0;
    bool mapRead = false;
    bool startPressed = false;  // the start control was pressed; let go next frame
    std::string startBlocked;   // why the start control could not be pressed (logged once)
    RoadMap map;
    Route route;
    int plans = 0;
    int plannedNumber = -1;
    size_t passed = 0;  // waypoints left behind
    float target = 0;
    bool repress = false;
};

State& S() {
    static State s;
    return s;
}

void Release() {
    State& s = S();
    if (s.pointer && s.pointer->isDown()) s.pointer->Up();
}

// Presses the home screen's start control the way a finger would. False when there is no
// start control on screen at all (a level runner without screens): the caller starts the run
// itself. True when it pressed, or when the control is there but covered (a notice the player
// has to answer first), in which case it waits.
bool PressStartControl(State& s) {
    World* world = World::CurrentOrNull();
    if (!world) return false;
    ui::UiSystem& ui = ui::UiSystem::Of(*world);
    ui.Refresh();
    GameObject* start = ui.FindUiObject("startBtn");
    if (!start) return false;
    glm::vec2 at;
    std::string why;
    if (!ui.PlanPress(start, at, why)) {
        if (why != s.startBlocked) LogWarning("autopilot: the start control cannot be pressed: " + why);
        s.startBlocked = why;
        return true;
    }
    s.startBlocked.clear();
    s.pointer->Down(at);
    s.startPressed = true;
    return true;
}

void Replan(MyGame& p) {
    State& s = S();
    RouteParams params;
    params.forwardSpeed = std::max(0.1f, p.m_speed * p.speed);
    params.sideSpeed = s.options.sideSpeed * 0.8f;
    glm::vec3 pos = p.transform()->position();
    s.route = RoutePlanner::Plan(s.map, pos.x, pos.z, p.MyNumber, params);
    s.plannedNumber = p.MyNumber;
    s.passed = 0;
    ++s.plans;
}

void Steer(MyGame& p) {
    State& s = S();
    glm::vec3 pos = p.transform()->position();
    // The first waypoint not yet left behind is where to be.
    size_t passed = 0;
    while (passed < s.route.points.size() && s.route.points[passed].zLeave <= pos.z) ++passed;
    if (passed != s.passed || p.MyNumber != s.plannedNumber) Replan(p);
    while (s.passed < s.route.points.size() && s.route.points[s.passed].zLeave <= pos.z) ++s.passed;
    if (s.passed < s.route.points.size()) {
        const Waypoint& w = s.route.points[s.passed];
        s.target = w.gate ? w.gate->transform()->position().x : w.x;
    }
    float sideFactor = float(p._valueX) * p.speed;
    float want = std::clamp(kGain * (s.target - pos.x), -s.options.sideSpeed, s.options.sideSpeed);
    float drag = sideFactor != 0 ? want / sideFactor : 0.f;
    drag = std::clamp(drag, p.m_lastX - kMaxDragChange, p.m_lastX + kMaxDragChange);
    if (std::fabs(drag) < 1e-3f) drag = 0;
    float pixelsPerUnit = 10.f * float(Screen::width() > 0 ? Screen::width() : 750) / Input::kReferenceWidth;
    // The player reads a drag per 1/60 s; a finger at another frame rate moves that much less or
    // more in one frame.
    float dt = Time::deltaTime() > 0 ? Time::deltaTime() : MyGame::SteerFrame;
    s.pointer->MoveBy(drag * (dt / MyGame::SteerFrame) * pixelsPerUnit);
}

}  // namespace

void Autopilot::Enable(ScriptedPointer& pointer, const AutopilotOptions& options) {
    State& s = S();
    s.pointer = &pointer;
    s.options = options;
    s.enabled = true;
    s.levelSerial = ~uint64_t(0);
    s.mapRead = false;
    if (!s.hooked) s.hooked = AppHooks::OnBeforeFrame("autopilot", &Autopilot::OnBeforeFrame);
}

void Autopilot::Disable() {
    Release();
    State& s = S();
    s.enabled = false;
    s.pointer = nullptr;
}

bool Autopilot::Enabled() {
    return S().enabled;
}
const Route& Autopilot::route() {
    return S().route;
}
const RoadMap& Autopilot::map() {
    return S().map;
}
int Autopilot::plans() {
    return S().plans;
}
float Autopilot::targetX() {
    return S().target;
}

void Autopilot::OnBeforeFrame() {
    State& s = S();
    if (!s.enabled || !s.pointer) return;
    MyGame* p = MyGame::instance.Get();
    if (!p) return;
    if (p->levelSerial() != s.levelSerial) {
        s.levelSerial = p->levelSerial();
        s.levelSeenAt = Time::timeAsDouble();
        s.mapRead = s.map.Read(GameRoad::Existing() ? GameRoad::Existing()->currentRoad() : nullptr);
        s.route = {};
        s.passed = 0;
        s.plannedNumber = -1;
        s.target = 0;
    }
    if (s.mapRead) s.map.Observe();

    GameType state = Globals::Instance().CurGameType();
    if (state == GameType::GameReday) {
        Release();
        if (s.startPressed) {
            s.startPressed = false;  // this frame's release is the click
            return;
        }
        if (s.options.startRuns && s.mapRead && Time::timeAsDouble() - s.levelSeenAt >= s.options.lookSeconds)
            if (!PressStartControl(s))
                if (GameCenter* center = GameCenter::Existing()) center->KSYX();
        return;
    }
    s.startPressed = false;
    if (state != GameType::GameIng || !p->isMove || p->finishing() || !s.options.steer) {
        Release();
        return;
    }
    // A press that came before the run started was not seen; press again.
    if (s.repress) {
        s.repress = false;
        s.pointer->Down(s.pointer->position());
        return;
    }
    if (!s.pointer->isDown()) {
        s.pointer->Down({float(Screen::width()) / 2, 300});
        return;
    }
    if (!p->_isAnLe) {
        s.pointer->Up();
        s.repress = true;
        return;
    }
    Steer(*p);
}

namespace {
Json AutopilotState() {
    State& s = S();
    if (!s.enabled) return nullptr;
    Json j = Json::object();
    j["plans"] = s.plans;
    j["predicted"] = s.route.predicted;
    j["targetX"] = s.target;
    j["rows"] = s.map.rows.size();
    j["hazards"] = s.map.hazards.size();
    return j;
}
}  // namespace

void AddAutopilotStateDump() {
    StateDump::AddProvider("autopilot", AutopilotState);
}

}  // namespace td
