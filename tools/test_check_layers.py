"""The include check on a small tree: a downward include passes, an upward
one and one between two folders on the same level fail, with file and line."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

LAYERS = {"runtime": [], "linalg": ["runtime"], "params": ["runtime"], "tables": ["linalg", "params"],
          "submodels/electric": ["tables"]}


class CheckLayers(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp()
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    def test_downward_and_transitive_includes_pass(self):
        root = self.tree({
            "tables/a.cpp": '#include "tables/a.h"\n#include "params/p.h"\n#include "runtime/r.h"\n',
            "submodels/electric/cell.cpp": '#include "runtime/r.h"\n#include <vector>\n#include "local.h"\n',
            "tests/runtime/test_r.cpp": '#include "common/test_system.h"\n#include "runtime/r.h"\n',
        })
        self.assertEqual(check_layers.violations(LAYERS, root), [])

    def test_upward_sideways_and_test_includes_fail(self):
        root = self.tree({
            "runtime/r.cpp": '// top\n#include "params/p.h"\n',
            "linalg/l.cpp": '#include "params/p.h"\n',
            "tests/params/test_p.cpp": '#include "tables/t.h"\n',
            "tables/t.cpp": '#  include "submodels/electric/cell.h"\n',
            "linalg/importer/reader.cpp": '#include "tables/t.h"\n',
        })
        found = check_layers.violations(LAYERS, root)
        self.assertEqual(len(found), 5)
        self.assertTrue(any(v.startswith("linalg/importer/reader.cpp:1: linalg includes") for v in found))
        self.assertTrue(any(v.startswith("runtime/r.cpp:2: runtime includes params/p.h") for v in found))
        self.assertTrue(any(v.startswith("tests/params/test_p.cpp:1:") for v in found))
        self.assertTrue(any("from submodels/electric" in v for v in found))

    def test_a_cycle_in_the_layers_is_refused(self):
        with self.assertRaises(SystemExit):
            check_layers.closure({"a": ["b"], "b": ["a"]})


if __name__ == "__main__":
    unittest.main()
