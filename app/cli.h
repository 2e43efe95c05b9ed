// The command line: play, sim, verify-levels, render-icons, prefs, events. Each command documents itself with --help.
#pragma once

namespace td {
int RunCommandLine(int argc, char** argv);
}
