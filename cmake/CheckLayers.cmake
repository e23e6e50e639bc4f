# Checks which top folder's code includes which, run at every build (the check_layers target):
#   cmake -DSOURCE_DIR=<the repository> -P cmake/CheckLayers.cmake
# Each folder has a layer; a folder may include only folders of lower layers, so nothing includes the
# program on top, no two folders of one layer include each other, and there is no circle between folders.
# The logic library's own rule (no widgets) is kept by the compiler, which is not given the Widgets
# headers, and by the check below for a header named with its Qt module.
set(layer_logic 0)
set(layer_platform 1)
set(layer_sound 2)
set(layer_frame 3)
foreach(window mainwindow instruments tunings tuner update help rhythm presets practice)
  set(layer_${window} 4)
endforeach()
set(layer_app 5)
set(layer_modules 5)
set(folders logic platform sound frame mainwindow instruments tunings tuner update help rhythm presets practice app modules)

set(faults "")
foreach(folder ${folders})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*" "\\1" target "${line}")
      if(target STREQUAL folder OR NOT DEFINED layer_${target})
        continue()
      endif()
      if(NOT layer_${target} LESS layer_${folder})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(STRIP "${line}" line)
        list(APPEND faults "  ${shown}: ${line} (${folder}/ may include only folders below it)")
      endif()
    endforeach()
  endforeach()
endforeach()

# The logic's include path reaches Qt's whole include folder, so a widget header named with its module
# ("QtWidgets/QWidget") would compile there: such includes are refused here.
file(GLOB_RECURSE logic_sources ${SOURCE_DIR}/logic/*.cpp ${SOURCE_DIR}/logic/*.h)
foreach(source ${logic_sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QtWidgets|QtPrintSupport|QtNetwork)/")
  foreach(line ${includes})
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    string(STRIP "${line}" line)
    list(APPEND faults "  ${shown}: ${line} (the logic uses no widgets, printing or network)")
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes that break the layers:\n${text}\n"
                      "Layers, lowest first: logic; platform; sound; frame; the windows (mainwindow, instruments, "
                      "tunings, tuner, update, help, rhythm, presets, practice); app and modules. See docs/ARCHITECTURE.md.")
endif()
