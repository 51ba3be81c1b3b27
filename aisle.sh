#!/usr/bin/env bash
# Set-up, build, run and test of Aisle Dash on a Debian machine.
#   ./aisle.sh run [aisle play options]   build and play (in a window; headless without a display)
#   ./aisle.sh test                       install what is missing, check formatting and layering, build
#                                         with sanitizers, run clang-tidy on the changed sources and every test
#   ./aisle.sh build                      release build only (build/release), warnings as errors
#   ./aisle.sh deps                       install the Debian packages the project needs
#   ./aisle.sh fuzz [SECONDS]             build the libFuzzer targets with clang and run each (default 60 s)
#   ./aisle.sh web [--serve [PORT]]       build the browser version into build/web; --serve serves it
# AISLE_JOBS sets how many compile and test jobs run at once (default: every core).
# AISLE_TIDY=all runs clang-tidy on every source (default: the sources changed since main).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$top"
jobs="${AISLE_JOBS:-$(nproc 2>/dev/null || echo 2)}"

packages=(g++ cmake make ninja-build pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev libsqlite3-dev clang-format clang-tidy
          libsdl2-dev libstb-dev fonts-dejavu-core libgl-dev libgl1-mesa-dri zlib1g-dev xvfb xauth lld)

# Only the fuzz command needs these: clang and its libFuzzer and sanitizer runtimes.
fuzz_packages=(clang libclang-rt-14-dev)

# The browser build and its tests: emscripten and node to build and run it, chromium to play it.
web_packages=(emscripten nodejs chromium python3)

deps() {
    local missing=()
    local wanted=("${packages[@]}" "$@")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local cmd="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        echo "aisle.sh: installing ${missing[*]}" >&2
        DEBIAN_FRONTEND=noninteractive bash -c "$cmd" >&2
    else
        echo "aisle.sh: missing Debian packages: ${missing[*]}" >&2
        echo "aisle.sh: run as root:  sudo bash -c '$cmd'" >&2
        exit 1
    fi
}

configure_and_build() {  # dir, extra cmake options...
    local dir="$1"; shift
    # Ninja starts a library's sources before the libraries below it are linked, which make does
    # not; a build directory made with make stays with make.
    local generator=()
    if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
    # ccache, where installed, only shortens rebuilds; the build is the same without it. The
    # precompiled headers are new files on every fresh build, so ccache must not refuse them for
    # their times nor for the macros they define (the compiler checks those itself).
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
    fi
    cmake -S . -B "$dir" "${generator[@]}" "${launcher[@]}" "$@" >/dev/null
    build_in_batches "$dir"
}

# A batch of sources (AISLE_UNITY) that fails on a clash of two sources' file-local names: the
# source the compiler complains in is compiled apart (AISLE_UNITY_APART_FOUND) and the build goes
# on; the batches that compiled are not compiled again. Each round takes out at least one source,
# so this ends; an error that is not a clash fails again in the source apart, and stops the build.
build_in_batches() {  # dir
    local dir="$1" log="$1/batches.log" found more
    found=$(sed -n 's/^AISLE_UNITY_APART_FOUND:STRING=//p' "$dir/CMakeCache.txt" | tr ';' '\n')
    until cmake --build "$dir" -j "$jobs" 2>&1 | tee "$log"; do
        grep -q "Unity/unity_" "$log" || return 1
        more=$(grep -oE "^$top/[^: ]+\.cpp:[0-9]+:[0-9]+: error:" "$log" | sed -E "s#^$top/##; s#:[0-9]+:[0-9]+: error:##" |
               sort -u | grep -vxF -e "$found" -e "" || true)
        [ -n "$more" ] || return 1
        found=$(printf '%s\n%s\n' "$found" "$more" | sed '/^$/d')
        echo "aisle.sh: compiled apart, their file-local names clash in a batch:" $more >&2
        cmake -DAISLE_UNITY_APART_FOUND="$(printf '%s' "$found" | tr '\n' ';')" "$dir" >/dev/null
    done
    # The sources found in this build directory that CMakeLists.txt does not list yet.
    local listed
    listed=$(sed -n '/^set(AISLE_UNITY_APART$/,/)/p' CMakeLists.txt | tr ' ()' '\n\n\n' | grep '\.cpp$' || true)
    found=$(printf '%s\n' "$found" | grep -vxF -e "$listed" -e "" || true)
    if [ -n "$found" ]; then
        echo "aisle.sh: add to AISLE_UNITY_APART in CMakeLists.txt (or rename their file-local names):" $found >&2
    fi
}

format_check() {
    local files
    files=$(git ls-files '*.h' '*.cpp' 2>/dev/null || find engine app tests bench -name '*.h' -o -name '*.cpp')
    [ -z "$files" ] && return 0
    # shellcheck disable=SC2086
    clang-format --dry-run --Werror $files
}

# Which folders each folder's sources may include (docs/layout.md); tests/ and bench/ may include all.
layer_check() {
    declare -A allowed=(
        [engine]="engine" [shared]="engine shared"
        [device]="engine shared device" [monetization]="engine shared monetization"
        [flow]="engine shared device monetization flow"
        [appearance]="engine shared device monetization flow appearance"
        [endings]="engine shared device monetization flow endings"
        [meta]="engine shared device monetization flow meta"
        [runner]="engine shared device monetization flow appearance endings runner"
        [session]="engine shared device monetization flow appearance endings meta runner session"
        [window]="engine window"
        [app]="engine shared device monetization flow appearance endings meta runner session window app")
    local bad=0 dir file inc
    for dir in "${!allowed[@]}"; do
        [ -d "$dir" ] || continue
        while IFS=: read -r file inc; do
            inc="${inc#*\"}"; inc="${inc%%/*}"
            if [[ " ${allowed[$dir]} " != *" $inc "* ]]; then
                echo "aisle.sh: $file includes from $inc/, which $dir/ may not depend on (docs/layout.md)" >&2
                bad=1
            fi
        done < <(grep -HoE '^#include "[a-z]+/' "$dir"/*.h "$dir"/*.cpp 2>/dev/null)
    done
    return $bad
}

# clang-tidy (.clang-tidy) on the sources this branch changes since main, or on the last commit's
# when this is main; every source with AISLE_TIDY=all. It reads the sanitizer build's compile
# commands without the precompiled header: clang cannot load g++'s, and without it a source that
# leans on the precompiled header for an include of its own is reported too.
# The browser build's sources (web/) are emscripten's to compile and have no compile commands here.
tidy_check() {
    local files base
    if [ "${AISLE_TIDY:-changed}" = all ]; then
        files=$(git ls-files '*.cpp' | grep -v '^bench/' | grep -v '^web/')
    else
        base=$(git merge-base HEAD main 2>/dev/null || true)
        [ "$base" = "$(git rev-parse HEAD 2>/dev/null)" ] && base=$(git rev-parse -q --verify HEAD~1 || true)
        [ -n "$base" ] || return 0
        # A changed header is checked through its own source file.
        files=$( { git diff --name-only --diff-filter=AMR "$base"; git ls-files -o --exclude-standard; } |
                 grep -E '^[a-z]+/.*\.(cpp|h)$' | grep -v '^bench/' | grep -v '^web/' | sed 's/\.h$/.cpp/' | sort -u || true)
        files=$(for f in $files; do if [ -f "$f" ]; then echo "$f"; fi; done)
    fi
    [ -z "$files" ] && return 0
    # The sanitizer build compiles its sources in batches, so its compile commands name the
    # batches; these are the same build's, source by source (configured only, never built).
    cmake -S . -B build/asan/tidy-sources "${asan_options[@]}" -DAISLE_UNITY=OFF >/dev/null
    mkdir -p build/asan/tidy
    sed -E 's# -Winvalid-pch##g; s# -include [^ ]*cmake_pch\.hxx##g; s# -fpch-preprocess##g' \
        build/asan/tidy-sources/compile_commands.json > build/asan/tidy/compile_commands.json
    echo "aisle.sh: clang-tidy on $(printf '%s\n' "$files" | wc -l) sources" >&2
    # shellcheck disable=SC2086
    printf '%s\n' $files | xargs -P "$jobs" -n 4 clang-tidy -p build/asan/tidy --quiet \
        --extra-arg=-Wno-unknown-warning-option 2>/dev/null
}

# Runs a step of the test command and keeps how long it took, for the summary at its end.
phase_times=()
timed() {  # name, command...
    local name="$1" start=$SECONDS
    shift
    "$@"
    phase_times+=("$name $((SECONDS - start)) s")
}

# The test command's sanitizer build. Line tables are all a sanitizer's stack trace needs, and
# full debug info cost an eighth of the compile and most of the link.
asan_options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DAISLE_SANITIZE=ON -DAISLE_WERROR=ON)

cmd="${1:-help}"
[ $# -gt 0 ] && shift
case "$cmd" in
    deps) deps ;;
    build)
        deps
        # Without precompiled headers: this build also shows a source that forgot an include, and
        # warnings in the engine headers the precompiled header would otherwise hide (it is a
        # system header to the compiler).
        configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DAISLE_WERROR=ON -DAISLE_TESTS=OFF \
            -DAISLE_PCH=OFF
        ;;
    run)
        deps
        configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DAISLE_WERROR=ON -DAISLE_TESTS=OFF \
            -DAISLE_PCH=OFF -DAISLE_BENCH=OFF >/dev/null
        # A window when there is a display to open it on; otherwise a bot plays headless.
        if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
            exec build/release/aisle play "$@"
        fi
        echo "aisle.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); playing headless" >&2
        exec build/release/aisle play --headless "$@"
        ;;
    test)
        deps
        # The web tests are skipped, saying so, where these cannot be installed.
        (deps "${web_packages[@]}") || echo "aisle.sh: emscripten or chromium cannot be installed; the web tests are skipped" >&2
        # emcc runs on node and finds node's modules here when the node on the PATH is not Debian's.
        export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
        timed format format_check
        timed layers layer_check
        timed build configure_and_build build/asan "${asan_options[@]}" -DAISLE_UNITY=ON
        timed clang-tidy tidy_check
        export ASAN_OPTIONS="abort_on_error=1"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        timed tests ctest --test-dir build/asan -j "$jobs" --output-on-failure "$@"
        # A batch of the browser build that broke on a clash of file-local names costs a
        # recompile on every run until the file is listed.
        if [ -s build/asan/web-obj/apart-found.txt ]; then
            echo "aisle.sh: the browser build compiled these apart; add them to AISLE_WEB_APART in web/CMakeLists.txt:" \
                 "$(tr "\n" " " < build/asan/web-obj/apart-found.txt)" >&2
        fi
        # The game's own content must load, build and resolve cleanly.
        timed content build/asan/aisle check --content content
        echo "aisle.sh: took $(printf '%s, ' "${phase_times[@]}" | sed 's/, $//')" >&2
        ;;
    web)
        deps "${web_packages[@]}"
        export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
        # The same build as the web tests' (tests/web/Build.cmake), at the players' optimisation.
        echo "aisle.sh: building the browser version at -O2 in build/web-obj" >&2
        cmake -DTOP="$top" -DOBJ="$top/build/web-obj" -DOUT="$top/build/web" -DJOBS="$jobs" -DOPT=-O2 \
            -P tests/web/Build.cmake
        echo "aisle.sh: built build/web (index.html, aisle.js, aisle.wasm, aisle.data); the wasm is" \
             "$(gzip -9c build/web/aisle.wasm | wc -c) bytes gzipped" >&2
        if [ "${1:-}" = --serve ]; then
            port="${2:-8080}"
            [[ "$port" =~ ^[0-9]+$ ]] || { echo "aisle.sh: --serve takes a port number, not \"$port\"" >&2; exit 2; }
            # Every address of this machine, so a phone on the same network can open it too.
            exec python3 web/serve.py build/web --bind 0.0.0.0 --port "$port"
        fi
        ;;
    fuzz)
        deps "${fuzz_packages[@]}"
        seconds="${1:-60}"
        [[ "$seconds" =~ ^[0-9]+$ ]] || { echo "aisle.sh: fuzz takes a number of seconds, not \"$seconds\"" >&2; exit 2; }
        # -O1 with line tables: quick to build, fast enough to fuzz, and stack traces name the line.
        configure_and_build build/fuzz -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
            -DAISLE_FUZZ=ON -DAISLE_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++
        export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        # Each target runs on its own corpus (grown from the kept regression inputs) for SECONDS; a
        # crash leaves its input in build/fuzz/crashes: minimise it, then keep it in
        # fuzz/regressions/NAME so that every test run replays it.
        mkdir -p build/fuzz/crashes
        status=0
        for target in build/fuzz/fuzz/*_fuzz; do
            name="$(basename "$target")"
            mkdir -p "build/fuzz/corpus/$name"
            # Real files to start from, besides the kept inputs.
            seeds=()
            case "$name" in
                content_fuzz) seeds=(content/resources/Objs content/resources/Prefabs) ;;
                scenario_fuzz) seeds=(tests/fixtures/scenarios) ;;
            esac
            echo "aisle.sh: fuzzing $name for $seconds s" >&2
            "$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
                -artifact_prefix="build/fuzz/crashes/$name-" "build/fuzz/corpus/$name" "fuzz/regressions/$name" \
                "${seeds[@]}" || status=1
        done
        exit $status
        ;;
    *)
        sed -n '2,7p' "$0"
        [ "$cmd" = help ] || exit 2
        ;;
esac
