# Cross build for arm64 with Debian's cross compiler and the arm64 libraries of multiarch
# (dpkg --add-architecture arm64; scripts/setup.sh installs them). The host's Qt tools (moc,
# rcc, uic) serve the build; the tests run under qemu-aarch64 with the loader and libraries of
# multiarch (libc6:arm64 in /lib/aarch64-linux-gnu). Not with -L /usr/aarch64-linux-gnu: the
# cross compiler's own C library there, mixed with the multiarch libraries, hangs at the first
# new thread.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(QT_HOST_PATH /usr CACHE PATH "Where the host's Qt tools are")

find_program(VADEVUZ_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VADEVUZ_QEMU_AARCH64})
