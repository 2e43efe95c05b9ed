// The message bus. Gameplay objects and screens never hold references to each other: a component
// registers handlers for message types on its first frame and others dispatch typed messages with
// a small argument array.
//
// A message type's value is (index << 8) | argument count, and Dispatch refuses an array of any
// other length. Handlers live on channels (64-bit ids); the game uses only the global channel,
// MsgMng::GlobalId. A handler bound to a scene object that has been destroyed is never called; it
// is dropped at the next delivery of its type. DispatchLater delivers after a delay of game time
// on the hub's host.
//
//     MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, MsgHandler::Bind<&MyGame::OnUpdateSpeed>(this));
//     MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, {true});
//     void MyGame::OnUpdateSpeed(Msg& msg) { bool slow = std::get<bool>((*msg.Args)[0]); ... }
//
// Main thread only. The bus is made by the hub's Init; until then dispatches and registrations
// are refused with an error line, and removals do nothing.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/log.h"
#include "engine/core/task.h"
#include "game/frame/manager_base.h"

namespace td {

enum class MsgTypeEnum : int {
    None = 0,
    PassSkin = 1,
    GameBeginDrawLineEvent = 256,
    GameNextEvent = 513,
    StartBossWar = 769,
    ShowHandView = 1281,
    GameFinish = 1538,
    CloseHandObj = 1792,
    ShowResult = 2049,
    ShowSkin = 2305,
    TheClothBuyFZBY = 4096,
    BeginStartGame = 4352,
    GameInter = 4609,
    TheClothBuyFZ = 4865,
    GameStart = 5120,
    UpdateCoin = 5377,
    UpdateSpeed = 5633,
    UpdateFontNumnber = 5888,
    ThrowOneFontEvent = 6144,
    PlayNumberAnimator = 6400,
    GetBossHpEvent = 8193,
    GameOverResultEvent = 8448,
    HuiShouBallEvent = 8704,
    SetBossHpEvetn = 8960,
    SetLuChengIngEvet = 9217,
    OpenVsIconEvent = 9474,
    SetVsNumberEvet = 9730,
    StartViewEvent = 9984,
    PlayNumberTiaoShiAnimator = 10241,
    PlayZhuanTiaoShiAnimator = 10496,
    SetBodyMaterials = 12288,
    OpenShopEvent = 12544,
};

// The name of a table value ("GameFinish"), or nullptr for a value outside the table.
const char* MsgTypeName(int value);
inline const char* MsgTypeName(MsgTypeEnum type) {
    return MsgTypeName(int(type));
}
// Number of arguments a message of this type carries (the low byte).
constexpr int MsgArgCount(int value) {
    return value & 0xFF;
}

// Boxed argument: 32-bit int, 32-bit float or bool.
using MsgArg = std::variant<int, float, bool>;
using MsgArgList = std::vector<MsgArg>;
// The dispatcher's array, shared as is with every handler (and with a delayed delivery).
using MsgArgs = std::shared_ptr<MsgArgList>;
inline MsgArgs MakeMsgArgs(std::initializer_list<MsgArg> args = {}) {
    return std::make_shared<MsgArgList>(args);
}

// One delivery.
struct Msg {
    uint64_t Id = 0;
    int MsgType = 0;
    MsgArgs Args;  // never null: a message without arguments carries an empty array

    // The type as a table value; for a value outside the table logs and yields None.
    ::td::MsgTypeEnum MsgTypeEnum() const;
    // Args[index] as a T; out of range logs "数组越界！" and yields T{}. An argument boxed as
    // another type logs and yields T{}.
    template <class T>
    T GetParam(int index) const;
};

using MsgHandler = Handler<void(Msg&)>;

class MsgMng : public MngBase {
  public:
    static constexpr uint64_t GlobalId = std::numeric_limits<uint64_t>::max();

    ~MsgMng() override;

    // The hub's bus (also remembered as the bus last obtained); nullptr before the hub's Init.
    static MsgMng* Instance();

    static void AddListener(MsgTypeEnum type, MsgHandler handler);
    static void AddListener(uint64_t id, MsgTypeEnum type, MsgHandler handler);

    // Checks the argument count, then delivers now.
    static void Dispatch(MsgTypeEnum type);
    static void Dispatch(MsgTypeEnum type, MsgArgs args);
    static void Dispatch(MsgTypeEnum type, std::initializer_list<MsgArg> args);
    static void Dispatch(uint64_t id, MsgTypeEnum type, MsgArgs args);
    static void Dispatch(uint64_t id, MsgTypeEnum type, std::initializer_list<MsgArg> args);

    // Delivers after delay seconds of game time (0 = now, within the call; below 0 is refused).
    // No count check.
    static void DispatchLater(float delay, MsgTypeEnum type);
    static void DispatchLater(float delay, MsgTypeEnum type, MsgArgs args);
    static void DispatchLater(float delay, MsgTypeEnum type, std::initializer_list<MsgArg> args);
    static void DispatchLater(float delay, uint64_t id, MsgTypeEnum type, MsgArgs args);

    // With a handler removes that one; without, the whole type on that channel.
    static void RemoveListener(MsgTypeEnum type, const MsgHandler& handler);
    static void RemoveListener(MsgTypeEnum type);
    static void RemoveListener(uint64_t id, MsgTypeEnum type, const MsgHandler& handler);
    static void RemoveListener(uint64_t id, MsgTypeEnum type);
    // Drops a whole channel; the global channel is refused.
    static void RemoveListenerById(uint64_t id);
    // Drops the type on every channel.
    static void RemoveListenerByMsgType(MsgTypeEnum type);
    static void RemoveListenerAll();

    // Plain-int variants on the global channel; DispatchLua skips the count check.
    static void AddListenerLua(int type, MsgHandler handler);
    static void DispatchLua(int type, MsgArgs args);
    static void DispatchLaterLua(float delay, int type, MsgArgs args);
    static void RemoveListenerLua(int type, const MsgHandler& handler);
    static void RemoveListenerLua(int type);

    // The work behind the static operations.
    void _AddListener(uint64_t id, int type, MsgHandler handler);
    void _Dispatch(uint64_t id, int type, MsgArgs args);
    void _DispatchLater(float delay, uint64_t id, int type, MsgArgs args);
    static Task _OnDispatchLater(float delay, uint64_t id, int type, MsgArgs args);
    void _RemoveListener(uint64_t id, int type, const MsgHandler* handler);
    void _RemoveListenerById(uint64_t id);
    void _RemoveListenerByMsgType(int type);
    void _RemoveListenerAll();

    // Inspection (tests, the state dump).
    bool HasChannel(uint64_t id) const { return m_mainDic.count(id) != 0; }
    bool HasType(uint64_t id, int type) const;
    size_t HandlerCount(uint64_t id, int type) const;
    // Forgets the bus last obtained, as at process start (tests).
    static void ResetForTests() { m_instance = nullptr; }

  private:
    friend class MngBase;
    MsgMng() = default;

    static bool CheckCount(int type, const MsgArgs& args);
    static MsgMng* Require();

    using HandlerList = std::vector<MsgHandler>;
    using TypeMap = std::unordered_map<int, std::shared_ptr<HandlerList>>;
    std::unordered_map<uint64_t, TypeMap> m_mainDic;

    static inline MsgMng* m_instance = nullptr;
};

namespace detail {
void LogMsgParamOutOfRange();
void LogMsgParamWrongType(int msgType, int index);
}  // namespace detail

template <class T>
T Msg::GetParam(int index) const {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, bool>,
                  "message arguments are int, float or bool");
    if (!Args || index < 0 || size_t(index) >= Args->size()) {
        detail::LogMsgParamOutOfRange();
        return T{};
    }
    if (const T* v = std::get_if<T>(&(*Args)[size_t(index)])) return *v;
    detail::LogMsgParamWrongType(MsgType, index);
    return T{};
}

}  // namespace td
