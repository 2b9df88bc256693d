# Checks a shared libquarvel's dynamic symbols: the public operations are
# exported, and of quarvel::internal only what the headers' inline code and
# templates call. Run as: cmake -DNM=<nm> -DLIBRARY=<libquarvel.so> -P exports_check.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${NM}" -DC --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

# Called from inline code: toBinary, fromBinary, octet, addInt (binary.hpp),
# AddressRange's iterator (network.hpp), summarize's template and
# BasicPrefix::containing (prefix.hpp).
set(needed addChecked bitsOf checkedUint64 integerOf splitOctets throwOutOfRange valueOf
  Summary::add Summary::addAll Summary::mask throwBadLength)
string(REGEX MATCHALL "quarvel::internal::[A-Za-z0-9_:]+" internals "${symbols}")
list(REMOVE_DUPLICATES internals)
foreach(symbol IN LISTS internals)
  string(REPLACE "quarvel::internal::" "" name "${symbol}")
  if(NOT name IN_LIST needed)
    message(SEND_ERROR "exported but private: ${symbol}")
  endif()
endforeach()

foreach(public IN ITEMS "quarvel::network(" "quarvel::mkLogIp(" "quarvel::parseIpv4("
    "quarvel::formatTo(" "quarvel::showsPrec" "typeinfo for quarvel::Error")
  string(FIND "${symbols}" "${public}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "not exported: ${public}")
  endif()
endforeach()
