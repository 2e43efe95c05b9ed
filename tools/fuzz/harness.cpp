// A libFuzzer harness for one reader of outside data; CMake builds it once per reader with
// TD_FUZZ_READER naming the entry of tools/fuzz/readers.h (td::fuzz::Road, ...). See README.md.
#include <cstddef>
#include <cstdint>

#include "app/game_modules.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "tools/fuzz/readers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The packaged scenes name components of every module.
    td::InstallGameModules();
    td::AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
    td::logging::Configure(false, "");
    td::logging::SetMinLevel(td::LogLevel::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TD_FUZZ_READER(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
