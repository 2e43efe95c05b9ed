/*
 * Simulates a player's career road by road and judges how well its balance follows the intended
 * curve. Play carries the starting number and coins from one road to the next: it shops, has the
 * runner play the road in several ways, pays out the winnings and passes the result to Check.
 * Check compares that record with the margin bands and the starting-number curve defined here.
 * Plot draws the finished records as an SVG chart, using the same bands.
 */
#include "game/gameplay/autopilot/career.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "game/data/upgrade_rules.h"

namespace td {

namespace {

// Roads meant to be easier: they get a higher margin band and may be won without steering.
constexpr int kBreathers[] = {7, 13, 17, 23, 31, 41, 51};

// The target margin ratio of an ordinary road: generous at road 4, close at road 60.
double Target(int road) {
    if (road <= 3) return 2.0;
    // Falls in a straight line from 1.9 at road 4 to 1.2 at road 60 and stays there. Road 32 gives
    // 1.9 - 0.7 * 28 / 56 = 1.55.
    return 1.9 - 0.7 * double(std::min(road, 60) - 4) / 56.0;
}
// Scales only the part of the ratio above 1, where finish and boss are equal, so the result stays
// above 1 for any target above 1 and positive k. Above(1.55, 0.6) is 1 + 0.6 * 0.55 = 1.33.
double Above(double target, double k) {
    return 1 + k * (target - 1);
}

std::string Fixed(double v, int digits = 2) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", digits, v);
    return b;
}

// The first reason that fits wins, so the two numbers appear only for a run that finished and was
// not used up.
std::string Against(const RoadRun& r) {
    if (r.failed) return "used up on the road";
    if (!r.finished) return "does not reach the boss";
    return std::to_string(r.finishNumber) + " against " + std::to_string(r.bossCount);
}

// The starting number of the reference career, at least, one entry per five roads from road 1.
constexpr int kCurve[] = {1, 1, 3, 4, 6, 8, 9, 11, 12, 13, 14, 16};

}  // namespace

bool IsBreather(int road) {
    return std::find(std::begin(kBreathers), std::end(kBreathers), road) != std::end(kBreathers);
}

MarginBand CareerBand(int road) {
    MarginBand b;
    const double t = Target(road);
    if (road <= 3) {
        b = {t, 1.6, 3.0};
    } else if (IsBreather(road)) {
        // Above the band of the road before it (the harder neighbour), well clear of a close war.
        b.lo = Above(Target(road - 1), 1.5);
        // Road 31 has t = 1.5625, which gives a target of 2.2375 and a top of 3.25. Its lower edge
        // comes from road 30: Above(1.575, 1.5) = 1.8625, exactly where that road's ordinary band
        // ends.
        b.target = Above(t, 2.2);
        b.hi = Above(t, 4.0);
    } else {
        // Road 32 gets 1.55, with 1.33 and 1.825 around it. The band narrows along with the target
        // on later roads.
        b = {t, Above(t, 0.6), Above(t, 1.5)};
    }
    return b;
}

bool MustWinWithoutSteering(int road) {
    return road >= 1 && road <= 3;
}

bool MayWinWithoutSteering(int road) {
    return MustWinWithoutSteering(road) || IsBreather(road);
}

int CurveStartNumber(int road) {
    // Integer division puts roads 1 to 5 on the first entry and 6 to 10 on the second. Road 56
    // reaches the last entry, 16, and the clamp below keeps later roads on it.
    int step = std::max(road - 1, 0) / 5;
    return kCurve[std::min<size_t>(size_t(step), std::size(kCurve) - 1)];
}

// Presses the upgrade until the number reaches kMaxStartNumber or a press raises nothing. Both
// number and coins are changed in place, which is how purchases carry over to the following roads.
std::vector<CareerPress> Career::Shop(int& number, int& coins, bool adsComplete) {
    std::vector<CareerPress> presses;
    while (number < kMaxStartNumber) {
        UpgradePress p = PressUpgrade(number, coins, adsComplete);
        // Recorded before number and coins are overwritten, because the entry holds the values
        // from both before and after the press. The press that raised nothing is recorded too, as
        // the last entry.
        presses.push_back({number, p.price, p.byAd, p.raised, coins, p.coins});
        number = p.number;
        coins = p.coins;
        if (!p.raised) break;
    }
    return presses;
}

std::vector<std::string> Career::Check(const CareerRoad& r, bool reference) {
    std::vector<std::string> problems;
    if (!r.best.finished || !r.won()) {
        std::string why = "the best path from " + std::to_string(r.start) + " loses: " + Against(r.best);
        // When the finishing numbers win but the simulated war does not, the generic reason would
        // mislead, so it is replaced.
        if (r.war.played && r.best.won() && !r.war.won()) why = "the war is lost though the numbers win it";
        problems.push_back(why);
    }
    if (!r.lowest.won()) problems.push_back("the best path from 1 loses: " + Against(r.lowest));
    // What follows measures against the reference curve, so a career played with other options is
    // held only to the two winnability checks above.
    if (!reference) return problems;
    // The ratio means something only for a finished run with a boss count to divide by; a run that
    // did not finish is already reported above.
    if (r.best.finished && r.best.bossCount > 0 && !r.band.Holds(r.ratio)) {
        problems.push_back("margin ratio " + Fixed(r.ratio) + (r.ratio < r.band.lo ? " below" : " above") +
                           " its band " + Fixed(r.band.lo) + "-" + Fixed(r.band.hi));
    }
    if (r.straight.won() && !MayWinWithoutSteering(r.road))
        problems.push_back("won without steering: " + Against(r.straight));
    if (!r.straight.won() && MustWinWithoutSteering(r.road))
        problems.push_back("not won without steering: " + Against(r.straight));
    // The curve is a lower bound only: starting with a higher number is not reported.
    if (r.start < CurveStartNumber(r.road))
        problems.push_back("starting number " + std::to_string(r.start) + " below the curve's " +
                           std::to_string(CurveStartNumber(r.road)));
    return problems;
}

std::vector<CareerRoad> Career::Play(LevelRunner& runner, const CareerOptions& o,
                                     const std::function<void(const CareerRoad&)>& onRoad) {
    std::vector<int> roads = o.roads;
    // An empty list of roads stands for the whole career, roads 1 to 60.
    if (roads.empty())
        for (int r = 1; r <= 60; ++r) roads.push_back(r);
    std::vector<CareerRoad> done;
    int number = std::clamp(o.startNumber, 1, kMaxStartNumber);
    int coins = std::max(o.startCoins, 0);
    int wins = 0;
    for (int road : roads) {
        CareerRoad c;
        c.road = road;
        c.coinsBefore = coins;
        // Shopping comes first, so the road is played with the number that earlier winnings have
        // just paid for.
        c.presses = Shop(number, coins, o.adsComplete);
        c.start = number;

        runner.SetSteering(true);
        c.best = runner.PlayRoad(road, number);
        // PlayWar is given neither road nor number, so it has to follow the best run directly,
        // before the next PlayRoad.
        if (o.playWar && c.best.finished) c.war = runner.PlayWar(o.warSeconds);
        // From a starting number of 1 the best run already is the lowest one, so it is reused
        // instead of played again.
        c.lowest = number == 1 ? c.best : runner.PlayRoad(road, 1);
        runner.SetSteering(false);
        c.straight = runner.PlayRoad(road, number);
        runner.SetSteering(true);

        // The cast keeps the fraction: 30 against 20 gives 1.5, where integer division would give
        // 1.
        if (c.best.bossCount > 0) c.ratio = double(c.best.finishNumber) / c.best.bossCount;
        c.band = CareerBand(road);
        int winnings = 0;
        // A war that was played decides the winnings, and a lost one pays nothing even if the
        // numbers would win. The formula is used only when no war was played. A road without
        // winnings does not end the career.
        if (c.war.played)
            winnings = c.war.won() ? c.war.margin : 0;
        else if (c.best.finished)
            winnings = LevelWinnings(c.best.finishNumber, c.best.bossCount);
        if (winnings > 0) {
            ++wins;
            // Counts paid wins, not roads: with fiveFoldEvery at 3, the third, sixth and ninth
            // wins are marked. Zero or less turns this off.
            c.fiveFold = o.fiveFoldEvery > 0 && wins % o.fiveFoldEvery == 0;
        }
        c.winnings = TakenWinnings(winnings, c.fiveFold, o.adsComplete);
        // Added in 64 bits and capped, since the plain int sum could overflow.
        coins = int(std::min<int64_t>(int64_t(coins) + c.winnings, INT32_MAX));
        c.coinsAfter = coins;
        // Check reads the runs, the war, the ratio and the band, so it comes after all of them are
        // filled in.
        c.problems = Check(c, o.Reference());
        done.push_back(c);
        if (onRoad) onRoad(done.back());
    }
    return done;
}

std::string Career::Plot(const std::vector<CareerRoad>& roads) {
    // Road on x; the margin ratio on the left axis (1.0 to 3.0, higher values drawn at the top
    // edge), the starting number on the right axis (0 to 20).
    const double W = 960, H = 520, left = 60, right = 60, top = 40, bottom = 50;
    const double pw = W - left - right, ph = H - top - bottom;
    const double rMin = 1.0, rMax = 3.0;
    // This range gives the axes something to show when there are no roads.
    int firstRoad = 1, lastRoad = 60;
    if (!roads.empty()) {
        firstRoad = roads.front().road;
        lastRoad = roads.front().road;
        for (auto& r : roads) {
            firstRoad = std::min(firstRoad, r.road);
            lastRoad = std::max(lastRoad, r.road);
        }
    }
    // At least 1, so a chart of a single road does not divide by zero.
    const double span = std::max(lastRoad - firstRoad, 1);
    auto X = [&](double road) { return left + pw * (road - firstRoad) / span; };
    // SVG y grows downward, hence the 1 minus. The plot is 430 high, so a ratio of 2.0 lands at 40
    // + 430 * 0.5 = 255.
    auto YR = [&](double ratio) { return top + ph * (1 - (std::clamp(ratio, rMin, rMax) - rMin) / (rMax - rMin)); };
    auto YS = [&](double start) { return top + ph * (1 - std::clamp(start, 0.0, 20.0) / 20.0); };
    std::string s;
    auto add = [&](const std::string& t) { s += t + "\n"; };
    add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(W, 0) + "\" height=\"" + Fixed(H, 0) +
        "\" font-family=\"sans-serif\" font-size=\"12\">");
    add("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
    add("<text x=\"" + Fixed(left, 0) +
        "\" y=\"24\" font-size=\"15\">Career: margin ratio (finish / boss) and starting number per road</text>");
    // The bands, one slice per road.
    for (auto& r : roads) {
        double x0 = X(r.road - 0.5), x1 = X(r.road + 0.5);
        // A slice reaches half a road to either side, so the first and last ones are cut at the
        // frame.
        x0 = std::max(x0, left);
        x1 = std::min(x1, left + pw);
        add("<rect x=\"" + Fixed(x0, 1) + "\" y=\"" + Fixed(YR(r.band.hi), 1) + "\" width=\"" + Fixed(x1 - x0, 1) +
            "\" height=\"" + Fixed(YR(r.band.lo) - YR(r.band.hi), 1) + "\" fill=\"" +
            (IsBreather(r.road) ? "#cde8d0" : "#dde6f3") + "\"/>");
    }
    // Axes and grid.
    for (double v = 1.0; v <= rMax + 1e-9; v += 0.25) {
        std::string y = Fixed(YR(v), 1);
        add("<line x1=\"" + Fixed(left, 0) + "\" y1=\"" + y + "\" x2=\"" + Fixed(left + pw, 0) + "\" y2=\"" + y +
            "\" stroke=\"" + (v == 1.0 ? "#c33" : "#eee") + "\"/>");
        add("<text x=\"" + Fixed(left - 6, 0) + "\" y=\"" + Fixed(YR(v) + 4, 1) + "\" text-anchor=\"end\">" +
            Fixed(v) + "</text>");
    }
    for (int v = 0; v <= 20; v += 5)
        add("<text x=\"" + Fixed(left + pw + 6, 0) + "\" y=\"" + Fixed(YS(v) + 4, 1) + "\" fill=\"#a60\">" +
            std::to_string(v) + "</text>");
    for (int road = firstRoad; road <= lastRoad; ++road)
        if (road == firstRoad || road % 5 == 0)
            add("<text x=\"" + Fixed(X(road), 1) + "\" y=\"" + Fixed(top + ph + 18, 1) +
                "\" text-anchor=\"middle\">" + std::to_string(road) + "</text>");
    add("<rect x=\"" + Fixed(left, 0) + "\" y=\"" + Fixed(top, 0) + "\" width=\"" + Fixed(pw, 0) + "\" height=\"" +
        Fixed(ph, 0) + "\" fill=\"none\" stroke=\"#888\"/>");
    add("<text x=\"" + Fixed(left + pw / 2, 0) + "\" y=\"" + Fixed(H - 10, 0) +
        "\" text-anchor=\"middle\">road</text>");
    add("<text x=\"14\" y=\"" + Fixed(top + ph / 2, 0) + "\" transform=\"rotate(-90 14 " + Fixed(top + ph / 2, 0) +
        ")\" text-anchor=\"middle\">margin ratio</text>");
    add("<text x=\"" + Fixed(W - 12, 0) + "\" y=\"" + Fixed(top + ph / 2, 0) + "\" transform=\"rotate(90 " +
        Fixed(W - 12, 0) + " " + Fixed(top + ph / 2, 0) + ")\" text-anchor=\"middle\" fill=\"#a60\">starting number</text>");
    // The starting number as a step line, the ratio as a line with a dot per road.
    std::string steps, ratio;
    for (auto& r : roads) {
        // Each road adds a level piece from half a road before it to half a road after, cut to the
        // plotted range. Neighbouring roads share an x, so the joining line is the vertical step.
        // Points follow the order of the vector, so the roads should come in ascending order.
        steps += (steps.empty() ? "M" : " L") + Fixed(X(r.road - 0.5 < firstRoad ? firstRoad : r.road - 0.5), 1) +
                 "," + Fixed(YS(r.start), 1) + " L" + Fixed(X(std::min<double>(r.road + 0.5, lastRoad)), 1) + "," +
                 Fixed(YS(r.start), 1);
        ratio += (ratio.empty() ? "M" : " L") + Fixed(X(r.road), 1) + "," + Fixed(YR(r.ratio), 1);
    }
    add("<path d=\"" + steps + "\" fill=\"none\" stroke=\"#d80\" stroke-width=\"2\"/>");
    add("<path d=\"" + ratio + "\" fill=\"none\" stroke=\"#247\" stroke-width=\"1.5\"/>");
    for (auto& r : roads) {
        // A road with problems is red even when it is a breather, so the breather colour cannot
        // hide it.
        const char* fill = !r.ok() ? "#d22" : IsBreather(r.road) ? "#2a5" : "#247";
        add("<circle cx=\"" + Fixed(X(r.road), 1) + "\" cy=\"" + Fixed(YR(r.ratio), 1) + "\" r=\"3.5\" fill=\"" + fill +
            "\"><title>road " + std::to_string(r.road) + ": " + std::to_string(r.best.finishNumber) + " against " +
            std::to_string(r.best.bossCount) + " (" + Fixed(r.ratio) + "), start " + std::to_string(r.start) +
            "</title></circle>");
    }
    // Legend.
    double ly = top + 14;
    add("<rect x=\"" + Fixed(left + 10, 0) + "\" y=\"" + Fixed(ly - 9, 0) +
        "\" width=\"14\" height=\"10\" fill=\"#dde6f3\"/><text x=\"" + Fixed(left + 30, 0) + "\" y=\"" + Fixed(ly, 0) +
        "\">band</text>");
    add("<rect x=\"" + Fixed(left + 80, 0) + "\" y=\"" + Fixed(ly - 9, 0) +
        "\" width=\"14\" height=\"10\" fill=\"#cde8d0\"/><text x=\"" + Fixed(left + 100, 0) + "\" y=\"" +
        Fixed(ly, 0) + "\">breather band</text>");
    add("<circle cx=\"" + Fixed(left + 210, 0) + "\" cy=\"" + Fixed(ly - 4, 0) +
        "\" r=\"3.5\" fill=\"#247\"/><text x=\"" + Fixed(left + 220, 0) + "\" y=\"" + Fixed(ly, 0) +
        "\">ratio</text>");
    add("<circle cx=\"" + Fixed(left + 270, 0) + "\" cy=\"" + Fixed(ly - 4, 0) +
        "\" r=\"3.5\" fill=\"#d22\"/><text x=\"" + Fixed(left + 280, 0) + "\" y=\"" + Fixed(ly, 0) +
        "\">off the curve</text>");
    add("<line x1=\"" + Fixed(left + 370, 0) + "\" y1=\"" + Fixed(ly - 4, 0) + "\" x2=\"" + Fixed(left + 390, 0) +
        "\" y2=\"" + Fixed(ly - 4, 0) + "\" stroke=\"#d80\" stroke-width=\"2\"/><text x=\"" + Fixed(left + 396, 0) +
        "\" y=\"" + Fixed(ly, 0) + "\">starting number</text>");
    add("</svg>");
    return s;
}

}  // namespace td
