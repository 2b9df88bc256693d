# Turns the special-purpose registry (data/ipv4-special-purpose.csv) into the
# rows of a constexpr table that src/registry.cpp includes. Run at build time:
#
#   cmake -DCSV=<registry.csv> -DOUT=<table.inc> -P QuarvelRegistryTable.cmake
#
# The CSV is read as RFC 4180 text: fields may be quoted, a quoted field may
# hold commas, line breaks and doubled quotes. A row that is not what the
# registry writes fails with "<csv>:<line>: <fault>" on standard error and
# exit status 1, and OUT is left untouched.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED CSV OR NOT DEFINED OUT)
  message(FATAL_ERROR "usage: cmake -DCSV=<registry.csv> -DOUT=<table.inc> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
if(NOT EXISTS "${CSV}")
  message(FATAL_ERROR "${CSV}: no such file")
endif()

set(columns "Address Block" "Name" "RFC" "Allocation Date" "Termination Date"
  "Source" "Destination" "Forwardable" "Globally Reachable" "Reserved-by-Protocol")
list(LENGTH columns column_count)

# fail(LINE TEXT): stops with the file, the row's line and the fault. The
# fault goes out on a line of its own, as a compiler writes one (CMake would
# wrap it inside its error block), then the error stops the script.
function(fail line text)
  message(NOTICE "${CSV}:${line}: ${text}")
  message(FATAL_ERROR "the registry table was not generated")
endfunction()

# split_record(LINE RECORD): sets field_count and field_0, field_1, ... to
# the record's fields, unquoted. Fields live in separate variables because
# they may hold semicolons, which CMake lists would split on. (Functions, not
# macros: a macro would read a backslash of the text as an escape.)
function(split_record line record)
  set(rest "${record}")
  set(field_count 0)
  while(TRUE)
    if(rest MATCHES "^\"")
      if(NOT rest MATCHES "^\"(([^\"]|\"\")*)\"")
        math(EXPR number "${field_count} + 1")
        fail(${line} "unterminated quote in field ${number}")
      endif()
      string(LENGTH "${CMAKE_MATCH_0}" taken)
      string(REPLACE "\"\"" "\"" field "${CMAKE_MATCH_1}")
    else()
      string(FIND "${rest}" "," taken)
      if(taken EQUAL -1)
        string(LENGTH "${rest}" taken)
      endif()
      string(SUBSTRING "${rest}" 0 ${taken} field)
      if(field MATCHES "\"")
        math(EXPR number "${field_count} + 1")
        fail(${line} "stray quote in field ${number}")
      endif()
    endif()
    set(field_${field_count} "${field}")
    math(EXPR field_count "${field_count} + 1")
    string(SUBSTRING "${rest}" ${taken} -1 rest)
    if(rest STREQUAL "")
      break()
    endif()
    if(NOT rest MATCHES "^,")
      fail(${line} "stray quote in field ${field_count}")
    endif()
    string(SUBSTRING "${rest}" 1 -1 rest)
  endwhile()
  foreach(index RANGE ${field_count})
    set(field_${index} "${field_${index}}" PARENT_SCOPE)
  endforeach()
  set(field_count ${field_count} PARENT_SCOPE)
endfunction()

# parse_date(LINE COLUMN TEXT PREFIX): sets PREFIX_year and PREFIX_month from
# "YYYY-MM", the registry's form of every date.
function(parse_date line column text prefix)
  if(NOT "${text}" MATCHES "^([12][0-9][0-9][0-9])-(0[1-9]|1[0-2])$")
    fail(${line} "bad date \"${text}\" in column \"${column}\" (YYYY-MM expected)")
  endif()
  set(${prefix}_year "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(REGEX REPLACE "^0" "" month "${CMAKE_MATCH_2}")
  set(${prefix}_month "${month}" PARENT_SCOPE)
endfunction()

# cxx_string(OUT TEXT): TEXT as a C++ string literal.
function(cxx_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

file(READ "${CSV}" content)
string(REPLACE "\r\n" "\n" content "${content}")

set(rows "")
set(row_count 0)
set(line 1)
set(header_seen FALSE)
set(octet "(0|[1-9][0-9]?|1[0-9][0-9]|2[0-4][0-9]|25[0-5])")
while(NOT content STREQUAL "")
  # A record runs to the first line break outside quotes.
  set(record_line ${line})
  set(record "")
  while(TRUE)
    string(FIND "${content}" "\n" end)
    if(end EQUAL -1)
      string(APPEND record "${content}")
      set(content "")
    else()
      string(SUBSTRING "${content}" 0 ${end} piece)
      math(EXPR after "${end} + 1")
      string(SUBSTRING "${content}" ${after} -1 content)
      string(APPEND record "${piece}")
      math(EXPR line "${line} + 1")
    endif()
    string(REGEX REPLACE "[^\"]" "" quotes "${record}")
    string(LENGTH "${quotes}" quote_count)
    math(EXPR open "${quote_count} % 2")
    if(open EQUAL 0 OR content STREQUAL "")
      break()
    endif()
    string(APPEND record "\n")
  endwhile()
  if(record STREQUAL "")
    continue()
  endif()
  if(record MATCHES "[\r\t]")
    fail(${record_line} "control character in the row")
  endif()

  split_record(${record_line} "${record}")
  if(NOT field_count EQUAL column_count)
    fail(${record_line} "${field_count} columns, ${column_count} expected")
  endif()

  if(NOT header_seen)
    set(index 0)
    foreach(want IN LISTS columns)
      if(NOT "${field_${index}}" STREQUAL "${want}")
        math(EXPR number "${index} + 1")
        fail(${record_line} "header column ${number} is \"${field_${index}}\", \"${want}\" expected")
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
    set(header_seen TRUE)
    continue()
  endif()

  # The block: a dotted quad without leading zeros, a length 0..32, no host bits.
  set(block "${field_0}")
  if(NOT block MATCHES "^${octet}\\.${octet}\\.${octet}\\.${octet}/(0|[1-9]|[12][0-9]|3[0-2])$")
    fail(${record_line} "bad block \"${block}\" (a.b.c.d/len expected)")
  endif()
  set(length ${CMAKE_MATCH_5})
  math(EXPR network "(${CMAKE_MATCH_1} << 24) | (${CMAKE_MATCH_2} << 16) | (${CMAKE_MATCH_3} << 8) | ${CMAKE_MATCH_4}")
  math(EXPR host_mask "(1 << (32 - ${length})) - 1")
  math(EXPR host_bits "${network} & ${host_mask}")
  if(NOT host_bits EQUAL 0)
    math(EXPR base "${network} & ~${host_mask}")
    math(EXPR b1 "(${base} >> 24) & 255")
    math(EXPR b2 "(${base} >> 16) & 255")
    math(EXPR b3 "(${base} >> 8) & 255")
    math(EXPR b4 "${base} & 255")
    fail(${record_line} "host bits set in \"${block}\" (the block is ${b1}.${b2}.${b3}.${b4}/${length})")
  endif()
  if(DEFINED seen_${network}_${length})
    fail(${record_line} "block \"${block}\" is already on line ${seen_${network}_${length}}")
  endif()
  set(seen_${network}_${length} ${record_line})
  # The registry lists its blocks in order: by network, then length.
  if(DEFINED previous_network AND (network LESS previous_network OR
     (network EQUAL previous_network AND length LESS previous_length)))
    fail(${record_line} "block \"${block}\" is out of order (after \"${previous_block}\")")
  endif()
  set(previous_network ${network})
  set(previous_length ${length})
  set(previous_block "${block}")

  foreach(index 1 2)
    if("${field_${index}}" STREQUAL "")
      list(GET columns ${index} column)
      fail(${record_line} "empty column \"${column}\"")
    endif()
  endforeach()
  cxx_string(name "${field_1}")
  cxx_string(rfc "${field_2}")

  parse_date(${record_line} "Allocation Date" "${field_3}" allocated)
  if("${field_4}" STREQUAL "N/A")
    set(terminated_year 0)
    set(terminated_month 0)
  else()
    parse_date(${record_line} "Termination Date" "${field_4}" terminated)
    if(terminated_year LESS allocated_year OR
       (terminated_year EQUAL allocated_year AND terminated_month LESS allocated_month))
      fail(${record_line} "terminated (${field_4}) before allocated (${field_3})")
    endif()
  endif()

  set(flags "")
  foreach(index 5 6 7 8 9)
    set(word "${field_${index}}")
    if(word STREQUAL "True")
      string(APPEND flags ", Flag::yes")
    elseif(word STREQUAL "False")
      string(APPEND flags ", Flag::no")
    elseif(word STREQUAL "")
      string(APPEND flags ", Flag::absent")
    else()
      list(GET columns ${index} column)
      fail(${record_line} "unknown flag \"${word}\" in column \"${column}\" (True, False or empty expected)")
    endif()
  endforeach()

  math(EXPR network_hex "${network}" OUTPUT_FORMAT HEXADECIMAL)
  string(APPEND rows "    // line ${record_line}: ${block}\n"
    "    row(${network_hex}U, ${length}, ${name}, ${rfc}, ${allocated_year}, ${allocated_month}, "
    "${terminated_year}, ${terminated_month}${flags}),\n")
  math(EXPR row_count "${row_count} + 1")
endwhile()

if(NOT header_seen)
  fail(1 "no header")
endif()
if(row_count EQUAL 0)
  fail(${line} "no rows")
endif()

get_filename_component(csv_name "${CSV}" NAME)
get_filename_component(script_name "${CMAKE_CURRENT_LIST_FILE}" NAME)
file(WRITE "${OUT}.tmp"
  "// Generated from ${csv_name} by ${script_name}. Do not edit:\n"
  "// change the CSV and rebuild.\n"
  "// row(network, length, name, rfc, allocation year, month, termination year, month\n"
  "//     (0 for N/A), source, destination, forwardable, globally reachable,\n"
  "//     reserved-by-protocol)\n"
  "${rows}")
file(RENAME "${OUT}.tmp" "${OUT}")
