# cmake -DCXX=<clang++> -DHEADER=<Area/Name.h> -DWORK=<dir> -DINCLUDES=<dir;dir> [-DPCH=<file>]
#       [-DPOINTERS=ON] -P HeaderAlone.cmake
#
# Compiles a translation unit that includes HEADER alone; with POINTERS (the
# header names owning pointers), then one that also destroys every SharedPtr
# and auto_ptr specialization that unit names, the way a host destroys what
# the header hands it: a pointer to a type that the header only
# forward-declares is refused (-Werror=delete-incomplete).
cmake_minimum_required(VERSION 3.25)

set(flags -std=c++17 -fsyntax-only -Wall -Wextra -Werror -Werror=delete-incomplete)
# A precompiled header of the standard library only speeds the parse up: it
# cannot complete a type of ours.
if(PCH)
  list(APPEND flags -include-pch ${PCH})
endif()
foreach(dir ${INCLUDES})
  list(APPEND flags -I${dir})
endforeach()

string(MAKE_C_IDENTIFIER "${HEADER}" name)
file(MAKE_DIRECTORY ${WORK})
set(alone ${WORK}/${name}.cpp)
file(WRITE ${alone} "#include \"${HEADER}\"\n")

if(NOT POINTERS)
  execute_process(COMMAND ${CXX} ${flags} ${alone} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} does not compile alone:\n${errors}")
  endif()
  return()
endif()

# The specializations of the library's owning pointers, from the AST.
execute_process(
  COMMAND ${CXX} ${flags} -Xclang -ast-dump-filter=Velmora::Templates:: -Xclang -ast-dump ${alone}
  RESULT_VARIABLE status OUTPUT_VARIABLE dump ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${HEADER} does not compile alone:\n${errors}")
endif()

# Brackets and semicolons would bend CMake's list splitting.
string(REGEX REPLACE "[][;]" "_" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(pointers "")
set(current "")
set(arguments "")
macro(close_specialization)
  if(current AND arguments)
    list(JOIN arguments ", " joined)
    list(APPEND pointers "Velmora::Templates::${current}<${joined}>")
  endif()
  set(current "")
  set(arguments "")
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "ClassTemplateSpecializationDecl.* class (SharedPtr|auto_ptr)( definition)?$")
    close_specialization()
    set(current ${CMAKE_MATCH_1})
  elseif(current AND line MATCHES "TemplateArgument type '([^']*)'")
    list(APPEND arguments "${CMAKE_MATCH_1}")
  elseif(current)
    close_specialization()
  endif()
endforeach()
close_specialization()
list(REMOVE_DUPLICATES pointers)
if(NOT pointers)
  return()
endif()

set(body "#include \"${HEADER}\"\n\nvoid destroyWhatTheHeaderHandsOut()\n{\n")
foreach(pointer IN LISTS pointers)
  string(APPEND body "    delete static_cast<${pointer}*>(nullptr);\n")
endforeach()
string(APPEND body "}\n")
set(destroying ${WORK}/${name}_destroyed.cpp)
file(WRITE ${destroying} "${body}")
execute_process(COMMAND ${CXX} ${flags} ${destroying} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Destroying what ${HEADER} hands out needs more than the header:\n${errors}")
endif()
