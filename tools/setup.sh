#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing veldor needs and that this
# machine lacks. `make run` and `make install` call it with "build", `make test` and the CI
# entry point with "test", `make bench` with "bench". Nothing is installed when everything is
# present; packages come from the system's package manager only.
#
#   tools/setup.sh build|test|bench
set -euo pipefail

profile=${1:-build}
case "$profile" in
  build|test|bench) ;;
  *) echo "usage: tools/setup.sh build|test|bench" >&2; exit 2 ;;
esac

# The one list of packages: the profiles that need it, how to tell it is present, the
# package that brings it.
packages='
build,test,bench  command  c++                                 g++
build,test,bench  command  cmake                               cmake
test,bench        command  python3                             python3
test              file     /usr/include/gtest/gtest.h          libgtest-dev
test              file     /usr/include/gmock/gmock.h          libgmock-dev
test              file     /usr/include/benchmark/benchmark.h  libbenchmark-dev
test              command  groff                               groff-base
test              command  man                                 man-db
test              command  strace                              strace
test              command  tmux                                tmux
bench             command  hyperfine                           hyperfine
bench             command  rg                                  ripgrep
bench             command  sqlite3                             sqlite3
bench             file     /usr/bin/time                       time
'

missing=()
while read -r row_profile kind what package; do
  [ -n "$row_profile" ] || continue
  case ",$row_profile," in *",$profile,"*) ;; *) continue ;; esac
  case "$kind" in
    command) command -v "$what" >/dev/null 2>&1 && continue ;;
    file) [ -e "$what" ] && continue ;;
  esac
  missing+=("$package")
done <<<"$packages"

[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get install -y ${missing[*]}"
if ! command -v apt-get >/dev/null 2>&1; then
  echo "veldor needs these Debian packages, and this system has no apt-get:" >&2
  echo "  ${missing[*]}" >&2
  echo "Install their equivalents with the system's package manager, then run make again." >&2
  exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "veldor needs these packages: ${missing[*]}" >&2
  echo "Install them as root, then run make again:" >&2
  echo "  apt-get update && $install_line" >&2
  exit 1
fi

echo "Installing ${missing[*]} (${as_root[*]:+${as_root[*]} }apt-get)" >&2
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
