# Checks the data members' naming rule (README, "Code conventions") over the sources: a class's
# private and protected data members end in an underscore (count_), the public fields of a plain
# record are plain snake_case (screen_width). Constants (static const and constexpr members),
# types, functions and function declarations are not data members; static members that are state
# are.
#   cmake -DKV_MEMBER_ROOT=<folder> [-DKV_MEMBER_REPORT=<file>] -P member-names.cmake
# Fails, naming the file, the class and the member of each one that breaks the rule; with
# KV_MEMBER_REPORT it writes what it read there (classes, members, members that break the rule)
# and fails only when the rule is broken.
cmake_minimum_required(VERSION 3.18)
if(NOT KV_MEMBER_ROOT)
  message(FATAL_ERROR "member-names: pass -DKV_MEMBER_ROOT=<dir>")
endif()

set(ident "[A-Za-z_][A-Za-z0-9_]*")
set(ws "[ \t\n]")

# Parentheses, brackets and angle brackets with what is inside them, innermost first, down to the
# empty pair: what is left shows declarators, commas and initialisers at the top level.
function(kv_collapse text out)
  set(previous "")
  while(NOT previous STREQUAL text)
    set(previous "${text}")
    string(REGEX REPLACE "\\([^()]*\\)" "()" text "${text}")
    string(REGEX REPLACE "\\[[^][]*\\]" "[]" text "${text}")
  endwhile()
  set(previous "")
  while(NOT previous STREQUAL text)
    set(previous "${text}")
    string(REGEX REPLACE "<[^<>]*>" "" text "${text}")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The names a member declaration declares as data, or nothing for a type, a constant, a function
# or a declaration of something else. A pointer to a function comes as "(*)name".
function(kv_declared_names statement out)
  set(${out} "" PARENT_SCOPE)
  string(STRIP "${statement}" statement)
  if(statement STREQUAL "")
    return()
  endif()
  string(REGEX REPLACE "^(\\[\\[[^]]*\\]\\]${ws}*)+" "" statement "${statement}")
  # Declarations that are not data members.
  if(statement MATCHES "^(friend|using|typedef|static_assert|template|enum|class|struct|union|namespace)([^A-Za-z0-9_]|$)"
     OR statement MATCHES "(^|[^A-Za-z0-9_])operator([^A-Za-z0-9_]|$)")
    return()
  endif()
  # Constants: static const, static constexpr, constexpr (inline or not).
  if(statement MATCHES "^((static|inline|constexpr|const)${ws}+)*(static${ws}+((inline|constexpr)${ws}+)*const|constexpr)([^A-Za-z0-9_])"
     OR statement MATCHES "^((static|inline)${ws}+)*constexpr([^A-Za-z0-9_])")
    return()
  endif()
  # A pointer to a function: "R (*name)(...)".
  if(statement MATCHES "^[^=(]*\\(${ws}*(${ident}${ws}*::${ws}*)?\\*${ws}*(const${ws}+)?(${ident})${ws}*\\)${ws}*\\(")
    set(${out} "(*)${CMAKE_MATCH_3}" PARENT_SCOPE)
    return()
  endif()
  kv_collapse("${statement}" flat)
  string(REPLACE "," ";" declarators "${flat}")
  set(names)
  foreach(declarator IN LISTS declarators)
    string(REGEX REPLACE "=.*$" "" declarator "${declarator}")
    string(REGEX REPLACE "{}.*$" "" declarator "${declarator}")
    if(declarator MATCHES "\\(\\)")
      set(${out} "" PARENT_SCOPE) # a function
      return()
    endif()
    string(REGEX REPLACE "(${ws}*\\[\\])+${ws}*$" "" declarator "${declarator}")
    string(REGEX REPLACE "${ws}*:${ws}*[0-9]+${ws}*$" "" declarator "${declarator}")
    if(declarator MATCHES "(${ident})${ws}*$")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${KV_MEMBER_ROOT}" "${KV_MEMBER_ROOT}/*.h" "${KV_MEMBER_ROOT}/*.cpp")
list(SORT sources)
set(faults)
set(class_count 0)
set(member_count 0)
set(fault_count 0)
foreach(source ${sources})
  file(READ "${KV_MEMBER_ROOT}/${source}" text)
  if(NOT text MATCHES "(class|struct|union)${ws}")
    continue()
  endif()
  # Comments, strings and characters out, and the preprocessor's lines; then the text in pieces,
  # each ending at a brace or a semicolon (written @, as CMake's lists take the semicolon).
  string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"|'([^'\\\\\n]|\\\\.)*'|//[^\n]*|/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
  string(REGEX REPLACE "\\\\\n" " " text "${text}")
  string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "\\1" text "${text}")
  string(REPLACE "@" " " text "${text}")
  string(REPLACE "[" "<SB>" text "${text}") # CMake lists treat brackets apart
  string(REPLACE "]" "<EB>" text "${text}")
  string(REPLACE ";" "@" text "${text}")
  string(REGEX MATCHALL "[^{}@]*[{}@]" pieces "${text}")

  # The open braces as a stack: for a class or struct its name, its access and the declaration
  # read so far; for anything else what it is (a function's body, an initialiser ...).
  set(depth 0)
  set(pending "")
  foreach(piece IN LISTS pieces)
    string(REPLACE "<SB>" "[" piece "${piece}")
    string(REPLACE "<EB>" "]" piece "${piece}")
    string(REGEX MATCH ".$" delimiter "${piece}")
    string(REGEX REPLACE ".$" "" body "${piece}")
    if(depth GREATER 0)
      set(kind "${kind_${depth}}")
    else()
      set(kind "other")
    endif()
    if(kind STREQUAL "class")
      string(APPEND pending "${body}")
      # Access labels start what follows them.
      while(pending MATCHES "^${ws}*(public|private|protected)${ws}*:([^:].*|)$")
        set(access_${depth} "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "^${ws}*(public|private|protected)${ws}*:" "" pending "${pending}")
      endwhile()
    else()
      set(pending "${body}")
    endif()

    if(delimiter STREQUAL "{")
      set(head "${pending}")
      math(EXPR depth "${depth} + 1")
      set(keep_${depth} FALSE)
      set(class_head FALSE)
      if(head MATCHES "(^|[^A-Za-z0-9_])(class|struct|union)${ws}+((alignas${ws}*\\([^)]*\\)|[A-Z][A-Z0-9_]*)${ws}+)*(${ident})${ws}*(<[^{]*>)?${ws}*(final${ws}*)?(:[^:][^{]*)?$")
        set(class_head TRUE)
        set(class_word "${CMAKE_MATCH_2}")
        set(class_name "${CMAKE_MATCH_5}")
        if(head MATCHES "(^|[^A-Za-z0-9_])enum${ws}+(class|struct)${ws}+${ident}[^{]*$")
          set(class_head FALSE)
        endif()
      endif()
      if(class_head)
        set(kind_${depth} "class")
        set(name_${depth} "${class_name}")
        if(class_word STREQUAL "class")
          set(access_${depth} "private")
        else()
          set(access_${depth} "public")
        endif()
        math(EXPR class_count "${class_count} + 1")
      elseif(head MATCHES "(^|[^A-Za-z0-9_])(class|struct|union)${ws}*$")
        set(kind_${depth} "class") # an unnamed one
        set(name_${depth} "(unnamed)")
        set(access_${depth} "public")
      else()
        set(kind_${depth} "other")
        # In a class, a brace after a declarator that is no function is its initialiser, and
        # the declaration goes on after it; an enum's body too. What follows a constructor's
        # body or one of its initialisers (a comma, nothing) belongs to the constructor.
        if(kind STREQUAL "class")
          kv_collapse("${head}" flat)
          if((NOT flat MATCHES "\\(\\)" OR flat MATCHES "=[^()]*$")
             AND flat MATCHES "^${ws}*[^ \t\n,]")
            set(keep_${depth} TRUE)
          endif()
        endif()
      endif()
      set(head_${depth} "${head}")
      set(pending "")
    elseif(delimiter STREQUAL "}")
      if(depth GREATER 0)
        set(closed ${depth})
        math(EXPR depth "${depth} - 1")
        if(keep_${closed} OR kind_${closed} STREQUAL "class")
          set(pending "${head_${closed}}{}")
        else()
          set(pending "")
        endif()
      endif()
    else() # the end of a declaration
      if(kind STREQUAL "class")
        kv_declared_names("${pending}" names)
        foreach(member IN LISTS names)
          math(EXPR member_count "${member_count} + 1")
          set(class "${name_${depth}}")
          set(operation FALSE)
          if(member MATCHES "^\\(\\*\\)(.*)$")
            set(member "${CMAKE_MATCH_1}")
            # A table of operations (the engine's interface, the game's hooks) names each
            # entry as the operation it stands for.
            if(member MATCHES "^[A-Z][A-Za-z0-9]*$")
              set(operation TRUE)
            endif()
          endif()
          if(access_${depth} STREQUAL "public")
            if(NOT operation AND NOT member MATCHES "^[a-z][a-z0-9_]*[a-z0-9]$"
               AND NOT member MATCHES "^[a-z]$")
              list(APPEND faults "${source}: ${class}::${member} is public: a record's field is plain snake_case")
              math(EXPR fault_count "${fault_count} + 1")
            endif()
          elseif(NOT member MATCHES "^[a-z][a-z0-9_]*_$")
            list(APPEND faults "${source}: ${class}::${member} is ${access_${depth}}: it is snake_case ending in an underscore")
            math(EXPR fault_count "${fault_count} + 1")
          endif()
        endforeach()
      endif()
      set(pending "")
    endif()
  endforeach()
endforeach()

if(KV_MEMBER_REPORT)
  string(REPLACE ";" "\n" listed "${faults}")
  file(WRITE "${KV_MEMBER_REPORT}"
       "classes ${class_count}\nmembers ${member_count}\nbreaking ${fault_count}\n${listed}\n")
endif()
if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "Data members follow one naming rule (README, \"Code conventions\"): "
                      "a class's private and protected members end in an underscore (count_), a "
                      "plain record's public fields are plain snake_case (screen_width).\n"
                      "  ${fault_count} of ${member_count} members break it:\n  ${faults}\n")
endif()
