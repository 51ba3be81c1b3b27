// Without an audio device (a build machine) the game still plays, silently, and says why once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/Log.h"
#include "window/SdlAudio.h"

using namespace window;

TEST(SdlAudio, NoDeviceFallsBackToSilenceWithOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::Log log;
    std::string why;
    auto output = openAudioOutput(log, &why);
    unsetenv("SDL_AUDIODRIVER");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ASSERT_NE(output, nullptr);
    EXPECT_NE(dynamic_cast<SilentAudioOutput*>(output.get()), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
    EXPECT_NE(log.lines()[0].text.find("playing silently"), std::string::npos);
    EXPECT_EQ(why, log.lines()[0].text);
    // The silent output takes every call without complaint.
    engine::AudioPlayEvent e;
    e.clipName = "Sounds/BG";
    output->play(e);
    output->setVolume(0, 0.5f);
    output->pause(0);
    output->resume(0);
    output->stop(0);
}
