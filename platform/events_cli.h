// `tallydash events [--profile DIR] [--json]`: a summary of the event store in the profile
// folder: per level the starts, completions and failures; ad events by type and action;
// errors; ad-revenue reports; attribution starts. An empty profileDir means the default
// profile folder. Returns 0, or 1 (with the reason on err) when there is no readable store.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "platform/event_store.h"

namespace td {

int RunEventsCommand(const std::string& profileDir, bool json, std::ostream& out, std::ostream& err);

// The summary itself, for the command and its tests.
struct EventSummary {
    struct Level {
        int level = 0;
        int starts = 0, completions = 0, failures = 0;
    };
    struct AdCount {
        std::string type, action;
        int count = 0;
    };
    struct ErrorCount {
        std::string severity, message;
        int count = 0;
    };
    struct RevenueCount {
        std::string source, placement;
        int count = 0;
    };
    size_t events = 0;
    size_t sessions = 0;
    std::vector<Level> levels;          // by level number
    std::vector<AdCount> ads;           // by type, then the action's place in the ad funnel
    std::vector<ErrorCount> errors;     // in order of first appearance
    std::vector<RevenueCount> revenue;  // in order of first appearance
    int attributionStarts = 0;
};
EventSummary Summarize(const std::vector<EventRecord>& events);

}  // namespace td
