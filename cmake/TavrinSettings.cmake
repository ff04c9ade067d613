# Build-time identity of the shell. These are the only settings of the product;
# the binary reads nothing at run time. Validated here so a bad value stops the
# configure step with a clear message instead of producing a broken program.
set(TAVRIN_IDENTIFIER "com.tavrinone.desktop" CACHE STRING
    "Bundle identifier: three dot-separated labels, the last one 'desktop'")
set(TAVRIN_DASHBOARD_HOST "app.tavrinone.com" CACHE STRING
    "Host of the remote dashboard (https://<host>/dashboard)")

if(NOT TAVRIN_IDENTIFIER MATCHES "^[a-z0-9]([a-z0-9-]*[a-z0-9])?\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?\\.desktop$")
  message(FATAL_ERROR
    "TAVRIN_IDENTIFIER='${TAVRIN_IDENTIFIER}' is not a reverse-DNS identifier of three "
    "dot-separated labels whose last label is 'desktop' (for example com.tavrinone.desktop)")
endif()
if(NOT TAVRIN_DASHBOARD_HOST MATCHES "^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+$")
  message(FATAL_ERROR
    "TAVRIN_DASHBOARD_HOST='${TAVRIN_DASHBOARD_HOST}' is not a plain DNS host name "
    "(lower-case labels separated by dots, no scheme, port or path)")
endif()
# A last label of digits makes URL parsers read the host as an IPv4 address.
if(TAVRIN_DASHBOARD_HOST MATCHES "\\.[0-9]+$")
  message(FATAL_ERROR
    "TAVRIN_DASHBOARD_HOST='${TAVRIN_DASHBOARD_HOST}' ends in a number, so it would be read as an "
    "IPv4 address, not a host name")
endif()
# DNS limits: 63 characters a label, 253 in all.
foreach(setting TAVRIN_IDENTIFIER TAVRIN_DASHBOARD_HOST)
  string(LENGTH "${${setting}}" length)
  if(length GREATER 253)
    message(FATAL_ERROR "${setting}='${${setting}}' is longer than 253 characters")
  endif()
  string(REPLACE "." ";" labels "${${setting}}")
  foreach(label IN LISTS labels)
    string(LENGTH "${label}" length)
    if(length GREATER 63)
      message(FATAL_ERROR "${setting}='${${setting}}' has a label longer than 63 characters")
    endif()
  endforeach()
endforeach()
# Both values are pasted into C++ string literals (config/build_constants.hpp);
# the patterns above admit no quote or backslash.
