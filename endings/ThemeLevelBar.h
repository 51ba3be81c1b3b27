// The progress bars towards the next milestone (the Indian theme, the Chinese theme, the long third
// bar): each shows only in its own range of levels done and lights one segment after another,
// quickly, each time its panel is shown. The six members differ in range and lit count only.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

class ThemeLevelBar : public engine::Component {
public:
    // The lit segments, in order, all hidden in the content.
    std::vector<engine::Ref<engine::Object>> OnImgs;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;

    // Whether the bar shows at `v` levels done, and how many segments it then lights.
    virtual bool Shown(int v) const = 0;
    virtual int Lit(int v) const = 0;

private:
    engine::Routine StartWorking(int count);
};

class FitIndianLvlBar : public ThemeLevelBar {
public:
    void onEnable() override;
    bool Shown(int v) const override { return v <= 1; }
    int Lit(int v) const override { return v; }
};

class FitIndianLvlBar1 : public ThemeLevelBar {
public:
    bool Shown(int v) const override;
    int Lit(int v) const override { return v; }
};

class FitChineseLvlBar : public ThemeLevelBar {
public:
    bool Shown(int v) const override { return v >= 2 && v <= 3; }
    int Lit(int v) const override { return v - 2; }
};

class FitChineseLvlBar1 : public ThemeLevelBar {
public:
    bool Shown(int v) const override;
    int Lit(int v) const override { return v - 2; }
};

class FitFaitLvlBar : public ThemeLevelBar {
public:
    bool Shown(int v) const override { return v >= 4 && v <= 9; }
    int Lit(int v) const override { return v + 1; }
};

class FitFaitLvlBar1 : public ThemeLevelBar {
public:
    bool Shown(int v) const override { return v >= 5 && v <= 9; }
    int Lit(int v) const override { return v + 1; }
};
