# The browser build's own binary plays levels under node, headless, and reports exactly what the
# desktop build reports for the same seed: the game logic is the same on both.
#   cmake -DNODE=node -DOUT=WEB_OUTPUT_DIR -DAISLE=desktop_aisle -DWORK=DIR -P Node.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${NODE} --no-experimental-fetch ${OUT}/aisle.js play --headless --levels 2 --seed 3
                        --data /tmp/aisle-web-node --content /content
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status OUTPUT_VARIABLE web ERROR_VARIABLE web_err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "node aisle.js play --headless exited with ${status}:\n${web}${web_err}")
endif()
if(NOT web MATCHES "level 1: [^\n]*result=complete")
  message(FATAL_ERROR "the first level was not completed under node:\n${web}${web_err}")
endif()
execute_process(COMMAND ${AISLE} play --headless --levels 2 --seed 3 --data ${WORK}/desktop
                RESULT_VARIABLE status OUTPUT_VARIABLE desktop ERROR_VARIABLE desktop_err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "aisle play --headless exited with ${status}:\n${desktop}${desktop_err}")
endif()
if(NOT web STREQUAL desktop)
  message(FATAL_ERROR "the browser build played differently from the desktop build.\nbrowser:\n${web}\ndesktop:\n${desktop}")
endif()
message(STATUS "node played as the desktop does:\n${web}")
