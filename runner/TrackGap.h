// A glass floor's opening in the track: while the floor exists, every GappedTrack piece leaves an
// opening of `Size` (across, along) under it, so its pool shows through the glass.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"

class TrackGap : public engine::Component {
public:
    engine::Vec2 Size{3, 4};

    void reflect(engine::Reflector& r) override;
    void start() override;
    void onDestroy() override;
};
