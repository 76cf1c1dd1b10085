# Shared by the scripts: the Debian packages the project needs and the build
# of a CMake preset. Sourced, not run.

PE_KV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The Debian 12 packages that building the libraries and pe-kv-host needs:
# all that scripts/run installs.
PE_KV_BUILD_PACKAGES=(
    cmake ninja-build g++
    libfmt-dev libboost-dev nlohmann-json3-dev libcli11-dev libsimdjson-dev libjemalloc-dev
    libtbb-dev
)

# What making the release's packages needs on top (scripts/package): the
# manual page, and CPack's Debian generator's tools (dpkg-shlibdeps finds the
# dependencies, file tells it the ELF files).
PE_KV_PACKAGE_PACKAGES=(
    help2man dpkg-dev file
)

# What the rest needs on top: the test suite and its sanitizer build, the
# fuzz and benchmark builds, the manual page, the install test and the
# packages' test.
PE_KV_SUITE_PACKAGES=(
    "${PE_KV_PACKAGE_PACKAGES[@]}" lintian
    clang-14 libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    abigail-tools binutils python3 python3-jsonschema python3-pandas
    pkg-config
    # The key-sorting JSON tool whose designs the member-order test reads.
    jq
    # The browser that the HTML report's test opens it in.
    chromium
)

# Installs whichever of the packages are missing: those that building needs
# with `pe_kv_ensure_packages build`, and making the packages with
# `pe_kv_ensure_packages package`, every one the project needs without an
# argument.
pe_kv_ensure_packages() {
    local packages=("${PE_KV_BUILD_PACKAGES[@]}")
    case "${1:-}" in
        build) ;;
        package) packages+=("${PE_KV_PACKAGE_PACKAGES[@]}") ;;
        *) packages+=("${PE_KV_SUITE_PACKAGES[@]}") ;;
    esac
    local missing=()
    local package
    for package in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}" >&2
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >&2
}

# The number of parallel jobs of the builds and of the test runs: one per
# processor, unless PE_KV_BUILD_JOBS (or PE_KV_JOBS) limits them on a shared
# machine.
pe_kv_jobs() {
    echo "${PE_KV_BUILD_JOBS:-${PE_KV_JOBS:-$(nproc)}}"
}

# Configures a preset of CMakePresets.json. Its output is shown the first
# time, when there is something to read, and afterwards only if it fails.
pe_kv_configure() {
    local preset=$1
    # Every preset builds in build/<preset> (binaryDir in CMakePresets.json).
    if [ ! -f "$PE_KV_ROOT/build/$preset/CMakeCache.txt" ]; then
        cmake --preset "$preset" -S "$PE_KV_ROOT" >&2
        return
    fi
    local log
    log=$(mktemp)
    if ! cmake --preset "$preset" -S "$PE_KV_ROOT" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

# Configures and builds a preset: the targets named after it, or all of them.
pe_kv_build() {
    local preset=$1
    shift
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    pe_kv_configure "$preset"
    cmake --build --preset "$preset" --parallel "$(pe_kv_jobs)" "${targets[@]}" >&2
}
