# Checks that the folders of one library (the game's, the framework's) include each other only
# downward: a source of one folder may include the headers of its own folder and of the folders
# before it in the order, never of one after it, and every folder has a place in the order.
# The files directly in the root stand outside the order, and the other libraries' headers are
# left alone.
#   cmake -DKV_FOLDER_ROOT=<folder of the library's sources> -DKV_FOLDER_ORDER=<a,b,c> -P folder-order.cmake
# Fails, naming each offending file and include, when one does not.
cmake_minimum_required(VERSION 3.18)
if(NOT KV_FOLDER_ROOT OR NOT KV_FOLDER_ORDER)
  message(FATAL_ERROR "folder-order: pass -DKV_FOLDER_ROOT=<dir> and -DKV_FOLDER_ORDER=<a,b,c>")
endif()
string(REPLACE "," ";" order "${KV_FOLDER_ORDER}")

# The game's folders are the folders directly below the root.
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${KV_FOLDER_ROOT}" "${KV_FOLDER_ROOT}/*")
set(folders)
set(faults)
foreach(entry ${entries})
  if(IS_DIRECTORY "${KV_FOLDER_ROOT}/${entry}")
    list(APPEND folders ${entry})
    if(NOT entry IN_LIST order)
      list(APPEND faults "${entry}/ has no place in the folders' order (${KV_FOLDER_ORDER})")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${KV_FOLDER_ROOT}" "${KV_FOLDER_ROOT}/*.h" "${KV_FOLDER_ROOT}/*.cpp")
list(SORT sources)
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" folder "${source}")
  list(FIND order "${folder}" rank)
  if(source STREQUAL folder OR rank EQUAL -1)
    continue() # a file outside the folders, or in an unplaced folder (reported above)
  endif()
  file(STRINGS "${KV_FOLDER_ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" target "${line}")
    if(NOT target IN_LIST folders)
      continue() # another library's headers
    endif()
    list(FIND order "${target}" target_rank)
    if(target_rank GREATER rank)
      string(STRIP "${line}" line)
      list(APPEND faults "${source}: ${line} reaches up from ${folder}/ to ${target}/")
    endif()
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "The folders of ${KV_FOLDER_ROOT} include only downward, in the order "
                      "${KV_FOLDER_ORDER}:\n  ${faults}\n"
                      "Reach a higher folder through an interface below it (a hook table or a "
                      "registration it fills at start-up, a screen opened or messaged by name).")
endif()
