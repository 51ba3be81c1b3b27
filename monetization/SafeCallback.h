// Runs a reward callback so that a failure inside it is reported and play goes on.
#pragma once

#include <functional>

class SafeCallback {
public:
    static void Execute(const std::function<void()>& action);
};
