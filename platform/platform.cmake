# The login manager is reached over the system bus through sd-bus.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
target_link_libraries(brk_platform PRIVATE PkgConfig::SYSTEMD)
find_package(Threads REQUIRED)
target_link_libraries(brk_platform PUBLIC Threads::Threads)
