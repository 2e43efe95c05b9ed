// AdPolicy: how the local ad network behaves. It decides whether loads fill, fail to load
// (no fill, or a network failure) or fill and then fail to display; how long initialisation
// and loads take; and how an ad on screen ends by itself (watched to the end, closed early or
// failing to display after a number of seconds) or waits for the player, the UI or the
// script (manual).
//
// The command line gives it as `--ads MODE[,KEY=VALUE...]`:
//     --ads fill                       --ads nofill
//     --ads fail-show,init=2           --ads fill,fill-time=0.2,settle=close,after=3
// MODE is fill | nofill | fail-load | fail-show; keys: init (seconds until the SDK is ready),
// fill-time (seconds a load takes), settle (complete | close | fail-show | manual), after
// (seconds an ad stays on screen before it settles), revenue (dollars per impression).
// The settings record may carry the same as a JSON object:
//     {"mode": "fill", "initDelay": 1, "fillTime": 0.5, "settle": "complete", "settleAfter": 5}
#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace td {

enum class AdFillMode { Fill, NoFill, FailLoad, FailShow };
enum class AdSettle { Manual, Complete, Close, FailShow };

struct AdPolicy {
    AdFillMode mode = AdFillMode::Fill;
    double initDelay = 1.0;
    double fillTime = 0.5;
    AdSettle settle = AdSettle::Complete;
    double settleAfter = 5.0;
    double revenue = 0.002;
    friend bool operator==(const AdPolicy&, const AdPolicy&) = default;
};

const char* AdFillModeName(AdFillMode mode);
const char* AdSettleName(AdSettle settle);

// Parses the value of `--ads`. On failure returns false, leaves policy as it was and says why.
bool ParseAdPolicyArg(std::string_view text, AdPolicy& policy, std::string& error);
// Reads the settings-record form; absent members keep their values.
bool AdPolicyFromJson(const nlohmann::ordered_json& json, AdPolicy& policy, std::string& error);
nlohmann::ordered_json AdPolicyToJson(const AdPolicy& policy);
// The `--ads` form of a policy (ParseAdPolicyArg reads it back to the same policy).
std::string AdPolicyArg(const AdPolicy& policy);

}  // namespace td
