#!/bin/sh
# Installs the outside tools that read Vorn's output (LibreOffice Writer for RTF and Calc
# for CSV, pdflatex for TeX, bibtex, biber with biblatex and Python's bibtexparser for
# BibTeX) and runs the checks that use them (CTest label "outside"). Not part of CI.
set -e
cd "$(dirname "$0")/.."
packages="libreoffice-writer-nogui libreoffice-calc-nogui texlive-latex-base texlive-latex-recommended texlive-bibtex-extra biber python3-bibtexparser"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
fi
[ -d build ] || cmake -S . -B build -G Ninja
cmake --build build
(cd build && ctest --output-on-failure -L outside)
