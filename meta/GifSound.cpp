/*
 * Starts a routine that plays GifOpen after 0.7 seconds.
 */
#include "meta/GifSound.h"

using namespace engine;

void GifSound::GifSoundPlay() { startRoutine(PlayLater()); }

Routine GifSound::PlayLater() {
    co_await wait(0.7f);
    if (GifOpen) GifOpen->play();
}
