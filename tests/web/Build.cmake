# Builds the browser version for the web tests: emcmake cmake -S web, at -O1 (a fraction of the
# time -O2 takes), through ccache where there is one.
#   cmake -DTOP=SOURCE_DIR -DOBJ=OBJECT_DIR -DOUT=OUTPUT_DIR -DJOBS=N -P Build.cmake
foreach(var TOP OBJ OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Build.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT DEFINED JOBS)
  set(JOBS 2)
endif()
# emcc runs its tools with node and looks for node's modules there when the node is not Debian's.
if(NOT DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
find_program(CCACHE ccache)
set(launcher)
if(CCACHE)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE})
endif()
execute_process(COMMAND emcmake ${CMAKE_COMMAND} -S ${TOP}/web -B ${OBJ} -DAISLE_WEB_OPT=-O1 -DAISLE_WEB_OUT=${OUT}
                        ${launcher}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the browser build failed:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${OBJ} -j ${JOBS} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT status EQUAL 0 AND output MATCHES "Unity/unity_")
  # Two files' file-local names clash when compiled as one: built file by file instead (slower),
  # and said, so that the clashing file goes in AISLE_WEB_APART (web/CMakeLists.txt).
  string(REGEX MATCHALL "[^\n]*error: redefinition[^\n]*" clashes "${output}")
  message(WARNING "the batched browser build failed; building file by file. Clashes:\n${clashes}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DAISLE_WEB_UNITY=OFF ${OBJ} OUTPUT_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${OBJ} -j ${JOBS} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DAISLE_WEB_UNITY=ON ${OBJ} OUTPUT_QUIET)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the browser build failed:\n${output}")
endif()
foreach(file index.html aisle.js aisle.wasm aisle.data)
  if(NOT EXISTS ${OUT}/${file})
    message(FATAL_ERROR "the browser build made no ${OUT}/${file}")
  endif()
endforeach()
message(STATUS "browser build in ${OUT}")
