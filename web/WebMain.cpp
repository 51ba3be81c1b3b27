// The browser build's entry. In a page (no arguments) it plays in the canvas; under node,
// `node aisle.js play --headless ...` runs the same headless player as the desktop's
// `aisle play --headless`, so the page's own binary can be checked without a browser.
#include <emscripten.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/Play.h"
#include "app/WindowPlay.h"
#include "web/WebPlay.h"

namespace app {

// The window of the desktop build does not exist here: the page is the window.
int runWindowPlayCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
    err << "aisle play: the browser build plays in its page (index.html); under node, add --headless\n";
    return 2;
}

}  // namespace app

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return web::startPage();
    if (args.front() != "play") {
        std::cerr << "aisle: the browser build knows only \"play --headless\"\n";
        return 2;
    }
    args.erase(args.begin());
    int status = app::runPlayCommand(args, std::cout, std::cerr);
    std::cout.flush();
    emscripten_force_exit(status);
    return status;
}
