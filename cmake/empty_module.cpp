// Placeholder translation unit for a module folder that has no sources yet.
namespace td {
[[maybe_unused]] static int td_empty_module_marker = 0;
}
