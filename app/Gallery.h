// `aisle gallery --out DIR`: a fixed set of named moments of the game, each played from its own
// start in a window with fixed frame times and written to DIR/NAME.png, so any change to the
// picture can be looked at in one go. The moments are a table in content (gallery.json): each
// names its start, seed, saved values, input steps (the window scripts' steps, the bot, a forced
// fail or score change) and, for close-ups, what the camera frames.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/WindowPlay.h"

namespace app {

struct GalleryMoment {
    std::string name;
    WindowScript script;
    // Saved values the moment starts with, as the store keeps them (whole numbers, numbers, texts).
    std::vector<std::pair<std::string, nlohmann::json>> store;
    // A close-up: the nearest shown object ahead of the bride named like a prefab root of this
    // resource folder ("Items/Shoes") or whose name holds one of the names, framed from `distance` behind and
    // `height` above it.
    std::string closeUpFolder;
    std::vector<std::string> closeUpNames;  // instead of a folder: parts of the objects' names
    float distance = 2.4f, height = 1.1f;
    // Where the camera stands around what it frames (degrees about the vertical: 0 behind, 180 in front) and how
    // high above the object's origin it looks; the bride herself can be framed this way, from any side.
    float angle = 0.0f, aim = 0.6f;
    // What the picture must show, for the gallery's check: "bride", "track", "hud".
    std::vector<std::string> shows;
};

// The moments of a gallery file, or nullopt with `error` naming the moment and what is wrong.
std::optional<std::vector<GalleryMoment>> parseGallery(const std::string& jsonText, std::string& error);

// One of `count` shares of a gallery (`index` from 1), so that several processes can render it.
struct GalleryPart {
    int index = 1, count = 1;
};
// "K/N" with 1 <= K <= N, or nullopt.
std::optional<GalleryPart> parseGalleryPart(const std::string& text);
// The moments of that share, in the file's order; the N shares together hold every moment once.
std::vector<GalleryMoment> galleryPart(std::vector<GalleryMoment> moments, GalleryPart part);

int runGalleryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string galleryHelp();

}  // namespace app
