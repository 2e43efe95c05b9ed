/*
 * Turns animation clips written as JSON into checked ClipData and, when a clip asks for it, into
 * tables of ready samples that the animator can blend without searching keys. AnimationClip::Load
 * goes through the shared cache to the asset database, where ImportClip is registered for .anim
 * files; it reads the JSON and hands it to FromJson. Parsing doesn't stop at the first mistake:
 * each helper adds to one list of problems, and FromJson throws them joined into a single message.
 * Baking is the last step of ParseClip, because it relies on tracks that have passed the checks.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_map>

#include "engine/anim/asset_cache.h"
#include "engine/anim/install.h"
#include "engine/assets/scene_io.h"
#include "engine/core/transform.h"

namespace td {
namespace {

// Bounds the memory of a baked clip: at 4096 a track takes 4097 samples of 16 bytes, about 64 KB.
constexpr int kMaxBake = 4096;
// In degrees, compared for each axis on its own; exactly this much is still accepted.
constexpr float kMaxBakedTurn = 36.f;

struct PropertyInfo {
    TrackProperty property;
    const char* name;
};
// Read in both directions: ParseTrack looks up the property by name, TrackPropertyName the name by
// property. The messages in ParseTrack spell the names out again, so a new entry has to be added
// there too.
constexpr PropertyInfo kProperties[] = {
    {TrackProperty::Position, "position"}, {TrackProperty::Rotation, "rotation"},
    {TrackProperty::Scale, "scale"},       {TrackProperty::Active, "active"},
    {TrackProperty::Color, "color"},
};

// Leaves out untouched when the value is not a number, so a default set before the call survives.
// Whole numbers are accepted as well.
bool ReadNumber(const Json& j, float& out) {
    if (!j.is_number()) return false;
    out = j.get<float>();
    return true;
}

// Reads a key value for the property; false when its shape is wrong.
bool ReadValue(const Json& j, TrackProperty p, glm::vec4& out) {
    // The flag is kept in x as 1 or 0; the other components stay 0.
    if (p == TrackProperty::Active) {
        if (j.is_boolean()) {
            out = glm::vec4(j.get<bool>() ? 1.f : 0.f, 0, 0, 0);
            return true;
        }
        // 0 and 1 stand in for false and true, but 1.0 is refused, since only integers pass.
        if (j.is_number_integer() && (j.get<int>() == 0 || j.get<int>() == 1)) {
            out = glm::vec4(float(j.get<int>()), 0, 0, 0);
            return true;
        }
        return false;
    }
    size_t want = p == TrackProperty::Color ? 4 : 3;
    if (!j.is_array() || (j.size() != want && !(p == TrackProperty::Color && j.size() == 3))) return false;
    // The fourth component starts at 1, so a colour given as three numbers is opaque: [1, 0, 0]
    // becomes (1, 0, 0, 1).
    out = glm::vec4(0, 0, 0, 1);
    for (size_t i = 0; i < j.size(); ++i)
        if (!ReadNumber(j[i], out[int(i)])) return false;
    return true;
}

// Reports misspelt or misplaced fields that would otherwise be ignored silently. The callers make
// sure j is an object first, because iterating anything else has no keys to ask for. Names in
// extra are accepted without being looked at.
void CheckKnownFields(const Json& j, std::initializer_list<const char*> known,
                      const std::vector<std::string>& extra, std::vector<std::string>& problems,
                      const std::string& where) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        bool ok = std::any_of(known.begin(), known.end(), [&](const char* n) { return k == n; }) ||
                  std::find(extra.begin(), extra.end(), k) != extra.end();
        if (!ok) problems.push_back(where + ": unknown field '" + k + "'");
    }
}

// Carries on after most mistakes so that one load reports as many as possible. The track may
// therefore be left half filled; that is harmless only because a new problem makes ParseClip
// return false.
void ParseTrack(const Json& j, ClipTrack& track, std::vector<std::string>& problems,
                const std::string& where) {
    if (!j.is_object()) {
        problems.push_back(where + ": a track must be an object");
        return;
    }
    CheckKnownFields(j, {"path", "property", "interpolation", "keys"}, {}, problems, where);
    if (j.contains("path")) {
        if (j["path"].is_string())
            track.path = j["path"].get<std::string>();
        else
            problems.push_back(where + ": 'path' must be a string");
    }
    bool propertyOk = false;
    if (!j.contains("property") || !j["property"].is_string()) {
        problems.push_back(where + ": 'property' must be one of position, rotation, scale, active, color");
    } else {
        std::string name = j["property"].get<std::string>();
        for (auto& p : kProperties)
            if (name == p.name) {
                track.property = p.property;
                propertyOk = true;
            }
        if (!propertyOk)
            problems.push_back(where + ": unknown property '" + name +
                               "' (position, rotation, scale, active, color)");
    }
    if (j.contains("interpolation")) {
        const Json& m = j["interpolation"];
        // A value that is not a string compares unequal to both names and so ends up in the
        // message below.
        if (m == "linear")
            track.interpolation = KeyInterpolation::Linear;
        else if (m == "step")
            track.interpolation = KeyInterpolation::Step;
        else
            problems.push_back(where + ": 'interpolation' must be \"linear\" or \"step\"");
    }
    // An object is either shown or not: its flag never blends.
    if (track.property == TrackProperty::Active) track.interpolation = KeyInterpolation::Step;
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) {
        problems.push_back(where + ": 'keys' must be a non-empty array");
        return;
    }
    // Equal times are allowed and make a jump: with keys at 0, 0.5, 0.5 and 1, KeyAfter(0.5) is 3,
    // past both keys of the pair.
    float lastT = 0;
    for (size_t i = 0; i < j["keys"].size(); ++i) {
        const Json& k = j["keys"][i];
        std::string kw = where + " key " + std::to_string(i);
        if (!k.is_object()) {
            problems.push_back(kw + ": a key must be an object {\"t\": ..., \"value\": ...}");
            continue;
        }
        CheckKnownFields(k, {"t", "value"}, {}, problems, kw);
        ClipKey key;
        if (!k.contains("t") || !ReadNumber(k["t"], key.t) || key.t < 0 || key.t > 1)
            problems.push_back(kw + ": 't' must be a number from 0 to 1");
        else if (key.t < lastT)
            problems.push_back(kw + ": keys must be in time order");
        // Holds the latest time seen, not the previous key's: after 0.6 and 0.4, a key at 0.5 is
        // reported too.
        lastT = std::max(lastT, key.t);
        // The expected shape depends on the property, so with an unknown one the values are not
        // judged; the property's own message is enough.
        if (propertyOk && (!k.contains("value") || !ReadValue(k["value"], track.property, key.value))) {
            const char* shape = track.property == TrackProperty::Active  ? "true or false"
                                : track.property == TrackProperty::Color ? "[r, g, b] or [r, g, b, a]"
                                                                         : "[x, y, z]";
            problems.push_back(kw + ": 'value' must be " + shape);
        }
        track.keys.push_back(key);
    }
}

void ParseEvent(const Json& j, ClipEvent& ev, std::vector<std::string>& problems, const std::string& where) {
    if (!j.is_object()) {
        problems.push_back(where + ": an event must be an object");
        return;
    }
    CheckKnownFields(j, {"t", "method", "int", "float", "string"}, {}, problems, where);
    if (!j.contains("t") || !ReadNumber(j["t"], ev.t) || ev.t < 0 || ev.t > 1)
        problems.push_back(where + ": 't' must be a number from 0 to 1");
    if (!j.contains("method") || !j["method"].is_string() || j["method"].get<std::string>().empty())
        problems.push_back(where + ": 'method' must be a method name");
    else
        ev.method = j["method"].get<std::string>();
    // Counts the argument fields present, even those of the wrong type, so two of them are
    // reported whatever they hold. With none, ev.arg keeps its default.
    int args = 0;
    if (j.contains("int")) {
        ++args;
        if (!j["int"].is_number_integer())
            problems.push_back(where + ": 'int' must be an integer");
        else {
            ev.arg.kind = EventArg::Kind::Int;
            ev.arg.i = j["int"].get<int>();
        }
    }
    if (j.contains("float")) {
        ++args;
        if (!j["float"].is_number())
            problems.push_back(where + ": 'float' must be a number");
        else {
            ev.arg.kind = EventArg::Kind::Float;
            ev.arg.f = j["float"].get<float>();
        }
    }
    if (j.contains("string")) {
        ++args;
        if (!j["string"].is_string())
            problems.push_back(where + ": 'string' must be a string");
        else {
            ev.arg.kind = EventArg::Kind::String;
            ev.arg.s = j["string"].get<std::string>();
        }
    }
    if (args > 1) problems.push_back(where + ": an event carries at most one of 'int', 'float' and 'string'");
}

}  // namespace

const char* TrackPropertyName(TrackProperty p) {
    for (auto& e : kProperties)
        if (e.property == p) return e.name;
    return "?";
}

// Index of the first key later than t, found by binary search, so the keys must be in time order.
// With keys at 0, 0.5 and 1, t = 0.5 gives 2 and t = 1 gives 3, the key count, meaning no key
// follows.
size_t ClipTrack::KeyAfter(float t) const {
    auto it =
        std::upper_bound(keys.begin(), keys.end(), t, [](float v, const ClipKey& k) { return v < k.t; });
    return size_t(it - keys.begin());
}

glm::vec4 ClipTrack::Sample(float t) const {
    return ValueAt(KeyAfter(t), t);
}

// Adds to problems without clearing it and judges success by whether the list grew, so a caller
// can gather the problems of several clips in one list. On false, out may be partly filled.
// extraFields names fields the caller allows beside the clip's own; they are not read here.
bool ParseClip(const Json& j, ClipData& out, std::vector<std::string>& problems, const std::string& where,
               const std::vector<std::string>& extraFields) {
    size_t before = problems.size();
    if (!j.is_object()) {
        problems.push_back(where + ": a clip must be a JSON object");
        return false;
    }
    CheckKnownFields(j, {"length", "loop", "tracks", "events", "bake"}, extraFields, problems, where);
    if (j.contains("length")) {
        // Written as a negation so that NaN fails too. Playback divides by the length, so 0 must
        // not get through.
        if (!ReadNumber(j["length"], out.length) || !(out.length > 0))
            problems.push_back(where + ": 'length' must be a number of seconds above 0");
    }
    if (j.contains("loop")) {
        if (j["loop"].is_boolean())
            out.loop = j["loop"].get<bool>();
        else
            problems.push_back(where + ": 'loop' must be true or false");
    }
    if (j.contains("tracks")) {
        if (!j["tracks"].is_array())
            problems.push_back(where + ": 'tracks' must be an array");
        else
            for (size_t i = 0; i < j["tracks"].size(); ++i) {
                ClipTrack track;
                ParseTrack(j["tracks"][i], track, problems, where + " track " + std::to_string(i));
                out.tracks.push_back(std::move(track));
            }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array())
            problems.push_back(where + ": 'events' must be an array");
        else
            for (size_t i = 0; i < j["events"].size(); ++i) {
                ClipEvent ev;
                ParseEvent(j["events"][i], ev, problems, where + " event " + std::to_string(i));
                out.events.push_back(std::move(ev));
            }
        // Events, unlike keys, may stand in the file in any order. The stable sort keeps file
        // order among equal times: a at 0.5, b at 0.2, c at 0.5 become b, a, c.
        std::stable_sort(out.events.begin(), out.events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.t < b.t; });
    }
    // Has to come after the tracks, which the turn check below samples.
    if (j.contains("bake")) {
        const Json& b = j["bake"];
        // Checked as a 64-bit value, so a number too large for int is refused instead of being cut
        // down to one within the range.
        if (!b.is_number_integer() || b.get<long long>() < 1 || b.get<long long>() > kMaxBake) {
            problems.push_back(where + ": 'bake' must be a whole number of samples from 1 to " +
                               std::to_string(kMaxBake));
        } else {
            out.bake = b.get<int>();
            // Neighbouring samples blend the short way, so none may turn half a turn or more
            // from the one before (a tenth of a turn keeps the blend within a hair of the keys).
            for (size_t i = 0; i < out.tracks.size(); ++i) {
                const ClipTrack& t = out.tracks[i];
                if (t.property != TrackProperty::Rotation || !out.IsBaked(t)) continue;
                // For example, a steady turn from 0 to 360 degrees moves 45 degrees per sample
                // with bake 8 and is reported; with bake 12 it moves 30 and passes.
                for (int s = 0; s < out.bake; ++s) {
                    const glm::vec4 d = t.Sample(float(s + 1) / float(out.bake)) - t.Sample(float(s) / float(out.bake));
                    if (std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)}) > kMaxBakedTurn) {
                        problems.push_back(where + " track " + std::to_string(i) + ": turns more than " +
                                           std::to_string(int(kMaxBakedTurn)) +
                                           " degrees between two of the 'bake' samples; bake more samples");
                        break;
                    }
                }
            }
        }
    }
    // Runs only when this clip added no problem, so Bake can count on tracks whose keys exist and
    // are in order.
    if (problems.size() == before) out.Bake();
    return problems.size() == before;
}

// Fills bakedPoses row by row, one row per sample time and one value per track: sample s of track
// i is at s * n + i. With 3 tracks and bake 4 that is 15 values, and sample 3 of track 2 is at 11.
// Earlier results are dropped first, so it can be called again; with bake 0 the tables stay empty
// and the animator samples the keys.
void ClipData::Bake() {
    bakedPoses.clear();
    bakedWrites.clear();
    allBaked = false;
    if (bake <= 0) return;
    const size_t n = tracks.size();
    // Grouped writes are built only if this holds; otherwise bakedWrites stays empty and the
    // animator goes track by track. A clip without tracks counts as all baked and writes nothing.
    allBaked = std::all_of(tracks.begin(), tracks.end(), [&](const ClipTrack& t) { return IsBaked(t); });
    if (allBaked) {
        // A part's pose tracks that follow each other (colour tracks between them aside, which
        // touch only renderers) share one write, at the place of the first: every transform is
        // then written in the same order as track by track. Of two tracks of one property in one
        // write the later wins, as when they are written in turn.
        size_t open = SIZE_MAX;  // the pose write still taking tracks
        // Take the tracks arm position, arm rotation, a colour, arm scale, leg position: the
        // writes become arm (tracks 0, 1 and 3), the colour (2) and leg (4).
        for (size_t i = 0; i < n; ++i) {
            const ClipTrack& t = tracks[i];
            if (t.property == TrackProperty::Color) {
                BakedWrite w;
                w.color = true;
                w.track = uint32_t(i);
                bakedWrites.push_back(w);
                continue;
            }
            // Only the latest pose write is compared, so a path that returns after another one
            // opens a second write. It is remembered by index because push_back may move the
            // elements.
            if (open == SIZE_MAX || tracks[bakedWrites[open].track].path != t.path) {
                open = bakedWrites.size();
                BakedWrite w;
                w.track = uint32_t(i);
                bakedWrites.push_back(w);
            }
            // Taken after the push_back above, which could leave an earlier reference dangling.
            BakedWrite& w = bakedWrites[open];
            (t.property == TrackProperty::Position   ? w.position
             : t.property == TrackProperty::Rotation ? w.rotation
                                                     : w.scale) = uint32_t(i);
        }
        // Known only once the tracks are all grouped, since a later track can complete a write. It
        // lets the animator set a whole pose without testing for absent tracks.
        for (BakedWrite& w : bakedWrites)
            w.full = !w.color && w.position != kNoTrack && w.rotation != kNoTrack && w.scale != kNoTrack;
    }
    // One row more than bake, because the animator blends a row with the one after it. With bake
    // 4, u = 0.6 is 0.4 of the way from row 2 to row 3, and u = 1 is row 3 blended fully into row
    // 4. Tracks that are not baked get their column too, so a track's number is its place in the
    // row.
    bakedPoses.resize(size_t(bake + 1) * n);
    for (size_t i = 0; i < n; ++i) {
        const ClipTrack& t = tracks[i];
        for (int s = 0; s <= bake; ++s) {
            // The ends are the exact times 0 and 1.
            const float u = s == bake ? 1.f : float(s) / float(bake);
            glm::vec4 v = t.Sample(u);
            // Angles are converted here once, so playback only blends four numbers. The order is
            // x, y, z, w, while the glm::quat constructor used by the animator takes w first.
            if (t.property == TrackProperty::Rotation) {
                const glm::quat q = EulerToQuat(glm::vec3(v));
                v = glm::vec4(q.x, q.y, q.z, q.w);
                // A quaternion and its negative are the same rotation, but blending between
                // opposite signs would go the long way round. After (0, 0, 0, 1), a sample near
                // (0, 0, 0.1, -0.99) is stored as (0, 0, -0.1, 0.99). The comparison uses the
                // stored sample, so the sign stays consistent along the whole track.
                if (s > 0 && glm::dot(v, bakedPoses[size_t(s - 1) * n + i]) < 0) v = -v;
            }
            bakedPoses[size_t(s) * n + i] = v;
        }
    }
}

// The extension stays: "units/run.anim" gives "run.anim". A path without a slash comes back whole.
std::string AssetBaseName(const std::string& assetPath) {
    size_t slash = assetPath.find_last_of('/');
    return slash == std::string::npos ? assetPath : assetPath.substr(slash + 1);
}

// Throws std::runtime_error with the joined problems instead of returning a partly read clip.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& j, const std::string& name) {
    auto data = std::make_shared<ClipData>();
    data->name = name;
    std::vector<std::string> problems;
    if (!ParseClip(j, *data, problems, "clip '" + name + "'"))
        throw std::runtime_error(JoinProblems(problems));
    auto clip = std::make_shared<AnimationClip>();
    clip->data = std::move(data);
    return clip;
}

// Callers share one clip per path for as long as someone holds it. A load that yields null is not
// remembered, so the next call tries again.
std::shared_ptr<const AnimationClip> AnimationClip::Load(const std::string& assetPath) {
    return LoadShared<AnimationClip>(assetPath);
}

// An empty list gives an empty string; 23 problems give the first 20 and "; and 3 more".
std::string JoinProblems(const std::vector<std::string>& problems) {
    // A damaged file can have a problem per key; the first few say what is wrong.
    constexpr size_t kListed = 20;
    std::string all;
    for (size_t i = 0; i < problems.size() && i < kListed; ++i) {
        if (!all.empty()) all += "; ";
        all += problems[i];
    }
    if (problems.size() > kListed) all += "; and " + std::to_string(problems.size() - kListed) + " more";
    return all;
}

namespace {
// Does not catch what FromJson throws, so a malformed clip reaches the caller as an exception.
std::shared_ptr<Asset> ImportClip(const std::string& file, const std::string& assetPath) {
    return AnimationClip::FromJson(ReadJsonFile(file), AssetBaseName(assetPath));
}

}  // namespace

void AddClipAssetKind() {
    AssetDatabase::RegisterKind("clip", {".anim"}, ImportClip);
}

}  // namespace td
