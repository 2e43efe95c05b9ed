/*
 * Turns one command-line request into a single operation on a profile's store and an exit code.
 * Arguments are checked in full before the disk is touched, so a usage error never creates or
 * opens a store. The store is then opened, its values are read into memory, and the request is
 * answered from there. A change goes through the same pending list and flush that the game uses,
 * and writes just the row of its own key.
 */
#include "engine/prefs/prefs_cli.h"

#include <sys/stat.h>

#include <charconv>

#include "engine/prefs/player_prefs.h"

namespace td {
namespace {

// One entry per line: a tab, newline or backslash inside a key or value would break the line
// apart, so list writes them as \t, \n, \r and \\.
std::string ForListing(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string ValueText(const PrefEntry& e) {
    return e.isInt ? std::to_string(e.number) : e.text;
}

}  // namespace

int RunPrefsCommand(const std::string& profileDir, const std::string& verb,
                    const std::vector<std::string>& args, bool asInt, std::ostream& out, std::ostream& err) {
    size_t wanted = 0;
    const char* usage = nullptr;
    if (verb == "list")
        usage = "list";
    else if (verb == "get")
        wanted = 1, usage = "get KEY";
    else if (verb == "delete")
        wanted = 1, usage = "delete KEY";
    else if (verb == "set")
        wanted = 2, usage = "set KEY VALUE [--int]";
    if (!usage) {
        err << "unknown prefs command '" << verb << "' (list, get, set or delete)\n";
        return 2;
    }
    // Later code indexes args[0] and args[1] without looking, relying on this exact count.
    if (args.size() != wanted) {
        err << "usage: tallydash prefs " << usage << " [--profile DIR]\n";
        return 2;
    }
    if (asInt && verb != "set") {
        err << "--int goes with set only\n";
        return 2;
    }
    int64_t number = 0;
    if (verb == "set" && asInt) {
        const std::string& v = args[1];
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
        // The whole text must be the number: "12x" stops at the x, and 9223372036854775808 is out
        // of range.
        if (v.empty() || ec != std::errc() || end != v.data() + v.size()) {
            err << "'" << v << "' is not a 64-bit integer\n";
            return 2;
        }
    }

    const std::string file = PrefsFileIn(profileDir);
    const bool writes = verb == "set" || verb == "delete";
    struct stat st;
    if (verb != "set" && stat(file.c_str(), &st) != 0) {
        // Only set makes a store: looking into a profile nobody has played yet creates nothing.
        if (verb != "list") {
            err << "no key '" << args[0] << "' (no store at '" << file << "')\n";
            return 1;
        }
        return 0;
    }

    PrefsStore store;
    store.Open(file);
    // Open()'s result is not enough here: a read-only store makes it return false, yet list and
    // get can still answer from the values it loaded.
    if (writes ? !store.isOpen() : !store.loadedFromFile()) {
        err << "the store at '" << file << "' cannot be " << (writes ? "written" : "read")
            << " (see the log)\n";
        return 1;
    }
    if (verb == "list") {
        for (auto& e : store.All())
            out << ForListing(e.key) << "\t" << (e.isInt ? "int" : "string") << "\t"
                << ForListing(ValueText(e)) << "\n";
        return 0;
    }
    const std::string& key = args[0];
    if (verb == "get" || verb == "delete") {
        if (!store.HasKey(key)) {
            err << "no key '" << key << "'\n";
            return 1;
        }
        if (verb == "get") {
            // Written without the escapes list uses, so a value holding a newline spans two lines.
            out << ValueText(*store.Get(key)) << "\n";
            return 0;
        }
        store.DeleteKey(key);
    } else if (asInt) {
        store.SetInt(key, number);
    } else {
        // Without --int, "5" is stored as text, replacing any integer under that key; GetInt()
        // then returns its default.
        store.SetString(key, args[1]);
    }
    // Flushed here rather than left to the destructor, which could only log a failure and not
    // change the exit code.
    if (!store.Flush()) {
        err << "the change to '" << file << "' could not be written (see the log)\n";
        return 1;
    }
    return 0;
}

}  // namespace td
