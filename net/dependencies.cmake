# Libraries the network code links; pieces of work add theirs here.
# The shared build settings (scramble offset default, server addresses): ql_build_settings.h.
target_link_libraries(ql_net PUBLIC ql_build_settings)
# libcurl carries the HTTP requests and plain reads; OpenSSL checks the update's signature.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
target_link_libraries(ql_net PUBLIC CURL::libcurl OpenSSL::Crypto)
