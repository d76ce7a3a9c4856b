# Checks that the layers include each other only as the architecture allows: the engine's shared
# headers and its portable core nothing above them, the platform layer nothing of the program
# (the framework and the game), the framework nothing of the game. The program's entry point,
# which joins the layers, may reach what it names.
#   cmake -DKV_LAYER_ROOT=<src folder> -DKV_LAYERS=<layer>|<layer>... -P layer-order.cmake
# A layer is "<folder>:<folder>,<folder>...": a folder under the root (or one file, which then
# follows its own rule rather than its folder's) and the layers' folders its files may include
# besides their own. A header belongs to the layer whose folder it is found in, by its include
# path from that folder ("managers/profile.h" in progs/framework); an include found beside the
# including file, or in no layer (the system's and the libraries' headers), is left alone.
# Fails, naming each offending file and include, when one reaches where its layer may not.
cmake_minimum_required(VERSION 3.18)
if(NOT KV_LAYER_ROOT OR NOT KV_LAYERS)
  message(FATAL_ERROR "layer-order: pass -DKV_LAYER_ROOT=<dir> and -DKV_LAYERS=<layer>|<layer>...")
endif()
string(REPLACE "|" ";" layers "${KV_LAYERS}")

# Each layer's folder and what it may include, and the folders headers are found in.
set(homes)
foreach(layer ${layers})
  string(FIND "${layer}" ":" colon)
  if(colon EQUAL -1)
    set(home "${layer}")
    set(allowed)
  else()
    string(SUBSTRING "${layer}" 0 ${colon} home)
    math(EXPR colon "${colon} + 1")
    string(SUBSTRING "${layer}" ${colon} -1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
  endif()
  list(APPEND homes ${home})
  set(allowed_${home} ${home} ${allowed})
  if(NOT EXISTS "${KV_LAYER_ROOT}/${home}")
    message(FATAL_ERROR "layer-order: ${home} does not exist under ${KV_LAYER_ROOT}")
  endif()
endforeach()
set(folders)
foreach(home ${homes})
  if(IS_DIRECTORY "${KV_LAYER_ROOT}/${home}")
    list(APPEND folders ${home})
  endif()
endforeach()

set(faults)
foreach(home ${folders})
  file(GLOB_RECURSE sources RELATIVE "${KV_LAYER_ROOT}" "${KV_LAYER_ROOT}/${home}/*.h"
       "${KV_LAYER_ROOT}/${home}/*.cpp")
  list(SORT sources)
  foreach(source ${sources})
    # The most particular layer that holds the file: its own entry, else its folder's.
    set(layer ${home})
    if(source IN_LIST homes)
      set(layer ${source})
    else()
      foreach(other ${folders})
        string(LENGTH "${other}" other_length)
        string(LENGTH "${layer}" layer_length)
        if(other_length GREATER layer_length AND source MATCHES "^${other}/")
          set(layer ${other})
        endif()
      endforeach()
      if(NOT layer STREQUAL home)
        continue() # checked with the folder of its own layer
      endif()
    endif()
    get_filename_component(beside "${KV_LAYER_ROOT}/${source}" DIRECTORY)
    file(STRINGS "${KV_LAYER_ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      if(EXISTS "${beside}/${header}")
        continue()
      endif()
      set(found)
      set(reachable FALSE)
      foreach(folder ${folders})
        if(EXISTS "${KV_LAYER_ROOT}/${folder}/${header}")
          list(APPEND found ${folder})
          if(folder IN_LIST allowed_${layer})
            set(reachable TRUE)
          endif()
        endif()
      endforeach()
      if(found AND NOT reachable)
        string(STRIP "${line}" line)
        list(GET found 0 target)
        list(APPEND faults "${source}: ${line} reaches ${target}/ from ${layer}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "The layers include only what they stand on:\n  ${faults}\n"
                      "The core reaches the program only through the program record and the "
                      "interface table, the framework the game only through the hooks the game "
                      "installs at start-up.")
endif()
