// The game on any stored values: the input is a list of (key, type, value) entries over the keys
// the game keeps, written into a fresh store; the game then launches into the gameplay scene,
// starts a run and plays a few seconds, as it would on a store edited by hand or by an old version.
#include <cstring>
#include <string>

#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/Store.h"
#include "fuzz/FuzzSupport.h"
#include "session/Game.h"

using namespace engine;

namespace {

// An entry's first byte, modulo the table's length, picks a key by position: with the 56 keys
// here, byte 58 picks index 2, "ChineseLevelNo". Inserting or reordering keys therefore changes
// what saved inputs mean, and a key past index 255 could not be picked by one byte.
const char* const kKeys[] = {"LevelNo",
                             "VisibleLevelId",
                             "ChineseLevelNo",
                             "ChineseVisibleLevelId",
                             "IndianLevelNo",
                             "IndianVisibleLevelId",
                             "DefaultLevelsPlayed",
                             "CanPlaySpecialTheme",
                             "SpecialThemeToPlay",
                             "GameDesign",
                             "Coins",
                             "Score",
                             "Vibration",
                             "SoundVolume",
                             "RemoveAds",
                             "PrivacyPolicy",
                             "OneTime",
                             "S_Curve",
                             "KeyVal",
                             "Vibb",
                             "DressChange",
                             "DressNum",
                             "HairsNum",
                             "ShoesNum",
                             "BouqeNum",
                             "BouqeClick",
                             "DressMat",
                             "HairsMat",
                             "ShoesMat",
                             "BodyMat",
                             "DressToUnlock",
                             "OneTimeDVal",
                             "FilledValue",
                             "PetFollow",
                             "PetNmbr",
                             "FirstPet",
                             "CatNum",
                             "DogNum",
                             "RampCatNum",
                             "RampDogNum",
                             "PetIncrease",
                             "PetUpgraded",
                             "PerfumeNum",
                             "JewlleryNum",
                             "FreeMagnert",
                             "freeTiktok",
                             "freeInsta",
                             "freeSelfie",
                             "FreeIndian",
                             "FreeChinese",
                             "WelcomeCounter",
                             "UseLogs",
                             "ShowAppOpen",
                             "RemoteValues",
                             "ReportDeviceInfo",
                             "GiftTimer"};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// A cursor over the input, which it does not own. Running out of input is not an error: missing
// bytes read as zero, so a truncated entry still yields a value.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    template <class T>
    T raw() {
        // Zeroed first because a short tail fills only the leading bytes: with just 01 02 left, an
        // int32_t reads as 513 on a little-endian machine.
        T v{};
        size_t n = std::min(sizeof v, size - std::min(size, at));
        // Copied rather than cast, since the cursor can stand at an offset that is not aligned for
        // T.
        std::memcpy(&v, data + at, n);
        at += n;
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    app::GameOptions options;
    options.contentRoot = fuzz::gameContent();
    options.startScene = "GamePlay";
    // The callback holds the reader, data and size by reference; they are locals and parameters of
    // this function, so they outlive the game created below.
    options.prepare = [&](World& world) {
        KeyValueStore& store = world.store();
        // An entry is a key byte, a type byte and a value: on a little-endian machine 0A 00 05 00
        // 00 00 stores the integer 5 under "Coins". The cap of 32 bounds the work of a long input,
        // and a key named twice is simply written twice, in input order.
        for (int entries = 0; in.more() && entries < 32; ++entries) {
            const std::string key = kKeys[in.byte() % kKeyCount];
            switch (in.byte() % 3) {
                case 0:
                    store.setInt(key, in.raw<int32_t>());
                    break;
                case 1:
                    // The four bytes are taken as raw bits, so infinities, NaN and denormals reach
                    // the store as well as ordinary numbers.
                    store.setFloat(key, in.raw<float>());
                    break;
                default: {
                    size_t length = std::min<size_t>(in.byte(), size - std::min(size, in.at));
                    // Built with an explicit length, so zero bytes inside the text are kept and
                    // the bytes need not be valid UTF-8.
                    store.setString(key, std::string(reinterpret_cast<const char*>(data + in.at), length));
                    in.at += length;
                }
            }
        }
    };
    std::string error;
    auto game = app::Game::create(options, error);
    if (!game) return 0;
    auto& input = game->world().system<Input>();
    // Ninety steps of a thirtieth make three seconds of play. The tap is given before the step of
    // its frame, so it goes down about a third of a second in and is held for four steps.
    for (int frame = 0; frame < 90; ++frame) {
        if (frame == 10) input.pointerDown(0, {540, 700});
        if (frame == 14) input.pointerUp(0, {540, 700});
        game->step(1.0f / 30.0f);
    }
    return 0;
}
