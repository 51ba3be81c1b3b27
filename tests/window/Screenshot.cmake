# The window.screenshot test: plays a scripted run in a window on a virtual X display, writes what
# the window shows, then has the checker judge the picture.
#   cmake -DAISLE=... -DCHECKER=... -DXVFB_RUN=... -DSCRIPT=... -DOUT=... -P Screenshot.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
# Mesa and D-Bus keep a few allocations until exit; the unit tests check this code for leaks.
set(ENV{ASAN_OPTIONS} "abort_on_error=1:detect_leaks=0")
set(ENV{SDL_AUDIODRIVER} "dummy")
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${AISLE} play --screenshot ${OUT}/shot.png --after 4
          --script ${SCRIPT} --data ${OUT}/data
  RESULT_VARIABLE played
  OUTPUT_VARIABLE said
  ERROR_VARIABLE complained)
message("${said}${complained}")
if(NOT played EQUAL 0)
  message(FATAL_ERROR "aisle play --screenshot ended with ${played}")
endif()
set(ENV{AISLE_WINDOW_SCREENSHOT} ${OUT}/shot.png)
execute_process(COMMAND ${CHECKER} --gtest_filter=WindowScreenshot.* RESULT_VARIABLE checked)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the screenshot ${OUT}/shot.png does not show the run")
endif()
