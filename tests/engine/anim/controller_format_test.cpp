// Controller and clip files: what a well-formed file builds, and that a broken one is
// rejected with every problem it has, named by state, track and key.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/controller.h"
#include "engine/core/log.h"
#include "tests/engine/anim/anim_test_support.h"

using namespace td;
using namespace animtest;

namespace {

using ControllerFormatTest = AnimTest;

// Returns the text of the exception that the build throws, or an empty string when the file is
// accepted. Text that isn't valid JSON also throws inside the try, so a slip in a case gives a
// message too; only the search for the expected problem tells the two apart.
std::string BuildError(const char* text) {
    try {
        AnimatorController::FromJson(Json::parse(text), "test");
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST_F(ControllerFormatTest, BrokenFilesNameEveryProblem) {
    struct Case {
        const char* json;
        // Parts of the message, not whole messages. Each one must appear in the single error
        // thrown for the file.
        std::vector<std::string> problems;
    };
    // The case with t 1.5 and a two-number value has two faults in one key and expects both, so
    // reading must go on after the first problem. Indexes in the messages count from 0: with keys
    // at 0.5 and then 0.2, key 1 is blamed.
    const Case cases[] = {
        {R"({"states": [{"name": "a", "lenght": 1}]})", {"state 'a': unknown field 'lenght'"}},
        {R"({"states": [{"name": "a", "length": 0}]})", {"'length' must be a number of seconds above 0"}},
        {R"({"states": [{"name": "a", "tracks": [{"path": "X", "property": "size", "keys": [{"t": 0, "value": [1,1,1]}]}]}]})",
         {"track 0: unknown property 'size'"}},
        {R"({"states": [{"name": "a", "tracks": [{"property": "position", "keys": [{"t": 0.5, "value": [1,1,1]}, {"t": 0.2, "value": [1,1,1]}]}]}]})",
         {"key 1: keys must be in time order"}},
        {R"({"states": [{"name": "a", "tracks": [{"property": "scale", "keys": [{"t": 1.5, "value": [1,1]}]}]}]})",
         {"key 0: 't' must be a number from 0 to 1", "key 0: 'value' must be [x, y, z]"}},
        {R"({"states": [{"name": "a", "tracks": [{"property": "active", "keys": [{"t": 0, "value": [1]}]}]}]})",
         {"'value' must be true or false"}},
        {R"({"states": [{"name": "a", "events": [{"t": 0.5, "method": "M", "int": 1, "string": "s"}]}]})",
         {"event 0: an event carries at most one of"}},
        {R"({"states": [{"name": "a", "events": [{"t": 0.5}]}]})",
         {"event 0: 'method' must be a method name"}},
        {R"({"states": [{"name": "a"}, {"name": "a"}]})", {"already has a state of that name"}},
        {R"({"states": [{"name": "a", "next": "b"}]})", {"'next' names no state of the layer ('b')"}},
        {R"({"states": [{"name": "a", "loop": true, "next": "a"}]})", {"a looping state never ends"}},
        {R"({"default": "z", "states": [{"name": "a"}]})", {"'default' names no state of the layer ('z')"}},
        {R"({"states": [{"name": "a", "clip": "Anim/none"}]})", {"clip 'Anim/none' was not found"}},
        {R"({"states": [{"name": "a", "clip": "Anim/pop", "length": 2}]})",
         {"field 'length' does not go with 'clip'"}},
        {R"({"layers": []})", {"needs 'states' or a non-empty 'layers' array"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error = BuildError(c.json);
        // An accepted file ends the whole test here, since there is no message left to search; the
        // trace above names the case.
        ASSERT_FALSE(error.empty());
        for (auto& p : c.problems) EXPECT_NE(error.find(p), std::string::npos) << error;
    }
}

TEST_F(ControllerFormatTest, BrokenFileIsLoggedWithAllItsProblemsAndLoadsAsNothing) {
    ScopedLogCapture capture;
    // Unlike FromJson, Load doesn't throw on a broken file: it logs the problems as errors and
    // returns null.
    EXPECT_EQ(AnimatorController::Load("Anim/broken"), nullptr);
    ASSERT_TRUE(capture->Contains(LogLevel::Error, "Anim/broken"));
    for (const char* p :
         {"'length' must be a number of seconds above 0", "unknown property 'size'",
          "'keys' must be a non-empty array", "already has a state of that name", "'next' names no state"})
        EXPECT_TRUE(capture->Contains(LogLevel::Error, p)) << p;
}

TEST_F(ControllerFormatTest, WellFormedFileBuildsLayersStatesAndSharedClips) {
    auto ctrl = AnimatorController::Load("Anim/events");
    ASSERT_NE(ctrl, nullptr);
    // `ctrl` keeps the first copy alive during the second Load, so comparing the pointers shows
    // that both calls give the same object.
    EXPECT_EQ(ctrl, AnimatorController::Load("Anim/events")) << "one copy while it is held";
    ASSERT_EQ(ctrl->layers().size(), 1u);
    const AnimatorLayer& layer = ctrl->layers()[0];
    EXPECT_EQ(layer.name, "Base");
    // defaultState is an index into the layer's states, as are `next` and the result of FindState,
    // hence the casts before indexing.
    EXPECT_EQ(layer.states[size_t(layer.defaultState)].name, "rest");
    const AnimatorState& hop = layer.states[size_t(layer.FindState("hop"))];
    EXPECT_FLOAT_EQ(hop.clip->length, 0.5f) << "a state can play a clip file";
    EXPECT_EQ(hop.next, layer.FindState("rest"));
    const AnimatorState& pulse = layer.states[size_t(layer.FindState("pulse"))];
    // Fatal on purpose, because the lines below index events 0 and 2.
    ASSERT_EQ(pulse.clip->events.size(), 3u);
    EXPECT_FLOAT_EQ(pulse.clip->events[0].t, 0.25f) << "events are kept in time order";
    EXPECT_EQ(pulse.clip->events[0].arg.kind, EventArg::Kind::Int);
    EXPECT_EQ(pulse.clip->events[2].arg.s, "c");
}

// Needs no fixture: the track is built in memory and sampled directly, without a world or a file.
TEST(ClipTrackSample, LinearStepAndJumpKeys) {
    ClipTrack track;
    // The two keys at 0.6 make a jump: values approach 4 from the left and continue from 10. At
    // exactly 0.6 the later key wins, in both modes.
    track.keys = {{0.2f, glm::vec4(0)}, {0.6f, glm::vec4(4)}, {0.6f, glm::vec4(10)}, {1, glm::vec4(20)}};
    struct Case {
        float t;
        float linear, step;
    };
    // Linear at 0.4 is half way from 0.2 to 0.6, so 0 to 4 gives 2; at 0.8 it is half way from 10
    // to 20, so 15. Step holds the last key reached, which gives 0 and 10 at those times.
    const Case cases[] = {
        {0, 0, 0}, {0.2f, 0, 0}, {0.4f, 2, 0}, {0.6f, 10, 10}, {0.8f, 15, 10}, {1, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        // The mode is switched on the same track, so both columns are checked against the same
        // keys.
        track.interpolation = KeyInterpolation::Linear;
        EXPECT_NEAR(track.Sample(c.t).x, c.linear, 1e-5)
            << "before the first key: its value; two keys at one time jump";
        track.interpolation = KeyInterpolation::Step;
        EXPECT_NEAR(track.Sample(c.t).x, c.step, 1e-5);
    }
}

}  // namespace
