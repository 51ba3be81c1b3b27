/*
 * Fills and shows the shared hint bar when an object tagged Player enters, and hides it when one
 * leaves. The picture is set before the bar appears, and its size is taken anew because sprites
 * can differ in size.
 */
#include "runner/HintShow.h"

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/UI.h"
#include "flow/GameManager.h"

using namespace engine;

namespace {
bool isBride(Collider& other) { return other.object().compareTag("Player"); }
}  // namespace

void HintShow::reflect(Reflector& r) { r.field("ItemtoShow", ItemtoShow); }

void HintShow::onTriggerEnter(Collider& other) {
    GameManager* gm = GameManager::instane.get();
    if (!gm || !isBride(other)) return;
    if (gm->HintImg)
        if (auto* picture = gm->HintImg->getComponent<UIImage>()) {
            picture->sprite = ItemtoShow;
            picture->setNativeSize();
        }
    if (gm->_HintBar) gm->_HintBar->setActive(true);
}

void HintShow::onTriggerExit(Collider& other) {
    GameManager* gm = GameManager::instane.get();
    if (!gm || !isBride(other)) return;
    if (gm->_HintBar) gm->_HintBar->setActive(false);
}
