#!/usr/bin/env python3
"""The layer check on small trees: a sound tree passes, and each kind of forbidden include is
found and named."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# A small house whose every include is allowed: each case below adds one file to it.
SOUND_TREE = {
    "base/extended.h": "#pragma once\n#include <cstdint>\n",
    "numtext/read_real.h": '#include "base/extended.h"\n',
    "series/kernel/summation.h": '#include "base/extended.h"\n',
    "series/kernel/software_term_run.h": '#include "base/software_extended/kernel_steps.h"\n',
    "series/kernel/software_term_run.cpp": '#include "series/kernel/software_term_run.h"\n'
                                           '#include "base/software_extended.h"\n',
    "series/kernel/series_sum.h": '#include "series/kernel/summation.h"\n',
    "series/kernel/series_sum.cpp": '#include "series/kernel/series_sum.h"\n'
                                    '#include "numtext/read_real.h"\n',
    "series/command/command.h": '#include "series/kernel/series_sum.h"\n',
    "series/evaluation/evaluation.h": '#include "series/command/command.h"\n',
    "ui/form.cpp": '#include <QWidget>\n#include "series/evaluation/evaluation.h"\n',
    "web/core/core.cpp": '#include "series/command/command.h"\n',
    "app/main.cpp": '#include "ui/form.h"\n#include "series/kernel/series_sum.h"\n',
    # Outside the layers nothing is checked.
    "tests/anything_test.cpp": '#include "app/main.h"\n#include <QTest>\n',
}

# (what is wrong, the files added to the sound tree, words the report must hold)
FORBIDDEN = [
    ("a layer including the one above it",
     {"numtext/scale.cpp": '#include "series/kernel/series_sum.h"\n'},
     "numtext/scale.cpp:1: numtext may not include"),
    ("the kernel including the command",
     {"series/kernel/term_run.h": '#include <cstdint>\n#include "series/command/command.h"\n'},
     "series/kernel/term_run.h:2: series/kernel may not include"),
    ("the command including the evaluation",
     {"series/command/field.cpp": '#include "series/evaluation/evaluation.h"\n'},
     "series/command may not include"),
    ("the numeric core including the window",
     {"series/evaluation/progress.cpp": '#include "ui/form.h"\n'},
     "series/evaluation may not include"),
    ("the web module including the window", {"web/core/glue.cpp": '#include "ui/form.h"\n'},
     "web/core may not include"),
    ("the web module including a program, spaced out",
     {"web/core/glue.cpp": '  #  include "app/calc_cli.h"\n'}, "web/core may not include"),
    ("the kernel reaching the software type's steps past its one door",
     {"series/kernel/power_chain.h": '#include "base/software_extended/kernel_steps.h"\n'},
     "series/kernel/power_chain.h:1: only series/kernel/software_term_run may include"),
    ("a layer above the kernel including the software type's header",
     {"series/command/field.cpp": '#include "base/software_extended.h"\n'},
     "series/command/field.cpp:1: only series/kernel/software_term_run may include"),
    ("Qt in the kernel", {"series/kernel/chain.cpp": "#include <QtCore/QString>\n"},
     "series/kernel is plain C++, but includes <QtCore/QString>"),
    ("Qt in base", {"base/errors.cpp": "#include <QObject>\n"}, "base is plain C++"),
    ("Qt in the web module", {"web/core/glue.cpp": "#include <QString>\n"},
     "web/core is plain C++"),
    ("a lower file of a folder including its entrance",
     {"series/kernel/series_sum.cpp": '#include "series/kernel/settled_stop.h"\n',
      "series/kernel/settled_stop.cpp": '#include "series/kernel/series_sum.h"\n'},
     "series/kernel/series_sum -> series/kernel/settled_stop -> series/kernel/series_sum"),
    ("a loop of three",
     {"base/a.h": '#include "base/b.h"\n', "base/b.cpp": '#include "base/c.h"\n',
      "base/c.cpp": '#include "base/a.h"\n'},
     "base/a -> base/b -> base/c -> base/a"),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class LayerCheckTest(unittest.TestCase):
    def test_sound_tree_passes(self):
        code, out = run_check(SOUND_TREE)
        self.assertEqual(code, 0, out)

    def test_each_forbidden_include_fails(self):
        for what, added, report in FORBIDDEN:
            with self.subTest(what):
                code, out = run_check({**SOUND_TREE, **added})
                self.assertEqual(code, 1, out)
                self.assertIn(report, out)

    def test_a_header_and_its_source_are_one_file(self):
        files = dict(SOUND_TREE)
        files["numtext/hex_form.h"] = '#include "base/extended.h"\n'
        files["numtext/hex_form.cpp"] = '#include "numtext/hex_form.h"\n'
        code, out = run_check(files)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
