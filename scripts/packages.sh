# Debian packages the build and tests need, and a helper that installs the
# missing ones. Sourced by the scripts beside it.

PARSEQVM_BASE_PACKAGES=(cmake ninja-build g++ googletest libgtest-dev
  libbenchmark-dev libcli11-dev nlohmann-json3-dev clang libclang-rt-14-dev
  llvm time pkg-config mono-mcs mono-runtime fpc qemu-user)
PARSEQVM_WINDOWS_PACKAGES=(g++-mingw-w64-i686 g++-mingw-w64-x86-64
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine wine64 wine32:i386)
# scripts/release: the MSVC import libraries (llvm-dlltool, above), the
# lld-link check of them and the Windows archive.
PARSEQVM_RELEASE_PACKAGES=(lld zip)

# Prints the packages of the given list that are not installed.
missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null |
      grep -q '^install ok installed$'; then
      echo "$package"
    fi
  done
}

# Installs the missing packages of the given list when running as root.
# Returns 1, having said what to install, when they are missing and this
# is not root.
install_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}" >&2
    echo "install them as root: apt-get install ${missing[*]}" >&2
    return 1
  fi
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
