#!/usr/bin/env python3
"""Every #include "FOLDER/..." in src/MODULE of another module's folder is
matched by a link of quillix_MODULE to quillix_FOLDER in CMake. (src/ is an
include path of every module, so such an include compiles either way; the
link is what keeps the module's library and its tests whole.)

    module_links_test.py SRC_DIR LINKS_FILE

LINKS_FILE: one line per module, "MODULE: LIB LIB ...", as CMake wrote it.
"""
import os
import re
import sys
import unittest

SRC, LINKS = sys.argv[1], sys.argv[2]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/')


def links():
    out = {}
    with open(LINKS, encoding="utf-8") as f:
        for line in f:
            if ":" in line:
                name, libs = line.split(":", 1)
                out[name.strip()] = set(libs.split())
    return out


def unlinked_includes(modules):
    """(file, line number, folder) of each include not matched by a link."""
    found = []
    for module, libs in sorted(modules.items()):
        for root, _, files in os.walk(os.path.join(SRC, module)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    for number, text in enumerate(f, 1):
                        m = INCLUDE.match(text)
                        if not m or m.group(1) == module or m.group(1) not in modules:
                            continue
                        if "quillix_" + m.group(1) not in libs:
                            found.append((os.path.relpath(path, SRC), number, m.group(1)))
    return found


class ModuleLinks(unittest.TestCase):
    def test_every_include_of_another_module_is_linked(self):
        modules = links()
        self.assertIn("base", modules)
        missing = unlinked_includes(modules)
        self.assertEqual(missing, [], "\n".join(
            f"src/{path}:{line} includes {folder}/ but its module does not link quillix_{folder}"
            for path, line, folder in missing))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
