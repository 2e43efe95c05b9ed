/*
 * Converts the ad policy between its struct, the comma-separated argument and the JSON object.
 * Both readers work on a copy of the caller's policy and assign it back only once every part has
 * been accepted, so a failure halfway changes nothing but the error text. They share the word and
 * number parsers, while their key spellings differ: fill-time in the argument is fillTime in JSON.
 * The writers use the same words, which is what lets their output be read back.
 */
#include "platform/ad_policy.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/core/number_text.h"

namespace td {
namespace {

// The match is exact and case-sensitive, so "Fill" is refused. These words must stay the same as
// those in AdFillModeName, or written policies stop reading back.
std::optional<AdFillMode> ModeFromText(std::string_view t) {
    if (t == "fill") return AdFillMode::Fill;
    if (t == "nofill") return AdFillMode::NoFill;
    if (t == "fail-load") return AdFillMode::FailLoad;
    if (t == "fail-show") return AdFillMode::FailShow;
    return std::nullopt;
}

std::optional<AdSettle> SettleFromText(std::string_view t) {
    if (t == "manual") return AdSettle::Manual;
    if (t == "complete") return AdSettle::Complete;
    if (t == "close") return AdSettle::Close;
    if (t == "fail-show") return AdSettle::FailShow;
    return std::nullopt;
}

// A finite, non-negative number of seconds (or dollars), written in full.
std::optional<double> NumberFromText(std::string_view t) {
    if (t.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = FloatFromChars(t.data(), t.data() + t.size(), v);
    // Comparing end with the end of the text refuses trailing characters: "2s" stops at the "s"
    // and fails. Infinity and NaN fail the finite check, -1 fails the sign check, and 0 is
    // accepted.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v) || v < 0) return std::nullopt;
    return v;
}

// Shortest text that reads back as the same number.
std::string Num(double v) {
    char buf[32];
    auto r = FloatToChars(buf, buf + sizeof buf, v);
    // The string is built from the start and end pointers, so the buffer needs no terminating
    // zero.
    return std::string(buf, r.ptr);
}

}  // namespace

const char* AdFillModeName(AdFillMode mode) {
    switch (mode) {
        case AdFillMode::Fill:
            return "fill";
        case AdFillMode::NoFill:
            return "nofill";
        case AdFillMode::FailLoad:
            return "fail-load";
        case AdFillMode::FailShow:
            return "fail-show";
    }
    return "fill";
}

// SettleFromText reads these words back, so a new settle value needs an entry in both.
const char* AdSettleName(AdSettle settle) {
    switch (settle) {
        case AdSettle::Manual:
            return "manual";
        case AdSettle::Complete:
            return "complete";
        case AdSettle::Close:
            return "close";
        case AdSettle::FailShow:
            return "fail-show";
    }
    return "manual";
}

bool ParseAdPolicyArg(std::string_view text, AdPolicy& policy, std::string& error) {
    AdPolicy p = policy;
    std::vector<std::string_view> parts;
    // Splits at every comma and keeps empty pieces. For "fill,after=3" the comma is at 4, giving
    // "fill" and then, from 5, "after=3". Text without a comma, even empty text, still gives one
    // piece, so parts[0] below always exists. A trailing comma leaves an empty last piece, which
    // is refused for having no equals sign.
    for (size_t start = 0;;) {
        size_t comma = text.find(',', start);
        parts.push_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    auto mode = ModeFromText(parts[0]);
    if (!mode) {
        error = "unknown ad mode '" + std::string(parts[0]) + "' (fill, nofill, fail-load or fail-show)";
        return false;
    }
    p.mode = *mode;
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            error = "'" + std::string(part) + "' is not KEY=VALUE";
            return false;
        }
        // The split is at the first equals sign, so "after=3=4" has the value "3=4", which the
        // number parser refuses.
        std::string_view key = part.substr(0, eq), value = part.substr(eq + 1);
        if (key == "settle") {
            auto s = SettleFromText(value);
            if (!s) {
                error = "unknown settle '" + std::string(value) + "' (complete, close, fail-show or manual)";
                return false;
            }
            p.settle = *s;
            continue;
        }
        // The numeric settings share one parse and check through a pointer into the copy p. When a
        // key is repeated, the last value wins.
        double* target = key == "init"        ? &p.initDelay
                         : key == "fill-time" ? &p.fillTime
                         : key == "after"     ? &p.settleAfter
                         : key == "revenue"   ? &p.revenue
                                              : nullptr;
        if (!target) {
            error = "unknown ad setting '" + std::string(key) + "' (init, fill-time, settle, after, revenue)";
            return false;
        }
        auto v = NumberFromText(value);
        if (!v) {
            error = "'" + std::string(key) + "' needs a number of seconds of at least 0, not '" +
                    std::string(value) + "'";
            return false;
        }
        *target = *v;
    }
    // Reached only when every piece was valid; this is the one place where the caller's policy
    // changes.
    policy = p;
    return true;
}

bool AdPolicyFromJson(const nlohmann::ordered_json& json, AdPolicy& policy, std::string& error) {
    if (!json.is_object()) {
        error = "the ad policy must be a JSON object";
        return false;
    }
    // Starting from the caller's values is what lets absent members keep them; an empty object
    // succeeds and changes nothing.
    AdPolicy p = policy;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        if (key == "mode" || key == "settle") {
            if (!v.is_string()) {
                error = "'" + key + "' must be a text";
                return false;
            }
            const std::string t = v.get<std::string>();
            if (key == "mode") {
                auto m = ModeFromText(t);
                if (!m) {
                    error = "unknown ad mode '" + t + "'";
                    return false;
                }
                p.mode = *m;
            } else {
                auto s = SettleFromText(t);
                if (!s) {
                    error = "unknown settle '" + t + "'";
                    return false;
                }
                p.settle = *s;
            }
            continue;
        }
        double* target = key == "initDelay"     ? &p.initDelay
                         : key == "fillTime"    ? &p.fillTime
                         : key == "settleAfter" ? &p.settleAfter
                         : key == "revenue"     ? &p.revenue
                                                : nullptr;
        // An unknown member fails the whole read instead of being skipped, so a misspelt name is
        // reported.
        if (!target) {
            error = "unknown ad policy member '" + key + "'";
            return false;
        }
        // The type test has to come first, because get<double> throws on a value such as a text.
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0) {
            error = "'" + key + "' must be a number of at least 0";
            return false;
        }
        *target = v.get<double>();
    }
    policy = p;
    return true;
}

// The member names must match those AdPolicyFromJson accepts, since it refuses any other. Each
// inner pair starts with a text, which makes the JSON library build an object here and not an
// array.
nlohmann::ordered_json AdPolicyToJson(const AdPolicy& p) {
    return {{"mode", AdFillModeName(p.mode)},   {"initDelay", p.initDelay},     {"fillTime", p.fillTime},
            {"settle", AdSettleName(p.settle)}, {"settleAfter", p.settleAfter}, {"revenue", p.revenue}};
}

// Every setting is written, even one at its default, so reading the text back does not depend on
// the policy it is read into. A default policy begins "fill,init=1,fill-time=0.5".
std::string AdPolicyArg(const AdPolicy& p) {
    return std::string(AdFillModeName(p.mode)) + ",init=" + Num(p.initDelay) +
           ",fill-time=" + Num(p.fillTime) + ",settle=" + AdSettleName(p.settle) +
           ",after=" + Num(p.settleAfter) + ",revenue=" + Num(p.revenue);
}

}  // namespace td
