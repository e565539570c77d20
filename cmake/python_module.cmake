# Whether the Python module (src/python) can be built, and for which Python: Debian's
# /usr/bin/python3 unless MODELER_PYTHON names another. A developer's python3 first on PATH
# may be another interpreter without NumPy, which CMake's search would take first, so the
# interpreter is named, never searched for. Sets MODELER_PYTHON_MODULE (ON or OFF) and
# MODELER_PYTHON_FOLDER, where under the configured prefix that Python finds installed
# modules (src/python asks again at install time, for the prefix given then).
set(MODELER_PYTHON /usr/bin/python3 CACHE FILEPATH "The Python that the modeler module is built for")

set(MODELER_PYTHON_MODULE OFF)
set(MODELER_PYTHON_FOLDER lib/python3/dist-packages)
set(why "")
if(MODELER_SANITIZE)
  # Python would have to be started with the sanitizers' runtime preloaded to load it.
  set(why "a sanitizer build's module would need the sanitizers' runtime preloaded into Python")
elseif(NOT EXISTS ${MODELER_PYTHON})
  set(why "${MODELER_PYTHON} does not exist")
else()
  set(Python3_EXECUTABLE ${MODELER_PYTHON})
  find_package(Python3 QUIET COMPONENTS Interpreter Development.Module NumPy)
  if(NOT Python3_Development.Module_FOUND)
    set(why "no headers of ${MODELER_PYTHON} (python3-dev)")
  elseif(NOT Python3_NumPy_FOUND)
    set(why "${MODELER_PYTHON} has no NumPy (python3-numpy)")
  else()
    find_package(pybind11 CONFIG QUIET)
    if(NOT pybind11_FOUND)
      set(why "no pybind11 (pybind11-dev)")
    endif()
  endif()
endif()
if(why)
  message(STATUS "The Python module is not built: ${why}")
  return()
endif()
set(MODELER_PYTHON_MODULE ON)
execute_process(COMMAND ${MODELER_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/python_folder.py
                        ${CMAKE_INSTALL_PREFIX}
                OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" folder "${folder}")
list(GET folder 0 MODELER_PYTHON_FOLDER)
list(GET folder 1 looked_in)
set(where "${CMAKE_INSTALL_PREFIX}/${MODELER_PYTHON_FOLDER}")
if(looked_in STREQUAL "found")
  message(STATUS "The Python module is built for ${MODELER_PYTHON} and installed in ${where}")
  # (or wherever that Python looks under the prefix that `cmake --install --prefix` gives)
else()
  message(STATUS "The Python module is built for ${MODELER_PYTHON} and installed in ${where}, "
                 "which that Python reads only when PYTHONPATH names it")
endif()
