/*
 * Reads a profile's event store, condenses its rows into counts and prints them as text or JSON.
 * RunEventsCommand loads all rows, passes them to Summarize and hands the result to one of two
 * printers. Summarize alone knows which field of a row means what for each kind; the printers see
 * just the finished EventSummary, so a new count needs a change there and in both printers.
 */
#include "platform/events_cli.h"

#include <algorithm>
#include <charconv>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/prefs/player_prefs.h"

namespace td {
namespace {

// The whole text must be a number that fits an int: "12" gives 12, while "12a", " 12", "+12" and
// an empty text give nothing.
std::optional<int> ParseLevel(const std::optional<std::string>& t) {
    if (!t || t->empty()) return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(t->data(), t->data() + t->size(), v);
    if (ec != std::errc() || end != t->data() + t->size()) return std::nullopt;
    return v;
}

// Gives the position of an action in the listed order; an unknown one gets 6 and so sorts after
// the six known ones.
int ActionRank(const std::string& a) {
    static const char* order[] = {"Request", "Loaded", "Show", "FailedShow", "RewardReceived", "Clicked"};
    for (int i = 0; i < 6; ++i)
        if (a == order[i]) return i;
    return 6;
}

}  // namespace

EventSummary Summarize(const std::vector<EventRecord>& events) {
    EventSummary s;
    s.events = events.size();
    std::set<int64_t> sessions;
    std::map<int, EventSummary::Level> levels;
    for (const EventRecord& e : events) {
        // Done before the kind is looked at, so rows that are skipped below still count towards
        // the sessions.
        sessions.insert(e.session);
        if (e.kind == "progression") {
            // A Start row carries its level in score, the other progression rows as text in text3.
            // A Start with score 7 and a Complete with text3 "7" thus meet in the same entry. A
            // row without a usable level is left out of the levels but stays in the event total.
            std::optional<int> level = e.name == "Start"
                                           ? (e.score ? std::optional<int>(int(*e.score)) : std::nullopt)
                                           : ParseLevel(e.text3);
            if (!level) continue;
            // Creates the entry on first use, so a level whose rows have some other status is
            // still listed, with none of the three counts raised.
            EventSummary::Level& l = levels[*level];
            l.level = *level;
            if (e.name == "Start")
                ++l.starts;
            else if (e.name == "Complete")
                ++l.completions;
            else if (e.name == "Fail")
                ++l.failures;
        } else if (e.kind == "ad") {
            // An absent type and an empty one are counted together. New pairs are added at the
            // end; errors and revenue work the same way and, unlike ads, keep that order of first
            // appearance in the output.
            const std::string type = e.text1.value_or("");
            auto it = std::find_if(s.ads.begin(), s.ads.end(), [&](const EventSummary::AdCount& a) {
                return a.type == type && a.action == e.name;
            });
            if (it == s.ads.end())
                s.ads.push_back({type, e.name, 1});
            else
                ++it->count;
        } else if (e.kind == "error") {
            const std::string msg = e.text1.value_or("");
            auto it = std::find_if(s.errors.begin(), s.errors.end(), [&](const EventSummary::ErrorCount& x) {
                return x.severity == e.name && x.message == msg;
            });
            if (it == s.errors.end())
                s.errors.push_back({e.name, msg, 1});
            else
                ++it->count;
        } else if (e.kind == "ad_revenue") {
            const std::string placement = e.text1.value_or("");
            auto it =
                std::find_if(s.revenue.begin(), s.revenue.end(), [&](const EventSummary::RevenueCount& x) {
                    return x.source == e.name && x.placement == placement;
                });
            if (it == s.revenue.end())
                s.revenue.push_back({e.name, placement, 1});
            else
                ++it->count;
        } else if (e.kind == "attribution_start") {
            ++s.attributionStarts;
        }
    }
    s.sessions = sessions.size();
    // The map is ordered by its key, so the levels come out ascending.
    for (auto& [n, l] : levels) s.levels.push_back(l);
    // Stable, so unknown actions, which share one rank, stay in the order they first appeared:
    // Foo, Show, Bar, Request of one type becomes Request, Show, Foo, Bar.
    std::stable_sort(s.ads.begin(), s.ads.end(),
                     [](const EventSummary::AdCount& a, const EventSummary::AdCount& b) {
                         if (a.type != b.type) return a.type < b.type;
                         return ActionRank(a.action) < ActionRank(b.action);
                     });
    return s;
}

namespace {

void PrintText(const std::string& file, const EventSummary& s, std::ostream& out) {
    out << "Event store: " << file << " (" << s.events << " events, " << s.sessions << " sessions)\n";
    if (s.events == 0) {
        out << "No events recorded.\n";
        return;
    }
    out << "\nLevels\n";
    if (s.levels.empty())
        out << "  none\n";
    else {
        // A width applies to the next value only, but left and right stay set on the stream, so
        // each line switches back to right. The widths here must match those of the rows below; a
        // longer value is not cut and pushes its line out of step.
        out << "  " << std::left << std::setw(8) << "level" << std::right << std::setw(8) << "starts"
            << std::setw(13) << "completions" << std::setw(10) << "failures"
            << "\n";
        for (auto& l : s.levels)
            out << "  " << std::left << std::setw(8) << l.level << std::right << std::setw(8) << l.starts
                << std::setw(13) << l.completions << std::setw(10) << l.failures << "\n";
    }
    out << "\nAd events\n";
    if (s.ads.empty()) out << "  none\n";
    for (auto& a : s.ads)
        out << "  " << std::left << std::setw(15) << a.type << std::setw(16) << a.action << std::right
            << std::setw(6) << a.count << "\n";
    out << "\nErrors\n";
    if (s.errors.empty()) out << "  none\n";
    for (auto& e : s.errors)
        out << "  " << std::setw(5) << e.count << "  " << e.severity << "  " << e.message << "\n";
    out << "\nRevenue reports\n";
    if (s.revenue.empty()) out << "  none\n";
    for (auto& r : s.revenue)
        out << "  " << std::left << std::setw(15) << r.source << std::setw(16) << r.placement << std::right
            << std::setw(6) << r.count << "\n";
    out << "\nAttribution starts: " << s.attributionStarts << "\n";
}

void PrintJson(const std::string& file, const EventSummary& s, std::ostream& out) {
    using J = nlohmann::ordered_json;
    J j{{"store", file}, {"events", s.events}, {"sessions", s.sessions}};
    // Created as arrays so that an empty list is written as [] and not as null.
    J levels = J::array(), ads = J::array(), errors = J::array(), revenue = J::array();
    for (auto& l : s.levels)
        levels.push_back({{"level", l.level},
                          {"starts", l.starts},
                          {"completions", l.completions},
                          {"failures", l.failures}});
    for (auto& a : s.ads) ads.push_back({{"type", a.type}, {"action", a.action}, {"count", a.count}});
    for (auto& e : s.errors)
        errors.push_back({{"severity", e.severity}, {"message", e.message}, {"count", e.count}});
    for (auto& r : s.revenue)
        revenue.push_back({{"source", r.source}, {"placement", r.placement}, {"count", r.count}});
    j["levels"] = levels;
    j["ads"] = ads;
    j["errors"] = errors;
    j["revenue"] = revenue;
    j["attributionStarts"] = s.attributionStarts;
    // Rows are written by other programs too; text that is not UTF-8 is shown with its damaged
    // bytes replaced.
    out << j.dump(2, ' ', false, J::error_handler_t::replace) << "\n";
}

}  // namespace

int RunEventsCommand(const std::string& profileDir, bool json, std::ostream& out, std::ostream& err) {
    const std::string file = EventStore::FileIn(profileDir.empty() ? DefaultProfileDir() : profileDir);
    std::vector<EventRecord> events;
    std::string error;
    // A store that cannot be read ends with 1 and a message on err, and nothing goes to out. A
    // readable store without events is a success and returns 0.
    if (!EventStore::ReadAll(file, events, error)) {
        err << "tallydash events: " << error << "\n";
        return 1;
    }
    const EventSummary s = Summarize(events);
    if (json)
        PrintJson(file, s, out);
    else
        PrintText(file, s, out);
    return 0;
}

}  // namespace td
