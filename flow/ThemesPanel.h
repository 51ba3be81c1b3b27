// The theme offers' shared flag: the next level-complete continue opens the dress shop.
#pragma once

class ThemesPanel {
public:
    static bool ToShop;
};
