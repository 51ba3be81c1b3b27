# The window.gallery tests: render the moments of the gallery on a virtual X display, then have
# the checker judge the pictures. With -DPART=K/N only the Kth of N shares: the gallery is the
# longest test, and its shares run side by side on as many cores.
#   cmake -DAISLE=... -DCHECKER=... -DXVFB_RUN=... -DMOMENTS=... -DOUT=... [-DPART=K/N] -P Gallery.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
# Mesa and D-Bus keep a few allocations until exit; the unit tests check this code for leaks.
set(ENV{ASAN_OPTIONS} "abort_on_error=1:detect_leaks=0")
set(ENV{SDL_AUDIODRIVER} "dummy")
set(share)
if(DEFINED PART)
  set(share --part ${PART})
  set(ENV{AISLE_GALLERY_PART} ${PART})
endif()
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${AISLE} gallery --out ${OUT} --moments ${MOMENTS} ${share}
  RESULT_VARIABLE played
  OUTPUT_VARIABLE said
  ERROR_VARIABLE complained)
message("${said}${complained}")
if(NOT played EQUAL 0)
  message(FATAL_ERROR "aisle gallery ended with ${played}")
endif()
set(ENV{AISLE_GALLERY_DIR} ${OUT})
set(ENV{AISLE_GALLERY_FILE} ${MOMENTS})
execute_process(COMMAND ${CHECKER} --gtest_filter=WindowGallery.* RESULT_VARIABLE checked)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the gallery in ${OUT} does not show every moment")
endif()
