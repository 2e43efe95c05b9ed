#include "engine/prefs/prefs_cli.h"

#include <charconv>

#include "engine/prefs/player_prefs.h"

namespace td {

int RunPrefsCommand(const std::string& profileDir, const std::string& verb, const std::vector<std::string>& args,
                    bool asInt, std::ostream& out, std::ostream& err) {
    auto want = [&](size_t n, const char* usage) {
        if (args.size() == n) return true;
        err << "usage: tallydash prefs " << usage << "\n";
        return false;
    };
    if (verb == "list" && !want(0, "list")) return 2;
    if ((verb == "get" || verb == "delete") && !want(1, (verb + " KEY").c_str())) return 2;
    if (verb == "set" && !want(2, "set KEY VALUE [--int]")) return 2;
    if (verb != "list" && verb != "get" && verb != "set" && verb != "delete") {
        err << "unknown prefs command '" << verb << "'\n";
        return 2;
    }
    int64_t number = 0;
    if (verb == "set" && asInt) {
        const std::string& v = args[1];
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
        if (ec != std::errc() || p != v.data() + v.size()) {
            err << "'" << v << "' is not an integer\n";
            return 2;
        }
    }
    PrefsStore store;
    store.Open(PrefsFileIn(profileDir));
    if (verb == "list") {
        for (auto& e : store.All())
            out << e.key << "\t" << (e.isInt ? "int" : "string") << "\t"
                << (e.isInt ? std::to_string(e.number) : e.text) << "\n";
        return 0;
    }
    if (verb == "get") {
        auto e = store.Get(args[0]);
        if (!e) {
            err << "no key '" << args[0] << "'\n";
            return 1;
        }
        out << (e->isInt ? std::to_string(e->number) : e->text) << "\n";
        return 0;
    }
    if (verb == "delete") {
        if (!store.HasKey(args[0])) {
            err << "no key '" << args[0] << "'\n";
            return 1;
        }
        store.DeleteKey(args[0]);
        return store.Flush() ? 0 : 1;
    }
    if (asInt) store.SetInt(args[0], number);
    else store.SetString(args[0], args[1]);
    return store.Flush() ? 0 : 1;
}

}  // namespace td
