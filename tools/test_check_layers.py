#!/usr/bin/env python3
"""tools/check-layers.py on small generated trees: each case is a tree that
keeps its layers but for one fault, and the finding the checker must print
(None: the tree is clean and the checker must pass it)."""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check-layers.py")

TABLE = """
library base morva_base
  uses
  public *
library low morva_low
  uses base
  public Api.h
library high morva_high
  uses low base
  public *
top tests app
sees-private tests
"""

# A clean tree: each library includes and links only what its line allows.
CLEAN = {
    "base/Base.h": "#pragma once\n",
    "low/Api.h": '#pragma once\n#include "base/Base.h"\n',
    "low/Detail.h": "#pragma once\n",
    "low/Low.cpp": '#include "low/Api.h"\n#include "low/Detail.h"\n',
    "high/High.cpp": '#include "low/Api.h"\n#include "base/Base.h"\n',
    "app/Main.cpp": '#include "high/High.h"\n#include "low/Api.h"\n',
    "tests/LowTest.cpp": '#include "low/Detail.h"\n#include "Local.h"\n',
    "CMakeLists.txt": "add_library(morva_base STATIC base/Base.cpp)\n"
    "add_library(morva_low STATIC low/Low.cpp)\n"
    "target_link_libraries(morva_low PUBLIC morva_base)\n"
    "add_library(morva_high STATIC high/High.cpp)\n"
    "target_link_libraries(morva_high PUBLIC morva_low # the low layer\n    morva_base)\n"
    "add_executable(app app/Main.cpp)\n"
    "target_link_libraries(app PRIVATE morva_high)\n",
}

CASES = [
    ("a clean tree passes", {}, None),
    (
        "a library includes one above it",
        {"low/Low.cpp": '#include "high/High.h"\n'},
        'low may not include high ("high/High.h")',
    ),
    (
        "a library includes a top folder",
        {"base/Base.cpp": '#include "tests/Helper.h"\n'},
        'base may not include tests ("tests/Helper.h")',
    ),
    (
        "an include without its folder",
        {"high/High.cpp": '#include "Api.h"\n'},
        '"Api.h" does not name its folder',
    ),
    (
        "a private header from another library",
        {"high/High.cpp": '#include "low/Detail.h"\n'},
        '"low/Detail.h" is private to low',
    ),
    (
        "a private header from a top folder that does not see them",
        {"app/Main.cpp": '#include "low/Detail.h"\n'},
        '"low/Detail.h" is private to low',
    ),
    (
        "a cycle through the top folders",
        {"tests/LowTest.cpp": '#include "app/Tool.h"\n', "app/Tool.h": '#include "tests/Kit.h"\n'},
        "include cycle: app -> tests -> app",
    ),
    (
        "two libraries that include each other",
        {"base/Base.cpp": '#include "low/Api.h"\n'},
        "include cycle: base -> low -> base",
    ),
    (
        "a library target links one its line does not allow",
        {"CMakeLists.txt": CLEAN["CMakeLists.txt"] + "target_link_libraries(morva_base PUBLIC morva_high)\n"},
        "link: morva_base (base) may not link morva_high (high)",
    ),
    (
        "a link cycle among the project's own targets",
        {
            "CMakeLists.txt": CLEAN["CMakeLists.txt"]
            + "add_library(kit STATIC tests/Kit.cpp)\n"
            + "target_link_libraries(kit PUBLIC app)\ntarget_link_libraries(app PRIVATE kit)\n"
        },
        "link cycle: app -> kit -> app",
    ),
]


def write_tree(root, files):
    os.makedirs(os.path.join(root, "tools"))
    with open(os.path.join(root, "tools", "layers.txt"), "w") as f:
        f.write(TABLE)
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def main():
    failures = []
    for name, changes, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**CLEAN, **changes})
            run = subprocess.run(
                [sys.executable, CHECKER, "--root", root], capture_output=True, text=True
            )
            if expected is None:
                if run.returncode != 0:
                    failures.append(f"{name}: refused a clean tree:\n{run.stdout}")
            elif run.returncode == 0:
                failures.append(f"{name}: passed, expected '{expected}'")
            elif expected not in run.stdout:
                failures.append(f"{name}: expected '{expected}', got:\n{run.stdout}")
    for line in failures:
        print("FAIL", line)
    print("check-layers cases:", "failed" if failures else "all pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
