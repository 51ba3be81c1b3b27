#include "app/BotSession.h"

#include <algorithm>

#include "app/EndingReport.h"
#include "appearance/DressBoost.h"
#include "appearance/ItemsOnCoin.h"

#include "engine/Ads.h"
#include "engine/Device.h"
#include "engine/Scenes.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "flow/SplashPolicyPanel.h"
#include "meta/ChestBoxController.h"
#include "meta/GiftOpenObj.h"
#include "meta/MultiRewardOnVideo.h"
#include "meta/PetsCol.h"
#include "meta/TimerControl1.h"
#include "meta/UpgradingCards_Obj.h"
#include "meta/WelcomeBack.h"
#include "runner/MagnetController.h"
#include "shared/GameData.h"

using namespace engine;

namespace app {

namespace {

constexpr double kLaunchTimeout = 60.0;   // game seconds for the splash to hand over
constexpr double kLevelTimeout = 600.0;   // game seconds before a level counts as stuck
constexpr double kPanelTimeout = 60.0;    // game seconds for a result panel to lead on
constexpr double kRewardPatience = 12.0;  // how long the bot waits for a video's reward
constexpr int kShopEvery = 3;             // the bot visits the dress shop before every third level it plays

bool shown(const Ref<Object>& o) { return o && o->activeInHierarchy(); }

int shownLevelNumber(GameManager& gm) {
    switch (gm.SelectedTheme) {
        case GameManager::GameTheme::Chinese:
            return GameData::Added(GameData::ChineseVisibleLevelId(), 1);
        case GameManager::GameTheme::Indian:
            return GameData::Added(GameData::IndianVisibleLevelId(), 1);
        default:
            return GameData::Added(GameData::VisibleLevelId(), 1);
    }
}

// Problems of the store and of the services are the machine's, not a level's content.
bool aboutContent(const std::string& text) {
    for (const char* prefix : {"store:", "remote config:", "analytics:"})
        if (text.rfind(prefix, 0) == 0) return false;
    return true;
}

// The complete panel: when the needle points at the centre the bot asks for the video; a video that
// pays leads on through Continue, otherwise (or when no offer shows) the plain payout is taken.
bool leaveComplete(BotSession& s, Attempt& a) {
    s.waitForAd();
    s.frames(1);  // the needle starts moving in the panel's first frame
    int before = GameData::Coins();
    auto* offer = s.world().findObjectOfType<MultiRewardOnVideo>();
    bool asked = false;
    if (offer && offer->doubbleBtn && offer->doubbleBtn->activeInHierarchy()) {
        bool centred = s.until(
            [&] {
                auto* o = s.world().findObjectOfType<MultiRewardOnVideo>();
                return !o || o->multiply == 5;
            },
            10);
        if (centred) asked = s.click("MultiRewardOnVideo.OnPressWatchVideo");
    }
    if (asked) {
        bool paid = s.until([&] { return !s.adOnScreen() && s.click("CompletePanel.ContinueClick"); }, kRewardPatience);
        if (paid) {
            a.payout = GameData::Coins() - before;
            a.claim = "video";
            return true;
        }
        s.waitForAd();
    }
    if (!s.click("CompletePanel.NoThanksClick")) return false;
    a.payout = GameData::Coins() - before;
    a.claim = "plain";
    return true;
}

// The dress boost a completion may open before the next level: the bot unlocks a full picture
// with its video, buys more fill with a video when the marker stands near its top, and otherwise
// declines. Returns what it took ("unlocked", "filled", "declined"), or "" when no boost showed.
std::string playDressBoost(BotSession& s, int loads) {
    auto* boost = s.world().findObjectOfType<DressBoost>(true);
    if (!boost || !boost->object().activeInHierarchy()) return "";
    std::string taken = "declined";
    UISystem& ui = s.world().system<UISystem>();
    s.until(
        [&] {
            if (s.scenesLoaded > loads) return true;
            auto* b = s.world().findObjectOfType<DressBoost>(true);
            if (!b || !b->object().activeInHierarchy()) return true;
            if (s.adOnScreen()) return false;
            float top = GameData::Store().getFloat("FilledValue", 0) + DressBoost::kStep - 0.02f;
            if (shown(b->ClaimToUnlock) && taken != "unlocked") {
                if (ui.clickButton(b->ClaimToUnlock->path())) taken = "unlocked";
            } else if (shown(b->ClaimToIncrease) && b->StartAnim && b->fillVal >= top && taken == "declined") {
                if (ui.clickButton(b->ClaimToIncrease->path())) taken = "filled";
            } else if (shown(b->NoThanks) && taken == "declined") {
                s.click("DressBoost.NoThanksClick");
            }
            return false;
        },
        kRewardPatience + kPanelTimeout);
    return taken;
}

// A visit to the dress shop from the main menu: the bot buys the cheapest locked gown its diamonds
// cover, wears it, and goes back to the run. Returns "bought:KEY", "looked", or "none" when the shop
// did not open.
std::string visitShop(BotSession& s) {
    if (!s.click("GameManager.OnShopBtnClick")) return "none";
    if (!s.until([&] { return s.world().activeScene().name() == "DressUpShop"; }, kPanelTimeout)) return "none";
    s.frames(30);
    std::string result = "looked";
    ItemsOnCoin* cheapest = nullptr;
    for (ItemsOnCoin* tag : s.world().findObjectsOfType<ItemsOnCoin>())
        if (tag->CoinNum <= GameData::Coins() && (!cheapest || tag->CoinNum < cheapest->CoinNum)) cheapest = tag;
    UISystem& ui = s.world().system<UISystem>();
    if (cheapest) {
        std::string key = cheapest->object().name;
        Object* item = cheapest->object().parent();
        if (ui.clickButton(cheapest->object().path())) {
            result = "bought:" + key;
            s.frames(1);
            if (item) ui.clickButton(item->path());
            s.frames(30);
        }
    }
    s.click("DressShopObj.OnGamePlay");
    s.until([&] { return s.world().activeScene().name() == "GamePlay" && s.gm(); }, kPanelTimeout);
    return result;
}

// The chest box a completion with every key opens: the bot opens chests until the keys run out,
// then closes the panel (it takes no video for more keys). Returns the diamonds it paid, or -1
// when the panel never showed.
int playChestBox(BotSession& s) {
    auto* chest = s.world().findObjectOfType<ChestBoxController>(true);
    if (!chest || !chest->object().activeInHierarchy()) return -1;
    int before = GameData::Coins();
    s.until(
        [&] {
            auto* c = s.world().findObjectOfType<ChestBoxController>(true);
            if (!c || !c->object().activeInHierarchy()) return true;
            if (s.adOnScreen()) return false;
            if (GameData::Store().getInt("KeyVal", 0) > 0) {
                s.click("ChestBoxController.ChestClick");
            } else {
                s.click("ChestBoxController.CloseClick");
            }
            return false;
        },
        kPanelTimeout);
    return GameData::Coins() - before;
}

// In the menu, the upgrade card with the lowest level that is not complete is taken through its
// video; the bot waits for the cinematic to end. CARD-LEVEL, or none when no card was offered.
std::string takeUpgrade(BotSession& s) {
    GameManager* gm = s.gm();
    auto* cards = s.world().findObjectOfType<UpgradingCards_Obj>();
    if (!gm || !cards || !shown(gm->upgradePanel) || !cards->object().activeInHierarchy()) return "none";
    KeyValueStore& store = GameData::Store();
    struct Card {
        const char* name;
        Ref<Button> button;
        Ref<Text> label;
        int level;
    };
    Card offered[] = {{"Perfume", cards->PerfumeCard, cards->PerfumeUpgradeTxt, store.getInt("PerfumeNum", 0)},
                      {"Jewellery", cards->JewelleryCard, cards->JewleryUpgradeTxt, store.getInt("JewlleryNum", 0)},
                      {"Pet", cards->PetCard, cards->PetsUpgradeTxt, store.getInt("PetUpgraded", 0)}};
    Card* pick = nullptr;
    for (Card& c : offered)
        if (c.button && c.button->interactable && c.button->object().activeInHierarchy() &&
            (!pick || c.level < pick->level))
            pick = &c;
    if (!pick || !s.world().system<UISystem>().clickButton(*pick->button)) return "none";
    int rewardsBefore = s.rewards;
    bool granted = s.until([&] { return s.rewards > rewardsBefore && !s.adOnScreen(); }, kRewardPatience);
    // The cinematic shows the blocker until the cards are refreshed.
    s.until([&] { return !cards->Notclick || !cards->Notclick->activeInHierarchy(); }, kPanelTimeout);
    // The menu comes back with the cards, and the drag surface with it a frame later.
    s.frames(3);
    if (!granted) return "none";
    std::string level = pick->label ? pick->label->text : "";
    if (level.rfind("Level ", 0) == 0) level = level.substr(6);
    return std::string(pick->name) + "-" + level;
}

}  // namespace

void echoLogLine(std::ostream& out, const std::string& command, const LogLine& line) {
    if (line.level == LogLevel::Debug) return;
    out << command << ": " << (line.level == LogLevel::Error ? "error" : "warning") << ": " << line.text << "\n";
}

BotSession::BotSession(Game& game, float frame) : game(game), frame(frame) {
    sceneListener = world().system<SceneManager>().sceneLoaded.connect([this](Scene&) { ++scenesLoaded; });
    // What the launch wrote before anyone listened (the store opening, the first scene) counts too.
    for (const LogLine& line : world().log().lines()) heard(line);
    logListener = world().log().onLine.connect([this](const LogLine& line) { heard(line); });
}

BotSession::~BotSession() = default;

void BotSession::heard(const LogLine& line) {
    if (line.level == LogLevel::Error && aboutContent(line.text)) sinceMark.push_back(line.text);
}

void BotSession::step() {
    game.step(frame);
    collectAds();
}

void BotSession::frames(int n) {
    for (int i = 0; i < n; ++i) step();
}

bool BotSession::until(const std::function<bool()>& condition, double seconds) {
    double end = now() + seconds;
    while (!condition()) {
        if (now() > end) return false;
        step();
    }
    return true;
}

// The ads the game showed, taken from the platform's event list as they happen.
void BotSession::collectAds() {
    for (auto& e : world().system<Platform>().events().take()) {
        if (e.kind == "reward") ++rewards;
        if (e.kind != "interstitial" && e.kind != "rewarded" && e.kind != "app_open") continue;
        if (!e.fields.is_object() || !e.fields.value("shown", false)) continue;
        std::string placement = e.fields.value("placement", "");
        std::string compact;
        for (char c : placement)
            if (c != ' ') compact += c;
        adsShown.push_back(e.kind + (compact.empty() ? "" : ":" + compact));
    }
}

std::string BotSession::takeAds() {
    std::string list;
    for (auto& a : adsShown) list += (list.empty() ? "" : ",") + a;
    adsShown.clear();
    return list.empty() ? "none" : list;
}

bool BotSession::adOnScreen() { return world().system<AdNetworks>().showing().has_value(); }
GameManager* BotSession::gm() { return GameManager::instane.get(); }
bool BotSession::click(const std::string& call) { return world().system<UISystem>().clickButtonWiredTo(call); }

bool BotSession::untilNewLevel(int loadsBefore, double seconds) {
    return until([this, loadsBefore] { return scenesLoaded > loadsBefore && gm(); }, seconds);
}

void BotSession::waitForAd() {
    until([this] { return !adOnScreen(); }, 30);
}

bool BotSession::launch(std::string& line, std::string& error) {
    std::string policy = "accepted-before";
    double start = now();
    bool arrived = until(
        [&] {
            if (world().activeScene().name() == "GamePlay") return true;
            if (auto* panel = world().findObjectOfType<SplashPolicyPanel>())
                if (panel->m_AcceptBtn && world().system<UISystem>().clickButton(*panel->m_AcceptBtn))
                    policy = "accepted";
            return false;
        },
        kLaunchTimeout);
    if (!arrived) {
        char text[160];
        std::snprintf(text, sizeof text, "the splash did not hand over to the gameplay scene within %.0f s (policy %s)",
                      kLaunchTimeout, policy.c_str());
        error = text;
        return false;
    }
    char text[160];
    std::snprintf(text, sizeof text, "launch: policy=%s splash=%.2fs ads=%s", policy.c_str(), now() - start,
                  takeAds().c_str());
    line = text;
    return true;
}

bool playAttempt(BotSession& s, BotKind botKind, bool& revivedBefore, Attempt& a, std::string& error,
                 bool takeMagnets) {
    s.frames(2);  // the level's content arrives during the first frames
    GameManager* gm = s.gm();
    if (!gm) {
        error = "the gameplay scene has no level controller";
        return false;
    }
    a.theme = enumName(gm->SelectedTheme);
    a.shownLevel = shownLevelNumber(*gm);
    a.ending = enumName(gm->Ending);
    double start = s.now();
    // A level whose content did not load is not played: it is reported at once, not as stuck.
    if (!s.loadErrors().empty()) {
        a.result = "load_failed";
        a.reason = s.loadErrors().front();
        a.ads = s.takeAds();
        return true;
    }
    // Counted over the bot's own attempts: the themes take turns, so no one theme's shown level
    // numbers need reach a multiple of three.
    if (++s.attemptsStarted % kShopEvery == 0 && shown(gm->ShopBtn)) {
        a.shop = visitShop(s);
        s.frames(2);
        gm = s.gm();
        if (!gm) {
            error = "the gameplay scene did not come back after the dress shop";
            return false;
        }
    }
    s.waitForAd();
    a.upgrade = takeUpgrade(s);
    int firstPetBefore = GameData::Store().getInt("FirstPet", 0);
    std::vector<Ref<PetsCol>> pickups;
    for (PetsCol* p : s.world().findObjectsOfType<PetsCol>()) pickups.emplace_back(p);
    Bot bot(s.world(), botKind, takeMagnets);
    bot.startRun();
    s.frames(1);
    bool started = s.until([&] { return s.gm() && s.gm()->CanMove; }, 5);
    bool adopting = false;
    if (started) {
        double end = s.now() + kLevelTimeout;
        while (s.now() < end) {
            GameManager* g = s.gm();
            if (!g) break;
            if (shown(g->CompleteScreen)) {
                a.result = "complete";
                break;
            }
            if (shown(g->FailScreen) || shown(g->ReviveScreen)) {
                a.result = "fail";
                break;
            }
            // A pet taken for free is offered for good before the level completes: this player keeps it.
            if (shown(g->AdoptPop) && !adopting && !s.adOnScreen()) {
                bot.release();
                adopting = s.click("RewardVideoAdCaller_CB.CallRewardedVideo");
            }
            // The redress offer at the altar waits for an answer: this player claims it with the video,
            // and declines only when the video brought no reward.
            if (shown(g->dressUp_Panel) && !s.adOnScreen()) {
                bot.release();
                if (a.redress == "none") {
                    if (s.click("RewardVideoAdCaller_CB.CallRewardedVideo")) a.redress = "asked";
                } else if (s.click("RedressPanel.NoThanksClick")) {
                    a.redress = "declined";
                }
            }
            if (a.redress == "asked" && !shown(g->dressUp_Panel)) a.redress = "claimed";
            a.bestScore = g->score;
            bot.frame();
            s.step();
        }
    }
    bot.release();
    if (GameManager* g = s.gm(); g && a.result == "fail" && g->FailReason_txt) a.reason = g->FailReason_txt->text;
    a.diamonds = GameData::Temp_Coins;
    for (auto& p : pickups)
        if (p && !p->onetime) a.pet = firstPetBefore == 0 ? "free" : "video";
    if (adopting) a.pet += GameData::Store().getString("PetFollow", "") == "true" ? "+adopted" : "+declined";
    if (auto* magnet = MagnetController::_instance.get()) a.magnets = magnet->grants;
    EndingReport report = reportEnding(s.gm());
    auto word = [](std::string text) {
        for (char& c : text)
            if (c == ' ') c = '-';
        return text.empty() ? std::string("none") : text;
    };
    auto words = [&](const std::vector<std::string>& list) {
        std::string joined;
        for (const auto& w : list) joined += (joined.empty() ? "" : ",") + word(w);
        return joined.empty() ? std::string("none") : joined;
    };
    a.outcome = word(report.outcome);
    a.fights = words(report.fights);
    a.performances = words(report.performances);

    // Whatever is written from here to the next level's first frames belongs to that level.
    s.markLevelLeft();
    bool left = false, revived = false;
    int loads = s.scenesLoaded;
    if (a.result == "complete") {
        revivedBefore = false;
        left = leaveComplete(s, a);
        a.movedOn = left;
    } else if (a.result == "fail") {
        GameManager* g = s.gm();
        s.waitForAd();
        // One revive per level, through its video; after that, or once the offer is gone, try again.
        if (g && !revivedBefore && shown(g->ReviveScreen) && s.click("RewardVideoAdCaller_CB.CallRewardedVideo")) {
            revived = s.untilNewLevel(loads, kRewardPatience);
            left = revived;
        }
        if (!left) {
            s.until([&] { return !s.gm() || !shown(s.gm()->ReviveScreen); }, kPanelTimeout);
            s.waitForAd();
            left = s.click("GameManager.FailRestart");
            if (!left && s.click("GameManager.Skip")) left = a.movedOn = true;
        }
        if (revived) a.result = "revived";
        revivedBefore = revived;
    }
    if (a.result != "stuck" && !left) {
        error = "no button leads on from the result panel";
        return false;
    }
    // The scene reload (at once, or after the payout's flight and a chest box) ends the attempt.
    int chestPaid = -1;
    if (left && !revived && a.result == "complete")
        s.until(
            [&] {
                if (s.scenesLoaded > loads || (chestPaid = playChestBox(s)) >= 0) return true;
                std::string boost = playDressBoost(s, loads);
                if (!boost.empty()) a.boost = boost;
                return s.scenesLoaded > loads;
            },
            kPanelTimeout + kRewardPatience);
    a.chest = chestPaid < 0 ? "none" : std::to_string(chestPaid);
    if (left && !revived && !s.untilNewLevel(loads, kPanelTimeout)) {
        error = "the next level did not load after the result panel";
        return false;
    }
    a.ads = s.takeAds();
    a.seconds = s.now() - start;
    return true;
}

MenuRewards collectMenuRewards(BotSession& s) {
    MenuRewards r;
    s.frames(3);  // the countdowns start in the menu's first frame
    if (auto* welcome = s.world().findObjectOfType<WelcomeBack>(true);
        welcome && welcome->object().activeInHierarchy()) {
        int before = GameData::Coins();
        s.until([&] { return s.click("WelcomeBack.CollectClick"); }, kPanelTimeout);
        s.until([&] { return !welcome->object().activeInHierarchy(); }, kPanelTimeout);
        r.welcome = GameData::Coins() - before;
    }
    auto* timer = s.world().findObjectOfType<TimerControl1>(true);
    auto* gift = s.world().findObjectOfType<GiftOpenObj>(true);
    if (!timer || !gift) return r;
    if (!TimerControl1::GiftTimeComplete) {
        r.giftWait = Countdown::TimeFormat(std::max(timer->temp, 0));
        return r;
    }
    Button* open = gift->GiftBtn ? gift->GiftBtn->getComponent<Button>() : nullptr;
    if (!open || !gift->GiftBtn->activeInHierarchy() || !s.world().system<UISystem>().clickButton(*open)) return r;
    int before = GameData::Coins();
    s.until([&] { return s.click("GiftOpenObj.CollectClick"); }, kPanelTimeout);
    s.until([&] { return !gift->object().activeInHierarchy(); }, kPanelTimeout);
    r.gift = GameData::Coins() - before;
    return r;
}

}  // namespace app
