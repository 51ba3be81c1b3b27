// The Animator's clips on its parts: every value a clip of the controller moves is a channel bound
// to its part, each state's tracks are sampled into the channels at the state's time, layers and
// crossfades blend them, and what changed is put on the parts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Animator.h"
#include "engine/AnimatorDetail.h"
#include "engine/Object.h"
#include "engine/Render.h"

namespace engine {

using detail::inQuotes;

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

namespace {
// What the part holds of the channel's property, as bits.
template <class T>
void holdBits(float* held, const T& value) {
    static_assert(sizeof value <= 4 * sizeof(float));
    std::memcpy(held, &value, sizeof value);
}
}  // namespace

void Animator::holdPart(Channel& c, const Transform& t) {
    switch (c.property) {
        case ClipProperty::Position:
            holdBits(c.held, t.heldPosition());
            break;
        case ClipProperty::Rotation:
            holdBits(c.held, t.heldRotation());
            break;
        case ClipProperty::Scale:
            holdBits(c.held, t.heldScale());
            break;
        default:
            return;
    }
    c.heldKnown = true;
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
    holdPart(c, t);
}

// Every value any clip of the controller moves becomes a channel, resting where the part stood when
// the animator first played; a state whose clip leaves a channel out puts it back to rest.
void Animator::bindChannels() {
    settleOwed();  // under the binding it was worked out with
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
                    warnOnce("clip-path:" + clip->name + ":" + track.path, "clip " + inQuotes(clip->name) + " moves " +
                                                                               inQuotes(track.path) +
                                                                               ", which is not a part of it");
                    continue;
                }
                if (track.property == ClipProperty::BlendShape) {
                    auto* skin = target->getComponent<SkinnedMeshRenderer>();
                    if (!skin || !skin->mesh || skin->mesh->blendShapeIndex(track.shape) < 0) {
                        warnOnce("clip-shape:" + clip->name + ":" + track.path + ":" + track.shape,
                                 "clip " + inQuotes(clip->name) + ": " + inQuotes(track.path) + " has no blend shape " +
                                     inQuotes(track.shape));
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
                    // What the part holds now stands for the rest: until someone else moves it, an
                    // eager write compares with the rest and finds the part as it left it.
                    holdPart(ch, target->transform());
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

// The state's clip at its time over the values of the channels picked for this pass.
void Animator::sampleState(size_t layer, int state, float at, float* values, SegmentEase& shared) {
    for (TrackBinding& b : stateTracks[layer][static_cast<size_t>(state)])
        if (channels[static_cast<size_t>(b.channel)].pick)
            b.sampler.sample(at, &values[static_cast<size_t>(b.channel) * 4], shared);
}

// Layers from the first up, each over what the layers below made by its weight; within a layer a
// transition blends from the state it left to the new one over its duration. Channels are
// independent of each other, so leaving some out changes none of the numbers of the others.
void Animator::evaluatePicked() {
    size_t n = restValues.size();
    float *base = blended.data(), *to = toValues.data(), *from = fromValues.data();
    std::copy(restValues.begin(), restValues.end(), base);
    SegmentEase shared;
    for (size_t li = 0; li < posed.size(); ++li) {
        const PosedLayer& layer = posed[li];
        if (layer.state < 0 || layer.weight <= 0) continue;
        std::copy(base, base + n, to);
        sampleState(li, layer.state, layer.at, to, shared);
        if (layer.fading) {
            std::copy(base, base + n, from);
            sampleState(li, layer.previous, layer.previousAt, from, shared);
            float k = layer.fade;
            for (size_t i = 0; i < n; ++i) to[i] = from[i] + (to[i] - from[i]) * k;
        }
        for (size_t i = 0; i < n; ++i) base[i] += (to[i] - base[i]) * layer.weight;
    }
}

// A channel may wait for a reader when nothing follows its part and the part still holds what
// this animator last put on it or found on it (so an eager write's comparison with that value
// comes out the same whenever it is made), and no other source owes the part a pose. A part that
// owes this animator its pose has been neither read nor set since.
bool Animator::mayDefer(const Channel& c, const Transform& t) const {
    if (!t.standsAlone()) return false;
    if (c.owed) return true;
    if (!c.heldKnown || (t.owesPose() && !t.owesPoseTo(*this))) return false;
    float now[4];
    switch (c.property) {
        case ClipProperty::Position:
            holdBits(now, t.heldPosition());
            return std::memcmp(now, c.held, sizeof(Vec3)) == 0;
        case ClipProperty::Rotation:
            holdBits(now, t.heldRotation());
            return std::memcmp(now, c.held, sizeof(Quat)) == 0;
        case ClipProperty::Scale:
            holdBits(now, t.heldScale());
            return std::memcmp(now, c.held, sizeof(Vec3)) == 0;
        default:
            return false;
    }
}

// What this frame works out supersedes what an earlier one still owed: an eager write would have
// put both on the part, and only the last one shows.
void Animator::forgiveOwed() {
    for (Channel& c : channels) {
        if (!c.owed) continue;
        c.owed = false;
        if (Object* o = c.target.get()) o->transform().forgivePose(*this);
    }
}

void Animator::settleOwed() {
    bool any = false;
    for (Channel& c : channels) {
        c.pick = c.owed;
        any = any || c.owed;
    }
    if (!any) return;
    forgiveOwed();
    evaluatePicked();
    for (size_t c = 0; c < channels.size(); ++c)
        if (channels[c].pick) writeChannel(channels[c], blended.data() + c * 4);
}

void Animator::settlePose(Transform&) { settleOwed(); }

void Animator::onRelease() { settleOwed(); }

Animator::~Animator() { forgiveOwed(); }

void Animator::applyClips() {
    if (!channelsBound) bindChannels();
    if (channels.empty()) return;
    posed.resize(layers.size());
    for (size_t li = 0; li < layers.size(); ++li) {
        const BoundLayer& layer = layers[li];
        PosedLayer& p = posed[li];
        p = {layer.state, layer.previous};
        p.weight = layer.weight;
        if (layer.state < 0 || layer.weight <= 0) continue;
        auto at = [&layer](int state, Nanos elapsed) {
            const AnimatorState& s = layer.states[static_cast<size_t>(state)];
            double t = static_cast<double>(elapsed) / static_cast<double>(layer.lengthOf(state));
            return static_cast<float>(s.loop ? t - std::floor(t) : std::min(t, 1.0));
        };
        p.at = at(layer.state, layer.elapsed);
        if (layer.previous >= 0 && layer.fadeTotal > 0) {
            p.fading = true;
            p.previousAt = at(layer.previous, layer.previousElapsed);
            p.fade =
                1.0f - static_cast<float>(static_cast<double>(layer.fadeLeft) / static_cast<double>(layer.fadeTotal));
        }
    }
    // A channel still owed keeps waiting, now for this frame's value: an eager write would have put
    // both on the part, and only the last one shows. Most frames every channel is in that case.
    bool waiting = true;
    for (const Channel& c : channels) {
        const Object* o = c.owed ? c.target.get() : nullptr;
        if (!o || !o->transform().standsAlone()) {
            waiting = false;
            break;
        }
    }
    if (waiting) return;
    bool eager = false, deferring = world().system<AnimatorSystem>().deferPoses;
    for (Channel& c : channels) {
        Object* o = c.target.get();
        bool defer = deferring && o && mayDefer(c, o->transform());
        if (c.owed && !defer) {
            c.owed = false;
            if (o) o->transform().forgivePose(*this);
        }
        c.pick = !defer;
        eager = eager || c.pick;
    }
    if (eager) {
        evaluatePicked();
        for (size_t c = 0; c < channels.size(); ++c)
            if (channels[c].pick) writeChannel(channels[c], blended.data() + c * 4);
    }
    for (Channel& c : channels) {
        if (c.pick || c.owed) continue;
        c.owed = true;
        c.target->transform().owePose(*this);
    }
}

}  // namespace engine
