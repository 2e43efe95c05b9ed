/*
 * Turns an asset path into an object in memory: Locate tries the search roots and registered
 * extensions until a file exists, and Load hands that file to the importer of the kind that
 * matched. Roots, overlays, kinds and import problems live in one static state shared by all
 * callers, so a kind must be registered before a load can find its files. Importers report failure
 * by throwing; Load turns that into a log line, a stored message and nullptr. Importing a template
 * can re-enter Load for the templates it includes, which is why the files being imported are
 * tracked.
 */
#include "engine/assets/asset_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "engine/assets/scene_io.h"
#include "engine/assets/settings_asset.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace fs = std::filesystem;

namespace td {
namespace {

// One row per kind name, since RegisterKind overwrites an existing row. Extensions carry their dot
// because Locate appends them to the path as they are.
struct KindEntry {
    std::string kind;
    std::vector<std::string> extensions;
    AssetDatabase::Importer importer;
};

struct DbState {
    std::string root;
    std::vector<std::string> overlays;
    std::vector<KindEntry> kinds;
    std::map<std::string, std::string> importErrors;  // asset path -> the last import's problem
};

// The template files being imported right now, outermost first: a template that includes one
// of them (itself, or one that includes it) would never finish.
std::vector<std::string>& TemplatesOpen() {
    // Shared by nested imports: each ImportTemplate call on the stack has its own entry here.
    static std::vector<std::string> open;
    return open;
}

std::shared_ptr<Asset> ImportText(const std::string& file, const std::string&) {
    auto a = std::make_shared<TextAsset>();
    std::string why;
    if (!AssetDatabase::ReadFile(file, a->text, &why)) throw SceneError(file + ": cannot be read: " + why);
    return a;
}

// Valid JSON is not enough: a top-level array or number parses but is refused here.
std::shared_ptr<Asset> ImportSettings(const std::string& file, const std::string&) {
    auto a = std::make_shared<SettingsAsset>();
    a->data = ReadJsonFile(file);
    if (!a->data.is_object()) throw SceneError(file + ": a settings record must be a JSON object");
    return a;
}

// Files are compared by their located name. If A includes B and B includes A, the list holds A, B
// when A comes up again, and the error reads "A -> B -> A".
std::shared_ptr<Asset> ImportTemplate(const std::string& file, const std::string&) {
    auto& open = TemplatesOpen();
    if (std::find(open.begin(), open.end(), file) != open.end()) {
        std::string chain;
        for (auto it = std::find(open.begin(), open.end(), file); it != open.end(); ++it) chain += *it + " -> ";
        throw SceneError(file + ": the template includes itself (" + chain + file + ")");
    }
    // Checked before the push: with 16 files already open, the next one is refused. The cycle test
    // comes first so that a loop is reported as a loop and not as deep nesting.
    if (open.size() >= kMaxTemplateNesting)
        throw SceneError(file + ": templates included more than " + std::to_string(kMaxTemplateNesting) +
                         " deep (the limit)");
    open.push_back(file);
    // Takes the entry off when the import throws as well; a file left in the list would make its
    // next load look like a cycle.
    struct Pop {
        ~Pop() { TemplatesOpen().pop_back(); }
    } pop;
    auto a = std::make_shared<TemplateAsset>();
    Json doc = ReadJsonFile(file);
    a->SetRoot(BuildTemplate(World::Current(), doc, file));
    return a;
}

std::shared_ptr<Asset> ImportScene(const std::string& file, const std::string&) {
    auto a = std::make_shared<TextAsset>();
    std::string why;
    if (!AssetDatabase::ReadFile(file, a->text, &why)) throw SceneError(file + ": cannot be read: " + why);
    return a;
}

// The database reads templates, scenes, settings records and texts itself; the modules add their
// kinds (meshes, clips, sounds, roads, ...) from their install functions.
DbState& Db() {
    // The order here is search order: within one root "X.prefab" is found before "X.json".
    static DbState s{{},
                     {},
                     {{"template", {".prefab"}, ImportTemplate},
                      {"scene", {".scene"}, ImportScene},
                      {"settings", {".asset"}, ImportSettings},
                      {"text", {".json", ".txt", ".bytes"}, ImportText}},
                     {}};
    return s;
}

}  // namespace

// Destroys the template's objects along with the asset. An asset may outlive the world, so a
// missing world is accepted here and nothing is done.
TemplateAsset::~TemplateAsset() {
    World* w = World::CurrentOrNull();
    if (w && m_root.Get()) w->DestroyImmediate(m_root.Get());
}

void AssetDatabase::SetRoot(const std::string& dir) { Db().root = dir; }
void AssetDatabase::AddOverlay(const std::string& dir) { Db().overlays.push_back(dir); }
void AssetDatabase::ClearOverlays() { Db().overlays.clear(); }
const std::string& AssetDatabase::root() { return Db().root; }

// An unset root is left out: joined with "/" it would turn asset paths into paths from the top of
// the file system.
std::vector<std::string> AssetDatabase::SearchRoots() {
    std::vector<std::string> r = Db().overlays;
    if (!Db().root.empty()) r.push_back(Db().root);
    return r;
}

// The environment variable wins without a check that the folder exists; an empty value counts as
// unset. An empty exeDir skips both candidates, which would otherwise start at "/".
std::string AssetDatabase::FindDefaultRoot(const std::string& exeDir) {
    if (const char* env = std::getenv("TALLYDASH_ASSETS"); env && *env) return env;
    std::error_code ec;
    for (const std::string& cand : {exeDir + "/assets", exeDir + "/../share/tallydash/assets"})
        if (!exeDir.empty() && fs::is_directory(cand, ec)) return cand;
#ifdef TD_SOURCE_ASSET_ROOT
    return TD_SOURCE_ASSET_ROOT;
#else
    return "assets";
#endif
}

void AssetDatabase::RegisterKind(const std::string& kind, const std::vector<std::string>& extensions,
                                 Importer importer) {
    // Replacing the row in place keeps the kind's position in the search order; a new kind is
    // tried after the existing ones.
    for (auto& k : Db().kinds)
        if (k.kind == kind) {
            k.extensions = extensions;
            k.importer = std::move(importer);
            return;
        }
    Db().kinds.push_back({kind, extensions, std::move(importer)});
}

std::string AssetDatabase::Locate(const std::string& assetPath, std::string* kindOut) {
    // These paths could lead outside the root they are appended to, so they read as not found.
    if (assetPath.empty() || assetPath.find("..") != std::string::npos || assetPath[0] == '/') return "";
    std::error_code ec;
    // Roots are the outer loop, so an overlay beats the packaged root whatever the kind: an
    // overlay's "X.txt" hides a packaged "X.prefab".
    for (const std::string& root : SearchRoots()) {
        for (auto& k : Db().kinds) {
            for (auto& ext : k.extensions) {
                std::string file = root + "/" + assetPath + ext;
                // A folder or pipe under an asset's name is found too, so that reading it fails
                // with the reason instead of a file further down the roots standing in silently.
                if (fs::exists(file, ec)) {
                    if (kindOut) *kindOut = k.kind;
                    return file;
                }
            }
        }
    }
    return "";
}

std::shared_ptr<Asset> AssetDatabase::Load(const std::string& assetPath) {
    std::string kind;
    // Cleared before the lookup, so a path that is simply missing leaves no message and
    // ImportError tells it from a file that failed to import.
    Db().importErrors.erase(assetPath);
    std::string file = Locate(assetPath, &kind);
    if (file.empty()) return nullptr;
    for (auto& k : Db().kinds) {
        if (k.kind != kind) continue;
        try {
            auto a = k.importer(file, assetPath);
            if (a) {
                a->path = assetPath;
                a->file = file;
            }
            return a;
        } catch (const std::exception& e) {
            Db().importErrors[assetPath] = e.what();
            LogError(std::string("asset '") + assetPath + "' (" + kind + "): " + e.what());
            return nullptr;
        }
    }
    return nullptr;
}

std::string AssetDatabase::ImportError(const std::string& assetPath) {
    auto it = Db().importErrors.find(assetPath);
    return it == Db().importErrors.end() ? "" : it->second;
}

// out is emptied first and is empty again after any failure; *error is written only on failure.
bool AssetDatabase::ReadFile(const std::string& file, std::string& out, std::string* error, size_t maxBytes) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    out.clear();
    // Non-blocking: opening a named pipe for reading would otherwise wait for a writer forever.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        return fail(folder ? "is a folder, not a file" : "is not a regular file");
    }
    // Refuses an oversized file before memory is reserved for it; the check after the loop catches
    // one that grew meanwhile.
    if (uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        return fail("is larger than the limit of " + std::to_string(maxBytes) + " bytes");
    }
    out.resize(size_t(st.st_size));
    size_t got = 0;
    for (;;) {
        // Read until the end, not just the size seen: a file may grow while it is read, up to the limit.
        if (got == out.size()) {
            if (out.size() >= maxBytes + 1) break;
            // The buffer may hold one byte more than the limit, which is how an oversized read is
            // noticed. A 10-byte file fills its 10 bytes, grows the buffer to 4096, reads 0 and is
            // trimmed back to 10.
            out.resize(std::min(maxBytes + 1, std::max<size_t>(out.size() * 2, 4096)));
        }
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved because close may overwrite errno.
            int err = errno;
            ::close(fd);
            out.clear();
            return fail(std::strerror(err));
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    out.resize(got);
    if (got > maxBytes) {
        out.clear();
        return fail("is larger than the limit of " + std::to_string(maxBytes) + " bytes");
    }
    return true;
}

// The builder returns false only for a scene that cannot be located; a scene that is found but
// fails to build throws SceneError through it.
void InstallSceneLoader(World& world) {
    world.SetSceneBuilder([](World& w, const std::string& name) {
        std::string file = AssetDatabase::Locate("Scenes/" + name);
        if (file.empty()) {
            LogError("Scene '" + name + "' was not found under Scenes/");
            return false;
        }
        BuildScene(w, file);
        return true;
    });
}

}  // namespace td
