# The README's list of fuzz targets names each target of this folder, and no other:
#   cmake -DREADME=<README.md> -DNAMES=<name,name,...> -P ReadmeList.cmake
string(REPLACE "," ";" NAMES "${NAMES}")
file(READ "${README}" _readme)
string(REGEX MATCH "Fuzz one of the places where bytes from outside enter the program \\(([^)]*)\\)" _line
             "${_readme}")
if(NOT _line)
  message(FATAL_ERROR "the README has no list of fuzz targets")
endif()
string(REPLACE ", " ";" _listed "${CMAKE_MATCH_1}")
set(_missing ${NAMES})
list(REMOVE_ITEM _missing ${_listed})
set(_unknown ${_listed})
list(REMOVE_ITEM _unknown ${NAMES})
if(_missing OR _unknown)
  message(FATAL_ERROR "README fuzz list: missing [${_missing}], not a target [${_unknown}]")
endif()
