#include "app/cli.h"

#include <CLI/CLI.hpp>

namespace td {
int RunCommandLine(int argc, char** argv) {
    CLI::App app{"Tally Dash"};
    CLI11_PARSE(app, argc, argv);
    return 0;
}
}  // namespace td
