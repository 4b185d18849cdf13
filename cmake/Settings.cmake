# Build-time settings of the program: server addresses and keys. Defaults point at a
# qingluan-server on this machine, so the program works out of the box against it.
set(QL_SERVER_HOST "127.0.0.1" CACHE STRING "Host of the maker's server")
set(QL_SERVER_PORT "8360" CACHE STRING "Port of the maker's server")
