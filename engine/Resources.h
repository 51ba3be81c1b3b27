// Content on disk below one content root: prefabs, assets of registered kinds (single files and
// catalogues of many), text and JSON resources, loaded at once or over a frame, cached by name
// and released when nothing refers to them any more. The layout is in docs/content.md.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Content.h"
#include "engine/Handle.h"
#include "engine/World.h"

namespace engine {

// A text resource: any file that is not a prefab or an asset definition. JSON files are parsed.
class TextAsset : public AssetObject {
public:
    static constexpr const char* kAssetKind = "TextAsset";
    const char* kind() const override { return kAssetKind; }

    std::string text;
    bool isJson = false;
    Json json;  // null unless isJson
};

// A load that completes at the end of the first frame that starts after it was asked for.
class ResourceRequest {
public:
    bool isDone() const { return done; }
    float progress() const { return done ? 1.0f : 0.0f; }
    // The loaded resource once done; null when it could not be loaded (see errors()).
    AssetObject* result() const { return asset.get(); }
    template <class T>
    T* resultAs() const {
        return dynamic_cast<T*>(result());
    }
    const std::string& path() const { return requested; }
    const ContentErrors& errors() const { return problems; }
    // Called once when the request completes.
    std::function<void(ResourceRequest&)> completed;

private:
    friend class Resources;
    std::string requested;
    int64_t dueFrame = 0;
    bool done = false;
    Ref<AssetObject> asset;
    ContentErrors problems;
};

// Parsed JSON files, shared by worlds of one process that load the same content one after another
// (the gallery's moments): a file whose text is what it was is not parsed again.
class ParsedContent {
public:
    // Like parseContent, from the copy kept for `file` when its text is the same.
    std::optional<Json> parse(const std::string& text, const std::string& file, ContentErrors& errors);

private:
    struct Parsed {
        std::string text;
        Json json;
    };
    std::map<std::string, Parsed> files;
};

// co_await request: resumes in the first frame after the request completed (loaded or not).
WaitAwaiter operator co_await(const std::shared_ptr<ResourceRequest>& request);

class Resources : public WorldSystem {
public:
    explicit Resources(World& world) : owner(world) {}

    // The content directory; set once at start-up from a path the executable worked out.
    bool setRoot(const std::string& contentRoot);
    const std::string& root() const { return contentRoot; }
    // Parses content files through `parsed`, kept by other worlds too; null parses every file anew.
    void shareParsedContent(std::shared_ptr<ParsedContent> parsed) { shared = std::move(parsed); }

    // "Objs/Squad" (resources/Objs/Squad.json): a Prefab, an asset of the file's "$kind", or a
    // TextAsset. A name with another extension ("Notes/intro.txt") is read as text. A name with no
    // file of its own may be an entry of a catalogue ("Palette/Blue" in resources/Palette.json).
    // Null with a logged error when missing. Hold a Ref<> to keep it past unloadUnusedAssets().
    AssetObject* load(const std::string& path);
    template <class T>
    T* load(const std::string& path) {
        if constexpr (std::is_same_v<T, AssetObject>) {
            return load(path);
        } else {
            return dynamic_cast<T*>(loadAsset(path, T::kAssetKind));
        }
    }
    // Null with a logged error when missing or of another kind.
    AssetObject* loadAsset(const std::string& name, const std::string& kind);
    Prefab* loadPrefab(const std::string& path) { return load<Prefab>(path); }
    // A JSON resource (level layouts, catalogues of game data) read fresh from its file.
    std::optional<Json> loadJson(const std::string& path);

    std::shared_ptr<ResourceRequest> loadAsync(const std::string& path);

    // Releases every cached resource that no Ref<> holds; returns how many were released.
    // Assets that refer to each other in a ring keep each other.
    int unloadUnusedAssets();
    bool isLoaded(const std::string& name) const { return cache.count(stripJson(name)) != 0; }
    size_t loadedCount() const { return cache.size(); }

    // There is no collector to run in C++; requests are only counted, for tests of the callers.
    void requestGarbageCollection() { ++collectRequests; }
    int garbageCollectionRequests() const { return collectRequests; }

    // Every problem reported since start-up.
    const ContentErrors& errors() const { return reported; }

    // For the loaders. Reads or parses a file below the root, adding problems to `errors` only.
    std::optional<std::string> readText(const std::string& relativePath, ContentErrors& errors);
    std::optional<Json> readJson(const std::string& relativePath, ContentErrors& errors);
    // An asset for a reference; null with the reason why (for the referring field's message).
    // Problems inside the asset's own file are reported, logged and added to `errors`.
    AssetObject* findAsset(const std::string& name, const std::string& kind, ContentErrors& errors,
                           std::string& reason);
    // The name in an asset reference: "Materials/Carpet" or {"asset": "Materials/Carpet"}.
    static std::optional<std::string> assetRefName(const Json& ref);
    // Reports, logs and adds to `errors` when given.
    void report(const ContentError& error, ContentErrors* errors = nullptr);

    void endOfFrame() override;

private:
    static std::string stripJson(const std::string& name);
    AssetObject* findAny(const std::string& name, ContentErrors& errors, std::string& reason);
    AssetObject* loadFile(const std::string& name, const std::string& file, ContentErrors& errors, std::string& reason);
    AssetObject* makeAsset(const std::string& name, const std::string& file, const Json& definition,
                           const std::string& defaultKind, ContentErrors& errors, std::string& reason);
    const Json* catalogue(const std::string& name, ContentErrors& errors);
    AssetObject* loadLogged(const std::string& path, ContentErrors* errors);
    std::optional<Json> parse(const std::string& text, const std::string& file, ContentErrors& errors);

    World& owner;
    std::string contentRoot;
    std::map<std::string, std::unique_ptr<AssetObject>> cache;
    std::map<std::string, std::optional<Json>> catalogues;
    std::vector<std::shared_ptr<ResourceRequest>> requests;
    ContentErrors reported;
    int collectRequests = 0;
    std::shared_ptr<ParsedContent> shared;
};

}  // namespace engine
