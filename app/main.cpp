// tallydash: the game's executable. See docs/cli.md.
#include "app/cli.h"
#include "engine/core/huge_pages.h"

int main(int argc, char** argv) {
    td::huge_pages::Prefer();
    return td::RunCommandLine(argc, argv);
}
