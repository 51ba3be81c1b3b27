// Keyframed clips that animator states play: tracks that move named child parts (local position,
// rotation, scale), weigh blend shapes and tint materials, keyed at normalised times of the state
// (0 its start, 1 its end) with the engine's easings or curves, and events that fire when the
// state's time passes theirs. Clips are sampled the same way headless and in the window.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Asset.h"
#include "engine/Curve.h"
#include "engine/Easing.h"
#include "engine/Reflect.h"

namespace engine {

enum class ClipProperty { Position, Rotation, Scale, BlendShape, Color };

template <>
struct EnumNames<ClipProperty> {
    static const std::vector<std::pair<ClipProperty, const char*>>& list();
};

// A value at a normalised time; `ease` shapes the way from the key before to this one.
struct ClipKey {
    float time = 0;
    std::vector<float> value{};
    Ease ease = Ease::Linear;
    void reflect(Reflector& r);
};

struct ClipTrack {
    std::string path{};  // the part, relative to the animator's object; empty for the object itself
    ClipProperty property = ClipProperty::Position;
    std::string shape{};  // BlendShape: the shape's name
    int slot = 0;         // Color: the renderer's material slot
    std::vector<ClipKey> keys{};
    // Instead of keys, one engine curve per channel (x, y, z; a weight; r, g, b, a).
    std::vector<AnimationCurve> curves{};

    // 3 channels for position, rotation (Euler degrees) and scale, 1 for a weight, 4 for a colour.
    int channels() const;
    // The track's value at normalised time t, `channels()` numbers.
    void sample(float t, float* out) const;
    void reflect(Reflector& r);
};

// The eased fraction of the last key segment a sampler worked out. Tracks keyed at the same times
// with the same easing, sampled at the same time, share it instead of each easing again.
struct SegmentEase {
    uint32_t bits[3] = {0, 0, 0};  // the time sampled, the segment's start and its span
    Ease ease = Ease::Linear;
    bool known = false;
    float u = 0;
};

// A track's keys laid out for sampling frame after frame: the same numbers as ClipTrack::sample,
// bit for bit, with each key's values and its differences from the key before worked out once
// and the search for the segment starting where the last one ended. The track must stay as it
// is while its sampler lives.
class TrackSampler {
public:
    explicit TrackSampler(const ClipTrack& track);
    // `channels()` numbers, as ClipTrack::sample(t, out) gives them.
    void sample(float t, float* out, SegmentEase& shared);

private:
    struct Key {
        float time = 0;
        float span = 0;  // from the key before
        Ease ease = Ease::Linear;
        float value[4] = {0, 0, 0, 0};
        float delta[4] = {0, 0, 0, 0};  // from the key before
    };
    const ClipTrack* track;
    int count;
    bool curves;
    bool ordered = true;  // keys in order of time, so the search may start anywhere
    std::vector<Key> keys;
    size_t next = 0;  // the first key after the time last sampled
};

struct ClipEvent {
    float time = 0;  // normalised time of the state
    std::string name{};
    void reflect(Reflector& r);
};

class AnimationClip : public AssetObject {
public:
    static constexpr const char* kAssetKind = "AnimationClip";
    const char* kind() const override { return kAssetKind; }

    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events;

    // One readable line per mistake (keys out of order, values of the wrong size, events outside
    // 0..1); reading from content reports them through the context.
    std::vector<std::string> problems() const;
    void reflect(Reflector& r) override;
};

// Game components that react to clip events (a guest letting go of the flower) implement this;
// the animator calls it on the components of its own object after every animator has moved on.
class ClipEventListener {
public:
    virtual ~ClipEventListener() = default;
    virtual void onClipEvent(const std::string& name) = 0;
};

}  // namespace engine
