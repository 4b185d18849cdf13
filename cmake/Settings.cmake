# Build-time settings of the program: server addresses and keys. Defaults point at a
# qingluan-server on this machine, so the program works out of the box against it.
set(QL_SERVER_HOST "127.0.0.1" CACHE STRING "Host of the maker's server")
set(QL_SERVER_PORT "8360" CACHE STRING "Port of the maker's server")
set(QL_TLS_PORT "8361" CACHE STRING "Port of the HTTPS listener (time service B) of the server")
set(QL_DATA_PAGE_PATH "/ql/1.asp" CACHE STRING "Path of the draw data page")
set(QL_QUERY_PAGE_PATH "/ql/WPasp2.asp" CACHE STRING "Path of the remote table query page")
set(QL_QUERY_DATABASE "qlstore.mdb" CACHE STRING "Database name the query page is asked to open")
set(QL_SCRAMBLE_OFFSET "357" CACHE STRING "Scramble offset shared by the program and the query page (100..600)")
set(QL_TIME_SERVICE_A_URL "" CACHE STRING
    "Time service A (plain HTTP); empty: the server's, http://QL_SERVER_HOST:QL_SERVER_PORT/getSysTime.do")
set(QL_TIME_SERVICE_B_URL "" CACHE STRING
    "Time service B (HTTPS); empty: the server's HTTPS listener on QL_SERVER_HOST:QL_TLS_PORT")
set(QL_UPDATE_PATH "/ql/update/qingluan-update" CACHE STRING
    "Path of the update file on the server; its signature is served at the same path plus .sig")
set(QL_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Ed25519 public key that update files must be signed with: 64 hexadecimal digits (the raw 32-byte key), as written by qingluan-server keygen into signing-key.pub.hex")

if(NOT QL_SCRAMBLE_OFFSET MATCHES "^[0-9]+$" OR QL_SCRAMBLE_OFFSET LESS 100 OR QL_SCRAMBLE_OFFSET GREATER 600)
  message(FATAL_ERROR "QL_SCRAMBLE_OFFSET must be a whole number from 100 to 600")
endif()
if(NOT QL_UPDATE_PUBLIC_KEY STREQUAL "" AND NOT QL_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "QL_UPDATE_PUBLIC_KEY must be hexadecimal digits")
endif()

# Unless given, the time services are those of the server, so one host and port move them all.
if(QL_TIME_SERVICE_A_URL STREQUAL "")
  set(QL_TIME_SERVICE_A_URL "http://${QL_SERVER_HOST}:${QL_SERVER_PORT}/getSysTime.do")
endif()
if(QL_TIME_SERVICE_B_URL STREQUAL "")
  set(QL_TIME_SERVICE_B_URL
      "https://${QL_SERVER_HOST}:${QL_TLS_PORT}/client.action?functionId=queryMaterialProducts&client=wh5")
endif()

# One generated header carries these settings to the program, the engine and the server:
# link ql_build_settings and include "ql_build_settings.h".
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/ql_build_settings.h @ONLY)
add_library(ql_build_settings INTERFACE)
target_include_directories(ql_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
