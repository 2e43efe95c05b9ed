// Layout files (".ui"): a canvas and its tree of UI elements as indented text, loaded by the
// asset database as a template (asset kind "layout"); docs/ui.md describes the format.
//
// A layout with mistakes still loads with what is valid: every problem is logged as
// "FILE:LINE: problem" and only the line (or the object block) at fault is left out: an
// unknown component, a bad anchor, a value that does not parse, a missing sprite (the image
// stays, drawing nothing), a second child of a canvas with the name of an earlier one (the
// first is kept). Only a file without any object cannot be loaded.
#pragma once
#include <string>
#include <vector>

namespace td {
class GameObject;
class World;
}  // namespace td

namespace td::ui {

struct LayoutProblem {
    int line = 0;
    std::string message;
};

// Builds the layout's root object in the world's template space (never running). Problems are
// appended to *problems (and logged as FILE:LINE: ... when log is set); nullptr when the text
// holds no object.
GameObject* BuildLayout(World& world, const std::string& text, const std::string& file,
                        std::vector<LayoutProblem>* problems = nullptr, bool log = true);

void RegisterLayoutAssetKind();

}  // namespace td::ui
