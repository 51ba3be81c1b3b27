// Loading and caching of resources below the content root.
#include "engine/Resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Names are relative paths with '/' between parts; anything that could leave the root is refused.
bool validName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // Going on while start equals the size catches a trailing slash: for "A/" start becomes 2, the
    // part is empty and the name is refused, as "A//B" is.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

// The dot is looked for after the last slash, so "v1.2/Intro" has no extension. Any dot in the
// last part counts, so the callers do not add ".json" to "Squad.v2".
bool hasExtension(const std::string& name) {
    size_t slash = name.rfind('/');
    return name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// Asset files read their fields through this: other assets by name, never scene objects.
class AssetContext : public ReflectContext {
public:
    AssetContext(Resources& resources, std::string file, std::string name, std::string kind, ContentErrors& errors)
        : resources(resources), file(std::move(file)), name(std::move(name)), kind(std::move(kind)), errors(errors) {}

    Object* resolveObject(const Json&) override {
        error("an asset cannot refer to scene objects");
        return nullptr;
    }
    Component* resolveComponent(const Json&, const std::string&) override {
        error("an asset cannot refer to components of scene objects");
        return nullptr;
    }
    // This may load the named asset from disk, and so recurse. Problems in that asset's own file
    // go to errors on the way; the reason is then reported against the field that made the
    // reference.
    Trackable* resolveAsset(const Json& ref, const std::string& wanted) override {
        auto target = Resources::assetRefName(ref);
        if (!target) {
            error("expected an asset name or {\"asset\": name}, got " + ref.dump());
            return nullptr;
        }
        std::string reason;
        AssetObject* a = resources.findAsset(*target, wanted, errors, reason);
        if (!a) error(reason);
        return a;
    }
    Json encodeObject(const Object*) override { return nullptr; }
    Json encodeComponent(const Component*) override { return nullptr; }
    Json encodeAsset(const Trackable* asset, const std::string&) override {
        auto* a = dynamic_cast<const AssetObject*>(asset);
        return a ? Json(a->name) : Json();
    }
    std::string componentTypeName(const std::type_info& type) override { return type.name(); }
    void error(const std::string& reason) override {
        resources.report({file, "", kind, name, fieldPathText(), reason}, &errors);
    }

private:
    Resources& resources;
    std::string file, name, kind;
    ContentErrors& errors;
};

}  // namespace

// The error_code overload makes a path that cannot be examined count as no directory instead of
// throwing. On failure the former root stays; on success the cache is left alone, so the root
// belongs before the first load.
bool Resources::setRoot(const std::string& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        report({"", "", "", "", "", "content root \"" + root + "\" is not a directory"});
        return false;
    }
    contentRoot = root;
    return true;
}

// Callers with a whole list to report gather it in a local one first, since adding to errors while
// walking it would change the list under the loop.
void Resources::report(const ContentError& error, ContentErrors* errors) {
    reported.add(error);
    if (errors) errors->add(error);
    owner.log().error(error.text());
}

// "Objs/Squad.json" and "Objs/Squad" must give the same cache key. A name that is just ".json"
// stays whole rather than becoming empty.
std::string Resources::stripJson(const std::string& name) {
    const std::string ext = ".json";
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        return name.substr(0, name.size() - ext.size());
    return name;
}

// Failures are added to errors but not logged, so the caller decides whether to report them or
// turn one into its reason.
std::optional<std::string> Resources::readText(const std::string& relativePath, ContentErrors& errors) {
    if (contentRoot.empty()) {
        errors.add({relativePath, "", "", "", "", "no content root is set"});
        return std::nullopt;
    }
    if (!validName(relativePath)) {
        errors.add({relativePath, "", "", "", "", "not a path below the content root"});
        return std::nullopt;
    }
    fs::path full = fs::path(contentRoot) / relativePath;
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) {
        errors.add({relativePath, "", "", "", "", "file not found below the content root " + contentRoot});
        return std::nullopt;
    }
    std::ifstream in(full, std::ios::binary);
    std::ostringstream text;
    // An empty file sets the fail bit on text, not on in, so it comes back as an empty string; a
    // file that cannot be opened leaves in failed.
    text << in.rdbuf();
    if (!in) {
        errors.add({relativePath, "", "", "", "", "file could not be read"});
        return std::nullopt;
    }
    return text.str();
}

std::optional<Json> Resources::readJson(const std::string& relativePath, ContentErrors& errors) {
    auto text = readText(relativePath, errors);
    if (!text) return std::nullopt;
    return parse(*text, relativePath, errors);
}

std::optional<Json> Resources::parse(const std::string& text, const std::string& file, ContentErrors& errors) {
    return shared ? shared->parse(text, file, errors) : parseContent(text, file, errors);
}

std::optional<Json> ParsedContent::parse(const std::string& text, const std::string& file, ContentErrors& errors) {
    auto it = files.find(file);
    // The whole text is compared, so a changed file is parsed anew. The caller gets a copy, which
    // loadFile can move from without touching the kept one.
    if (it != files.end() && it->second.text == text) return it->second.json;
    auto json = parseContent(text, file, errors);
    // A file that does not parse is parsed again next time, so that each world reports it.
    if (json) files[file] = {text, *json};
    return json;
}

std::optional<std::string> Resources::assetRefName(const Json& ref) {
    if (ref.is_string()) return ref.get<std::string>();
    // Exactly one key is wanted, so {"asset": "A", "x": 1} is no reference. The contains test must
    // precede the const operator[], which needs an existing key.
    if (ref.is_object() && ref.size() == 1 && ref.contains("asset") && ref["asset"].is_string())
        return ref["asset"].get<std::string>();
    return std::nullopt;
}

// Looks in the cache, then for a file, then in catalogues. The cache owns what is returned. On
// null, reason holds the cause for the caller to report, while problems found inside files have
// already been reported.
AssetObject* Resources::findAny(const std::string& path, ContentErrors& errors, std::string& reason) {
    std::string name = stripJson(path);
    if (auto it = cache.find(name); it != cache.end()) return it->second.get();
    if (!validName(name)) {
        reason = "\"" + path + "\" is not a resource name (a relative path like \"Objs/Squad\")";
        return nullptr;
    }
    if (contentRoot.empty()) {
        reason = "no content root is set, cannot load \"" + name + "\"";
        return nullptr;
    }
    bool text = hasExtension(name);
    std::string file = "resources/" + name + (text ? "" : ".json");
    std::error_code ec;
    if (fs::is_regular_file(fs::path(contentRoot) / file, ec)) return loadFile(name, file, errors, reason);
    if (!text) {
        // Catalogue entries: "A/B/C" may be entry "C" of A/B.json or entry "B/C" of A.json.
        for (size_t cut = name.rfind('/'); cut != std::string::npos && cut > 0; cut = name.rfind('/', cut - 1)) {
            const Json* entries = catalogue(name.substr(0, cut), errors);
            if (!entries) continue;
            auto entry = entries->find(name.substr(cut + 1));
            if (entry == entries->end()) continue;
            // catalogue() has just returned entries, so this optional holds a value. Building the
            // asset may add more catalogues, but std::map does not move its nodes, so whole and
            // entry stay valid meanwhile.
            const Json& whole = *catalogues[name.substr(0, cut)];
            std::string kind = whole.contains("$kind") && whole["$kind"].is_string() ? whole["$kind"].get<std::string>()
                                                                                     : std::string();
            return makeAsset(name, "resources/" + name.substr(0, cut) + ".json", *entry, kind, errors, reason);
        }
    }
    reason = "no resource \"" + name + "\" (no file " + file + (text ? "" : " and no catalogue entry") + ")";
    return nullptr;
}

// A miss is kept as an empty optional, so a prefix that is no catalogue is looked up on disk once
// and its problems are reported once, until unloadUnusedAssets clears the map. The returned
// pointer is into that map and ends with it.
const Json* Resources::catalogue(const std::string& name, ContentErrors& errors) {
    auto it = catalogues.find(name);
    if (it == catalogues.end()) {
        std::optional<Json> found;
        std::string file = "resources/" + name + ".json";
        std::error_code ec;
        if (fs::is_regular_file(fs::path(contentRoot) / file, ec)) {
            ContentErrors local;
            found = readJson(file, local);
            for (auto& e : local.list()) report(e, &errors);
            // Valid JSON without an "$assets" object may be an ordinary resource, so it is dropped
            // without an error and findAny goes on to a shorter prefix.
            if (found && !(found->is_object() && found->contains("$assets") && (*found)["$assets"].is_object()))
                found.reset();
        }
        it = catalogues.emplace(name, std::move(found)).first;
    }
    return it->second ? &(*it->second)["$assets"] : nullptr;
}

AssetObject* Resources::loadFile(const std::string& name, const std::string& file, ContentErrors& errors,
                                 std::string& reason) {
    ContentErrors local;
    auto text = readText(file, local);
    if (!text) {
        // The first problem becomes the reason and is not reported here, or it would be reported
        // twice.
        reason = local.empty() ? "cannot read " + file : local.list().front().text();
        return nullptr;
    }
    auto made = std::make_unique<TextAsset>();
    made->name = name;
    made->text = *text;
    if (file.size() > 5 && file.compare(file.size() - 5, 5, ".json") == 0) {
        auto json = parse(*text, file, local);
        if (!json) {
            for (auto& e : local.list()) report(e, &errors);
            reason = file + " is not valid JSON";
            return nullptr;
        }
        // Tested before "$kind", so a file with both is taken as a prefab.
        if (json->is_object() && json->contains("objects")) {
            if (!checkObjectTreeShape(*json, file, local)) {
                for (auto& e : local.list()) report(e, &errors);
                reason = file + " is not a valid prefab";
                return nullptr;
            }
            size_t roots = (*json)["objects"].size();
            if (roots != 1) {
                reason = file + ": a prefab has exactly one root object, found " + std::to_string(roots);
                return nullptr;
            }
            auto prefab = std::make_unique<Prefab>();
            prefab->name = name;
            prefab->file = file;
            prefab->world = &owner;
            // The parsed tree is moved, not copied, so json must not be read after this; the root
            // count was taken earlier.
            prefab->tree = std::make_shared<const Json>(std::move(*json));
            AssetObject* raw = prefab.get();
            cache[name] = std::move(prefab);
            return raw;
        }
        // With "$assets" present, "$kind" is the default for the entries. Such a file loaded by
        // its own name becomes a TextAsset.
        if (json->is_object() && json->contains("$kind") && !json->contains("$assets"))
            return makeAsset(name, file, *json, "", errors, reason);
        made->isJson = true;
        made->json = std::move(*json);
    }
    AssetObject* raw = made.get();
    cache[name] = std::move(made);
    return raw;
}

// The definition's own "$kind" wins over defaultKind: in a catalogue of kind "K1", an entry
// without "$kind" becomes a K1 and one that says "K2" a K2. A failure before the asset exists
// caches nothing, so the next request tries again.
AssetObject* Resources::makeAsset(const std::string& name, const std::string& file, const Json& definition,
                                  const std::string& defaultKind, ContentErrors& errors, std::string& reason) {
    if (!definition.is_object()) {
        reason = file + ": the definition of \"" + name + "\" is not an object of fields";
        return nullptr;
    }
    std::string kind = defaultKind;
    if (auto k = definition.find("$kind"); k != definition.end()) {
        if (!k->is_string()) {
            reason = file + ": \"$kind\" of \"" + name + "\" is not a text";
            return nullptr;
        }
        kind = k->get<std::string>();
    }
    if (kind.empty()) {
        reason = file + ": \"" + name + "\" has no \"$kind\"";
        return nullptr;
    }
    auto asset = owner.types().createAsset(kind);
    if (!asset) {
        reason = file + ": unknown asset kind \"" + kind + "\" for \"" + name + "\"";
        return nullptr;
    }
    asset->name = name;
    AssetObject* raw = asset.get();
    // Cached before its fields are read, so assets that name each other do not recurse forever.
    cache[name] = std::move(asset);
    AssetContext ctx(*this, file, name, kind, errors);
    // Field problems are reported through ctx but do not fail the load: the asset stays cached and
    // is returned. In a ring, the second asset gets a pointer to the first while the first is
    // still being read.
    readFields(*raw, definition, ctx);
    return raw;
}

AssetObject* Resources::findAsset(const std::string& name, const std::string& kind, ContentErrors& errors,
                                  std::string& reason) {
    AssetObject* a = findAny(name, errors, reason);
    if (!a) return nullptr;
    if (a->kind() != kind) {
        reason = "\"" + stripJson(name) + "\" is a " + a->kind() + ", not a " + kind;
        return nullptr;
    }
    return a;
}

AssetObject* Resources::loadLogged(const std::string& path, ContentErrors* errors) {
    ContentErrors local;
    std::string reason;
    // Problems inside files were reported on the way, so local can be dropped; only the reason is
    // left to report.
    AssetObject* a = findAny(path, errors ? *errors : local, reason);
    if (!a) report({"", "", "", stripJson(path), "", reason}, errors);
    return a;
}

AssetObject* Resources::load(const std::string& path) { return loadLogged(path, nullptr); }

AssetObject* Resources::loadAsset(const std::string& name, const std::string& kind) {
    ContentErrors local;
    std::string reason;
    AssetObject* a = findAsset(name, kind, local, reason);
    if (!a) report({"", "", kind, stripJson(name), "", reason});
    return a;
}

std::optional<Json> Resources::loadJson(const std::string& path) {
    ContentErrors local;
    std::string file = "resources/" + (hasExtension(path) ? path : path + ".json");
    auto json = readJson(file, local);
    for (auto& e : local.list()) report(e);
    return json;
}

std::shared_ptr<ResourceRequest> Resources::loadAsync(const std::string& path) {
    auto request = std::make_shared<ResourceRequest>();
    request->requested = path;
    // A request made in frame 10 is due in frame 11 and loaded at its end, which leaves the caller
    // time to set completed.
    request->dueFrame = owner.time().frameCount() + 1;
    requests.push_back(request);
    return request;
}

void Resources::endOfFrame() {
    if (requests.empty()) return;
    int64_t now = owner.time().frameCount();
    // A callback may call loadAsync, which grows requests and could invalidate its iterators, so
    // the loop walks a copy. Requests added meanwhile wait for a later frame.
    auto list = requests;
    for (auto& r : list) {
        if (r->done || now < r->dueFrame) continue;
        r->asset = loadLogged(r->requested, &r->problems);
        r->done = true;
        if (r->completed) r->completed(*r);
    }
    std::erase_if(requests, [](const auto& r) { return r->done; });
}

int Resources::unloadUnusedAssets() {
    // Objects destroyed at once hold their references until they are freed; between frames that is now.
    owner.freeDestroyed();
    int released = 0;
    // Releasing one asset drops its references to others, which may then be unused in turn.
    for (bool again = true; again;) {
        again = false;
        for (auto it = cache.begin(); it != cache.end();) {
            // A count of one means that no Ref<> holds the asset. If "b" refers to "a", the first
            // pass keeps "a" and releases "b", the second releases "a", and a third finds nothing
            // and ends the loop.
            if (it->second->lifetime().use_count() == 1) {
                it = cache.erase(it);
                ++released;
                again = true;
            } else {
                ++it;
            }
        }
    }
    // Later look-ups then read the catalogue files again, including those remembered as missing.
    catalogues.clear();
    return released;
}

WaitAwaiter operator co_await(const std::shared_ptr<ResourceRequest>& request) {
    // The condition holds its own pointer, so the request outlives the caller's copy while the
    // wait lasts. A null request counts as done.
    return waitUntil([request] { return !request || request->isDone(); });
}

}  // namespace engine
