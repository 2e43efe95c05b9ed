/*
 * Turns the JSON of a ".controller" file into an AnimatorController and registers the importer for
 * such files. FromJson brings both accepted document shapes to one array of layers, reads the
 * states through ReadState, and turns 'next' and 'default' names into indices once all states of a
 * layer are known. A wrong top-level shape throws at once; problems inside the layers collect in
 * one list and are thrown together at the end, so a half-read controller is never returned. Load
 * asks the shared asset lookup, and ImportController leads from a file back into FromJson.
 */
#include "engine/anim/controller.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/anim/asset_cache.h"
#include "engine/anim/install.h"
#include "engine/assets/scene_io.h"

namespace td {
namespace {

// Fills in the clip, loop flag and speed of a state whose name is already set. A problem is added
// to the list and reading goes on, so st.clip can still be null on return; FromJson then throws
// before such a state gets out.
void ReadState(const Json& j, AnimatorState& st, std::vector<std::string>& problems,
               const std::string& where) {
    if (j.contains("clip")) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "name" && it.key() != "clip" && it.key() != "loop" && it.key() != "speed" &&
                it.key() != "next")
                problems.push_back(where + ": field '" + it.key() +
                                   "' does not go with 'clip' (the clip file holds it)");
        if (!j["clip"].is_string()) {
            problems.push_back(where + ": 'clip' must be an asset path");
        } else {
            std::string path = j["clip"].get<std::string>();
            auto clip = AnimationClip::Load(path);
            if (!clip)
                problems.push_back(where + ": clip '" + path + "' was not found or could not be read");
            else {
                st.clip = clip->data;
                // The clip's own flag is the default. A 'loop' next to 'clip' replaces it for this
                // state only, since the clip data is shared and stays as it is.
                st.loop = clip->data->loop;
            }
        }
        if (j.contains("loop")) {
            if (j["loop"].is_boolean())
                st.loop = j["loop"].get<bool>();
            else
                problems.push_back(where + ": 'loop' must be true or false");
        }
    } else {
        auto data = std::make_shared<ClipData>();
        data->name = st.name;
        // The state object doubles as the clip's description, and the names passed are fields that
        // belong to the state. 'loop' is not among them: the state takes it from the parsed data.
        ParseClip(j, *data, problems, where, {"name", "speed", "next"});
        st.loop = data->loop;
        st.clip = std::move(data);
    }
    // A speed of 0 is accepted. After a refused value st.speed keeps its default of 1.
    if (j.contains("speed")) {
        if (j["speed"].is_number() && j["speed"].get<float>() >= 0)
            st.speed = j["speed"].get<float>();
        else
            problems.push_back(where + ": 'speed' must be a number of 0 or more");
    }
}

}  // namespace

int AnimatorLayer::FindState(const std::string& stateName) const {
    auto it = m_index.find(stateName);
    return it == m_index.end() ? -1 : it->second;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& doc, const std::string& name) {
    std::vector<std::string> problems;
    auto ctrl = std::make_shared<AnimatorController>();
    const std::string where = "controller '" + name + "'";
    if (!doc.is_object()) throw std::runtime_error(where + ": must be a JSON object");

    // {"states": [...]} is a controller of one layer.
    Json layersJson;
    if (doc.contains("layers")) {
        // Nothing may stand beside 'layers', so a document with both 'layers' and 'states' is
        // reported for its 'states'.
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "layers") problems.push_back(where + ": unknown field '" + it.key() + "'");
        layersJson = doc["layers"];
    } else if (doc.contains("states")) {
        Json layer = Json::object();
        layer["name"] = "Base";
        // Copying every field lets the document's own 'name' replace "Base" and carries 'default'
        // along. Unknown fields come too, and the field check of the layer reports them.
        for (auto it = doc.begin(); it != doc.end(); ++it) layer[it.key()] = it.value();
        layersJson = Json::array({layer});
    }
    // With neither field present layersJson is still null, which fails the array test.
    if (!layersJson.is_array() || layersJson.empty())
        throw std::runtime_error(where + ": needs 'states' or a non-empty 'layers' array");

    for (size_t li = 0; li < layersJson.size(); ++li) {
        const Json& lj = layersJson[li];
        std::string lw = where + " layer " + std::to_string(li);
        AnimatorLayer layer;
        if (!lj.is_object()) {
            problems.push_back(lw + ": a layer must be an object");
            continue;
        }
        for (auto it = lj.begin(); it != lj.end(); ++it)
            if (it.key() != "name" && it.key() != "default" && it.key() != "states")
                problems.push_back(lw + ": unknown field '" + it.key() + "'");
        if (lj.contains("name") && lj["name"].is_string()) layer.name = lj["name"].get<std::string>();
        // The order of the tests matters: operator[] on a const Json needs the key to exist, so
        // contains comes first.
        if (!lj.contains("states") || !lj["states"].is_array() || lj["states"].empty()) {
            problems.push_back(lw + ": 'states' must be a non-empty array");
            ctrl->m_layers.push_back(std::move(layer));
            continue;
        }
        // Runs parallel to layer.states: each path through the loop adds one entry to both, so an
        // index means the same state in either.
        std::vector<std::string> nextNames;
        for (size_t si = 0; si < lj["states"].size(); ++si) {
            const Json& sj = lj["states"][si];
            AnimatorState st;
            std::string sw = lw + " state " + std::to_string(si);
            if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string() ||
                sj["name"].get<std::string>().empty()) {
                problems.push_back(sw + ": a state must be an object with a 'name'");
                nextNames.emplace_back();
                layer.states.push_back(std::move(st));
                continue;
            }
            st.name = sj["name"].get<std::string>();
            sw = lw + " state '" + st.name + "'";
            // The first state of a name keeps its place in the index; a second one is only
            // reported.
            if (layer.m_index.count(st.name))
                problems.push_back(sw + ": the layer already has a state of that name");
            else
                layer.m_index[st.name] = int(layer.states.size());
            ReadState(sj, st, problems, sw);
            std::string next;
            if (sj.contains("next")) {
                if (sj["next"].is_string())
                    next = sj["next"].get<std::string>();
                else
                    problems.push_back(sw + ": 'next' must be a state name");
            }
            nextNames.push_back(next);
            // Ids run on from layer to layer: with layers of 2 and 3 states they are 0, 1 and then
            // 2, 3, 4.
            st.id = ctrl->m_stateCount++;
            layer.states.push_back(std::move(st));
        }
        // A second pass, because 'next' may name a state further down the list or the state
        // itself.
        for (size_t si = 0; si < layer.states.size(); ++si) {
            if (nextNames[si].empty()) continue;
            AnimatorState& st = layer.states[si];
            st.next = layer.FindState(nextNames[si]);
            if (st.next < 0)
                problems.push_back(lw + " state '" + st.name + "': 'next' names no state of the layer ('" +
                                   nextNames[si] + "')");
            else if (st.loop)
                problems.push_back(lw + " state '" + st.name +
                                   "': a looping state never ends, so it has no 'next'");
        }
        if (lj.contains("default")) {
            if (!lj["default"].is_string()) {
                problems.push_back(lw + ": 'default' must be a state name");
            } else {
                layer.defaultState = layer.FindState(lj["default"].get<std::string>());
                if (layer.defaultState < 0) {
                    problems.push_back(lw + ": 'default' names no state of the layer ('" +
                                       lj["default"].get<std::string>() + "')");
                    layer.defaultState = 0;
                }
            }
        }
        ctrl->m_layers.push_back(std::move(layer));
    }
    if (!problems.empty()) throw std::runtime_error(JoinProblems(problems));
    return ctrl;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& assetPath) {
    return LoadShared<AnimatorController>(assetPath);
}

namespace {
std::shared_ptr<Asset> ImportController(const std::string& file, const std::string& assetPath) {
    return AnimatorController::FromJson(ReadJsonFile(file), assetPath);
}

}  // namespace

// The kind name is the same text that AnimatorController::Kind returns.
void AddControllerAssetKind() {
    AssetDatabase::RegisterKind("controller", {".controller"}, ImportController);
}

}  // namespace td
