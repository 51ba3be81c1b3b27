// The balance counter's remembered starting value, shared by every counter on screen.
#pragma once

class UIUpdate {
public:
    static int oldvalue;
};
