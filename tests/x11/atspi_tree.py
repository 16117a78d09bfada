#!/usr/bin/python3
"""What a screen reader sees of the running program through AT-SPI.

atspi_tree.py <kivora program>: starts the program on a data folder of
three draws, reads its accessible tree from the desktop and checks the
named number boxes, the status line, the 43 chart items and the spinner's
value (read and set); exits 0 when
all hold, 1 with the differences, 77 when pyatspi is missing.
"""
import os
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
except ImportError:
    print("SKIP: python3-pyatspi is not installed (scripts/deps installs it)")
    sys.exit(77)

DRAWS = b"05 09 17 23 38 41\r\n01 05 12 19 22 30\r\n02 07 11 20 33 40\r\n"


def walk(node, depth=0):
    yield node
    if depth < 6:
        for child in node:
            if child is not None:
                yield from walk(child, depth + 1)


def find_app(pid, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                for node in walk(app):
                    if node.getRole() == pyatspi.ROLE_CHART and node.childCount == 43:
                        return app
        time.sleep(0.2)
    return None


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "kvr.dat"), "wb") as f:
            f.write(DRAWS)
        started = subprocess.Popen([program, "--data-dir", folder])
        try:
            app = find_app(started.pid)
            if app is None:
                seen = [(a.name, a.get_process_id()) for a in pyatspi.Registry.getDesktop(0) if a is not None]
                print("FAIL: no chart of 43 items in the accessible tree of process %d; "
                      "applications on the bus: %s; program %s" % (started.pid, seen,
                      "running" if started.poll() is None else "ended with %s" % started.returncode))
                return 1
            nodes = list(walk(app))
            names = {(n.getRoleName(), n.name) for n in nodes}
            chart = next(n for n in nodes if n.getRole() == pyatspi.ROLE_CHART)
            columns = [chart.getChildAtIndex(k).name for k in range(chart.childCount)]
            wanted = [("text", "%d番目の数字" % (i + 1)) for i in range(6)]
            wanted += [("push button", "データ追加＆グラフ更新"), ("text", "集計回数"),
                       ("scroll bar", "集計回数"), ("list", "抽選履歴"),
                       ("label", "3件中、最新 3件を集計")]
            problems = ["missing %s %r" % w for w in wanted if w not in names]
            for k, expected in [(0, "01: 1回"), (4, "05: 2回"), (6, "07: 1回"), (42, "43: 0回")]:
                if columns[k] != expected:
                    problems.append("chart item %d reads %r, not %r" % (k, columns[k], expected))
            # The spinner's value is the tally count itself, and a value set through AT-SPI is one.
            spinner = next((n for n in nodes if n.getRole() == pyatspi.ROLE_SCROLL_BAR), None)
            if spinner is None:
                problems.append("no scroll bar")
            else:
                value = spinner.queryValue()
                if (value.currentValue, value.minimumValue, value.maximumValue) != (15, 0, 9999):
                    problems.append("the spinner reads %s in %s..%s, not 15 in 0..9999"
                                    % (value.currentValue, value.minimumValue, value.maximumValue))
                value.currentValue = 20
                text = next(n for n in nodes if n.getRole() == pyatspi.ROLE_TEXT and n.name == "集計回数")
                end = time.time() + 5
                while time.time() < end and text.queryText().getText(0, -1) != "20":
                    time.sleep(0.1)
                if text.queryText().getText(0, -1) != "20":
                    problems.append("the spinner set to 20 leaves %r in the box" % text.queryText().getText(0, -1))
            for p in problems:
                print("FAIL:", p)
            print("AT-SPI tree: %d nodes, chart items %s .. %s" % (len(nodes), columns[0], columns[-1]))
            return 1 if problems else 0
        finally:
            started.terminate()
            started.wait(10)


if __name__ == "__main__":
    sys.exit(main())
