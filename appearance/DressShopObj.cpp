#include "appearance/DressShopObj.h"

#include "engine/Scenes.h"
#include "engine/World.h"

void DressShopObj::OnGamePlay() { world().system<engine::SceneManager>().loadScene("GamePlay"); }
