#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tavor GIS need, and only those
# that are missing. Runs apt-get through sudo when not root.
#   scripts/setup.sh [build|run|test|bench|fuzz|tidy]...   (default: build run test)
set -euo pipefail

build=(cmake ninja-build g++ pkg-config ccache mold
       qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools libqt6opengl6-dev
       libproj-dev proj-data libpcre2-dev libfmt-dev
       libgtest-dev libbenchmark-dev clang-format libshp-dev
       libfreexl-dev libzip-dev libwps-dev librevenge-dev)
run=(libqt6svg6 libqt6uitools6 libqt6printsupport6 fonts-liberation2 fonts-dejavu-core
     libfreexl1 libzip4 libwps-0.4-4 librevenge-0.0-0)
test=(xvfb xauth openbox xdotool x11-utils imagemagick proj-bin locales libgeos-dev gdal-bin libdbd-xbase-perl poppler-utils
      python3-openpyxl python3-xlwt)
bench=(libgeos-dev libsqlite3-dev gdal-bin)
# scripts/tidy.sh: clang-tidy and the reader of the compile database.
tidy=(clang-tidy-14 jq)
# The fuzz preset: clang with libFuzzer and the sanitizers' run-time libraries.
fuzz=(clang-14 libclang-rt-14-dev)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build run test)

wanted=()
for g in "${groups[@]}"; do
  case "$g" in
    build) wanted+=("${build[@]}") ;;
    run) wanted+=("${run[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    bench) wanted+=("${bench[@]}") ;;
    fuzz) wanted+=("${fuzz[@]}") ;;
    tidy) wanted+=("${tidy[@]}") ;;
    *) echo "setup.sh: unknown group '$g'" >&2; exit 2 ;;
  esac
done

# Tests read and write number texts under a comma-decimal locale (de_DE.UTF-8).
need_locale() {
  for g in "${groups[@]}"; do [ "$g" = test ] && return 0; done
  return 1
}

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if need_locale && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  "${as_root[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  "${as_root[@]}" locale-gen >/dev/null
fi
