/*
 * Delivers messages to the handlers registered under a channel id and a message type. The static
 * operations are thin fronts: registrations and dispatches fetch the hub's bus through Require,
 * which also refreshes m_instance, while removals act on that remembered pointer and do nothing
 * until a bus has been obtained. The instance methods share one nested map, from channel to type
 * to handler list, and drop a list or channel once it becomes empty. Delayed messages wait in a
 * coroutine, then take the same delivery path as immediate ones.
 */
#include "game/frame/msg_mng.h"

#include <algorithm>
#include <string>

#include "game/frame/coroutine_helper.h"
#include "game/frame/globals.h"

namespace td {

namespace {

struct MsgTypeEntry {
    int value;
    const char* name;
};

// Mirrors the MsgTypeEnum values in the header. A value missing here has no name: the logs print
// its number and Msg::MsgTypeEnum yields None for it, so a new enum value needs a row too.
constexpr MsgTypeEntry kMsgTypes[] = {
    {0, "None"},
    {1, "PassSkin"},
    {256, "GameBeginDrawLineEvent"},
    {513, "GameNextEvent"},
    {769, "StartBossWar"},
    {1281, "ShowHandView"},
    {1538, "GameFinish"},
    {1792, "CloseHandObj"},
    {2049, "ShowResult"},
    {2305, "ShowSkin"},
    {4096, "TheClothBuyFZBY"},
    {4352, "BeginStartGame"},
    {4609, "GameInter"},
    {4865, "TheClothBuyFZ"},
    {5120, "GameStart"},
    {5377, "UpdateCoin"},
    {5633, "UpdateSpeed"},
    {5888, "UpdateFontNumnber"},
    {6144, "ThrowOneFontEvent"},
    {6400, "PlayNumberAnimator"},
    {8193, "GetBossHpEvent"},
    {8448, "GameOverResultEvent"},
    {8704, "HuiShouBallEvent"},
    {8960, "SetBossHpEvetn"},
    {9217, "SetLuChengIngEvet"},
    {9474, "OpenVsIconEvent"},
    {9730, "SetVsNumberEvet"},
    {9984, "StartViewEvent"},
    {10241, "PlayNumberTiaoShiAnimator"},
    {10496, "PlayZhuanTiaoShiAnimator"},
    {12288, "SetBodyMaterials"},
    {12544, "OpenShopEvent"},
};

// Turns a null array into an empty one, which keeps the rule that Msg::Args is never null when a
// handler sees it.
MsgArgs OrEmpty(MsgArgs args) {
    return args ? std::move(args) : std::make_shared<MsgArgList>();
}

}  // namespace

const char* MsgTypeName(int value) {
    for (const auto& e : kMsgTypes)
        if (e.value == value) return e.name;
    return nullptr;
}

::td::MsgTypeEnum Msg::MsgTypeEnum() const {
    // The qualification is needed because inside Msg the plain name MsgTypeEnum means this method,
    // not the enum.
    if (MsgTypeName(MsgType)) return ::td::MsgTypeEnum(MsgType);
    LogError("MsgType" + std::to_string(MsgType) + "对应的MsgTypeEnum不存在！");
    return ::td::MsgTypeEnum::None;
}

namespace detail {
void LogMsgParamOutOfRange() {
    LogError("数组越界！");
}
void LogMsgParamWrongType(int msgType, int index) {
    const char* name = MsgTypeName(msgType);
    LogError("Msg " + (name ? std::string(name) : std::to_string(msgType)) + ": argument " +
             std::to_string(index) + " holds another type");
}
}  // namespace detail

MsgMng::~MsgMng() {
    // Clears the remembered pointer only if it is this bus, so destroying an old bus leaves a
    // newer one that was obtained since in place.
    if (m_instance == this) m_instance = nullptr;
}

MsgMng* MsgMng::Instance() {
    // Looked up afresh on each call, so the remembered pointer follows the hub and becomes null
    // again if the hub has no bus.
    m_instance = Globals::Instance().msgMng();
    return m_instance;
}

// Registration and dispatch need the hub's bus. Used before the hub's Init they would have no
// bus to go to; they are refused with a line saying so rather than failing somewhere later.
MsgMng* MsgMng::Require() {
    MsgMng* bus = Instance();
    if (!bus) LogError("MsgMng: there is no message bus before Globals.Init; the call is ignored");
    return bus;
}

// Compares the array length with the low byte of the type value; a null array counts as length 0.
// GameFinish is 1538 = 6 * 256 + 2, so it passes only with two arguments.
bool MsgMng::CheckCount(int type, const MsgArgs& args) {
    const size_t expected = size_t(MsgArgCount(type));
    const size_t given = args ? args->size() : 0;
    if (given == expected) return true;
    const char* name = MsgTypeName(type);
    LogError((name ? std::string(name) : std::to_string(type)) + "  参数数量错误！应传入" +
             std::to_string(expected) + "个");
    return false;
}

// Static operations.

void MsgMng::AddListener(MsgTypeEnum type, MsgHandler handler) {
    AddListener(GlobalId, type, std::move(handler));
}
void MsgMng::AddListener(uint64_t id, MsgTypeEnum type, MsgHandler handler) {
    if (MsgMng* bus = Require()) bus->_AddListener(id, int(type), std::move(handler));
}

void MsgMng::Dispatch(MsgTypeEnum type) {
    Dispatch(GlobalId, type, MsgArgs());
}
void MsgMng::Dispatch(MsgTypeEnum type, MsgArgs args) {
    Dispatch(GlobalId, type, std::move(args));
}
void MsgMng::Dispatch(MsgTypeEnum type, std::initializer_list<MsgArg> args) {
    Dispatch(GlobalId, type, MakeMsgArgs(args));
}
void MsgMng::Dispatch(uint64_t id, MsgTypeEnum type, std::initializer_list<MsgArg> args) {
    Dispatch(id, type, MakeMsgArgs(args));
}
void MsgMng::Dispatch(uint64_t id, MsgTypeEnum type, MsgArgs args) {
    MsgMng* bus = Require();
    if (!bus) return;
    // A message with the wrong argument count stops here, before any handler runs. The delayed and
    // Lua paths call the instance methods directly and so bypass this check.
    if (!CheckCount(int(type), args)) return;
    bus->_Dispatch(id, int(type), std::move(args));
}

void MsgMng::DispatchLater(float delay, MsgTypeEnum type) {
    DispatchLater(delay, GlobalId, type, MsgArgs());
}
void MsgMng::DispatchLater(float delay, MsgTypeEnum type, MsgArgs args) {
    DispatchLater(delay, GlobalId, type, std::move(args));
}
void MsgMng::DispatchLater(float delay, MsgTypeEnum type, std::initializer_list<MsgArg> args) {
    DispatchLater(delay, GlobalId, type, MakeMsgArgs(args));
}
void MsgMng::DispatchLater(float delay, uint64_t id, MsgTypeEnum type, MsgArgs args) {
    if (MsgMng* bus = Require()) bus->_DispatchLater(delay, id, int(type), std::move(args));
}

void MsgMng::RemoveListener(MsgTypeEnum type, const MsgHandler& handler) {
    RemoveListener(GlobalId, type, handler);
}
void MsgMng::RemoveListener(MsgTypeEnum type) {
    RemoveListener(GlobalId, type);
}
void MsgMng::RemoveListener(uint64_t id, MsgTypeEnum type, const MsgHandler& handler) {
    // Uses the remembered bus rather than Require, so a removal with no bus is silent instead of
    // logging an error.
    if (m_instance) m_instance->_RemoveListener(id, int(type), &handler);
}
void MsgMng::RemoveListener(uint64_t id, MsgTypeEnum type) {
    if (m_instance) m_instance->_RemoveListener(id, int(type), nullptr);
}
void MsgMng::RemoveListenerById(uint64_t id) {
    if (m_instance) m_instance->_RemoveListenerById(id);
}
void MsgMng::RemoveListenerByMsgType(MsgTypeEnum type) {
    if (m_instance) m_instance->_RemoveListenerByMsgType(int(type));
}
void MsgMng::RemoveListenerAll() {
    if (m_instance) m_instance->_RemoveListenerAll();
}

void MsgMng::AddListenerLua(int type, MsgHandler handler) {
    // Lua registrations land in the same map as the typed ones, so either kind of dispatch on the
    // global channel reaches them. The type is not checked against the table.
    if (MsgMng* bus = Require()) bus->_AddListener(GlobalId, type, std::move(handler));
}
void MsgMng::DispatchLua(int type, MsgArgs args) {
    if (MsgMng* bus = Require()) bus->_Dispatch(GlobalId, type, std::move(args));
}
void MsgMng::DispatchLaterLua(float delay, int type, MsgArgs args) {
    if (MsgMng* bus = Require()) bus->_DispatchLater(delay, GlobalId, type, std::move(args));
}
void MsgMng::RemoveListenerLua(int type, const MsgHandler& handler) {
    if (m_instance) m_instance->_RemoveListener(GlobalId, type, &handler);
}
void MsgMng::RemoveListenerLua(int type) {
    if (m_instance) m_instance->_RemoveListener(GlobalId, type, nullptr);
}

// Instance work.

void MsgMng::_AddListener(uint64_t id, int type, MsgHandler handler) {
    // Indexing creates the channel and the type entry when they are missing. A list made here is
    // empty, so the duplicate check below cannot reject its first handler and no empty list is
    // left behind.
    auto& slot = m_mainDic[id][type];
    if (!slot) slot = std::make_shared<HandlerList>();
    for (const auto& h : *slot) {
        if (h == handler) {
            LogError("Message: Id = " + std::to_string(id) + ", MsgType = " + std::to_string(type) +
                     " 已经注册过");
            return;
        }
    }
    slot->push_back(std::move(handler));
}

void MsgMng::_Dispatch(uint64_t id, int type, MsgArgs args) {
    auto channel = m_mainDic.find(id);
    if (channel == m_mainDic.end()) return;
    auto entry = channel->second.find(type);
    if (entry == channel->second.end()) return;

    // Held here so the list outlives a handler that removes its own type during the delivery.
    std::shared_ptr<HandlerList> list = entry->second;
    // Walks backwards because an erase shifts only the elements after it, and those have already
    // been checked.
    for (size_t i = list->size(); i-- > 0;)
        if ((*list)[i].OwnerDestroyed()) list->erase(list->begin() + long(i));
    // Nobody is left to call, so the type goes, and the channel with it if that was its last type.
    // The entry must be erased before the channel that contains it.
    if (list->empty()) {
        channel->second.erase(entry);
        if (channel->second.empty()) m_mainDic.erase(channel);
        return;
    }

    // From here on the map iterators are not used again: handlers may add or remove registrations,
    // which can invalidate them.
    args = OrEmpty(std::move(args));
    // By position, re-reading the length each time: a handler registered during the delivery is
    // called in it too. Each call works on its own copy of the handler because a registration
    // made by the handler may move the list's storage.
    for (size_t i = 0; i < list->size(); ++i) {
        MsgHandler handler = (*list)[i];
        // Ownership is tested again because an earlier handler in this same delivery may have
        // destroyed the object this one is bound to.
        if (!handler || handler.OwnerDestroyed()) continue;
        // Each handler gets its own Msg, but all of them point at one argument array, so a value
        // written into the array by one handler is seen by those after it.
        Msg msg{id, type, args};
        handler(msg);
    }
}

void MsgMng::_DispatchLater(float delay, uint64_t id, int type, MsgArgs args) {
    if (delay < 0) {
        LogError("不能向过去发送消息！");
        return;
    }
    // A zero delay delivers synchronously: the handlers have run when this returns, and no
    // coroutine runner is needed.
    if (delay == 0) {
        _Dispatch(id, type, std::move(args));
        return;
    }
    CoroutineHelper* runner = Globals::Instance().coroutineHelper();
    if (!runner) {
        LogError("MsgMng: no staged-task runner for a delayed message; it is dropped");
        return;
    }
    // The array is shared, not copied, so changes the sender makes to it during the wait show up
    // in the delivery.
    runner->StartCoroutine(_OnDispatchLater(delay, id, type, OrEmpty(std::move(args))));
}

// Looks the bus up again when it wakes: the task may outlive the bus that started it.
Task MsgMng::_OnDispatchLater(float delay, uint64_t id, int type, MsgArgs args) {
    // The arguments are taken by value, so they live in the coroutine frame across the wait.
    // Handlers are looked up only afterwards, so one registered during the wait is called too.
    co_await Wait(delay);
    if (MsgMng* bus = Globals::Instance().msgMng()) bus->_Dispatch(id, type, std::move(args));
}

void MsgMng::_RemoveListener(uint64_t id, int type, const MsgHandler* handler) {
    auto channel = m_mainDic.find(id);
    if (channel == m_mainDic.end()) return;
    auto entry = channel->second.find(type);
    if (entry == channel->second.end()) return;
    // A null handler means the whole type. With a handler given, the code gets past this block
    // only when the list has just become empty, and then the type entry is dropped as well.
    if (handler) {
        HandlerList& list = *entry->second;
        auto it = std::find(list.begin(), list.end(), *handler);
        if (it == list.end()) return;
        list.erase(it);
        if (!list.empty()) return;
    }
    channel->second.erase(entry);
    if (channel->second.empty()) m_mainDic.erase(channel);
}

void MsgMng::_RemoveListenerById(uint64_t id) {
    // The global channel's id is the largest 64-bit value; refusing it keeps one call from wiping
    // every global listener.
    if (id == GlobalId) {
        LogError("ID不得为ulong.MaxValue！");
        return;
    }
    m_mainDic.erase(id);
}

void MsgMng::_RemoveListenerByMsgType(int type) {
    for (auto it = m_mainDic.begin(); it != m_mainDic.end();) {
        it->second.erase(type);
        // A channel left without types is erased on the way; erase returns the next iterator, so
        // the loop never advances from a removed element.
        it = it->second.empty() ? m_mainDic.erase(it) : std::next(it);
    }
}

void MsgMng::_RemoveListenerAll() {
    // A delivery in progress holds its own reference to its list, so clearing the map does not
    // free the list under it.
    m_mainDic.clear();
}

bool MsgMng::HasType(uint64_t id, int type) const {
    auto channel = m_mainDic.find(id);
    return channel != m_mainDic.end() && channel->second.count(type) != 0;
}

// Handlers whose owner was destroyed still count until the next delivery of the type prunes them.
size_t MsgMng::HandlerCount(uint64_t id, int type) const {
    auto channel = m_mainDic.find(id);
    if (channel == m_mainDic.end()) return 0;
    auto entry = channel->second.find(type);
    return entry == channel->second.end() ? 0 : entry->second->size();
}

}  // namespace td
