// The window's GLSL programs and how they are built. Colours leave every program premultiplied by
// their alpha, so blending is one-plus-inverse-alpha everywhere and filtered edges never darken.
#pragma once

#include <string>

namespace window {

extern const std::string kLitVertex;
extern const std::string kLitFragment;
// A lit source (vertex or fragment) with its switches set: a texture sampled or not, the fog mode,
// light found per corner (opaque things) or per pixel (see-through ones).
std::string litVariant(const std::string& source, bool textured, int fogMode, bool perCorner);
extern const std::string kFlatVertex;
extern const std::string kFlatFragment;
extern const std::string kSkyVertex;
extern const std::string kSkyFragment;
extern const std::string kPostVertex;
extern const std::string kPostFragment;

// A linked program, or 0 with `error` saying which stage failed and why.
unsigned linkProgram(const std::string& vertex, const std::string& fragment, std::string& error);

}  // namespace window
