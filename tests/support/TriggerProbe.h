// A component that writes every trigger hook it hears as "<frame> <hook> <own object><<other
// collider's object>", for the physics tests that compare what game code is told.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"

namespace test_support {

class TriggerProbe : public engine::Component {
public:
    std::vector<std::string>* log = nullptr;
    std::function<void(TriggerProbe&, engine::Collider&)> whenEntered;

    void onTriggerEnter(engine::Collider& other) override {
        record("enter", other);
        if (whenEntered) whenEntered(*this, other);
    }
    void onTriggerStay(engine::Collider& other) override { record("stay", other); }
    void onTriggerExit(engine::Collider& other) override { record("exit", other); }

private:
    void record(const char* hook, engine::Collider& other) {
        log->push_back(std::to_string(world().time().frameCount()) + " " + hook + " " + object().name + "<" +
                       other.object().name);
    }
};

inline std::string line(int frame, const char* hook, const std::string& self, const std::string& other) {
    return std::to_string(frame) + " " + hook + " " + self + "<" + other;
}

}  // namespace test_support
