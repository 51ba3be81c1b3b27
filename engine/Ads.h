// The two advertising networks the ad facade talks to. Each network is an interface; the world
// starts with simulated networks whose readiness, fill and reward are set by whoever runs the
// game (the scenario runner, a test, the player's build). A shown simulated ad is a full-screen
// placeholder that can be closed after a few seconds; headless runs close it by themselves.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Reflect.h"
#include "engine/Signal.h"
#include "engine/World.h"

namespace engine {

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };

template <>
struct EnumNames<AdFormat> {
    static const std::vector<std::pair<AdFormat, const char*>>& list();
};

// One listener for each kind of news, set as a whole (see AdNetwork::setListener).
struct AdNetworkListener {
    std::function<void(AdFormat)> closed;  // a full-screen ad went away
    std::function<void()> rewardEarned;    // the viewer watched a rewarded ad to its end
    std::function<void(AdFormat)> loaded;  // an ad of that format became ready
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual std::string name() const = 0;
    virtual void initialize() = 0;
    virtual bool initialized() const = 0;
    // Whether a full-screen ad of the format is loaded; asking starts a load when it is not.
    virtual bool isReady(AdFormat format) = 0;
    virtual void load(AdFormat format) = 0;
    // False when nothing could be shown.
    virtual bool show(AdFormat format, const std::string& placement) = 0;

    virtual void createBanner() = 0;
    virtual bool bannerCreated() const = 0;
    virtual bool bannerLoaded() const = 0;
    virtual void showBanner() = 0;
    virtual void hideBanner() = 0;
    virtual void destroyBanner() = 0;
    virtual bool bannerVisible() const = 0;

    // What the network tells the facade about the ads it showed.
    Signal<AdFormat> onClosed;  // a full-screen ad went away
    Signal<> onRewardEarned;    // the viewer watched a rewarded ad to its end
    Signal<AdFormat> onLoaded;  // an ad of that format became ready

    // Replaces the listeners an earlier setListener connected; empty members connect nothing.
    void setListener(AdNetworkListener l) {
        single = {};
        single[0] = onClosed.connect(std::move(l.closed));
        single[1] = onRewardEarned.connect(std::move(l.rewardEarned));
        single[2] = onLoaded.connect(std::move(l.loaded));
    }

private:
    std::array<ScopedConnection, 3> single;
};

// Which ads a simulated network has in stock, and how a viewer treats a rewarded one.
struct SimulatedAdStock {
    bool banner = true;
    bool interstitial = true;
    bool rewarded = true;
    bool appOpen = true;
    bool earnReward = true;  // false: the viewer closes a rewarded ad early
};

// The ad on screen, for a front end that draws the placeholder.
struct ShowingAd {
    std::string network;
    AdFormat format = AdFormat::Interstitial;
    std::string placement;
    float secondsLeft = 0;  // until the close control appears (or a headless run closes it)
    bool canClose() const { return secondsLeft <= 0; }
};

class SimulatedAdNetwork : public AdNetwork {
public:
    explicit SimulatedAdNetwork(std::string name) : networkName(std::move(name)) {}

    std::string name() const override { return networkName; }
    void initialize() override { started = true; }
    bool initialized() const override { return started; }
    bool isReady(AdFormat format) override;
    void load(AdFormat) override {}
    bool show(AdFormat format, const std::string& placement) override;

    // A created banner loads during the next frame when the network has one in stock.
    void createBanner() override;
    bool bannerCreated() const override { return bannerMade; }
    bool bannerLoaded() const override { return bannerMade && bannerArrived && stock.banner; }
    void showBanner() override;
    void hideBanner() override { bannerShown = false; }
    void destroyBanner() override;
    bool bannerVisible() const override { return bannerShown; }

    // New stock from now on; a format that becomes available reports itself loaded.
    void setStock(const SimulatedAdStock& s);
    const SimulatedAdStock& currentStock() const { return stock; }

    const std::optional<ShowingAd>& showing() const { return current; }
    // Runs the placeholder's countdown by real (unscaled) seconds and finishes banner loads.
    void advance(float seconds);
    // The viewer presses the close control; refused while the countdown runs.
    bool close();

    float showSeconds = 3.0f;
    // Headless runs have no viewer: the ad closes itself when its countdown ends.
    bool autoClose = true;

private:
    void finish();

    std::string networkName;
    SimulatedAdStock stock;
    std::optional<ShowingAd> current;
    bool started = false;
    bool bannerMade = false;
    bool bannerArrived = false;
    bool bannerShown = false;
};

// The world's two ad networks: the primary is asked first, the secondary is the fallback and the
// only one with app-open ads.
class AdNetworks : public WorldSystem {
public:
    explicit AdNetworks(World& world);

    AdNetwork& primary() { return *primaryImpl; }
    AdNetwork& secondary() { return *secondaryImpl; }
    // Null once a real network replaced the simulated one.
    SimulatedAdNetwork* simulatedPrimary() const { return simPrimary; }
    SimulatedAdNetwork* simulatedSecondary() const { return simSecondary; }
    void setPrimary(std::unique_ptr<AdNetwork> n);
    void setSecondary(std::unique_ptr<AdNetwork> n);

    // The full-screen ad either simulated network shows, if any.
    std::optional<ShowingAd> showing() const;
    // Presses the close control of the ad on screen; false when there is none or it cannot close yet.
    bool closeShowing();
    // Whether simulated ads close by themselves (headless) or wait for closeShowing (a window).
    void setAutoClose(bool value);

    void beforeFrame() override;

private:
    World& owner;
    std::unique_ptr<AdNetwork> primaryImpl;
    std::unique_ptr<AdNetwork> secondaryImpl;
    SimulatedAdNetwork* simPrimary = nullptr;
    SimulatedAdNetwork* simSecondary = nullptr;
};

}  // namespace engine
