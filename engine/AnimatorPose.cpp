// The Animator's clips on its parts: every value a clip of the controller moves is a channel bound
// to its part, each state's tracks are sampled into the channels at the state's time, layers and
// crossfades blend them, and what changed is put on the parts.
#include <algorithm>
#include <cstring>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Render.h"

namespace engine {

namespace {
std::string quoted(const std::string& s) { return "\"" + s + "\""; }
}  // namespace

void Animator::readChannel(Channel& c, float* out) const {
    Object* o = c.target.get();
    if (!o) return;
    const Transform& t = o->transform();
    switch (c.property) {
        case ClipProperty::Position: {
            Vec3 v = t.localPosition();
            out[0] = v.x, out[1] = v.y, out[2] = v.z;
            break;
        }
        case ClipProperty::Rotation: {
            Vec3 v = t.localEulerAngles();
            out[0] = v.x, out[1] = v.y, out[2] = v.z;
            break;
        }
        case ClipProperty::Scale: {
            Vec3 v = t.localScale();
            out[0] = v.x, out[1] = v.y, out[2] = v.z;
            break;
        }
        case ClipProperty::BlendShape:
            if (auto* skin = o->getComponent<SkinnedMeshRenderer>()) out[0] = skin->getBlendShapeWeight(c.shape);
            break;
        case ClipProperty::Color:
            if (auto* r = o->getComponent<Renderer>(); r && c.slot < r->materialCount())
                if (Material* m = r->drawnMaterial(c.slot))
                    out[0] = m->color.r, out[1] = m->color.g, out[2] = m->color.b, out[3] = m->color.a;
            break;
    }
}

void Animator::writeChannel(Channel& c, const float* v) {
    if (std::equal(v, v + 4, c.written)) return;
    Object* o = c.target.get();
    if (!o) return;
    std::copy(v, v + 4, c.written);
    Transform& t = o->transform();
    switch (c.property) {
        case ClipProperty::Position:
            t.setLocalPosition({v[0], v[1], v[2]});
            break;
        case ClipProperty::Rotation:
            t.setLocalEulerAngles({v[0], v[1], v[2]});
            break;
        case ClipProperty::Scale:
            t.setLocalScale({v[0], v[1], v[2]});
            break;
        case ClipProperty::BlendShape:
            if (auto* skin = o->getComponent<SkinnedMeshRenderer>()) skin->setBlendShapeWeight(c.shape, v[0]);
            break;
        case ClipProperty::Color:
            if (auto* r = o->getComponent<Renderer>(); r && c.slot < r->materialCount())
                if (Material* m = r->materials()[static_cast<size_t>(c.slot)]) m->color = {v[0], v[1], v[2], v[3]};
            break;
    }
}

// Every value any clip of the controller moves becomes a channel, resting where the part stood when
// the animator first played; a state whose clip leaves a channel out puts it back to rest.
void Animator::bindChannels() {
    channelsBound = true;
    channels.clear();
    stateTracks.assign(layers.size(), {});
    for (size_t li = 0; li < layers.size(); ++li) {
        const BoundLayer& layer = layers[li];
        stateTracks[li].resize(layer.states.size());
        for (size_t si = 0; si < layer.states.size(); ++si) {
            const AnimationClip* clip = layer.states[si].clip.get();
            if (!clip) continue;
            for (const ClipTrack& track : clip->tracks) {
                Object* target = track.path.empty() ? &object() : object().find(track.path);
                if (!target) {
                    warnOnce(
                        "clip-path:" + clip->name + ":" + track.path,
                        "clip " + quoted(clip->name) + " moves " + quoted(track.path) + ", which is not a part of it");
                    continue;
                }
                if (track.property == ClipProperty::BlendShape) {
                    auto* skin = target->getComponent<SkinnedMeshRenderer>();
                    if (!skin || !skin->mesh || skin->mesh->blendShapeIndex(track.shape) < 0) {
                        warnOnce("clip-shape:" + clip->name + ":" + track.path + ":" + track.shape,
                                 "clip " + quoted(clip->name) + ": " + quoted(track.path) + " has no blend shape " +
                                     quoted(track.shape));
                        continue;
                    }
                }
                int found = -1;
                for (size_t c = 0; c < channels.size(); ++c) {
                    const Channel& ch = channels[c];
                    if (ch.target.get() == target && ch.property == track.property && ch.shape == track.shape &&
                        ch.slot == track.slot)
                        found = static_cast<int>(c);
                }
                if (found < 0) {
                    Channel ch;
                    ch.target = target;
                    ch.property = track.property;
                    ch.shape = track.shape;
                    ch.slot = track.slot;
                    ch.count = track.channels();
                    if (ch.property == ClipProperty::Scale) ch.rest[0] = ch.rest[1] = ch.rest[2] = 1;
                    if (ch.property == ClipProperty::Color) ch.rest[0] = ch.rest[1] = ch.rest[2] = ch.rest[3] = 1;
                    readChannel(ch, ch.rest);
                    std::copy(ch.rest, ch.rest + 4, ch.written);
                    channels.push_back(ch);
                    found = static_cast<int>(channels.size()) - 1;
                }
                stateTracks[li][si].push_back({TrackSampler(track), found});
            }
        }
    }
    restValues.clear();
    for (const Channel& ch : channels) restValues.insert(restValues.end(), ch.rest, ch.rest + 4);
    blended.resize(restValues.size());
    fromValues.resize(restValues.size());
    toValues.resize(restValues.size());
}

// The state's clip at its time over the values given: looping clips wrap, others hold their end.
void Animator::sampleState(const BoundLayer& layer, int state, Nanos elapsed, float* values, SegmentEase& shared) {
    size_t li = static_cast<size_t>(&layer - layers.data());
    const AnimatorState& s = layer.states[static_cast<size_t>(state)];
    double t = static_cast<double>(elapsed) / static_cast<double>(layer.lengthOf(state));
    float at = static_cast<float>(s.loop ? t - std::floor(t) : std::min(t, 1.0));
    for (TrackBinding& b : stateTracks[li][static_cast<size_t>(state)])
        b.sampler.sample(at, &values[static_cast<size_t>(b.channel) * 4], shared);
}

// Layers from the first up, each over what the layers below made by its weight; within a layer a
// transition blends from the state it left to the new one over its duration.
void Animator::applyClips() {
    if (!channelsBound) bindChannels();
    if (channels.empty()) return;
    size_t n = restValues.size();
    float *base = blended.data(), *to = toValues.data(), *from = fromValues.data();
    std::copy(restValues.begin(), restValues.end(), base);
    SegmentEase shared;
    for (const BoundLayer& layer : layers) {
        if (layer.state < 0 || layer.weight <= 0) continue;
        std::copy(base, base + n, to);
        sampleState(layer, layer.state, layer.elapsed, to, shared);
        if (layer.previous >= 0 && layer.fadeTotal > 0) {
            std::copy(base, base + n, from);
            sampleState(layer, layer.previous, layer.previousElapsed, from, shared);
            float k =
                1.0f - static_cast<float>(static_cast<double>(layer.fadeLeft) / static_cast<double>(layer.fadeTotal));
            for (size_t i = 0; i < n; ++i) to[i] = from[i] + (to[i] - from[i]) * k;
        }
        for (size_t i = 0; i < n; ++i) base[i] += (to[i] - base[i]) * layer.weight;
    }
    for (size_t c = 0; c < channels.size(); ++c) writeChannel(channels[c], base + c * 4);
}

}  // namespace engine
