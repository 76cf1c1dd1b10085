# Shared by the scripts: the Debian packages the project needs and the build
# of a CMake preset. Sourced, not run.

PE_KV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The Debian 12 packages that building and testing need.
PE_KV_PACKAGES=(
    cmake ninja-build g++ clang-14 libclang-rt-14-dev
    libfmt-dev libboost-dev libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev libcli11-dev libsimdjson-dev libjemalloc-dev abigail-tools binutils
    python3 python3-jsonschema
)

# Installs whichever of the packages are missing.
pe_kv_ensure_packages() {
    local missing=()
    local package
    for package in "${PE_KV_PACKAGES[@]}"; do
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

# Configures and builds a preset of CMakePresets.json, with PE_KV_BUILD_JOBS
# jobs (default: one per processor).
pe_kv_build() {
    local preset=$1
    cmake --preset "$preset" -S "$PE_KV_ROOT" >&2
    # PE_KV_BUILD_JOBS (or PE_KV_JOBS) limits the parallel jobs on a shared
    # machine.
    cmake --build --preset "$preset" --parallel "${PE_KV_BUILD_JOBS:-${PE_KV_JOBS:-$(nproc)}}" >&2
}
