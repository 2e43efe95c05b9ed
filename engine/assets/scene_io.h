// Scene and template files. A scene is {"objects": [OBJECT...]}, a template {"root": OBJECT};
// docs/assets.md describes OBJECT. Building happens in the template space, references are
// resolved once every object of the file exists, and only then does anything wake up.
// A file that cannot be built throws SceneError naming the file, the object and the field.
#pragma once
#include <string>
#include <vector>

#include "engine/core/reflect.h"

namespace td {

class World;

// Parses a JSON file; throws SceneError naming the file on a syntax error, a file past the size
// limit, a NUL byte or nesting past kMaxJsonNesting.
Json ReadJsonFile(const std::string& file);
// The same checks for a text already read; `file` names it in the error.
Json ParseJsonText(const std::string& text, const std::string& file);

// Builds the objects of a parsed scene (scene=true) or template into the template space.
std::vector<GameObject*> BuildObjects(World& world, const Json& doc, const std::string& file, bool scene);
// A template file's root, in the template space (never running).
GameObject* BuildTemplate(World& world, const Json& doc, const std::string& file);
// Builds a scene file and adds its roots to the running scene.
void BuildScene(World& world, const std::string& file);

// Limits of a scene or template file (docs/assets.md, "Limits"), counting the copies of the
// templates it includes: the packaged files have at most 90 objects, 7 levels deep, and include
// templates 2 deep.
constexpr size_t kMaxObjectsPerFile = 5000;
constexpr int kMaxObjectDepth = 32;
constexpr size_t kMaxTemplateNesting = 16;

// The state of an object and its children as JSON (name, active, position, components' fields).
Json DumpObject(const GameObject* go);

}  // namespace td
