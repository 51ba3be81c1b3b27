/*
 * Simulates ad networks and holds the pair the game uses. A successful show fills current, advance
 * counts it down each frame, and finish clears it and emits the reward and closing signals.
 * AdNetworks owns both networks and keeps extra plain pointers to the simulated ones, so that the
 * countdown and the close control reach only those.
 */
#include "engine/Ads.h"

namespace engine {

const std::vector<std::pair<AdFormat, const char*>>& EnumNames<AdFormat>::list() {
    static const std::vector<std::pair<AdFormat, const char*>> names{{AdFormat::Banner, "Banner"},
                                                                     {AdFormat::Interstitial, "Interstitial"},
                                                                     {AdFormat::Rewarded, "Rewarded"},
                                                                     {AdFormat::AppOpen, "AppOpen"}};
    return names;
}

namespace {

bool inStock(const SimulatedAdStock& stock, AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return stock.banner;
        case AdFormat::Interstitial:
            return stock.interstitial;
        case AdFormat::Rewarded:
            return stock.rewarded;
        case AdFormat::AppOpen:
            return stock.appOpen;
    }
    return false;
}

}  // namespace

bool SimulatedAdNetwork::isReady(AdFormat format) {
    // One full-screen ad at a time: while one is on screen nothing else is ready to show.
    return started && !current && format != AdFormat::Banner && inStock(stock, format);
}

bool SimulatedAdNetwork::show(AdFormat format, const std::string& placement) {
    if (!isReady(format)) return false;
    current = ShowingAd{networkName, format, placement, showSeconds};
    return true;
}

void SimulatedAdNetwork::createBanner() {
    if (!started || bannerMade) return;
    bannerMade = true;
    bannerArrived = false;
}

void SimulatedAdNetwork::showBanner() {
    // Showing a banner that was never created creates it; it appears once it has loaded.
    if (!bannerMade) createBanner();
    // A banner created just above has not arrived yet, so that call leaves it hidden; a call after
    // advance has marked it arrived shows it.
    if (bannerLoaded()) bannerShown = true;
}

void SimulatedAdNetwork::destroyBanner() {
    bannerMade = false;
    bannerArrived = false;
    bannerShown = false;
}

void SimulatedAdNetwork::setStock(const SimulatedAdStock& s) {
    // The old stock is kept so that only a change from missing to available is announced. The new
    // stock is in place before the signals go out, so a listener that calls isReady sees it.
    SimulatedAdStock before = stock;
    stock = s;
    if (!stock.banner) bannerShown = false;
    if (!started) return;
    // Banner is left out because advance announces it, once it has been created.
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        if (!inStock(before, f) && inStock(stock, f)) onLoaded.emit(f);
}

void SimulatedAdNetwork::advance(float seconds) {
    if (bannerMade && !bannerArrived && stock.banner) {
        bannerArrived = true;
        onLoaded.emit(AdFormat::Banner);
    }
    if (!current) return;
    current->secondsLeft -= seconds;
    if (current->secondsLeft <= 0) {
        // From here canClose is true; without autoClose the ad stays on screen until close is
        // called.
        current->secondsLeft = 0;
        if (autoClose) finish();
    }
}

bool SimulatedAdNetwork::close() {
    if (!current || !current->canClose()) return false;
    finish();
    return true;
}

void SimulatedAdNetwork::finish() {
    // Copied first because the reset destroys the ad it is read from. Both callers have already
    // checked that current is set.
    AdFormat format = current->format;
    // Off the screen before anyone hears of it: a listener may show the next ad at once.
    current.reset();
    // The reward is announced before the closing, so a closed listener can already know whether it
    // was earned.
    if (format == AdFormat::Rewarded && stock.earnReward) onRewardEarned.emit();
    onClosed.emit(format);
}

AdNetworks::AdNetworks(World& world) : owner(world) {
    auto p = std::make_unique<SimulatedAdNetwork>("primary");
    auto s = std::make_unique<SimulatedAdNetwork>("secondary");
    // Taken before the moves below, which leave p and s empty while the networks themselves stay
    // where they are.
    simPrimary = p.get();
    simSecondary = s.get();
    primaryImpl = std::move(p);
    secondaryImpl = std::move(s);
}

void AdNetworks::setPrimary(std::unique_ptr<AdNetwork> n) {
    if (!n) return;
    primaryImpl = std::move(n);
    // The assignment has just destroyed the simulated network, so its plain pointer must go too.
    // References obtained earlier from primary() no longer hold.
    simPrimary = nullptr;
}

void AdNetworks::setSecondary(std::unique_ptr<AdNetwork> n) {
    if (!n) return;
    secondaryImpl = std::move(n);
    simSecondary = nullptr;
}

std::optional<ShowingAd> AdNetworks::showing() const {
    for (SimulatedAdNetwork* n : {simPrimary, simSecondary})
        if (n && n->showing()) return n->showing();
    return std::nullopt;
}

bool AdNetworks::closeShowing() {
    for (SimulatedAdNetwork* n : {simPrimary, simSecondary})
        if (n && n->showing()) return n->close();
    return false;
}

void AdNetworks::setAutoClose(bool value) {
    for (SimulatedAdNetwork* n : {simPrimary, simSecondary})
        if (n) n->autoClose = value;
}

void AdNetworks::beforeFrame() {
    // Unscaled time keeps the countdown running while game time is slowed or stopped.
    float dt = owner.time().unscaledDeltaTime();
    for (SimulatedAdNetwork* n : {simPrimary, simSecondary})
        if (n) n->advance(dt);
}

}  // namespace engine
