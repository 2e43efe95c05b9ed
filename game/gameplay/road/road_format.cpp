/*
 * Reads the line-based text of a road into a RoadDesc, or throws one error that lists what is
 * wrong with it. Run cuts the text into lines and words, and Handle sends each line by its keyword
 * to a header check, a row of gates or a single element. Problems are collected, not thrown at
 * once, so that one pass shows an author several mistakes. Checks that need the whole text, such
 * as distances against the length, wait for Finish. An element may be stored despite a recorded
 * problem, since any problem keeps the description from being returned.
 */
#include "game/gameplay/road/road_format.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/core/number_text.h"

namespace td {

// The names equal the keywords of the road text, so messages speak the author's language; the
// builder also uses them for object names.
const char* RoadElementKindName(RoadElementKind kind) {
    switch (kind) {
        case RoadElementKind::Gate:
            return "gate";
        case RoadElementKind::Obstacle:
            return "obstacle";
        case RoadElementKind::Plate:
            return "plate";
        case RoadElementKind::Hammers:
            return "hammers";
        case RoadElementKind::Windmill:
            return "windmill";
        case RoadElementKind::Star:
            return "star";
        case RoadElementKind::Character:
            return "character";
        case RoadElementKind::Marker:
            return "marker";
    }
    return "?";
}

namespace {

// Speeds a bare motion flag stands for, steps per frame.
constexpr float kDefaultMove = 0.02f;
constexpr float kDefaultSpin = 2.0f;
constexpr float kDefaultOrbit = 1.0f;

// The characters are checked by hand first so that forms such as "1e3", "inf" or "nan" are
// refused, while "-2", ".5" and "5." pass. A plus is stepped over before the conversion, and the
// whole word must be used up.
bool ParseNumber(const std::string& s, float& out) {
    if (s.empty()) return false;
    // Plain decimal notation only: an optional sign, digits, an optional fraction.
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digits = false, dot = false;
    for (size_t k = i; k < s.size(); ++k) {
        if (s[k] >= '0' && s[k] <= '9')
            digits = true;
        else if (s[k] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    if (!digits) return false;
    const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, ec] = FloatFromChars(begin, s.data() + s.size(), out);
    // A number too large for a float fails here, so callers can compare the result with their
    // limits without meeting infinity or NaN.
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// A decimal integer: digits only (no sign, no fraction), within int range.
bool ParseDecimal(const std::string& s, int& out) {
    // Needed because the loop below accepts an empty word. A number beyond int, such as
    // 99999999999, passes the loop and is refused by from_chars.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Stream output keeps messages short: 20 prints as "20" where std::to_string would give
// "20.000000".
std::string Fmt(float v) {
    std::ostringstream ss;
    ss << v;
    return ss.str();
}

// One line after splitting, not yet checked for meaning. For elements args[0] is the distance, and
// the keyword itself is not among the args.
struct Line {
    int number = 0;
    std::string keyword;
    std::vector<std::string> args;                             // positional, in order
    std::vector<std::pair<std::string, std::string>> options;  // key=value (value may be empty)
};

// Good for one text: Run moves the finished description out at the end, which leaves the Parser
// empty.
class Parser {
  public:
    explicit Parser(std::string name) : m_name(std::move(name)) {}

    RoadDesc Run(const std::string& text) {
        m_desc.name = m_name;
        // Editors may save a byte-order mark and old-style line ends; neither is part of a line.
        std::string body = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
        for (size_t i = 0; i < body.size(); ++i)
            if (body[i] == '\r') {
                // A CR before an LF is dropped and a lone CR becomes an LF, so line numbers match
                // what an editor shows for any of the three styles.
                if (i + 1 < body.size() && body[i + 1] == '\n') body.erase(i, 1);
                else body[i] = '\n';
            }
        std::istringstream in(body);
        std::string raw;
        int number = 0;
        while (std::getline(in, raw)) {
            ++number;
            // Everything from the first # is a comment. The line has been counted already, so
            // comments do not shift the numbers in messages.
            if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
            Line line;
            line.number = number;
            std::istringstream words(raw);
            std::string w;
            while (words >> w) {
                // The first word is the keyword even if it holds an equals sign, so a line
                // starting with "x=1" is reported as an unknown element.
                if (line.keyword.empty()) {
                    line.keyword = w;
                } else if (auto eq = w.find('='); eq != std::string::npos) {
                    // Splits at the first equals sign. "move=" leaves an empty value and so means
                    // the same as a bare "move".
                    line.options.emplace_back(w.substr(0, eq), w.substr(eq + 1));
                } else if (w == "move" || w == "spin" || w == "orbit") {
                    // A motion flag on its own: the default speed.
                    line.options.emplace_back(w, "");
                } else {
                    line.args.push_back(w);
                }
            }
            if (!line.keyword.empty()) Handle(line);
            // Checked after each line, so a row of gates can overshoot the limit by a few before
            // reading stops. The recorded problem still makes the road fail.
            if (m_desc.elements.size() > RoadDesc::kMaxElements) {
                Problem(number, "more than " + std::to_string(RoadDesc::kMaxElements) +
                                    " elements (the limit of a road); the rest of the file is not read");
                break;
            }
        }
        // Runs even when reading stopped early, so a missing header line is reported along with
        // the rest.
        Finish();
        if (m_problemCount > 0) {
            std::string message = m_name + ".road: " + std::to_string(m_problemCount) + " problem" +
                                  (m_problemCount == 1 ? "" : "s") + ": ";
            for (size_t i = 0; i < m_problems.size(); ++i) message += (i ? "; " : "") + m_problems[i];
            // The count includes problems that were not kept, so the difference is what the
            // message leaves out.
            if (m_problemCount > m_problems.size())
                message += "; and " + std::to_string(m_problemCount - m_problems.size()) + " more";
            throw RoadFormatError(message, m_problems);
        }
        return std::move(m_desc);
    }

  private:
    // Only the first few problems are kept: a file of a million bad lines is one short message.
    void Problem(int line, const std::string& what) { Keep(m_name + ".road line " + std::to_string(line) + ": " + what); }
    void Problem(const std::string& what) { Keep(m_name + ".road: " + what); }
    void Keep(std::string problem) {
        // Counts first and compares after, which keeps exactly kMaxListedProblems entries while
        // the count goes on.
        if (++m_problemCount <= RoadDesc::kMaxListedProblems) m_problems.push_back(std::move(problem));
    }

    bool Header(const Line& l, const char* key) {
        // emplace leaves an existing entry alone, so the map holds the line of the first use. The
        // line is noted before its value is checked, which lets Finish tell a missing header from
        // a broken one.
        auto [it, fresh] = m_headerLines.emplace(key, l.number);
        if (!fresh) {
            Problem(l.number, std::string("a second '") + key + "' line (the first is line " +
                                  std::to_string(it->second) + ")");
            return false;
        }
        return true;
    }

    void Handle(const Line& l) {
        const std::string& k = l.keyword;
        if (k == "length") {
            if (!Header(l, "length")) return;
            if (l.args.size() != 1 || !l.options.empty())
                return Problem(l.number, "'length' takes one number");
            float v = 0;
            if (!ParseNumber(l.args[0], v))
                return Problem(l.number, "length '" + l.args[0] + "' is not a number");
            // Both ends are allowed. The value is stored only once it has passed, so a refused
            // length leaves the description without a valid one.
            if (v < 20 || v > 400) return Problem(l.number, "length " + l.args[0] + " is outside 20 to 400");
            m_desc.length = v;
            m_lengthLine = l.number;
        } else if (k == "sky") {
            if (!Header(l, "sky")) return;
            int v = 0;
            if (l.args.size() != 1 || !l.options.empty()) return Problem(l.number, "'sky' takes one index");
            // Only the upper end is tested, as ParseDecimal accepts no sign and the index cannot
            // be negative.
            if (!ParseDecimal(l.args[0], v) || v > 3)
                return Problem(l.number, "sky '" + l.args[0] + "' is not an index from 0 to 3");
            m_desc.sky = v;
        } else if (k == "boss") {
            if (!Header(l, "boss")) return;
            if (l.args.size() != 1) return Problem(l.number, "'boss' takes the boss's count");
            int v = 0;
            if (!ParseDecimal(l.args[0], v))
                return Problem(l.number, "boss count '" + l.args[0] + "' is not a decimal integer");
            if (v < 1 || v > 999)
                return Problem(l.number, "boss count " + l.args[0] + " is outside 1 to 999");
            m_desc.bossCount = v;
            // A wrong option does not end the loop, so each bad option of the line gets its own
            // message. The distance is stored only when it is valid.
            for (auto& [key, value] : l.options) {
                if (key != "at") {
                    Problem(l.number, "unknown option '" + key + "' for the boss (it takes at=)");
                    continue;
                }
                float d = 0;
                if (!ParseNumber(value, d) || d < 4 || d > 20)
                    Problem(l.number,
                            "boss at='" + value + "' is not a distance from 4 to 20 behind the finish");
                else
                    m_desc.bossDistance = d;
            }
        } else if (k == "start") {
            // Where the number waits for the run: a lane, so that running straight is a choice.
            if (!Header(l, "start")) return;
            if (l.args.size() != 1 || !l.options.empty())
                return Problem(l.number, "'start' takes one place: left, right, center or an x");
            float x = 0;
            // Read into a local first, because XValue may have written a value it then refuses;
            // the default start stays in that case.
            if (XValue(l.number, l.args[0], RoadDesc::kMaxStartX, x)) m_desc.startX = x;
        } else if (k == "gates") {
            Row(l);
        } else if (k == "gate") {
            Element(l, RoadElementKind::Gate);
        } else if (k == "obstacle") {
            Element(l, RoadElementKind::Obstacle);
        } else if (k == "plate") {
            Element(l, RoadElementKind::Plate);
        } else if (k == "hammers") {
            Element(l, RoadElementKind::Hammers);
        } else if (k == "windmill") {
            Element(l, RoadElementKind::Windmill);
        } else if (k == "star") {
            Element(l, RoadElementKind::Star);
        } else if (k == "character") {
            Element(l, RoadElementKind::Character);
        } else if (k == "marker") {
            Element(l, RoadElementKind::Marker);
        } else {
            Problem(l.number, "unknown element '" + k + "'");
        }
    }

    // The position along the road: checked against the length once the whole text is read.
    bool Distance(const Line& l, RoadElement& e) {
        if (l.args.empty()) {
            Problem(l.number,
                    std::string(RoadElementKindName(e.kind)) + " needs its distance from the start");
            return false;
        }
        // A sign is accepted here, so "-5" passes as a number and is refused in Finish together
        // with other distances outside the road.
        if (!ParseNumber(l.args[0], e.z)) {
            Problem(l.number, "distance '" + l.args[0] + "' is not a number");
            return false;
        }
        return true;
    }

    bool GateOp(int line, const std::string& op) {
        // The size test comes first, so a lone sign or an empty word never reaches the operand.
        // "+20", "x3", "/2" and "+?" pass this function; "20" and "-?" do not.
        if (op.size() < 2 || (op[0] != '+' && op[0] != '-' && op[0] != 'x' && op[0] != '/')) {
            Problem(line, "gate '" + op + "' must be a sign (+, -, x or /) followed by a number or ?");
            return false;
        }
        const std::string operand = op.substr(1);
        if (operand == "?") {
            if (op[0] == '-' || op[0] == '/') {
                Problem(line, "gate '" + op + "': a random operand goes only with + or x");
                return false;
            }
            return true;
        }
        int v = 0;
        if (!ParseDecimal(operand, v)) {
            Problem(line, "gate '" + op + "': operand '" + operand + "' is not a decimal integer or ?");
            return false;
        }
        // Starting at 1 keeps "x0" and "/0" out of a road, so no gate can wipe out the number or
        // divide by zero.
        if (v < 1 || v > 999) {
            Problem(line, "gate '" + op + "': the operand must be from 1 to 999");
            return false;
        }
        return true;
    }

    bool XValue(int line, const std::string& value, float limit, float& out) {
        // The words stand for the lane of a two-gate row, so "left" on an obstacle lines up with
        // the left gate.
        if (value == "left")
            out = -RoadDesc::kLane;
        else if (value == "right")
            out = RoadDesc::kLane;
        else if (value == "center" || value == "centre" || value == "middle")
            out = 0;
        else if (!ParseNumber(value, out)) {
            Problem(line, "x='" + value + "' is not left, right, center or a number");
            return false;
        }
        // The named places go through the same limit as numbers. On failure the output may already
        // hold the refused value, so callers must not use it after a false.
        if (std::abs(out) > limit) {
            Problem(line, "x=" + value + " is off the road (at most " + Fmt(limit) + " from the centre)");
            return false;
        }
        return true;
    }

    bool Range(int line, const std::string& key, const std::string& value, float lo, float hi, float& out) {
        // Both limits are included, and out may be overwritten even when the result is false; the
        // callers then drop the element or the local value.
        if (!ParseNumber(value, out) || out < lo || out > hi) {
            Problem(line, key + "='" + value + "' is not a number from " + Fmt(lo) + " to " + Fmt(hi));
            return false;
        }
        return true;
    }

    bool IntRange(int line, const std::string& what, const std::string& value, int lo, int hi, int& out) {
        // Text that is no integer and a value out of range give different messages, where Range
        // covers both with one.
        if (!ParseDecimal(value, out)) {
            Problem(line, what + " '" + value + "' is not a decimal integer");
            return false;
        }
        if (out < lo || out > hi) {
            Problem(line,
                    what + " " + value + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
            return false;
        }
        return true;
    }

    // move / spin / orbit, bare or with a speed.
    bool Motion(int line, const std::string& key, const std::string& value, RoadMotion& m) {
        // The result says whether the key was a motion, not whether its value was good. A bad
        // speed is reported, leaves the flag off and still returns true, so the caller does not go
        // on to treat the key as something else.
        float speed = 0;
        auto read = [&](float def, float hi) {
            if (value.empty()) {
                speed = def;
                return true;
            }
            // The lower limit just above zero refuses a motion that would stand still. The upper
            // one differs: 0.2 for move, 20 for spin and orbit.
            return Range(line, key, value, 0.0001f, hi, speed);
        };
        if (key == "move") {
            if (!read(kDefaultMove, 0.2f)) return true;
            m.move = true;
            m.moveSpeed = speed;
        } else if (key == "spin") {
            if (!read(kDefaultSpin, 20)) return true;
            m.spin = true;
            m.spinSpeed = speed;
        } else if (key == "orbit") {
            if (!read(kDefaultOrbit, 20)) return true;
            m.orbit = true;
            m.orbitSpeed = speed;
        } else {
            return false;
        }
        return true;
    }

    void Row(const Line& l) {
        // Carries what the gates of the row have in common: kind, line, distance and the random
        // range. Each gate starts as a copy of it.
        RoadElement proto;
        proto.kind = RoadElementKind::Gate;
        proto.line = l.number;
        if (!Distance(l, proto)) return;
        // Cannot wrap below zero, since Distance has made sure that there is at least one
        // argument.
        const size_t ops = l.args.size() - 1;
        if (ops != 2 && ops != 3)
            return Problem(l.number,
                           "a row of gates has two or three operations, found " + std::to_string(ops));
        bool ok = true, random = false;
        for (size_t i = 1; i < l.args.size(); ++i) {
            // GateOp stands before the && so that it runs for every operation, and two bad gates
            // in a row give two messages.
            ok = GateOp(l.number, l.args[i]) && ok;
            // Only "+?" takes a range; "x?" is a valid operation but does not make min= or max=
            // acceptable.
            random = random || l.args[i] == "+?";
        }
        for (auto& [key, value] : l.options) {
            if (key == "min" || key == "max") {
                int v = 0;
                if (!IntRange(l.number, key, value, 0, 999, v))
                    ok = false;
                else
                    (key == "min" ? proto.randMin : proto.randMax) = v;
                if (!random) {
                    Problem(l.number, key + "= goes only with a '+?' gate");
                    ok = false;
                }
            } else {
                Problem(l.number, "unknown option '" + key + "' for a row of gates (it takes min= and max=)");
                ok = false;
            }
        }
        // Compared after all options, so the order of min= and max= on the line does not matter,
        // and a single one is checked against the other's default.
        if (proto.randMin >= proto.randMax) {
            Problem(l.number, "min=" + std::to_string(proto.randMin) +
                                  " must be below max=" + std::to_string(proto.randMax));
            ok = false;
        }
        // The row is all or nothing: one bad gate or option keeps the whole row out.
        if (!ok) return;
        const float lane = ops == 2 ? RoadDesc::kLane : RoadDesc::kLane3;
        const float width = ops == 2 ? 1.4f : 0.9f;
        for (size_t i = 1; i < l.args.size(); ++i) {
            RoadElement e = proto;
            e.op = l.args[i];
            e.width = width;
            // Two gates stand at -kLane and +kLane. With three, the index runs 1, 2, 3 and gives
            // -kLane3, 0 and +kLane3. Pushing them in this order keeps the row going from left to
            // right.
            e.x = ops == 2 ? (i == 1 ? -lane : lane) : lane * float(int(i) - 2);
            m_desc.elements.push_back(e);
        }
    }

    void Element(const Line& l, RoadElementKind kind) {
        RoadElement e;
        e.kind = kind;
        e.line = l.number;
        if (!Distance(l, e)) return;
        const std::string what = RoadElementKindName(kind);
        // Counts the distance too, so 1 means that the element takes nothing else by position.
        size_t wantArgs = 1;
        bool ok = true;
        // Positional arguments after the distance.
        switch (kind) {
            case RoadElementKind::Gate:
                wantArgs = 2;
                e.width = 1.4f;
                // The number of arguments is checked only after the switch, so each case guards
                // its own access; a missing value gets the usage message there.
                if (l.args.size() >= 2) {
                    ok = GateOp(l.number, l.args[1]);
                    e.op = l.args[1];
                }
                break;
            case RoadElementKind::Obstacle:
                wantArgs = 2;
                e.width = 1.2f;
                if (l.args.size() >= 2 && !ParseDecimal(l.args[1], e.damage)) {
                    Problem(l.number, "obstacle damage '" + l.args[1] + "' is not a decimal integer");
                    ok = false;
                } else if (l.args.size() >= 2 && (e.damage < 1 || e.damage > 999)) {
                    Problem(l.number, "obstacle damage " + l.args[1] + " is outside 1 to 999");
                    ok = false;
                }
                break;
            case RoadElementKind::Plate:
                wantArgs = 2;
                if (l.args.size() >= 2) ok = IntRange(l.number, "plate number", l.args[1], 1, 999, e.number);
                break;
            case RoadElementKind::Hammers:
                wantArgs = 2;
                e.damage = 5;
                // Hammers have no x= option, so this fixed offset to the left holds for each of
                // them.
                e.x = -1.9f;
                if (l.args.size() >= 2) ok = IntRange(l.number, "hammer count", l.args[1], 1, 6, e.count);
                break;
            case RoadElementKind::Windmill:
                e.damage = 3;
                break;
            case RoadElementKind::Star:
                e.y = 2.0f;
                break;
            case RoadElementKind::Character:
                e.x = 2.4f;
                break;
            case RoadElementKind::Marker:
                break;
        }
        // Too few and too many values both end here. The options are then not looked at, since the
        // line's meaning is in doubt.
        if (l.args.size() != wantArgs) {
            static const std::map<RoadElementKind, const char*> usage = {
                {RoadElementKind::Gate, "gate DISTANCE OPERATION"},
                {RoadElementKind::Obstacle, "obstacle DISTANCE DAMAGE"},
                {RoadElementKind::Plate, "plate DISTANCE NUMBER"},
                {RoadElementKind::Hammers, "hammers DISTANCE COUNT"},
                {RoadElementKind::Windmill, "windmill DISTANCE"},
                {RoadElementKind::Star, "star DISTANCE"},
                {RoadElementKind::Character, "character DISTANCE"},
                {RoadElementKind::Marker, "marker DISTANCE"},
            };
            // at() throws for a kind that is not in the table, so a new element kind needs an
            // entry here and in the table of allowed options below.
            Problem(l.number, std::string("expected '") + usage.at(kind) + "' and options, found " +
                                  std::to_string(l.args.size()) + " value" + (l.args.size() == 1 ? "" : "s"));
            return;
        }

        // Options allowed per element.
        static const std::map<RoadElementKind, std::set<std::string>> allowed = {
            {RoadElementKind::Gate, {"x", "min", "max", "width", "move", "spin", "orbit"}},
            {RoadElementKind::Obstacle, {"x", "width", "move", "spin", "orbit"}},
            {RoadElementKind::Plate, {"travel", "time"}},
            {RoadElementKind::Hammers, {"dmg", "gap"}},
            {RoadElementKind::Windmill, {"x", "dmg"}},
            {RoadElementKind::Star, {"x", "y", "spin"}},
            {RoadElementKind::Character, {"x"}},
            {RoadElementKind::Marker, {"x"}},
        };
        const auto& keys = allowed.at(kind);
        const bool prop = kind == RoadElementKind::Star || kind == RoadElementKind::Character;
        std::set<std::string> seen;
        for (auto& [key, value] : l.options) {
            if (!keys.count(key)) {
                std::string list;
                // The set is sorted, so the list in the message is alphabetical: for hammers it
                // reads "dmg=, gap=".
                for (auto& k2 : keys) list += (list.empty() ? "" : ", ") + k2 + "=";
                Problem(l.number, "unknown option '" + key + "' for " +
                                      (kind == RoadElementKind::Obstacle ? "an " : "a ") + what +
                                      " (it takes " + list + ")");
                ok = false;
                continue;
            }
            // The first value stays in force and the second is only reported. Unknown keys have
            // been turned away before this and do not enter the set.
            if (!seen.insert(key).second) {
                Problem(l.number, "option '" + key + "' is given twice");
                ok = false;
                continue;
            }
            // Keys not allowed for this kind are already gone, so a star can reach this with spin
            // but not with move or orbit.
            if (Motion(l.number, key, value, e.motion)) continue;
            if (key == "x") {
                // Stars and characters may stand up to 6 from the centre, beside the road; a
                // windmill may go to 1.6, and the rest to 1.5.
                ok = XValue(l.number, value, prop ? 6.0f : (kind == RoadElementKind::Windmill ? 1.6f : 1.5f),
                            e.x) &&
                     ok;
            } else if (key == "y") {
                // As in the other branches, the check runs before ok is looked at, so an earlier
                // mistake does not hide this one.
                ok = Range(l.number, key, value, 0, 6, e.y) && ok;
            } else if (key == "width") {
                ok = Range(l.number, key, value, 0.4f, 3.0f, e.width) && ok;
            } else if (key == "travel") {
                ok = Range(l.number, key, value, 1, 8, e.travel) && ok;
            } else if (key == "time") {
                ok = Range(l.number, key, value, 0.3f, 5, e.time) && ok;
            } else if (key == "gap") {
                ok = Range(l.number, key, value, 0.8f, 4, e.gap) && ok;
            } else if (key == "dmg") {
                ok = IntRange(l.number, what + " damage", value, 1, 999, e.damage) && ok;
            } else if (key == "min" || key == "max") {
                int v = 0;
                if (IntRange(l.number, key, value, 0, 999, v))
                    (key == "min" ? e.randMin : e.randMax) = v;
                else
                    ok = false;
                // The operation is known by now because positional values were read before the
                // options.
                if (e.op != "+?") {
                    Problem(l.number, key + "= goes only with a '+?' gate");
                    ok = false;
                }
            }
        }
        // Waits until both ends may have been given. Equal values are refused too, so min=5 max=5
        // is a problem.
        if (kind == RoadElementKind::Gate && e.randMin >= e.randMax) {
            Problem(l.number,
                    "min=" + std::to_string(e.randMin) + " must be below max=" + std::to_string(e.randMax));
            ok = false;
        }
        if (ok) m_desc.elements.push_back(e);
    }

    void Finish() {
        // An accepted length is at least 20, so a value of 0 or less means that no good length
        // line was read. The message is added only if there was none at all.
        if (m_desc.length <= 0) {
            if (!m_headerLines.count("length")) Problem("no 'length' line");
            // A broken length line has been reported; distances cannot be checked against it.
        } else {
            for (auto& e : m_desc.elements) {
                // Markers count as props here, though not for the sideways limit in Element.
                const bool prop = e.kind == RoadElementKind::Star || e.kind == RoadElementKind::Character ||
                                  e.kind == RoadElementKind::Marker;
                const float first = prop ? 0.0f : RoadDesc::kMinStart;
                // On a road of length 100 a gate must stand between kMinStart and 98, while a star
                // may stand anywhere from 0 to 100.
                const float last = prop ? m_desc.length : m_desc.length - 2.0f;
                if (e.z < first || e.z > last)
                    Problem(e.line, std::string(RoadElementKindName(e.kind)) + " at " + Fmt(e.z) +
                                        " is outside the road (" + Fmt(first) + " to " + Fmt(last) +
                                        " for a road of length " + Fmt(m_desc.length) + ")");
                // The distance belongs to the first hammer. Four of them from 90 with a gap of 3
                // end at 99, past the last allowed 98 on a road of 100, although the first one is
                // fine.
                if (e.kind == RoadElementKind::Hammers &&
                    e.z + float(e.count - 1) * e.gap > m_desc.length - 2.0f)
                    Problem(e.line, "the last of the hammers would stand past the finish");
            }
        }
        // A boss line with a bad count is in the map and has been reported, so it is not called
        // missing as well.
        if (!m_headerLines.count("boss")) Problem("no 'boss' line");
    }

    std::string m_name;
    RoadDesc m_desc;
    std::vector<std::string> m_problems;  // the first kMaxListedProblems
    // Goes on counting past the kept entries; any value above 0 makes Run throw.
    size_t m_problemCount = 0;
    // Header keyword to the line of its first use, for the message about a second one and for the
    // missing-header checks in Finish.
    std::map<std::string, int> m_headerLines;
    int m_lengthLine = 0;
};

}  // namespace

// The name goes into the description and, with ".road" added, in front of each message, so it is
// passed without the extension. Throws RoadFormatError if the text has any problem; there is no
// partial result.
RoadDesc ParseRoad(const std::string& text, const std::string& name) {
    return Parser(name).Run(text);
}

}  // namespace td
