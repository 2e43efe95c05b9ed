// The command line: play, sim, prefs, events. Each command documents itself with --help.
#pragma once

namespace td {
int RunCommandLine(int argc, char** argv);
}
