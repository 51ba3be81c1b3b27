// A piece of the track's base (the ramp, the carpet) with openings cut into it where glass floors
// lie, so the pool under a glass floor can be seen from above. Each opening is registered by the
// glass floor's TrackGap; the piece is then drawn as an assembly of boxes around the openings.
#pragma once

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Render.h"

class GappedTrack : public engine::Component {
public:
    void awake() override;

    // `centre` in world space; `size` across (x) and along (z) the track.
    void AddGap(const engine::Object& by, engine::Vec3 centre, engine::Vec2 size);
    void RemoveGap(const engine::Object& by);

    // What is drawn now: the designed box, or the boxes around the openings.
    const engine::Mesh* drawn() const;

private:
    struct Gap {
        engine::Ref<engine::Object> by;
        float x0, x1, z0, z1;  // in the piece's own space
    };
    void rebuild();

    engine::Ref<engine::Mesh> designed;
    std::vector<Gap> gaps;
    std::unique_ptr<engine::Mesh> cut;
};
