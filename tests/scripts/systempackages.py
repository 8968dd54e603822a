#!/usr/bin/env python3
"""What the build takes from the system, against what the install script installs.

Lists the files outside the source and build trees that the build really used: every
header in Ninja's dependency records, every library and program on the build's command
lines (compiler, moc, uic, the linked libraries) and the package configurations CMake read. Asks dpkg which
package owns each one, and fails naming every package that neither scripts/install-deps.sh
installs nor one of its packages depends on, directly or through others: on a new machine
the build would not find it. A machine that happens to have such a package hides the gap;
this check does not.

usage: systempackages.py BUILD_DIR SOURCE_DIR INSTALL_SCRIPT [--without PACKAGE ...]
(--without drops packages from the install script's list, to show the check notices.)
"""

import os
import re
import subprocess
import sys


def fail(message):
    print(message)
    sys.exit(1)


def script_packages(path):
    text = open(path, encoding="utf-8").read()
    match = re.search(r'^packages="([^"]*)"', text, re.M)
    if not match:
        fail("no packages=\"...\" list in %s" % path)
    return set(match.group(1).split())


def used_paths(build, source):
    inside = tuple(os.path.realpath(p) + os.sep for p in (build, source))
    paths = set()
    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True)
    if deps.returncode != 0:
        fail("ninja -t deps failed: " + deps.stderr.strip())
    for line in deps.stdout.splitlines():
        if line.startswith("    /"):
            paths.add(line.strip())
    if not paths:
        fail("no header in Ninja's dependency records: is %s built?" % build)
    # Link lines and the commands of the build (compiler, moc, uic, libraries).
    libraries = set()
    for name in ("build.ninja", os.path.join("CMakeFiles", "rules.ninja")):
        ninja_file = os.path.join(build, name)
        if not os.path.exists(ninja_file):
            continue
        for line in open(ninja_file, encoding="utf-8", errors="replace"):
            for word in re.split(r"[\s\"';]+", line):
                if word.startswith("/usr/") and os.path.isfile(word):
                    paths.add(word)
                elif word.startswith("-l") and re.match(r"^-l[A-Za-z0-9_+.-]+$", word):
                    libraries.add(word[2:])
    for name in sorted(libraries):
        found = subprocess.run(["g++", "-print-file-name=lib%s.so" % name],
                               capture_output=True, text=True).stdout.strip()
        if found.startswith("/"):
            paths.add(found)
    # The package configurations CMake read (Qt6Config.cmake and the like).
    for line in open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace"):
        match = re.match(r"^([A-Za-z0-9_]+)_DIR:PATH=(/usr/.*)$", line.strip())
        if not match or not os.path.isdir(match.group(2)):
            continue
        package = match.group(1)
        for config in (package + "Config.cmake", package.lower() + "-config.cmake"):
            if os.path.isfile(os.path.join(match.group(2), config)):
                paths.add(os.path.join(match.group(2), config))
    # ccache is used only when it happens to be installed: it serves rebuilds, and a build
    # without it is the same build, so it is no package the install script must bring.
    optional = set()
    for line in open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace"):
        match = re.match(r"^VORN_CCACHE:FILEPATH=(/.*)$", line.strip())
        if match:
            optional.update((match.group(1), os.path.realpath(match.group(1))))
    kept = set()
    for path in paths:
        if path in optional or os.path.realpath(path) in optional:
            continue
        real = os.path.realpath(path)
        if path.startswith(inside) or real.startswith(inside) or not os.path.exists(path):
            continue
        kept.add(path)
    return kept


def owners(paths):
    """Package of each path, trying its resolved and /usr-merged spellings."""
    def spellings(path):
        forms = [path, os.path.realpath(path)]
        for form in list(forms):
            if form.startswith("/usr/"):
                forms.append(form[4:])
            else:
                forms.append("/usr" + form)
        seen = []
        for form in forms:
            if form not in seen:
                seen.append(form)
        return seen

    found = {}
    pending = {p: spellings(p) for p in paths}
    for attempt in range(4):
        asked = {p: forms[attempt] for p, forms in pending.items() if attempt < len(forms)}
        if not asked:
            break
        result = subprocess.run(["dpkg-query", "-S"] + sorted(set(asked.values())),
                                capture_output=True, text=True)
        owner_of = {}
        for line in result.stdout.splitlines():
            if ": " not in line or line.startswith("diversion"):
                continue
            packages, path = line.split(": ", 1)
            owner_of[path.strip()] = [p.strip().split(":")[0] for p in packages.split(",")]
        for path, form in asked.items():
            if form in owner_of:
                found[path] = owner_of[form]
                del pending[path]
    return found, sorted(pending)


def installed_graph():
    out = subprocess.run(
        ["dpkg-query", "-W", "-f", "${Package}\t${db:Status-Abbrev}\t${Depends}, ${Pre-Depends}\t${Provides}\n"],
        capture_output=True, text=True).stdout
    depends, providers, installed = {}, {}, set()
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) < 4 or not parts[1].startswith("ii"):
            continue
        name = parts[0]
        installed.add(name)
        groups = []
        for group in parts[2].split(","):
            alternatives = [re.sub(r"[\s(].*$", "", a.strip()).split(":")[0] for a in group.split("|")]
            alternatives = [a for a in alternatives if a]
            if alternatives:
                groups.append(alternatives)
        depends[name] = groups
        for provided in parts[3].split(","):
            provided = re.sub(r"[\s(].*$", "", provided.strip())
            if provided:
                providers.setdefault(provided, set()).add(name)
    return depends, providers, installed


def closure(roots, depends, providers, installed):
    reached, stack = set(), list(roots)
    while stack:
        name = stack.pop()
        candidates = ({name} if name in installed else set()) | providers.get(name, set())
        for package in candidates:
            if package in reached:
                continue
            reached.add(package)
            for alternatives in depends.get(package, []):
                stack.extend(alternatives)
    return reached


def main(argv):
    if len(argv) < 4:
        fail(__doc__)
    build, source, script = argv[1:4]
    without = set()
    rest = argv[4:]
    while rest:
        if rest[0] == "--without" and len(rest) > 1:
            without.add(rest[1])
            rest = rest[2:]
        else:
            fail(__doc__)
    listed = script_packages(script) - without
    paths = used_paths(build, source)
    owned, unowned = owners(paths)
    depends, providers, installed = installed_graph()
    covered = closure(listed, depends, providers, installed)
    missing = {}
    for path, packages in owned.items():
        if not any(p in covered for p in packages):
            missing.setdefault(packages[0], []).append(path)
    print("%d files from the system, %d packages covered by %s" % (len(paths), len(covered), script))
    for path in unowned:
        print("no package owns %s: a new machine does not have it" % path)
    for package in sorted(missing):
        files = sorted(missing[package])
        print("missing from the install script: %s (for %s%s)" % (
            package, files[0], ", and %d more" % (len(files) - 1) if len(files) > 1 else ""))
    if missing or unowned:
        sys.exit(1)
    print("every package the build takes from the system is installed by the install script")


if __name__ == "__main__":
    main(sys.argv)
