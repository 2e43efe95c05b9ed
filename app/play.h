// `tallydash play`: the game in a window, real frame time capped at 0.1 s, at the target rate.
#pragma once
#include <string>

#include "app/game_host.h"

namespace td {

struct PlayOptions {
    HostOptions host;
    std::string windowSize = "450x800";
};

int RunPlay(const PlayOptions& options);

}  // namespace td
