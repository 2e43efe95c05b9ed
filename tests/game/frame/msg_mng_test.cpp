/*
 * Exercises the message bus from registration through delivery to removal, mostly on the global
 * channel and with a second channel id where channels must stay apart. Listeners are components
 * living in the test world; they record what reaches them, and the tests compare those records
 * with the captured log and with the bus's own tables. Handlers sit under a channel and then a
 * message type, so most checks end by asking which of the two levels is left. The bus belongs to
 * the hub, which has to be started before it can be used; the last two tests cover the time before
 * that.
 */
#include "game/frame/msg_mng.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "frame_fixture.h"

namespace td::test {
namespace {

// Stands in for a game object that listens. Each delivery is first recorded, then traced, and last
// passed to the hook, so whatever the hook changes cannot alter the record already taken.
class Listener : public Component {
    TD_COMPONENT(Listener, Component)
  public:
    void OnMsg(Msg& msg) {
        // Stores a copy of the message. The copy keeps its own Id and MsgType but still points at
        // the shared argument array, so later writes to the array show up in it.
        received.push_back(msg);
        if (trace) trace->push_back(name());
        if (onMsg) onMsg(msg);
    }
    // A second method with the same signature, needed to show that a handler is identified by its
    // method as well as its object.
    void OnOther(Msg& msg) { received.push_back(msg); }
    std::vector<Msg> received;
    // Borrowed from the test body and shared by several listeners, which is what makes the order
    // between them visible. Null means no tracing.
    std::vector<std::string>* trace = nullptr;
    std::function<void(Msg&)> onMsg;
};

class MsgMngTest : public FrameTest {
  protected:
    // The hub is started here so that Bus() has an instance to dereference before any test body
    // runs.
    MsgMngTest() { StartHub(); }
    Listener* MakeListener(const std::string& name) {
        return GameObject::Create(name)->AddComponent<Listener>();
    }
    // Builds a new handler on every call. Removal and duplicate detection work in these tests only
    // because two handlers bound to the same object and method compare equal.
    static MsgHandler On(Listener* l) { return MsgHandler::Bind<&Listener::OnMsg>(l); }
    MsgMng& Bus() { return *MsgMng::Instance(); }
};

TEST_F(MsgMngTest, WrongArgumentCountIsLoggedAndDeliversNothing) {
    struct Case {
        MsgTypeEnum type;
        std::vector<MsgArg> args;
        std::string expected;
    };
    // Each row passes a number of arguments that differs from what its type expects, including too
    // many for a type that takes none. The log line must give the type's name and the right count.
    const std::vector<Case> cases = {
        {MsgTypeEnum::GameFinish, {1}, "GameFinish  参数数量错误！应传入2个"},
        {MsgTypeEnum::UpdateFontNumnber, {1}, "UpdateFontNumnber  参数数量错误！应传入0个"},
        {MsgTypeEnum::OpenVsIconEvent, {}, "OpenVsIconEvent  参数数量错误！应传入2个"},
        // A value outside the table is named by its number.
        {MsgTypeEnum(7), {}, "7  参数数量错误！应传入7个"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Every row uses a different type, so a listener left over from an earlier row cannot
        // receive a later row's message.
        Listener* l = MakeListener("L");
        MsgMng::AddListener(c.type, On(l));
        ScopedLogCapture log;
        MsgMng::Dispatch(c.type, std::make_shared<MsgArgList>(c.args));
        EXPECT_TRUE(log->Contains(LogLevel::Error, c.expected));
        EXPECT_TRUE(l->received.empty());
    }
    // The same type with the right count gets through, which shows that the refusals above came
    // from the count and not from the registration. Argument indexes start at 0, so GetParam(1) on
    // {1, 7} gives 7.
    Listener* l = MakeListener("Right");
    MsgMng::AddListener(MsgTypeEnum::GameFinish, On(l));
    MsgMng::Dispatch(MsgTypeEnum::GameFinish, {1, 7});
    ASSERT_EQ(l->received.size(), 1u);
    EXPECT_EQ(l->received[0].GetParam<int>(1), 7);
    EXPECT_EQ(l->received[0].Id, MsgMng::GlobalId);
    EXPECT_EQ(l->received[0].MsgType, 1538);
}

TEST_F(MsgMngTest, DispatchLaterNowRefusedAndDelayed) {
    Listener* l = MakeListener("L");
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, On(l));

    MsgMng::DispatchLater(0, MsgTypeEnum::UpdateSpeed, {true});
    EXPECT_EQ(l->received.size(), 1u) << "a delay of 0 delivers within the call";

    {
        ScopedLogCapture log;
        MsgMng::DispatchLater(-1, MsgTypeEnum::UpdateSpeed, {true});
        EXPECT_TRUE(log->Contains(LogLevel::Error, "不能向过去发送消息！"));
    }

    // The handle is kept so that the arrival can be compared with it: the delayed path must pass
    // on this very array and not a copy of its contents.
    MsgArgs args = MakeMsgArgs({false});
    const double sent = Time::timeAsDouble();
    MsgMng::DispatchLater(0.5f, MsgTypeEnum::UpdateSpeed, args);
    // The two stops lie 0.05 s either side of the due time of sent + 0.5, which leaves room for
    // the length of a frame while still catching a message that comes early or late.
    RunUntilTime(sent + 0.45);
    EXPECT_EQ(l->received.size(), 1u);
    RunUntilTime(sent + 0.55);
    ASSERT_EQ(l->received.size(), 2u) << "the refused message never arrives, the delayed one does";
    EXPECT_EQ(l->received[1].Args, args) << "the same argument array";
}

TEST_F(MsgMngTest, DelayedMessageSkipsTheCountCheck) {
    Listener* l = MakeListener("L");
    MsgMng::AddListener(MsgTypeEnum::GameFinish, On(l));
    // GameFinish expects two arguments and an immediate dispatch with one is refused, yet the
    // delayed one arrives. A handler reached this way cannot rely on the count having been
    // checked.
    MsgMng::DispatchLater(0.1f, MsgTypeEnum::GameFinish, {1});
    RunUntilTime(0.2);
    EXPECT_EQ(l->received.size(), 1u);
}

TEST_F(MsgMngTest, DuplicateRegistrationIsLoggedAndKeptOnce) {
    Listener* l = MakeListener("L");
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, On(l));
    // Capture begins after the first registration, so the error found below can only come from the
    // second.
    ScopedLogCapture log;
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, On(l));
    EXPECT_TRUE(
        log->Contains(LogLevel::Error, "Message: Id = 18446744073709551615, MsgType = 5633 已经注册过"));
    // Another method of the same object is a different handler.
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, MsgHandler::Bind<&Listener::OnOther>(l));
    // Both methods append to the same record, so one dispatch leaves two entries: one from OnMsg,
    // registered once despite two attempts, and one from OnOther.
    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, {true});
    EXPECT_EQ(l->received.size(), 2u);
    EXPECT_EQ(Bus().HandlerCount(MsgMng::GlobalId, 5633), 2u);
}

TEST_F(MsgMngTest, HandlersOfDestroyedObjectsArePurged) {
    Listener* gone = MakeListener("Gone");
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, On(gone));
    // Destroyed but not yet freed (that happens at the end of the frame) counts as gone already.
    Destroy(gone->gameObject());
    // No frame runs between Destroy and this call, so the object's memory is still there and its
    // record can be read afterwards. The dispatch itself does the purge, and with the only handler
    // gone the type and then the channel disappear.
    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, {true});
    EXPECT_TRUE(gone->received.empty());
    EXPECT_FALSE(Bus().HasType(MsgMng::GlobalId, 5633));
    EXPECT_FALSE(Bus().HasChannel(MsgMng::GlobalId));
}

TEST_F(MsgMngTest, ObjectMadeWhereADestroyedOneLayIsANewListener) {
    // A road's boss is freed with its handlers still listed (they go at the next dispatch), and
    // the next road's boss may be made at the very same address. It must still be heard.
    struct Ear : Object {
        int heard = 0;
        void OnMsg(Msg&) { ++heard; }
    };
    // One aligned buffer holds both objects in turn, which forces the address to be the same
    // instead of leaving it to the allocator.
    alignas(Ear) unsigned char room[sizeof(Ear)];
    Ear* first = new (room) Ear();
    const MsgHandler firstHandler = MsgHandler::Bind<&Ear::OnMsg>(first);
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, firstHandler);
    // Only the destructor runs; the handler stays listed, so the bus still holds an entry whose
    // address the next object will share.
    first->~Ear();
    Ear* second = new (room) Ear();
    const MsgHandler secondHandler = MsgHandler::Bind<&Ear::OnMsg>(second);
    // Equality has to look past the address to the object's identity, while two bindings to the
    // same living object must still match, as the next check asks.
    EXPECT_FALSE(firstHandler == secondHandler);
    EXPECT_TRUE(secondHandler == MsgHandler::Bind<&Ear::OnMsg>(second));
    ScopedLogCapture log;
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, secondHandler);
    // If the dead entry were taken for the new one, the registration would be refused as a
    // duplicate and the second object would never hear anything.
    EXPECT_FALSE(log->Contains("已经注册过"));
    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, {true});
    EXPECT_EQ(second->heard, 1);
    // Two entries were listed before the dispatch; the stale one was dropped during it and the
    // living one kept.
    EXPECT_EQ(Bus().HandlerCount(MsgMng::GlobalId, 5633), 1u);
    MsgMng::RemoveListener(MsgTypeEnum::UpdateSpeed, MsgHandler::Bind<&Ear::OnMsg>(second));
    EXPECT_FALSE(Bus().HasType(MsgMng::GlobalId, 5633));
    // Objects built by placement new are not destroyed with their buffer, so the destructor is
    // called by hand, after the handler has been removed.
    second->~Ear();
}

TEST_F(MsgMngTest, PurgeDropsTypeThenChannelOnlyWhenEmpty) {
    Listener* gone = MakeListener("Gone");
    Listener* stays = MakeListener("Stays");
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, On(gone));
    MsgMng::AddListener(MsgTypeEnum::GameFinish, On(stays));
    Destroy(gone->gameObject());
    Frames(1);  // freed for real
    // The purge empties UpdateSpeed and removes that type, but the channel still holds GameFinish
    // and has to stay, or the other listener would be lost with it.
    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, {true});
    EXPECT_FALSE(Bus().HasType(MsgMng::GlobalId, 5633));
    EXPECT_TRUE(Bus().HasChannel(MsgMng::GlobalId));

    MsgMng::Dispatch(MsgTypeEnum::GameFinish, {2, 0});
    EXPECT_EQ(stays->received.size(), 1u);
    // A static function has no owner and is never purged.
    static int staticCalls = 0;
    // A static keeps its value for the life of the process, so it is reset in case the test runs
    // more than once.
    staticCalls = 0;
    // The plus sign turns the lambda into a plain function pointer. That only works without
    // captures, which is why the counter is static.
    MsgMng::AddListener(MsgTypeEnum::OpenShopEvent, MsgHandler(+[](Msg&) { ++staticCalls; }));
    Frames(2);
    MsgMng::Dispatch(MsgTypeEnum::OpenShopEvent);
    EXPECT_EQ(staticCalls, 1);
}

TEST_F(MsgMngTest, HandlersRunInOrderWithOwnMsgAndSharedArgs) {
    std::vector<std::string> trace;
    Listener* a = MakeListener("A");
    Listener* b = MakeListener("B");
    a->trace = b->trace = &trace;
    // Runs inside A's delivery, before B's. The Id is written to A's own message, but the write
    // through Args lands in the array that B and the sender hold too, so the 5 becomes 99 for all
    // of them.
    a->onMsg = [](Msg& m) {
        m.Id = 42;  // its own Msg: the next handler does not see this
        (*m.Args)[0] = 99;
    };
    MsgMng::AddListener(MsgTypeEnum::StartBossWar, On(a));
    MsgMng::AddListener(MsgTypeEnum::StartBossWar, On(b));
    MsgArgs args = MakeMsgArgs({5});
    MsgMng::Dispatch(MsgTypeEnum::StartBossWar, args);
    EXPECT_EQ(trace, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(b->received.size(), 1u);
    EXPECT_EQ(b->received[0].Id, MsgMng::GlobalId);
    EXPECT_EQ(b->received[0].Args, args);
    EXPECT_EQ(std::get<int>((*b->received[0].Args)[0]), 99) << "both see the one array";
}

TEST_F(MsgMngTest, MessageWithoutArgumentsCarriesAnEmptyArray) {
    Listener* l = MakeListener("L");
    MsgMng::AddListener(MsgTypeEnum::HuiShouBallEvent, On(l));
    MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent);
    // Leaving the arguments out and passing a default-made handle must look the same to a handler:
    // a valid array with no elements, so it can be dereferenced without a null check.
    MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent, MsgArgs());
    ASSERT_EQ(l->received.size(), 2u);
    for (auto& m : l->received) {
        ASSERT_TRUE(m.Args);
        EXPECT_TRUE(m.Args->empty());
    }
}

TEST_F(MsgMngTest, HandlerAddedDuringDeliveryIsCalledInIt) {
    Listener* first = MakeListener("First");
    Listener* late = MakeListener("Late");
    // Adds to the list that is being walked. The new handler must be reached in the same round, so
    // a handler that registers others has to expect them to run straight away.
    first->onMsg = [&](Msg&) { MsgMng::AddListener(MsgTypeEnum::OpenShopEvent, On(late)); };
    MsgMng::AddListener(MsgTypeEnum::OpenShopEvent, On(first));
    MsgMng::Dispatch(MsgTypeEnum::OpenShopEvent);
    EXPECT_EQ(late->received.size(), 1u);
}

TEST_F(MsgMngTest, HandlerRemovingItsTypeDuringDeliveryIsSafe) {
    Listener* a = MakeListener("A");
    Listener* b = MakeListener("B");
    // Empties the whole table while the bus is still walking one of its lists. The test does not
    // say whether B hears the first message, only that nothing is registered afterwards.
    a->onMsg = [](Msg&) { MsgMng::RemoveListenerAll(); };
    MsgMng::AddListener(MsgTypeEnum::OpenShopEvent, On(a));
    MsgMng::AddListener(MsgTypeEnum::OpenShopEvent, On(b));
    MsgMng::Dispatch(MsgTypeEnum::OpenShopEvent);
    EXPECT_FALSE(Bus().HasChannel(MsgMng::GlobalId));
    // With no channel left this finds nobody, so A's record stays at the one message from the
    // first round.
    MsgMng::Dispatch(MsgTypeEnum::OpenShopEvent);
    EXPECT_EQ(a->received.size(), 1u);
}

TEST_F(MsgMngTest, Removals) {
    Listener* a = MakeListener("A");
    Listener* b = MakeListener("B");
    // Any id other than GlobalId works as a separate channel; A is registered in both so that
    // removals in one can be seen to leave the other alone.
    const uint64_t other = 7;
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, On(a));
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, On(b));
    MsgMng::AddListener(other, MsgTypeEnum::UpdateSpeed, On(a));
    MsgMng::AddListener(other, MsgTypeEnum::GameFinish, On(a));

    {
        ScopedLogCapture log;
        // The global channel cannot be removed by id: the call is refused with an error and both
        // handlers stay.
        MsgMng::RemoveListenerById(MsgMng::GlobalId);
        EXPECT_TRUE(log->Contains(LogLevel::Error, "ID不得为ulong.MaxValue！"));
        EXPECT_EQ(Bus().HandlerCount(MsgMng::GlobalId, 5633), 2u);
    }

    MsgMng::RemoveListener(MsgTypeEnum::UpdateSpeed, On(a));
    EXPECT_EQ(Bus().HandlerCount(MsgMng::GlobalId, 5633), 1u);
    MsgMng::RemoveListener(MsgTypeEnum::UpdateSpeed, On(b));
    EXPECT_FALSE(Bus().HasChannel(MsgMng::GlobalId)) << "last handler gone: type, then channel";

    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, On(b));
    // Works across channels: UpdateSpeed goes from the global channel, which is then empty and
    // dropped, and from channel 7, which survives because it still holds GameFinish.
    MsgMng::RemoveListenerByMsgType(MsgTypeEnum::UpdateSpeed);
    EXPECT_FALSE(Bus().HasChannel(MsgMng::GlobalId));
    EXPECT_FALSE(Bus().HasType(other, 5633));
    EXPECT_TRUE(Bus().HasType(other, 1538));

    // Without a handler argument, everything registered under that channel and type is removed.
    MsgMng::RemoveListener(other, MsgTypeEnum::GameFinish);
    EXPECT_FALSE(Bus().HasChannel(other));

    MsgMng::AddListener(other, MsgTypeEnum::GameFinish, On(a));
    MsgMng::RemoveListenerById(other);
    EXPECT_FALSE(Bus().HasChannel(other));

    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, On(a));
    MsgMng::RemoveListenerAll();
    // The only dispatch in this test, so an empty record shows that none of A's registrations
    // outlived the removals.
    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, {true});
    EXPECT_TRUE(a->received.empty());
}

TEST_F(MsgMngTest, MsgTypeEnumAndGetParam) {
    ScopedLogCapture log;
    Msg known{MsgMng::GlobalId, 9730, MakeMsgArgs({3, 4})};
    EXPECT_EQ(known.MsgTypeEnum(), MsgTypeEnum::SetVsNumberEvet);
    EXPECT_EQ(known.GetParam<int>(1), 4);
    EXPECT_TRUE(log->records.empty());

    // A number outside the table maps to None and is logged; the message keeps its raw MsgType.
    Msg unknown{MsgMng::GlobalId, 7, MakeMsgArgs()};
    EXPECT_EQ(unknown.MsgTypeEnum(), MsgTypeEnum::None);
    EXPECT_TRUE(log->Contains("MsgType7对应的MsgTypeEnum不存在！"));

    // The two indexes next to the valid range 0 to 1. Both give the type's default value and a log
    // line instead of reading outside the array.
    for (int index : {-1, 2}) {
        // Cleared on each pass so that a line from the previous index cannot satisfy the check.
        log->Clear();
        EXPECT_EQ(known.GetParam<int>(index), 0);
        EXPECT_TRUE(log->Contains("数组越界！"));
    }
    log->Clear();
    EXPECT_EQ(known.GetParam<float>(0), 0.0f) << "an int argument read as float";
    EXPECT_FALSE(log->records.empty());
}

TEST_F(MsgMngTest, LuaVariantsUsePlainIntsAndSkipTheCheck) {
    Listener* l = MakeListener("L");
    MsgMng::AddListenerLua(5633, On(l));
    // Sends no arguments for a type that the other tests send with one, and it is still delivered.
    // The channel is the global one, as the last check shows.
    MsgMng::DispatchLua(5633, MakeMsgArgs());
    EXPECT_EQ(l->received.size(), 1u);
    MsgMng::DispatchLaterLua(0, 5633, MakeMsgArgs({true}));
    EXPECT_EQ(l->received.size(), 2u);
    MsgMng::RemoveListenerLua(5633, On(l));
    EXPECT_FALSE(Bus().HasChannel(MsgMng::GlobalId));
}

// Uses the plain fixture so that each test decides for itself whether and when the hub starts.
class MsgMngNoHub : public FrameTest {};

TEST_F(MsgMngNoHub, RemovalsBeforeAnyInstanceDoNothing) {
    StartHub();
    MsgMng* bus = Globals::Instance().msgMng();
    ASSERT_NE(bus, nullptr);
    MsgMng::ResetForTests();  // as at start: the bus exists but nobody has obtained it yet
    Listener* l = GameObject::Create("L")->AddComponent<Listener>();
    // Registers through the member function because the static AddListener would obtain the
    // instance and so end the state under test.
    bus->_AddListener(MsgMng::GlobalId, 5633, MsgHandler::Bind<&Listener::OnMsg>(l));

    ScopedLogCapture log;
    MsgMng::RemoveListener(MsgTypeEnum::UpdateSpeed);
    // Once an instance has been obtained this id is refused with an error. The empty log below
    // shows that the missing instance is noticed first.
    MsgMng::RemoveListenerById(MsgMng::GlobalId);
    MsgMng::RemoveListenerByMsgType(MsgTypeEnum::UpdateSpeed);
    MsgMng::RemoveListenerAll();
    EXPECT_TRUE(log->records.empty());
    EXPECT_TRUE(bus->HasType(MsgMng::GlobalId, 5633));

    // Obtaining the instance is all that changes; the same removal that did nothing above now
    // clears the bus.
    ASSERT_EQ(MsgMng::Instance(), bus);
    MsgMng::RemoveListenerAll();
    EXPECT_FALSE(bus->HasChannel(MsgMng::GlobalId));
}

TEST_F(MsgMngNoHub, UseBeforeTheHubIsRefusedNotFatal) {
    Listener* l = GameObject::Create("L")->AddComponent<Listener>();
    ScopedLogCapture log;
    MsgMng::RemoveListenerAll();
    // Checked before the next calls, because removals without a bus are silent while registering
    // and dispatching log an error.
    EXPECT_TRUE(log->records.empty());
    MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, MsgHandler::Bind<&Listener::OnMsg>(l));
    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, {true});
    EXPECT_EQ(MsgMng::Instance(), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no message bus"));
    EXPECT_TRUE(l->received.empty());
}

}  // namespace
}  // namespace td::test
