#include "app/play.h"

#include <iostream>

namespace td {

int RunPlay(const PlayOptions&) {
    std::cerr << "tallydash play: the window backend is not part of this build yet; use 'tallydash sim'\n";
    return 1;
}

}  // namespace td
