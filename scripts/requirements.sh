# What the test command (scripts/test.sh) needs, and the Debian package that
# brings each. Sourced by .ci/run, which installs what is missing, and by
# scripts/test.sh, which names all of it at once and stops.
#
# korvel_find_missing sets
#   missing_what      what is missing, as a reader would name it ("tmux, lintian")
#   missing_packages  the packages that bring it, each once ("tmux lintian")

korvel_find_missing() {
    missing_what=
    missing_packages=
    _korvel_need() {  # WHAT PACKAGE
        missing_what="$missing_what${missing_what:+, }$1"
        case " $missing_packages " in
            *" $2 "*) ;;
            *) missing_packages="$missing_packages${missing_packages:+ }$2" ;;
        esac
    }
    _korvel_tool() { command -v "$1" >/dev/null 2>&1 || _korvel_need "$1" "$2"; }
    # (KORVEL_INCLUDE_DIR: another place of the headers, for the test of this file.)
    _korvel_header() { [ -e "${KORVEL_INCLUDE_DIR:-/usr/include}/$1" ] || _korvel_need "$1" "$2"; }

    # Building: CMake, make (ninja is used when it is there, never needed),
    # both compilers (the suite builds with each).
    _korvel_tool cmake cmake
    _korvel_tool make make
    _korvel_tool g++ g++
    _korvel_tool clang++ clang
    # The tests: GoogleTest, Google Benchmark, the terminal emulators, the
    # tools of the package and man page tests.
    _korvel_header gtest/gtest.h libgtest-dev
    _korvel_header benchmark/benchmark.h libbenchmark-dev
    _korvel_header vterm.h libvterm-dev
    _korvel_tool tmux tmux
    _korvel_tool groff groff-base
    _korvel_tool dpkg-deb dpkg
    _korvel_tool dpkg-shlibdeps dpkg-dev
    _korvel_tool file file
    _korvel_tool lintian lintian
    _korvel_tool hardening-check devscripts
    # The fuzz targets: clang's libFuzzer runtime, from the package of the
    # installed clang's own version (the unversioned one when clang is
    # still to come).
    if command -v clang++ >/dev/null 2>&1; then
        _korvel_fuzzer=$(clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a" 2>/dev/null)
        if [ ! -e "$_korvel_fuzzer" ]; then
            _korvel_need "clang's libFuzzer" "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
        fi
    else
        _korvel_need "clang's libFuzzer" libclang-rt-dev
    fi
}
