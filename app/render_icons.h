// `tallydash render-icons`: draws the skin icons "Bundles/Image/0".."8" with the game's own
// renderer. Each icon is the player's digit model and a figure of the crowd (the blue figure
// template, with its face) wearing skin N's material, lit like the road, framed tightly in a
// square and written as an N.png with a transparent background. Because the icons are rendered
// from the materials, changing a skin's colour and running the command again updates its icon.
// There is no icon 9: skin 9 means "every skin earned" and the game expects no sprite there.
//
// The background is found by drawing each icon twice, over black and over white: where the two
// agree the surface is opaque, and how far they differ gives the coverage of the soft edges.
// Needs an offscreen GL context (SDL's offscreen video driver works without a display).
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace td {

struct RenderIconsOptions {
    std::string outDir;                 // where 0.png .. 8.png are written (created if missing)
    int size = 256;                     // pixels, square
    std::vector<std::string> overlays;  // extra asset folders searched first (another skin set)
    std::string logFile;                // "" = errors to the console only
};

// Exit code 0 when all nine icons were written; 1 when a skin material, the figure template or
// the GL context is missing or a file cannot be written (the error says which); 2 on bad options.
int RunRenderIcons(const RenderIconsOptions& options, std::ostream& out, std::ostream& err);

}  // namespace td
