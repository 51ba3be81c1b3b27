/*
 * Works out the values of animation tracks at a normalised time and checks clips read from
 * content. ClipTrack::sample is the direct way, searching the keys from the start on each call.
 * TrackSampler prepares the keys once and remembers its place, yet must give the same numbers, so
 * a change to defaults, search or blending in one belongs in the other as well.
 */
#include "engine/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

const std::vector<std::pair<ClipProperty, const char*>>& EnumNames<ClipProperty>::list() {
    static const std::vector<std::pair<ClipProperty, const char*>> names = {
        {ClipProperty::Position, "Position"},     {ClipProperty::Rotation, "Rotation"}, {ClipProperty::Scale, "Scale"},
        {ClipProperty::BlendShape, "BlendShape"}, {ClipProperty::Color, "Color"},
    };
    return names;
}

void ClipKey::reflect(Reflector& r) {
    r.field("Time", time);
    r.field("Value", value);
    r.field("Ease", ease);
}

void ClipTrack::reflect(Reflector& r) {
    r.field("Path", path);
    r.field("Property", property);
    r.field("Shape", shape);
    r.field("Slot", slot);
    r.field("Keys", keys);
    r.field("Curves", curves);
}

void ClipEvent::reflect(Reflector& r) {
    r.field("Time", time);
    r.field("Name", name);
}

int ClipTrack::channels() const {
    switch (property) {
        case ClipProperty::BlendShape:
            return 1;
        case ClipProperty::Color:
            return 4;
        default:
            return 3;
    }
}

// The caller provides room for channels() floats in out. Curves win when a track has both curves
// and keys, and a channel without a curve reads 0.
void ClipTrack::sample(float t, float* out) const {
    int n = channels();
    if (!curves.empty()) {
        for (int c = 0; c < n; ++c)
            out[c] = static_cast<size_t>(c) < curves.size() ? curves[static_cast<size_t>(c)].evaluate(t) : 0.0f;
        return;
    }
    auto value = [&](const ClipKey& k, int c) {
        // A colour without alpha is opaque; missing channels read 0.
        if (static_cast<size_t>(c) < k.value.size()) return k.value[static_cast<size_t>(c)];
        return property == ClipProperty::Color && c == 3 ? 1.0f : 0.0f;
    };
    if (keys.empty()) {
        for (int c = 0; c < n; ++c) out[c] = property == ClipProperty::Scale ? 1.0f : 0.0f;
        return;
    }
    // The last key at or before t, and the one after it.
    size_t next = 0;
    while (next < keys.size() && keys[next].time <= t) ++next;
    // Before the first key, and from the last key on, the track holds that key's value instead of
    // extrapolating.
    if (next == 0 || next == keys.size()) {
        const ClipKey& k = keys[next == 0 ? 0 : keys.size() - 1];
        for (int c = 0; c < n; ++c) out[c] = value(k, c);
        return;
    }
    const ClipKey &a = keys[next - 1], &b = keys[next];
    float span = b.time - a.time;
    // For linear keys of 10 at 0.2 and 30 at 0.6, time 0.3 gives u = 0.25 and a value of 15. Where
    // two keys share a time, the search passes both, so the value jumps to the later one.
    float u = span > 0 ? ease(b.ease, (t - a.time) / span) : 1.0f;
    for (int c = 0; c < n; ++c) out[c] = value(a, c) + (value(b, c) - value(a, c)) * u;
}

TrackSampler::TrackSampler(const ClipTrack& track)
    : track(&track), count(track.channels()), curves(!track.curves.empty()) {
    // A curve track needs no prepared keys; sample hands it on to the ClipTrack through the stored
    // pointer.
    if (curves) return;
    for (const ClipKey& k : track.keys) {
        Key key;
        key.time = k.time;
        key.ease = k.ease;
        for (int c = 0; c < count; ++c) {
            size_t i = static_cast<size_t>(c);
            // The same fill-in values as ClipTrack::sample: 1 for a missing alpha, 0 for other
            // missing channels.
            key.value[i] = i < k.value.size()                                ? k.value[i]
                           : track.property == ClipProperty::Color && c == 3 ? 1.0f
                                                                             : 0.0f;
        }
        if (!keys.empty()) {
            const Key& before = keys.back();
            key.span = key.time - before.time;
            for (int c = 0; c < count; ++c) key.delta[c] = key.value[c] - before.value[c];
            // One key earlier than its predecessor clears this for good, and each search then
            // starts from the first key.
            ordered = ordered && before.time <= key.time;
        }
        keys.push_back(key);
    }
    if (keys.empty()) {
        // No keys hold the values at rest: one key anywhere gives them at every time.
        Key key;
        for (int c = 0; c < count; ++c) key.value[c] = track.property == ClipProperty::Scale ? 1.0f : 0.0f;
        keys.push_back(key);
    }
}

void TrackSampler::sample(float t, float* out, SegmentEase& shared) {
    if (curves) {
        track->sample(t, out);
        return;
    }
    // The first key after t, as ClipTrack::sample finds it by walking from the start. Keys in
    // order let the walk start from the last answer; a time that compares with nothing (NaN)
    // walks back to the start, as it would have.
    const Key* k = keys.data();
    // Time usually moves on a little between frames, so starting from the last answer takes few
    // steps. When time jumps back, as in a loop, the first walk below goes back as far as needed.
    // With keys out of order the result depends on where the walk begins, hence the start from 0.
    size_t n = keys.size(), i = ordered ? next : 0;
    while (i > 0 && !(k[i - 1].time <= t)) --i;
    while (i < n && k[i].time <= t) ++i;
    next = i;
    float v[4];
    if (i == 0 || i == n) {
        std::memcpy(v, k[i == 0 ? 0 : n - 1].value, sizeof v);
    } else {
        const Key &a = k[i - 1], &b = k[i];
        float u = 1.0f;
        if (b.span > 0) {
            // Compared as bits so that a match means exactly the same inputs to the easing; even
            // 0.0 and -0.0 count as different.
            uint32_t bits[3];
            std::memcpy(&bits[0], &t, sizeof t);
            std::memcpy(&bits[1], &a.time, sizeof a.time);
            std::memcpy(&bits[2], &b.span, sizeof b.span);
            // A position and a rotation track both keyed at 0 and 0.5 with the same ease need one
            // easing between them when sampled at the same time with the same shared record.
            if (!shared.known || shared.ease != b.ease || bits[0] != shared.bits[0] || bits[1] != shared.bits[1] ||
                bits[2] != shared.bits[2]) {
                shared.known = true;
                shared.ease = b.ease;
                std::memcpy(shared.bits, bits, sizeof bits);
                shared.u = ease(b.ease, (t - a.time) / b.span);
            }
            u = shared.u;
        }
        // All four channels are blended whatever the track uses; the unused ones have value and
        // delta 0.
        for (int c = 0; c < 4; ++c) v[c] = a.value[c] + b.delta[c] * u;
    }
    // Only count numbers are copied, since out may have no room for four.
    for (int c = 0; c < count; ++c) out[c] = v[c];
}

std::vector<std::string> AnimationClip::problems() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const ClipTrack& t = tracks[i];
        std::string at = "Tracks[" + std::to_string(i) + "] (" + (t.path.empty() ? "self" : t.path) + ")";
        if (t.property == ClipProperty::BlendShape && t.shape.empty())
            out.push_back(at + ": a BlendShape track needs a Shape");
        if (t.keys.empty() && t.curves.empty()) out.push_back(at + ": a track needs Keys or Curves");
        for (size_t k = 0; k < t.keys.size(); ++k) {
            const ClipKey& key = t.keys[k];
            // The negated test also catches NaN, which would pass a check for below 0 or above 1.
            if (!(key.time >= 0 && key.time <= 1))
                out.push_back(at + ".Keys[" + std::to_string(k) + "]: Time must be from 0 to 1");
            // Equal times are accepted, which is how a track makes a sudden jump.
            if (k > 0 && key.time < t.keys[k - 1].time)
                out.push_back(at + ".Keys[" + std::to_string(k) + "]: keys must come in order of time");
            size_t want = static_cast<size_t>(t.channels());
            // A colour may leave out its alpha, which sampling then reads as 1.
            bool fits = key.value.size() == want || (t.property == ClipProperty::Color && key.value.size() == 3);
            if (!fits)
                out.push_back(at + ".Keys[" + std::to_string(k) + "]: Value needs " + std::to_string(want) +
                              " numbers, got " + std::to_string(key.value.size()));
        }
    }
    for (size_t e = 0; e < events.size(); ++e) {
        if (events[e].name.empty()) out.push_back("Events[" + std::to_string(e) + "]: an event needs a Name");
        if (!(events[e].time >= 0 && events[e].time <= 1))
            out.push_back("Events[" + std::to_string(e) + "]: Time must be from 0 to 1");
    }
    return out;
}

void AnimationClip::reflect(Reflector& r) {
    r.field("Tracks", tracks);
    r.field("Events", events);
    // Runs after both fields are filled, and only on reading, so writing a clip reports nothing.
    if (r.currentMode() == Reflector::Mode::Read)
        for (const std::string& p : problems()) r.context().error(p);
}

}  // namespace engine
