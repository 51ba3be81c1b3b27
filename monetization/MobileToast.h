// A short text notice from the platform ("Sorry, No Internet Connection!").
#pragma once

#include <string>

class MobileToast {
public:
    static void Show(const std::string& message, bool isLong);
};
