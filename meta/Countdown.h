// A real-time countdown kept in the store: its start moment is saved, so it runs on while the game
// is closed and is found finished at the next launch. The timed gift and the day timer of the
// welcome-back reward are both made of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Device.h"
#include "engine/Operations.h"
#include "engine/Reflect.h"

class Countdown : public engine::Component {
public:
    std::string PrefsName;
    float TotalTimeInHours = 8;
    bool StartTimer = false;
    int temp = 0;
    // Whole seconds; 64-bit because a countdown measured from the 1922 fallback is ~3.3e9 s past.
    int64_t RemaingTime = 0;
    // Operations named as buttons name them, run when the countdown ends.
    std::vector<engine::OperationCall> OnTimerFinish;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void update() override;

    // Seconds left, minus one: a fresh 8-hour countdown reads 28799.
    int TimeLeft();
    void ResetTimer();
    int64_t GetTimeInSeconds();
    static std::string TimeFormat(int t);

    // The saved start moment; a missing key counts as 1 March 1922, so the countdown reads finished.
    engine::DateTime startMoment();

protected:
    virtual bool& giftTimeComplete() = 0;
    virtual void showTime(int) {}
    virtual void finished() = 0;
    void runFinishCalls();

private:
    void create();
    void finish();
    engine::DateTime now() const;
    int64_t utcOffset() const;
    std::string unreadableSeen;
};
