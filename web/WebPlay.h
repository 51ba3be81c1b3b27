// The game in the page: a WebGL2 canvas, the page's touches, mouse and keys, Web Audio through
// OpenAL, and the store in IndexedDB, frame by frame from the browser's animation frames.
#pragma once

namespace web {

// Starts the game in the page's canvas and returns; the browser calls the frames from then on.
int startPage();

}  // namespace web
