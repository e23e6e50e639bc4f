# The hardening Debian builds its packages with (dpkg-buildflags with hardening=+all): fortified C library
# calls, a stack protector, relocations made read-only after loading and bound at once. The compiler
# makes position-independent executables already. Fortified calls need the optimiser, so a Debug build
# goes without them. The sanitizer and fuzzing builds bring their own checks and go without all of it.
option(ORVANTA_HARDEN "Build with Debian's hardening flags (off in the sanitizer and fuzzing builds)" ON)
if(ORVANTA_HARDEN AND NOT (ORVANTA_SANITIZE OR ORVANTA_TSAN OR ORVANTA_FUZZ))
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>" -fstack-protector-strong)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
