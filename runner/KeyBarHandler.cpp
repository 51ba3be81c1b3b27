/*
 * Writes the stored "KeyVal" count as text, such as "2/3", whenever it is enabled.
 */
#include "runner/KeyBarHandler.h"

#include <string>

#include "shared/GameData.h"

using namespace engine;

void KeyBarHandler::reflect(Reflector& r) { r.field("_KeyTxt", _KeyTxt); }

void KeyBarHandler::onEnable() {
    if (_KeyTxt) _KeyTxt->text = std::to_string(GameData::Store().getInt("KeyVal", 0)) + "/3";
}
