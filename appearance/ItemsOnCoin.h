// The price tag on a locked shop item: it shows the price, and a tap buys the item with diamonds
// when the player has enough. The cover it sits on is named with the item's unlock key.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class ItemsOnCoin : public engine::Component {
public:
    int CoinNum = 0;
    engine::Ref<engine::Text> CoinText;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void OnGemsClick();
};
