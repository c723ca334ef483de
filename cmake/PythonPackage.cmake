# The Python package vqrf32 (python/), installed beside the library for the
# system's interpreter, with the metadata that registers its pytest plugin.
#
#   prefix /usr        lib/python3/dist-packages (Debian's own packages)
#   any other prefix   lib/python3.X/dist-packages (where Debian's python3
#                      looks under /usr/local; elsewhere add it to PYTHONPATH)
#
# The package finds the library through _install_paths.py, which holds the
# way from the package's folder to the library's: a tree installed with
# another --prefix or DESTDIR still finds its own library.
include(GNUInstallDirs)

# The interpreter the package is installed and tested for: Debian's.
find_program(TAPLAB_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TAPLAB_PYTHON)
  find_program(TAPLAB_PYTHON NAMES python3 REQUIRED)
endif()
execute_process(COMMAND ${TAPLAB_PYTHON} -c "import sys; print('%d.%d' % sys.version_info[:2])"
                OUTPUT_VARIABLE TAPLAB_PYTHON_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(taplab_python_default lib/python3/dist-packages)
else()
  set(taplab_python_default lib/python${TAPLAB_PYTHON_VERSION}/dist-packages)
endif()
set(TAPLAB_PYTHON_DIR ${taplab_python_default} CACHE STRING "Where the Python package is installed, under the prefix")

# The package's version is the project's, in the three parts Python's versions use.
set(VQRF32_PYTHON_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
file(STRINGS ${PROJECT_SOURCE_DIR}/python/vqrf32/_version.py version_line REGEX "^__version__ = ")
if(NOT version_line STREQUAL "__version__ = \"${VQRF32_PYTHON_VERSION}\"")
  message(FATAL_ERROR "python/vqrf32/_version.py says ${version_line}; the project is ${VQRF32_PYTHON_VERSION}")
endif()

file(GLOB vqrf32_python_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/vqrf32/*.py)
install(FILES ${vqrf32_python_sources} ${PROJECT_SOURCE_DIR}/python/vqrf32/py.typed
        DESTINATION ${TAPLAB_PYTHON_DIR}/vqrf32)

set(vqrf32_python_dir "${CMAKE_INSTALL_PREFIX}/${TAPLAB_PYTHON_DIR}/vqrf32")
file(RELATIVE_PATH vqrf32_library_from_package "${vqrf32_python_dir}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/libvqrf32.so.${PROJECT_VERSION_MAJOR}")
set(generated ${CMAKE_BINARY_DIR}/python)
file(WRITE ${generated}/_install_paths.py
     "# Written when the package was installed with the library.\n"
     "# The library, from this folder.\n"
     "LIBRARY = \"${vqrf32_library_from_package}\"\n")
# What pip would write: the entry point registers the pytest plugin.
set(dist_info ${generated}/vqrf32-${VQRF32_PYTHON_VERSION}.dist-info)
file(WRITE ${dist_info}/METADATA
     "Metadata-Version: 2.1\nName: vqrf32\nVersion: ${VQRF32_PYTHON_VERSION}\n"
     "Summary: Contactless card readers from Python, over libvqrf32\nRequires-Python: >=3.9\n")
file(WRITE ${dist_info}/entry_points.txt "[pytest11]\nvqrf32 = vqrf32.pytest_plugin\n")
file(WRITE ${dist_info}/top_level.txt "vqrf32\n")
file(WRITE ${dist_info}/INSTALLER "cmake\n")
install(FILES ${generated}/_install_paths.py DESTINATION ${TAPLAB_PYTHON_DIR}/vqrf32)
install(DIRECTORY ${dist_info} DESTINATION ${TAPLAB_PYTHON_DIR})
