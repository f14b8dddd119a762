#!/usr/bin/env python3
"""packaging/debian-docs: the project's CHANGELOG.md and LICENSE as Debian wants them."""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["SORVANTA_SOURCE_DIR"]
TOOL = os.path.join(SOURCE, "packaging", "debian-docs")
MAINTAINER = "A Developer <dev@example.org>"


def run(*args, text=None):
    """(exit status, stdout, stderr); `text`, when given, is written to a file passed last."""
    with tempfile.NamedTemporaryFile("w", suffix=".md", encoding="utf-8", delete=False) as f:
        f.write(text or "")
    try:
        argv = [a if a != "FILE" else f.name for a in args]
        done = subprocess.run([TOOL, *argv], capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr
    finally:
        os.unlink(f.name)


def trailer_dates(changelog):
    return [line.split("  ", 1)[1] for line in changelog.splitlines() if line.startswith(" -- ")]


class Changelog(unittest.TestCase):
    def test_the_projects_changelog_has_the_projects_version_on_top(self):
        status, out, err = run("changelog", os.path.join(SOURCE, "CHANGELOG.md"),
                               os.environ["SORVANTA_VERSION"], MAINTAINER)
        self.assertEqual(status, 0, err)
        self.assertTrue(out.startswith(f"sorvanta ({os.environ['SORVANTA_VERSION']}) unstable;"))
        self.assertTrue(all(len(line) <= 80 for line in out.splitlines()), out)

    def test_entries_items_and_times(self):
        text = ("# Changelog\n\nIntro that is no entry.\n\n"
                "## 0.3.0 — 2027-01-05\n\n- Three\n  wrapped.\n\n"
                "## 0.2.0 — 2027-01-05\n\nA paragraph.\n- Two\n\n"
                "## 0.1.0 — 2027-01-05\n\n- One\n")
        status, out, err = run("changelog", "FILE", "0.3.0", MAINTAINER, text=text)
        self.assertEqual(status, 0, err)
        self.assertEqual(out.split("\n\n")[:3], [
            "sorvanta (0.3.0) unstable; urgency=medium",
            "  * Three wrapped.",
            f" -- {MAINTAINER}  Tue, 05 Jan 2027 00:02:00 +0000"])
        self.assertIn("  * A paragraph.\n  * Two\n", out)
        # Same day: each newer entry a minute after the one before; a later day keeps midnight.
        self.assertEqual(trailer_dates(out), ["Tue, 05 Jan 2027 00:02:00 +0000",
                                              "Tue, 05 Jan 2027 00:01:00 +0000",
                                              "Tue, 05 Jan 2027 00:00:00 +0000"])
        status, out, _ = run("changelog", "FILE", "0.2.0", MAINTAINER,
                             text="## 0.2.0 — 2027-02-01\n\n- b\n\n## 0.1.0 — 2027-01-05\n\n- a\n")
        self.assertEqual(trailer_dates(out), ["Mon, 01 Feb 2027 00:00:00 +0000",
                                              "Tue, 05 Jan 2027 00:00:00 +0000"])

    def test_refuses(self):
        cases = [
            ("an older version on top", "## 0.1.0 — 2027-01-05\n\n- One\n", "0.2.0"),
            ("no entry", "# Changelog\n", "0.1.0"),
            ("a heading without a date",
             "## 0.2.0 — 2027-01-05\n\n- Two\n\n## 0.1.0\n\n- One\n", "0.2.0"),
            ("an empty entry", "## 0.1.0 — 2027-01-05\n\n", "0.1.0"),
        ]
        for what, text, version in cases:
            with self.subTest(what):
                status, out, err = run("changelog", "FILE", version, MAINTAINER, text=text)
                self.assertEqual(status, 1)
                self.assertEqual(out, "")
                self.assertTrue(err.startswith("debian-docs: "), err)


class Copyright(unittest.TestCase):
    def test_the_projects_license(self):
        status, out, err = run("copyright", os.path.join(SOURCE, "LICENSE"))
        self.assertEqual(status, 0, err)
        paragraphs = out.rstrip("\n").split("\n\n")
        self.assertEqual(paragraphs[0].splitlines()[0],
                         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = paragraphs[1].splitlines()
        self.assertEqual(files[0], "Files: *")
        self.assertRegex(files[1], r"^Copyright: \d{4}")
        self.assertEqual(files[2], "License: Expat")
        # One stand-alone license paragraph: every line indented, blank lines as " ."
        license_lines = paragraphs[2].splitlines()
        self.assertEqual(license_lines[0], "License: Expat")
        self.assertTrue(all(line.startswith(" ") for line in license_lines[1:]))
        self.assertIn(" .", license_lines)
        self.assertTrue(license_lines[1].startswith(" Permission is hereby granted"))

    def test_refuses_another_license(self):
        status, out, _ = run("copyright", "FILE", text="GNU GENERAL PUBLIC LICENSE\n")
        self.assertEqual((status, out), (1, ""))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
