/*
 * Links a button's click to an animation state and, once a delay has passed, to a configured list
 * of calls. The click handler goes through CloseOnly for the animation and keeps its timer in
 * pending, which a further click or disabling cancels.
 */
#include "device/AnimationControll.h"

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/World.h"

using namespace engine;

const std::vector<std::pair<AnimationControll::animTypes, const char*>>&
engine::EnumNames<AnimationControll::animTypes>::list() {
    static const std::vector<std::pair<AnimationControll::animTypes, const char*>> names{
        {AnimationControll::animTypes::Close, "Close"},
        {AnimationControll::animTypes::Pressed, "Pressed"},
    };
    return names;
}

void AnimationControll::reflect(Reflector& r) {
    r.field("btn", btn);
    r.field("Anim", Anim);
    r.field("delay", delay);
    r.field("OnDelayClick", OnDelayClick);
    r.operation("OnClick", this, &AnimationControll::OnClick);
    r.operation("CloseOnly", this, &AnimationControll::CloseOnly);
}

void AnimationControll::start() {
    // A Button on this object wins over btn; with neither, nothing is connected.
    Button* button = object().getComponent<Button>();
    if (!button) button = btn.get();
    if (!button) return;
    button->onClick.connect(this, [this] { OnClick(); });
}

void AnimationControll::onDisable() { pending.cancel(); }

void AnimationControll::CloseOnly() {
    if (Animator* a = object().getComponent<Animator>()) a->play(enumName(Anim));
}

void AnimationControll::OnClick() {
    CloseOnly();
    // Restarts the wait: with a delay of 0.3, clicks at 0 and 0.2 seconds run the list once, at
    // 0.5.
    pending.cancel();
    pending = invoke(
        [this] {
            for (const OperationCall& call : OnDelayClick) {
                std::string why;
                // A failing call is logged and the ones after it still run.
                if (!runCall(call, &why))
                    world().log().error("AnimationControll on \"" + object().path() + "\": " + call.text() + ": " +
                                        why);
            }
        },
        delay);
}
