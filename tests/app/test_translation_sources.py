"""Every text the window marks for translation, in any source file or header of app/, is in
the translation file with a finished translation: lupdate run afresh over the folder finds
nothing that the .ts lacks."""
import glob
import os
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

LUPDATE = os.environ.get("VARTO_LUPDATE", "lupdate")
APP = os.environ.get("VARTO_APP_SOURCES", "")
TS_FILES = [f for f in os.environ.get("VARTO_TS_FILES", "").split(";") if f]


def messages(path):
    """{(context, source text, disambiguation): (translation, type)} of a .ts file."""
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for m in context.iter("message"):
            t = m.find("translation")
            key = (name, m.findtext("source"), m.findtext("comment"))
            found[key] = ((t.text or "") if t is not None else "",
                          t.get("type", "") if t is not None else "")
    return found


class TranslationSources(unittest.TestCase):
    def test_every_marked_text_is_translated(self):
        self.assertTrue(APP and TS_FILES, "run through ctest")
        sources = sorted(glob.glob(os.path.join(APP, "**", "*.cpp"), recursive=True)
                         + glob.glob(os.path.join(APP, "**", "*.h"), recursive=True))
        with tempfile.TemporaryDirectory() as d:
            fresh = os.path.join(d, "fresh.ts")
            r = subprocess.run([LUPDATE, "-source-language", "ru", "-locations", "none",
                                *sources, "-ts", fresh], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            marked = messages(fresh)
        self.assertGreater(len(marked), 100)  # lupdate did find the window's texts
        for ts in TS_FILES:
            have = messages(ts)
            for key in sorted(marked, key=str):
                with self.subTest(ts=os.path.basename(ts), context=key[0], source=key[1]):
                    self.assertTrue(key in have, "missing from the .ts")
                    translation, kind = have[key]
                    self.assertNotIn(kind, ("unfinished", "vanished", "obsolete"))
                    self.assertTrue(translation.strip(), "empty translation")


if __name__ == "__main__":
    unittest.main()
