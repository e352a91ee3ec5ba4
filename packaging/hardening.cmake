# Hardening of everything the build links: position-independent executables,
# stack protector, full RELRO (the relocations resolved at start-up, then made
# read-only) and, in the optimised build types, the checked variants of the C
# library's string and print functions.  The sanitizers do their own checks
# of these calls and report wrongly beside _FORTIFY_SOURCE, so builds with
# sanitizers go without it.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
add_compile_options(-fstack-protector-strong)
add_link_options(-Wl,-z,relro,-z,now)
if(NOT ZIROZEV_SANITIZE AND NOT ZIROZEV_THREAD_SANITIZE AND NOT ZIROZEV_FUZZ)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
