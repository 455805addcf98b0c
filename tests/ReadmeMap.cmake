# The README's folder table is the include check's map, row for row:
#   cmake -DSOURCE_DIR=<project> -P ReadmeMap.cmake
# fails, naming the rows that differ, when a change of the layer rows was not written into the README.
execute_process(COMMAND bash scripts/check-includes.sh --map WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE _map RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "scripts/check-includes.sh --map failed (${_rc})")
endif()
file(READ "${SOURCE_DIR}/README.md" _readme)
set(_head "| folder | holds | includes | included by |")
string(FIND "${_readme}" "${_head}" _start)
if(_start EQUAL -1)
  message(FATAL_ERROR "the README has no folder table (a line \"${_head}\")")
endif()
string(SUBSTRING "${_readme}" ${_start} -1 _rest)
# The table runs to the first line that is no table row.
string(REGEX MATCH "^(\\|[^\n]*\n)+" _table "${_rest}")
string(STRIP "${_map}" _map)
string(STRIP "${_table}" _table)
if(NOT _map STREQUAL _table)
  string(REPLACE "\n" ";" _map_rows "${_map}")
  string(REPLACE "\n" ";" _readme_rows "${_table}")
  set(_not_in_readme ${_map_rows})
  list(REMOVE_ITEM _not_in_readme ${_readme_rows})
  set(_not_in_map ${_readme_rows})
  list(REMOVE_ITEM _not_in_map ${_map_rows})
  string(REPLACE ";" "\n  " _not_in_readme "${_not_in_readme}")
  string(REPLACE ";" "\n  " _not_in_map "${_not_in_map}")
  message(FATAL_ERROR "the README's folder table is not scripts/check-includes.sh --map (write the map "
                      "into the README again)\nrows of the map the README lacks:\n  ${_not_in_readme}\n"
                      "rows of the README the map lacks:\n  ${_not_in_map}\n(no row named: the order differs)")
endif()
