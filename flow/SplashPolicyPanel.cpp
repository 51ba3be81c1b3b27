/*
 * Connects the panel's two buttons to functions supplied by the caller.
 */
#include "flow/SplashPolicyPanel.h"

#include "engine/UI.h"

using namespace engine;

void SplashPolicyPanel::reflect(Reflector& r) {
    r.field("m_AcceptBtn", m_AcceptBtn);
    r.field("m_PolicyBtn", m_PolicyBtn);
}

void SplashPolicyPanel::SetListeners(const Trackable* owner, std::function<void()> onAccept,
                                     std::function<void()> onVisit) {
    // A missing button or an empty function is skipped, and the other button is still connected.
    if (Button* accept = m_AcceptBtn.get(); accept && onAccept) accept->onClick.connect(owner, std::move(onAccept));
    if (Button* visit = m_PolicyBtn.get(); visit && onVisit) visit->onClick.connect(owner, std::move(onVisit));
}
