// tallydash: the game's executable. See docs/cli.md.
#include "app/cli.h"

int main(int argc, char** argv) { return td::RunCommandLine(argc, argv); }
