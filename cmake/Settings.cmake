# Build-time settings of the program: server addresses and keys. Defaults point at a
# qingluan-server on this machine, so the program works out of the box against it.
# The server's host and port are the only address settings: the data and query pages, both time
# services (B on the next port, over HTTPS) and the web address in the default remark follow them.
set(QL_SERVER_HOST "127.0.0.1" CACHE STRING "Host of the maker's server")
set(QL_SERVER_PORT "8360" CACHE STRING "Port of the maker's server (its HTTPS time service listens on the next port)")
if(NOT QL_SERVER_PORT MATCHES "^[0-9]+$" OR QL_SERVER_PORT LESS 1 OR QL_SERVER_PORT GREATER 65534)
  message(FATAL_ERROR "QL_SERVER_PORT must be a whole number from 1 to 65534")
endif()
math(EXPR QL_TLS_PORT "${QL_SERVER_PORT} + 1")
set(QL_SERVER_BASE "http://${QL_SERVER_HOST}:${QL_SERVER_PORT}")
set(QL_VERSION "${PROJECT_VERSION}")
set(QL_DATA_PAGE_PATH "/ql/1.asp" CACHE STRING "Path of the draw data page")
set(QL_QUERY_PAGE_PATH "/ql/WPasp2.asp" CACHE STRING "Path of the remote table query page")
set(QL_QUERY_DATABASE "qlstore.mdb" CACHE STRING "Database name the query page is asked to open")
set(QL_SCRAMBLE_OFFSET "357" CACHE STRING "Scramble offset shared by the program and the query page (100..600)")
set(QL_UPDATE_PATH "/ql/update/qingluan-update" CACHE STRING
    "Path of the update file on the server; its signature is served at the same path plus .sig")
set(QL_SERVICE_URL "" CACHE STRING
    "Customer-service page opened by the 关于 link and by adverts without a link of their own; empty: the server's /ql/ad/service.html")
if(QL_SERVICE_URL STREQUAL "")
  set(QL_SERVICE_ADDRESS "${QL_SERVER_BASE}/ql/ad/service.html")
else()
  set(QL_SERVICE_ADDRESS "${QL_SERVICE_URL}")
endif()
set(QL_CHAT_WINDOW_CLASS "TXGuiFoundation" CACHE STRING
    "Window class (the class part of WM_CLASS) of the chat windows the plan is sent to")
set(QL_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Ed25519 public key that update files must be signed with: 64 hexadecimal digits (the raw 32-byte key), as written by qingluan-server keygen into signing-key.pub.hex")

if(NOT QL_SCRAMBLE_OFFSET MATCHES "^[0-9]+$" OR QL_SCRAMBLE_OFFSET LESS 100 OR QL_SCRAMBLE_OFFSET GREATER 600)
  message(FATAL_ERROR "QL_SCRAMBLE_OFFSET must be a whole number from 100 to 600")
endif()
if(NOT QL_UPDATE_PUBLIC_KEY STREQUAL "" AND NOT QL_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "QL_UPDATE_PUBLIC_KEY must be hexadecimal digits")
endif()

# One generated header carries these settings to the program, the engine and the server:
# link ql_build_settings and include "ql_build_settings.h".
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/ql_build_settings.h @ONLY)
add_library(ql_build_settings INTERFACE)
target_include_directories(ql_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
