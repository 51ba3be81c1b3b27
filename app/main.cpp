// The aisle executable: play the game, run a scenario, or print help.
#include <iostream>
#include <string>
#include <vector>

#include "app/Check.h"
#include "app/Gallery.h"
#include "app/Play.h"
#include "app/Scenario.h"
#include "app/Tool.h"
#include "app/WindowPlay.h"

namespace {

// Goes to standard output with status 0 when help is asked for, and to standard error with status
// 2 when the command is absent or unknown.
const char* kHelp =
    "usage: aisle COMMAND [options]\n"
    "\n"
    "commands:\n"
    "  play [--headless] [--levels N] [--days N] [--seed S] [--data DIR] [--content DIR]\n"
    "                     play the game in a window; headless, a bot plays and reports each level\n"
    "  play --screenshot FILE.png --after SECONDS [--script SCENARIO.json]\n"
    "                     play for a while, write what the window shows and exit\n"
    "  scenario FILE [--out TRANSCRIPT.jsonl] [--content DIR]\n"
    "                     play a scripted session and write its transcript\n"
    "  check [--content DIR] [--play]\n"
    "                     check the content; with --play the bots play every level\n"
    "  gallery --out DIR [--moments FILE] [--only NAMES]\n"
    "                     write a picture of every named moment of the game to DIR\n"
    "  tool shaders list|convert|variants [--scene NAME] [--content DIR]\n"
    "                     run the shader authoring tools a scene carries and print what they report\n"
    "  --help             show this help; `aisle COMMAND --help` explains a command\n";

}  // namespace

// Picks the handler from the first argument and returns that handler's result as the process
// status. For `aisle play --seed 7 --headless`, command is "play", rest holds the other three
// strings, and the headless runner gets them.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kHelp;
        return 2;
    }
    std::string command = args.front();
    // Handlers see only what follows the command name. The copy from begin() + 1 relies on the
    // empty check above.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kHelp;
        return 0;
    }
    if (command == "play") {
        // Without --headless the game opens a window, whose options differ from the headless ones.
        bool headless = false;
        // The flag counts at any position, and it stays in the list handed on, so the runner
        // receives it too. Without it even `play --help` goes to the window command, which has its
        // own help.
        for (auto& a : rest) headless = headless || a == "--headless";
        if (!headless) return app::runWindowPlayCommand(rest, std::cout, std::cerr);
        return app::runPlayCommand(rest, std::cout, std::cerr);
    }
    if (command == "scenario") return app::runScenarioCommand(rest, std::cout, std::cerr);
    if (command == "check") return app::runCheckCommand(rest, std::cout, std::cerr);
    if (command == "gallery") return app::runGalleryCommand(rest, std::cout, std::cerr);
    if (command == "tool") return app::runToolCommand(rest, std::cout, std::cerr);
    // Reached only when no branch above returned, so a new command needs its test before this
    // line.
    std::cerr << "aisle: unknown command \"" << command << "\"\n" << kHelp;
    return 2;
}
