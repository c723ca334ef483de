# The architecture page's lines, checked at configure time: each folder may
# include its own headers and those of the folders listed for it, and no
# other of ours (system, Qt and library headers are not ours). A file that
# breaks a line stops the configure, naming the file and the include.
#
#   common/      facts shared with the emulated reader: nothing above
#   reader/      libvqrf32: common/ only (its parts' own lines: reader/CMakeLists.txt)
#   readerapi/   the façade: common/
#   ui/          the framework layer: nothing of readers or cards; of common/
#                the GBK text (typing limits count its bytes) and the title
#   cardrules/   the MIFARE card rules: common/, readerapi/
#   session/     what the features stand on: common/, readerapi/, ui/
#   cli/         what the tools share: common/, readerapi/
#   features     keys/ mifare/ engines/ device/ cards/ trace/: the layers
#                below, never one another, never app/
#   dump/        taplab-dump: cli/ and the plain layers below it, the card
#                rules, and the plain classes of keys/ (key files)
#   app/         the shell: everything
#
# engines/taplab_run.cpp is the tool taplab-run: it may include cli/ too.
set(TAPLAB_OUR_FOLDERS common reader readerapi ui cardrules session cli keys mifare engines device cards trace dump app)
set(TAPLAB_LOWER_LAYERS common readerapi ui cardrules session)
set(TAPLAB_MAY_common common)
set(TAPLAB_MAY_reader reader common)
set(TAPLAB_MAY_readerapi readerapi common)
set(TAPLAB_MAY_ui ui common/gbk_text.h common/program_title.h)
set(TAPLAB_MAY_cardrules cardrules common readerapi)
set(TAPLAB_MAY_session session common readerapi ui)
set(TAPLAB_MAY_cli cli common readerapi)
foreach(feature keys mifare engines device cards trace)
  set(TAPLAB_MAY_${feature} ${feature} ${TAPLAB_LOWER_LAYERS})
endforeach()
set(TAPLAB_MAY_dump dump cli common readerapi cardrules keys/key_file.h keys/key_file_format.h)
set(TAPLAB_MAY_app ${TAPLAB_OUR_FOLDERS})
set(TAPLAB_MAY_engines_taplab_run engines cli common readerapi cardrules)

# Checks the folders under root; in script mode (cmake -DTAPLAB_LAYER_ROOT=DIR
# -P LayerRules.cmake) it checks DIR and fails as the configure would.
function(taplab_check_layers root)
  set(ours_regex "")
  foreach(folder IN LISTS TAPLAB_OUR_FOLDERS)
    string(APPEND ours_regex "|${folder}/")
  endforeach()
  string(SUBSTRING "${ours_regex}" 1 -1 ours_regex)
  foreach(folder IN LISTS TAPLAB_OUR_FOLDERS)
    file(GLOB_RECURSE files ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
    foreach(f IN LISTS files)
      set(may ${TAPLAB_MAY_${folder}})
      if(f STREQUAL "${root}/engines/taplab_run.cpp")
        set(may ${TAPLAB_MAY_engines_taplab_run})
      endif()
      file(STRINGS ${f} includes REGEX "^#include \"(${ours_regex})")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
        set(allowed FALSE)
        foreach(prefix IN LISTS may)
          if(NOT prefix MATCHES "\\.h$")
            string(APPEND prefix "/") # a folder, not a folder whose name starts the same
          endif()
          string(FIND "${header}" "${prefix}" at)
          if(at EQUAL 0)
            set(allowed TRUE)
          endif()
        endforeach()
        if(NOT allowed)
          file(RELATIVE_PATH where ${root} ${f})
          message(SEND_ERROR "${where}: includes ${header}, which ${folder}/ may not (docs/architecture.md)")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED TAPLAB_LAYER_ROOT)
  taplab_check_layers(${TAPLAB_LAYER_ROOT})
endif()
