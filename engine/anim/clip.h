// Animation clips: keyframe tracks on child objects plus timed events, as used by the states
// of an animator controller and by the simple clip player. A clip is immutable once built;
// every animator that plays it shares it.
//
// All times in a clip are normalised: 0 is the start and 1 the end of one pass, whose length
// in seconds is the clip's `length`. docs/animation.md is the file format.
#pragma once
#include <cstdint>
#include <cstring>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/component.h"

namespace td {

enum class TrackProperty { Position, Rotation, Scale, Active, Color };
enum class KeyInterpolation { Linear, Step };

struct ClipKey {
    float t = 0;         // normalised time
    glm::vec4 value{0};  // xyz for vectors, x for the active flag (0 or 1), rgba for colours
};

// One property of one object: `path` is relative to the animated object ("" = itself).
// Rotations are local Euler degrees, interpolated per angle (so 0 -> 720 turns twice).
struct ClipTrack {
    std::string path;
    TrackProperty property = TrackProperty::Position;
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    std::vector<ClipKey> keys;  // sorted by t, at least one
    // Set once "this object does not exist" has been logged.
    mutable bool reportedMissing = false;

    // Value at normalised time t: the first key's before it, the last key's after the last.
    glm::vec4 Sample(float t) const;
    // The same value, found from `key`: the index of the first key after the time sampled
    // last (kept up to date). Playback moves forward a little each frame, so the keys are
    // usually still the ones of the last frame and need no search. Inline: it runs for every
    // track of every animator each frame.
    glm::vec4 Sample(float t, uint32_t& key) const;

  private:
    // The value between the keys around t, `after` being the first key strictly after t.
    glm::vec4 ValueAt(size_t after, float t) const;
    size_t KeyAfter(float t) const;
};

// a + (b - a) * f, one lane a component: the same subtraction, product and sum for each as
// glm's, each rounded on its own (no fused multiply-add), in a few instructions instead of a
// dozen. Every blend of two keys or two baked samples goes through it, so they stay equal.
#if defined(__GNUC__) || defined(__clang__)
inline glm::vec4 BlendKeys(const glm::vec4& a, const glm::vec4& b, float f) {
    typedef float Lanes __attribute__((vector_size(16)));
    static_assert(sizeof(glm::vec4) == sizeof(Lanes));
    Lanes x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    const Lanes r = x + (y - x) * f;
    glm::vec4 out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}
#else
inline glm::vec4 BlendKeys(const glm::vec4& a, const glm::vec4& b, float f) { return a + (b - a) * f; }
#endif

inline glm::vec4 ClipTrack::ValueAt(size_t after, float t) const {
    if (after == 0) return keys.front().value;
    if (after == keys.size()) return keys.back().value;
    const ClipKey& a = keys[after - 1];
    const ClipKey& b = keys[after];
    if (interpolation == KeyInterpolation::Step) return a.value;
    float f = (t - a.t) / (b.t - a.t);  // b.t > t >= a.t
    return BlendKeys(a.value, b.value, f);
}

inline glm::vec4 ClipTrack::Sample(float t, uint32_t& key) const {
    const size_t n = keys.size();
    if (n == 1) return keys.front().value;  // the same on both sides of its time
    size_t after = key;
    // The hint still holds when its keys bracket t as the search would: keys[after - 1].t <= t
    // < keys[after].t. Keys at equal times make a jump; the search lands past all of them, and
    // so does this test.
    const bool holds =
        after <= n && (after == 0 || keys[after - 1].t <= t) && (after == n || t < keys[after].t);
    if (!holds) {
        // Most often the next pair of keys.
        if (after < n && keys[after].t <= t && (after + 1 == n || t < keys[after + 1].t))
            ++after;
        else
            after = KeyAfter(t);
        key = uint32_t(after);
    }
    return ValueAt(after, t);
}

// Calls `method` on a component of the animated object when playback passes `t`.
struct ClipEvent {
    float t = 0;
    std::string method;
    EventArg arg;
    // Set once "no component accepts this method" has been logged, so it is logged once.
    mutable bool reportedNoReceiver = false;
};

struct ClipData {
    std::string name;
    float length = 1;  // seconds of one pass, > 0
    bool loop = false;
    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events;  // sorted by t

    // An effect's clip whose look needs no exact keys ("bake": N) is played by animators from
    // N + 1 poses sampled evenly over the pass, blending the two around the time played: a
    // blend a track instead of a key search, and no sines and cosines for a rotation (the
    // samples hold quaternions). Active-flag, stepped and one-key tracks still play their keys.
    // 0: every track plays its keys.
    int bake = 0;
    // (bake + 1) rows of one value per track: rotations as a quaternion (x, y, z, w), each
    // sample on the same side as the one before, so neighbours blend the short way.
    std::vector<glm::vec4> bakedPoses;
    // Set by Bake when every track is played from the samples (an effect's moving parts): an
    // animator then writes the clip from bakedWrites alone, without looking at the tracks.
    bool allBaked = false;
    // When allBaked, what an animator writes, in order: a part's position, rotation and scale
    // together (the tracks' indices, kNoTrack for one it lacks; `track` is the first, whose
    // binding it writes to), and each colour track on its own.
    static constexpr uint32_t kNoTrack = UINT32_MAX;
    struct BakedWrite {
        bool color = false;
        bool full = false;  // a pose write with all three of position, rotation and scale
        uint32_t position = kNoTrack, rotation = kNoTrack, scale = kNoTrack;  // a part's pose
        uint32_t track = 0;  // the colour track, or the part's first track (its binding)
    };
    std::vector<BakedWrite> bakedWrites;

    // Whether a track of this clip is played from the samples.
    bool IsBaked(const ClipTrack& track) const {
        return bake > 0 && track.property != TrackProperty::Active &&
               track.interpolation == KeyInterpolation::Linear && track.keys.size() > 1;
    }
    // Samples the tracks into bakedPoses (nothing when bake is 0).
    void Bake();
};

// Reads the clip fields of `j` into `out`. Every problem found is appended to `problems`
// (prefixed with `where`), so one pass reports all of them; true when there were none.
// `extraFields` are further keys the caller reads itself (a controller state's "name").
bool ParseClip(const Json& j, ClipData& out, std::vector<std::string>& problems, const std::string& where,
               const std::vector<std::string>& extraFields = {});
// "a; b; c" for an error message: the first 20 problems and "and N more".
std::string JoinProblems(const std::vector<std::string>& problems);

const char* TrackPropertyName(TrackProperty p);

// A ".anim" file (asset kind "clip").
class AnimationClip : public Asset {
  public:
    const char* Kind() const override { return "clip"; }
    std::shared_ptr<const ClipData> data;

    // Builds a clip from JSON; throws std::runtime_error listing every problem.
    static std::shared_ptr<AnimationClip> FromJson(const Json& j, const std::string& name);
    // Loads through the asset database, shared while anyone holds it; nullptr when missing
    // or broken (the database has logged why).
    static std::shared_ptr<const AnimationClip> Load(const std::string& assetPath);
};

// The last component of an asset path ("Anim/Fx/Pop" -> "Pop").
std::string AssetBaseName(const std::string& assetPath);

}  // namespace td
