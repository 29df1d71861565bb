#!/usr/bin/env python3
"""Checks that no module below the application tier includes a header of a module above it.

The tiers are read from the diagram under "## Tiers" in docs/architecture.md, so that the document
and the check cannot drift apart: rows between dashed lines are tiers; below the application tier
each row is a level of its own (its modules may use each other and anything in the rows under it);
the application rows are one level, the host the top. Every module of the tree (a folder whose
CMakeLists.txt declares it with tavor_module) must stand in the diagram.

Looks at the include lines of each module's include/ and src/ files, and at the modules each one
names in its tavor_module(... DEPS ...), which would let it link upward without an include. Prints
each upward include as file:line (and each upward DEPS entry) and exits 1 when there is any; exits
2 when the diagram or a module cannot be placed.

    scripts/tiers.py [ROOT]
"""
import pathlib
import re
import sys

MODULE_TOKEN = re.compile(r"^[a-z]+/[a-z]*$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](([A-Za-z_]+)/[^>"]+)[>"]')


def read_levels(root):
    """Returns {module folder: level}, higher levels above lower ones."""
    text = (root / "docs" / "architecture.md").read_text(encoding="utf-8")
    match = re.search(r"^## Tiers\n\n((?:    .*\n)+)", text, re.MULTILINE)
    if not match:
        sys.exit("tiers: no tier diagram under '## Tiers' in docs/architecture.md")
    groups = [[]]
    for line in match.group(1).splitlines():
        if set(line.strip()) == {"-"}:
            groups.append([])
            continue
        modules = [t.rstrip("/") for t in line.split() if MODULE_TOKEN.match(t)]
        if modules:
            groups[-1].append(modules)
    if len(groups) != 4:
        sys.exit("tiers: the diagram should have four parts (host, application, lower tiers, platform)")
    host, application, lower, platform = groups
    levels = {}
    level = 0
    for row in reversed(lower + platform):  # the platform first, then the lower rows bottom-up
        for module in row:
            levels[module] = level
        level += 1
    for row in application:
        for module in row:
            levels[module] = level
    for row in host:
        for module in row:
            levels[module] = level + 1
    return levels


def module_lists(root):
    """The CMakeLists.txt below the source folders, build trees left out: tests write and remove
    files in a build tree while this runs, so it is never walked."""
    found = []
    for top in sorted(root.iterdir()):
        if top.is_dir() and not top.name.startswith(("build", ".")):
            found += top.glob("**/CMakeLists.txt")
    return sorted(found)


def include_names(root, levels):
    """Returns {include folder name: module folder} for every module, and the modules not placed."""
    names = {}
    unplaced = []
    for lists in module_lists(root):
        if "tavor_module(" not in lists.read_text(encoding="utf-8"):
            continue
        include_dir = lists.parent / "include"
        module = lists.parent.relative_to(root).as_posix()
        if module not in levels:
            unplaced.append(module)
            continue
        for sub in include_dir.iterdir() if include_dir.is_dir() else []:
            if sub.is_dir():
                names[sub.name] = module
    return names, unplaced


DECLARATION = re.compile(r"tavor_module\((\w+)([^)]*)\)")


def upward_deps(root, levels, application):
    """Prints and counts the DEPS entries below the application tier that name a higher module."""
    folders = {}
    declared = {}
    for lists in module_lists(root):
        found = DECLARATION.search(lists.read_text(encoding="utf-8"))
        if found:
            module = lists.parent.relative_to(root).as_posix()
            folders[found.group(1)] = module
            words = found.group(2).split()
            deps = []
            for word in words[words.index("DEPS") + 1 :] if "DEPS" in words else []:
                if word in ("LIBS", "TEST_LIBS"):
                    break
                deps.append(word)
            declared[module] = deps
    count = 0
    for module, deps in sorted(declared.items()):
        if module not in levels or levels[module] >= application:
            continue
        for dep in deps:
            target = folders.get(dep)
            if target in levels and levels[target] > levels[module]:
                print(f"{module}/CMakeLists.txt: DEPS {dep}, a higher tier than {module}")
                count += 1
    return count


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent).resolve()
    levels = read_levels(root)
    names, unplaced = include_names(root, levels)
    if unplaced:
        for module in unplaced:
            print(f"tiers: module {module} is not in the diagram of docs/architecture.md")
        sys.exit(2)
    application = max(levels.values()) - 1
    upward = 0
    for module, level in sorted(levels.items()):
        if level >= application:
            continue
        for part in ("include", "src"):
            for path in sorted((root / module / part).rglob("*")):
                if path.suffix not in (".h", ".cpp"):
                    continue
                lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
                for number, line in enumerate(lines, 1):
                    found = INCLUDE.match(line)
                    target = names.get(found.group(2)) if found else None
                    # <sys/stat.h> is the system's: only a header that the module has counts.
                    if target and not (root / target / "include" / found.group(1)).is_file():
                        target = None
                    if target and levels[target] > level:
                        print(f"{path.relative_to(root)}:{number}: includes {target}, a higher tier than {module}")
                        upward += 1
    upward += upward_deps(root, levels, application)
    if upward:
        print(f"tiers: {upward} upward includes or dependencies")
        sys.exit(1)
    print("tiers: no upward include")


if __name__ == "__main__":
    main()
