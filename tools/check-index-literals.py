#!/usr/bin/env python3
"""Finds numeric index literals in editor/ and controls/.

The editor and the engine talk through one index space (host parameters,
private values, commands, queries, messages and control tags). Its numbers
have names in the shared vocabulary header (ParamIndex.h); the editor and the
controls use the names only, so that the contract is written once.

After comments, string literals and character literals are blanked out, a
numeric index literal is an integer literal (decimal or hex) in one of these
places of a .cpp or .h file under editor/ or controls/:

  case-high    a case label of 100 or more, in any switch (the index space
               from 100 on, and codes that large deserve a name anyway);
  case-index   any case label of a switch whose controlling expression names
               an index: the identifiers `index` or `tag`, or `getTag()`;
  call         the first argument of a call that takes an index, alone or as
               one operand of + or - (`set(823, v)`, `get(616 + i)`):
               setParameter, getParameter, setParameterAutomated,
               getParameterDisplay, getParameterName, getParameterLabel,
               beginEdit, endEdit and applyParameter wherever they are called,
               and the editor's own set, get, automate, setControl, control
               and its layout helpers onOff, kick, knob and display when they
               are called unqualified (not after `.`, `->` or `::`);
  listener-tag the tag argument that follows the listener `this` in a
               control's constructor call (`new CKnob(r, this, 760, ...)`);
  tag-slot     the subscript of the editor's table of controls, `tagged[...]`;
  compare      an operand other than 0 of ==, !=, <, <=, >, >=, + or - whose
               other operand is `index`, `tag` (also as a member, `r.tag`) or
               `getTag()` (`tag >= 760`, `getTag() - 616`);
  tag-list     an element of a braced list that a range-for walks with a
               variable named `tag` or `index` (`for (long tag : {785, 786})`);
  table-row    the first element of a braced list when it lies in the private
               index range 520..872: the rows of the editor's tables of
               controls begin with the tag (`{787, 119, 607, ...}`).

`index` names a parameter index in editor/ only; in controls/ the word counts
glyphs of the bitmap fonts, so there the case-index, compare and tag-list
rules look at `tag` and `getTag()` alone.

Everything else stays a number: pixel coordinates and sizes, colours, bitmap
resource ids, menu entry positions, value scalings (x 16, / 208, ...), and
the values that commands carry, which have names of their own where a name
helps but are not indices.

Usage: check-index-literals.py [ROOT]   scans ROOT/editor and ROOT/controls
       check-index-literals.py --self-test
Exits 1 when it finds a literal (each reported as file:line: rule: text).
"""

import os
import re
import sys

FOLDERS = ("editor", "controls")
SUFFIXES = (".cpp", ".h")

INT = r"(?:0[xX][0-9a-fA-F]+|\d+)(?![.\w])"
TAG_OPERAND = r"(?:(?<![\w])(?:\w+(?:\.|->))?tag\b|\bgetTag\(\s*\))"
# In editor/ `index` is a parameter index; in controls/ it counts glyphs.
INDEX_OPERAND = r"(?:\bindex\b|" + TAG_OPERAND + r")"

ANYWHERE_CALLS = (
    "setParameter",
    "getParameter",
    "setParameterAutomated",
    "getParameterDisplay",
    "getParameterName",
    "getParameterLabel",
    "beginEdit",
    "endEdit",
    "applyParameter",
)
UNQUALIFIED_CALLS = (
    "set",
    "get",
    "automate",
    "setControl",
    "control",
    "onOff",
    "kick",
    "knob",
    "display",
)

RE_CASE = re.compile(r"\bcase\s+\(?\s*(" + INT + r")\s*\)?\s*:")
RE_SWITCH = re.compile(r"\bswitch\s*\(")
RE_ANY_CALL = re.compile(
    r"\b(?:" + "|".join(ANYWHERE_CALLS) + r")\s*\(\s*(" + INT + r")\s*(?=[,)+\-])"
)
RE_ANY_CALL_SECOND = re.compile(
    r"\b(?:" + "|".join(ANYWHERE_CALLS) + r")\s*\(\s*[\w.>\-]+\s*[+\-]\s*(" + INT + r")\s*[,)]"
)
RE_PLAIN_CALL = re.compile(
    r"(?<![\w.>:])(?:" + "|".join(UNQUALIFIED_CALLS) + r")\s*\(\s*(" + INT + r")\s*(?=[,)+\-])"
)
RE_PLAIN_CALL_SECOND = re.compile(
    r"(?<![\w.>:])(?:" + "|".join(UNQUALIFIED_CALLS) + r")\s*\(\s*[\w.>\-]+\s*[+\-]\s*("
    + INT
    + r")\s*[,)]"
)
RE_LISTENER_TAG = re.compile(r"\bthis\s*,\s*(" + INT + r")\s*(?=[,)+\-])")
RE_TAG_SLOT = re.compile(r"\btagged\s*\[\s*(" + INT + r")")


def compare_regexes(operand):
    return (
        re.compile(operand + r"\s*(?:==|!=|<=|>=|<|>|\+|-)\s*(" + INT + r")"),
        re.compile(r"(?<![\w.])(" + INT + r")\s*(?:==|!=|<=|>=|<|>|\+|-)\s*" + operand),
    )


RE_COMPARE_INDEX = compare_regexes(INDEX_OPERAND)
RE_COMPARE_TAG = compare_regexes(TAG_OPERAND)
RE_TAG_LIST = {
    True: re.compile(r"\bfor\s*\([^:;()]*\b(?:tag|index)\s*:\s*\{([^}]*)\}"),
    False: re.compile(r"\bfor\s*\([^:;()]*\btag\s*:\s*\{([^}]*)\}"),
}
RE_TABLE_ROW = re.compile(r"\{\s*(" + INT + r")\s*[,}]")
RE_INT = re.compile(INT)
PRIVATE_FIRST, PRIVATE_LAST = 520, 872


def blank(text):
    """The text with comments, strings and character literals as spaces (newlines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def value(literal):
    return int(literal, 16) if literal.lower().startswith("0x") else int(literal)


def matching(text, open_at, opening, closing):
    """Index just past the bracket that closes the one at open_at (len(text) if none)."""
    depth = 0
    for k in range(open_at, len(text)):
        if text[k] == opening:
            depth += 1
        elif text[k] == closing:
            depth -= 1
            if depth == 0:
                return k + 1
    return len(text)


def index_switch_bodies(text, operand):
    """(start, end) of the bodies of switches whose expression names an index."""
    spans = []
    for m in RE_SWITCH.finditer(text):
        paren = m.end() - 1
        close = matching(text, paren, "(", ")")
        expression = text[paren:close]
        if not re.search(operand, expression):
            continue
        brace = text.find("{", close)
        if brace < 0:
            continue
        spans.append((brace, matching(text, brace, "{", "}")))
    return spans


def find(text, in_editor=True):
    """[(offset, rule)] of the index literals in one blanked file text; `index`
    names an index in editor/ files only."""
    operand = INDEX_OPERAND if in_editor else TAG_OPERAND
    found = []
    for m in RE_CASE.finditer(text):
        if value(m.group(1)) >= 100:
            found.append((m.start(1), "case-high"))
    for start, end in index_switch_bodies(text, operand):
        for m in RE_CASE.finditer(text, start, end):
            if value(m.group(1)) < 100:
                found.append((m.start(1), "case-index"))
    for regex in (RE_ANY_CALL, RE_ANY_CALL_SECOND, RE_PLAIN_CALL, RE_PLAIN_CALL_SECOND):
        for m in regex.finditer(text):
            found.append((m.start(1), "call"))
    for m in RE_LISTENER_TAG.finditer(text):
        found.append((m.start(1), "listener-tag"))
    for m in RE_TAG_SLOT.finditer(text):
        found.append((m.start(1), "tag-slot"))
    for regex in RE_COMPARE_INDEX if in_editor else RE_COMPARE_TAG:
        for m in regex.finditer(text):
            if value(m.group(1)) != 0:
                found.append((m.start(1), "compare"))
    for m in RE_TAG_LIST[in_editor].finditer(text):
        for k in RE_INT.finditer(m.group(1)):
            found.append((m.start(1) + k.start(), "tag-list"))
    for m in RE_TABLE_ROW.finditer(text):
        if PRIVATE_FIRST <= value(m.group(1)) <= PRIVATE_LAST:
            found.append((m.start(1), "table-row"))
    unique = {}
    for offset, rule in found:
        unique.setdefault(offset, rule)
    return sorted(unique.items())


def scan(root):
    findings = []
    for folder in FOLDERS:
        top = os.path.join(root, folder)
        for directory, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    original = f.read()
                text = blank(original)
                lines = original.split("\n")
                for offset, rule in find(text, folder == "editor"):
                    line = text.count("\n", 0, offset)
                    rel = os.path.relpath(path, root)
                    findings.append("%s:%d: %s: %s" % (rel, line + 1, rule, lines[line].strip()))
    return findings


# One line (or a few) of code, whether it sits in editor/ and whether the
# check must report it.
CONTROLS_CASES = [
    ("if (index > 93) index = 93;", False),
    ("switch (index) { case 3: break; }", False),
    ("if (tag == 807) x();", True),
    ("set(823, 1.f);", True),
]
SELF_TEST_CASES = [
    ("set(823, (float)i);", True),
    ("set(kCmdPathCursor, (float)i);", False),
    ("g->setVelocityValue(s, (int)(208 * get(632 + s)));", True),
    ("g->setVelocityValue(s, (int)(208 * get(kParamStepLevel + s)));", False),
    ("get(s + 632);", True),
    ("automate(0, value);", True),
    ("automate(kParamShuffle, value);", False),
    ("engine->getParameterDisplay(806, text);", True),
    ("engine->setParameter(0x337, 1.f);", True),
    ("setParameter(kMsgRefresh, 10.f);", False),
    ("setParameter(kMsgRefresh, 10);", False),
    ("c->setValue(0);", False),
    ("menu->checkEntry(0, false);", False),
    ("lfoCopy.setFloat(18, l.phase);", False),
    ("std::get<0>(pair);", False),
    ("x.set(3);", False),
    ("onOff(774, 12, 558, 17, 17, 155)->setValue(v);", True),
    ("onOff(kParamSelMute, 12, 558, 17, 17, 155)->setValue(v);", False),
    ("knob(2, 301, 603, 32, 32, 133, 120, 0);", True),
    ("auto* m = new COptionMenu(r, this, 820, nullptr, nullptr, 1025);", True),
    ("auto* m = new COptionMenu(r, this, kTagMainMenu, nullptr, nullptr, 1025);", False),
    ("new DrumPad(box(x, y, 68, 23), this, 616 + i, bmp(138));", True),
    ("tagged[820] = mainMenu;", True),
    ("tagged[kTagMainMenu] = mainMenu;", False),
    ("if (tag >= 760 && tag <= 773) route();", True),
    ("if (tag < 0 || tag >= kNumTagSlots) return;", False),
    ("if (r.tag >= 766) x();", True),
    ("const long p = control->getTag() - 616;", True),
    ("if (index - 8 > 0) x();", True),
    ("if (760 <= tag) x();", True),
    ("if (code >= 2000) x();", False),
    ("for (long tag : {785, 786, 788}) x(tag);", True),
    ("for (long tag : {kParamMidiOutNote, kParamMidiOutCc}) x(tag);", False),
    ("for (int v : {1, 2, 3}) x(v);", False),
    ("switch (field) { case 820: break; }", True),
    ("switch (field) { case 3: break; }", False),
    ("switch (index) { case 3: break; }", True),
    ("switch (tag) { case 0: break; }", True),
    ("switch (c->getTag()) { case 5: break; }", True),
    ("switch (index) { case kParamChain: break; }", False),
    ("// set(823, 1) in a comment", False),
    ('showMessage("set(823, 1)");', False),
    ("/* case 820: */", False),
    ("char c = '('; set(kCmdPathChar, c);", False),
    ("display->viewLength = get(kQuerySelectedLength);", False),
    ("auto* d = display(836, 385, 28, 400, 37, kFormatDigit);", True),
    ("d->display(836);", False),
    ("{787, 119, 607, 146, 616, kFormatOutputPair, 0},", True),
    ("{kParamOutputPair, 119, 607, 146, 616, kFormatOutputPair, 0},", False),
    ("{768, &SampleEditorDisplay::holdTime},", True),
    ("const Area kPreCalcTab{397, 154, 444, 164};", False),
    ("const int kX[3] = {32, 156, 280};", False),
]


def self_test():
    failures = 0
    cases = [(code, True, expected) for code, expected in SELF_TEST_CASES]
    cases += [(code, False, expected) for code, expected in CONTROLS_CASES]
    for code, in_editor, expected in cases:
        got = bool(find(blank(code), in_editor))
        if got != expected:
            failures += 1
            where = "editor" if in_editor else "controls"
            print(
                "self-test: %s in %s for: %s"
                % ("missed" if expected else "false alarm", where, code)
            )
    print("check-index-literals self-test: %d cases, %d wrong" % (len(cases), failures))
    return 1 if failures else 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    findings = scan(os.path.abspath(root))
    for f in findings:
        print(f)
    if findings:
        print(
            "%d numeric index literal(s) in editor/ or controls/: use the names of the "
            "index vocabulary (ParamIndex.h)" % len(findings)
        )
        return 1
    print("no numeric index literal in editor/ or controls/")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
