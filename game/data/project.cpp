/*
 * Turns the settings asset into a plain Project value and gathers one line for each block or field
 * that is absent or of the wrong type. FromJson checks the root, fetches each block through Block
 * and lets a Reader copy its fields; Instance loads the asset, runs FromJson and sends the
 * gathered lines to LogOnce. The set behind Logged is shared by all calls and outlives them, so
 * repeated reads stay quiet until ForgetLoggedProblems empties it.
 */
#include "game/data/project.h"

#include <set>

#include "engine/assets/asset_database.h"
#include "engine/assets/settings_asset.h"
#include "engine/core/log.h"

namespace td {
namespace {

// The record is read on every access; the same problem is logged only the first time.
std::set<std::string>& Logged() {
    static std::set<std::string> logged;
    return logged;
}
void LogOnce(const std::string& problem) {
    // insert reports true only for a text not yet in the set, so the whole message is the key: the
    // same fault with another file name in it is logged again.
    if (Logged().insert(problem).second) LogError(problem);
}

// Copies fields out of one block. It keeps references to the block and the problem list, so both
// must outlive it. A failed read leaves the target alone, which is how a bad field keeps its
// struct default.
class Reader {
  public:
    Reader(const Json& block, std::string blockName, std::vector<std::string>& problems)
        : m_block(block), m_name(std::move(blockName)), m_problems(problems) {}
    void Text(const char* field, std::string& out) {
        if (const Json* v = Find(field)) {
            if (v->is_string())
                out = v->get<std::string>();
            else
                Problem(field, "must be a text");
        }
    }
    void Switch(const char* field, bool& out) {
        if (const Json* v = Find(field)) {
            if (v->is_boolean())
                out = v->get<bool>();
            else
                Problem(field, "must be true or false");
        }
    }

  private:
    // Notes the missing field itself, so callers do nothing more on null. A field that is present
    // but holds JSON null is found here and then fails the caller's type check.
    const Json* Find(const char* field) {
        auto it = m_block.find(field);
        if (it == m_block.end()) {
            Problem(field, "is missing");
            return nullptr;
        }
        return &*it;
    }
    void Problem(const char* field, const char* what) {
        // For example "Setting.GameName is missing"; the field's value must stay out of this text,
        // because it ends up in the log.
        m_problems.push_back(m_name + "." + field + " " + what);
    }
    const Json& m_block;
    std::string m_name;
    std::vector<std::string>& m_problems;
};

// Yields null after noting a single problem, so an absent block gives one line instead of one for
// each of its fields.
const Json* Block(const Json& json, const char* name, std::vector<std::string>& problems) {
    auto it = json.find(name);
    if (it == json.end()) {
        problems.push_back(std::string(name) + " is missing");
        return nullptr;
    }
    if (!it->is_object()) {
        problems.push_back(std::string(name) + " must be an object");
        return nullptr;
    }
    return &*it;
}

}  // namespace

Project Project::FromJson(const Json& json, std::vector<std::string>& problems) {
    Project p;
    if (!json.is_object()) {
        problems.push_back("the record must be a JSON object");
        return p;
    }
    if (const Json* b = Block(json, "Setting", problems)) {
        Reader r(*b, "Setting", problems);
        r.Text("GameName", p.Setting.GameName);
        r.Text("PackageName", p.Setting.PackageName);
        r.Text("SocialAppId", p.Setting.SocialAppId);
        r.Text("AttributionAppToken", p.Setting.AttributionAppToken);
        r.Text("AdNetworkAppId", p.Setting.AdNetworkAppId);
        r.Text("ServiceAppId", p.Setting.ServiceAppId);
        r.Text("AnalyticsGameKey", p.Setting.AnalyticsGameKey);
        r.Text("AnalyticsSecretKey", p.Setting.AnalyticsSecretKey);
    }
    // Read independently of the block above: a bad Setting block does not stop these fields from
    // being filled.
    if (const Json* b = Block(json, "AdMediationSettings", problems)) {
        Reader r(*b, "AdMediationSettings", problems);
        auto& s = p.AdMediationSettings;
        r.Switch("QualityServiceEnabled", s.QualityServiceEnabled);
        r.Text("MediationSdkKey", s.MediationSdkKey);
        r.Switch("ConsentFlowEnabled", s.ConsentFlowEnabled);
        r.Text("ConsentFlowPrivacyPolicyUrl", s.ConsentFlowPrivacyPolicyUrl);
        r.Text("ConsentFlowTermsOfServiceUrl", s.ConsentFlowTermsOfServiceUrl);
        r.Text("InterstitialAdUnitId", s.InterstitialAdUnitId);
        r.Text("RewardedAdUnitId", s.RewardedAdUnitId);
        r.Text("RewardedInterstitialAdUnitId", s.RewardedInterstitialAdUnitId);
        r.Text("BannerAdUnitId", s.BannerAdUnitId);
        r.Text("MRecAdUnitId", s.MRecAdUnitId);
    }
    return p;
}

Json Project::LoadRaw() {
    try {
        auto asset = AssetDatabase::Load<SettingsAsset>(AssetPath);
        // A null asset and a thrown std::exception both come back as JSON null, so the caller
        // cannot tell them apart.
        return asset ? asset->data : Json(nullptr);
    } catch (const std::exception&) {
        return Json(nullptr);
    }
}

void Project::ForgetLoggedProblems() {
    Logged().clear();
}

Project Project::Instance() {
    std::shared_ptr<SettingsAsset> asset;
    try {
        asset = AssetDatabase::Load<SettingsAsset>(AssetPath);
    } catch (const std::exception&) {
        // A failed import joins the path of a missing asset, and the branch below tells the two
        // apart by whether a file can be located.
        asset = nullptr;
    }
    if (!asset) {
        // The database logs why a file that exists could not be imported; this says what the
        // game makes of it.
        const std::string file = AssetDatabase::Locate(AssetPath);
        LogOnce(file.empty() ? std::string("Project: the settings record \"Project\" is missing; "
                                           "the outside services start without keys")
                             : "Project: the settings record \"Project\" cannot be read (" + file +
                                   "); the outside services start without keys");
        return Project{};
    }
    std::vector<std::string> problems;
    // The record is returned even when problems were found, with the readable fields filled in.
    Project p = FromJson(asset->data, problems);
    for (const auto& problem : problems)
        LogOnce("Project: the settings record \"Project\" is malformed: " + problem + " (" + asset->file +
                ")");
    return p;
}

}  // namespace td
