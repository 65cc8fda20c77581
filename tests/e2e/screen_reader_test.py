#!/usr/bin/python3
"""The built trainer as a screen reader reads it.

The trainer runs with its accessibility on, under Xvfb, on a D-Bus session of its own with
the desktop's accessibility bus. The test reads every window of a tour over that bus, as a
screen reader does, and works the trainer through the actions the bus offers: no control
without a name, every text readable, each button's key and state, the chosen mode, the
results as a table, and the message dialog's text.

Usage: screen_reader_test.py TRAINER BUILT_DATA_FOLDER
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

TRAINER = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
BUILT_DATA = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""

MAIN_TITLE = "ルミナ！　ビギナー編"
# Every command of the main window: its name and the key a screen reader gives for it.
MAIN_BUTTONS = {
    "前の文へ": "F1",
    "次の文へ": "F2",
    "スタート": "F3",
    "ギブアップ": "F4",
    "もう一度聞く": "F5",
    "チェックリストに追加": "Alt+C",
    "チェックリストから削除": "Alt+D",
    "設定": "Alt+S",
    "終了": "Ctrl+Q",
    "次のステップへ": "Ctrl+Page Up",
    "前のステップへ": "Ctrl+Page Down",
    "次の章へ": "Page Up",
    "前の章へ": "Page Down",
}


def wait_for(probe, what, timeout=30.0):
    """What `probe` returns once it is true; fails the test after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = probe()
        except Exception:  # an object that went away while it was read: read again
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError("never came: " + what)
        time.sleep(0.2)


class PrivateDesktop:
    """Xvfb and a D-Bus session of their own; the accessibility bus comes on demand."""

    def __init__(self):
        self.processes = []
        read, write = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=[write],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        with os.fdopen(read) as display:
            os.environ["DISPLAY"] = ":" + display.readline().strip()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(bus)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        os.environ.pop("QT_QPA_PLATFORM", None)

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            process.wait(10)


class ScreenReaderTour(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = PrivateDesktop()
        cls.addClassCleanup(cls.desktop.close)
        global pyatspi, Atspi, GLib
        import pyatspi  # reads the session bus it is given at import
        from gi.repository import Atspi, GLib

        cls.data = tempfile.mkdtemp()
        for folder in ("text", "bmp"):
            shutil.copytree(os.path.join(BUILT_DATA, folder), os.path.join(cls.data, folder))
        os.mkdir(os.path.join(cls.data, "savedata"))
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           PULSE_SERVER="unix:/nonexistent")
        cls.addClassCleanup(shutil.rmtree, cls.data, ignore_errors=True)
        cls.trainer = subprocess.Popen([TRAINER], cwd=cls.data, env=environment)
        cls.addClassCleanup(cls.endTrainer)

    @classmethod
    def endTrainer(cls):
        if cls.trainer.poll() is None:
            cls.trainer.kill()
        cls.trainer.wait(10)

    # Reading the tree.

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and any(MAIN_TITLE in (window.name or "") for window in app):
                # Read afresh each time: what the trainer changes must be seen at once.
                Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)
                return app
        return None

    def window(self, title):
        """The shown window whose name holds `title`, once it is there."""
        def probe():
            for window in self.application() or []:
                if title in (window.name or "") and self.showing(window):
                    return window
            return None
        return wait_for(probe, "window " + title)

    @staticmethod
    def showing(thing):
        return thing.getState().contains(pyatspi.STATE_SHOWING)

    def everything(self, root):
        """`root` and everything under it, depth first."""
        found = [root]
        for child in root:
            if child is not None:
                found.extend(self.everything(child))
        return found

    def shown(self, root, role=None):
        return [thing for thing in self.everything(root)
                if self.showing(thing) and (role is None or thing.getRole() == role)]

    def named(self, root, name, role=None):
        matches = [thing for thing in self.everything(root) if thing.name == name and
                   (role is None or thing.getRole() == role)]
        self.assertEqual(len(matches), 1, f"one {name!r} in {root.name!r}")
        return matches[0]

    def texts(self, window):
        return [thing.name for thing in self.shown(window)
                if thing.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_NOTIFICATION)]

    @staticmethod
    def enabled(thing):
        return thing.getState().contains(pyatspi.STATE_ENABLED)

    @staticmethod
    def press(thing):
        action = thing.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))

    def assertReadable(self, window, role):
        """The window has its role and name, and nothing shown in it is nameless filler."""
        self.assertEqual(window.getRole(), role, window.name)
        self.assertTrue(window.name)
        for thing in self.shown(window)[1:]:
            self.assertNotIn(thing.getRole(), (pyatspi.ROLE_FILLER, pyatspi.ROLE_UNKNOWN),
                             f"{thing.name!r} in {window.name!r}")
            if thing.getRole() != pyatspi.ROLE_TABLE_CELL:  # a cell may be empty
                self.assertTrue(thing.name, f"a nameless {thing.getRoleName()} in "
                                            f"{window.name!r}")

    def heard(self, name):
        """Whether a change of a text to `name` has been announced."""
        while GLib.MainContext.default().iteration(False):
            pass
        return name in self.announced

    def chosenMode(self, main):
        return [mode.name for mode in self.everything(main)
                if mode.getRole() == pyatspi.ROLE_RADIO_BUTTON and
                mode.getState().contains(pyatspi.STATE_CHECKED)]

    def choose(self, main, mode):
        self.press(self.named(main, mode, pyatspi.ROLE_RADIO_BUTTON))
        wait_for(lambda: self.chosenMode(main) == [mode], "mode " + mode, 10)

    # The tour: the main window in each mode, the message dialog with a notice and a
    # question, the results and the settings.

    def test_tour(self):
        wait_for(self.application, "the trainer on the accessibility bus")
        main = self.window(MAIN_TITLE)
        # The splash holds the keyboard for its first seconds.
        wait_for(lambda: not any("ようこそ" in (w.name or "") and self.showing(w)
                                 for w in self.application()), "the splash gone")

        self.assertReadable(main, pyatspi.ROLE_FRAME)
        for name, key in MAIN_BUTTONS.items():
            with self.subTest(button=name):
                button = self.named(main, name, pyatspi.ROLE_PUSH_BUTTON)
                action = button.queryAction()
                names = [action.getName(i) for i in range(action.nActions)]
                self.assertIn("Press", names)
                self.assertEqual(action.getKeyBinding(names.index("Press")).split(";")[0], key)
        self.assertEqual(self.chosenMode(main), ["学習"])
        texts = self.texts(main)
        for text in ("ステップ 1", "章 1", "文 1"):
            self.assertIn(text, texts)
        self.named(main, "答えの入力", pyatspi.ROLE_TEXT)

        # A text that changes says so: the counter of the next sentence.
        self.announced = []
        pyatspi.Registry.registerEventListener(
            lambda event: self.announced.append(event.source.name),
            "object:property-change:accessible-name")
        time.sleep(1)  # the trainer learns that someone listens
        self.press(self.named(main, "次の文へ", pyatspi.ROLE_PUSH_BUTTON))
        wait_for(lambda: self.heard("文 2"), "the new counter announced", 10)

        # The answer box and GIVE UP as each mode has them: GIVE UP acts only once a test
        # has started.
        self.choose(main, "テスト学習")
        self.assertReadable(main, pyatspi.ROLE_FRAME)
        self.assertTrue(self.showing(self.named(main, "答えの入力", pyatspi.ROLE_TEXT)))
        self.choose(main, "テスト")
        self.assertReadable(main, pyatspi.ROLE_FRAME)
        give_up = self.named(main, "ギブアップ", pyatspi.ROLE_PUSH_BUTTON)
        start = self.named(main, "スタート", pyatspi.ROLE_PUSH_BUTTON)
        self.assertTrue(self.enabled(start))
        self.assertFalse(self.enabled(give_up), "GIVE UP is greyed before the test starts")
        self.press(start)
        # Ten answers given up end the test with the score question.
        for answer in range(10):
            wait_for(lambda: self.enabled(give_up), "GIVE UP available in the test", 10)
            self.press(give_up)
        question = self.window("メッセージ")
        self.assertReadable(question, pyatspi.ROLE_ALERT)
        self.assertTrue(any("テスト結果" in text for text in self.texts(question)))
        self.press(self.named(question, "はい", pyatspi.ROLE_PUSH_BUTTON))
        wait_for(lambda: not self.showing(question), "the score question answered", 10)
        # The review judges each answer given up, as news.
        self.assertTrue(any("不正解" in thing.name
                            for thing in self.shown(main, pyatspi.ROLE_NOTIFICATION)))

        # The results: a table with its headers and every cell, the score just kept among
        # them.
        self.choose(main, "成績")
        results = self.window("成績")
        self.assertReadable(results, pyatspi.ROLE_DIALOG)
        grid = self.named(results, "成績表", pyatspi.ROLE_TABLE).queryTable()
        tries = grid.nColumns - 2
        self.assertEqual(grid.nRows, 11)
        cell = lambda row, col: grid.getAccessibleAt(row, col)
        self.assertEqual([cell(0, col).name for col in range(grid.nColumns)],
                         ["Step1"] + [f"Try{t}" for t in range(1, tries + 1)] + ["Ave."])
        self.assertEqual([cell(row, 0).name for row in (1, 10)], ["Chapter1", "Chapter10"])
        self.assertEqual((cell(0, 1).getRole(), cell(1, 0).getRole(), cell(1, 1).getRole()),
                         (pyatspi.ROLE_TABLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_ROW_HEADER,
                          pyatspi.ROLE_TABLE_CELL))
        self.assertEqual((cell(1, 1).name, cell(1, tries + 1).name), ("0", "0.0"))
        self.assertEqual(cell(2, 1).name, "")
        self.assertEqual(grid.getColumnDescription(tries + 1), "Ave.")
        self.press(self.named(results, "閉じる", pyatspi.ROLE_PUSH_BUTTON))
        wait_for(lambda: not self.showing(results), "the results closed", 10)

        self.choose(main, "学習")
        self.press(self.named(main, "設定", pyatspi.ROLE_PUSH_BUTTON))
        settings = self.window("Setting")
        self.assertReadable(settings, pyatspi.ROLE_DIALOG)
        for group in ("初期化関連", "学習時の設定", "フォント"):
            self.named(settings, group, pyatspi.ROLE_PANEL)
        self.assertTrue(self.named(settings, "和訳を表示する", pyatspi.ROLE_CHECK_BOX))
        self.press(self.named(settings, "キャンセル", pyatspi.ROLE_PUSH_BUTTON))
        wait_for(lambda: not self.showing(settings), "the settings closed", 10)

        # A notice, then the exit question; YES and NO take the keyboard by Tab.
        self.press(self.named(main, "チェックリストに追加", pyatspi.ROLE_PUSH_BUTTON))
        notice = self.window("メッセージ")
        self.assertReadable(notice, pyatspi.ROLE_ALERT)
        self.assertIn("チェックリストに保存しました。", self.texts(notice))
        wait_for(lambda: not self.showing(notice), "the notice gone", 10)
        self.press(self.named(main, "終了", pyatspi.ROLE_PUSH_BUTTON))
        question = self.window("メッセージ")
        self.assertReadable(question, pyatspi.ROLE_ALERT)
        self.assertIn("終了してもよろしいですか？", self.texts(question))
        answers = [self.named(question, answer, pyatspi.ROLE_PUSH_BUTTON)
                   for answer in ("はい", "いいえ")]
        focused = lambda: [answer.getState().contains(pyatspi.STATE_FOCUSED)
                           for answer in answers]
        # Neither has the keyboard as the question opens: a Space typed a moment before
        # answers nothing.
        self.assertEqual(focused(), [False, False])
        # The keyboard to the question, as a window manager gives it.
        dialog = subprocess.run(["xdotool", "search", "--name", "メッセージ"], check=True,
                                capture_output=True, text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=True)
        for expected in ([True, False], [False, True]):
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            wait_for(lambda: focused() == expected, f"Tab to {expected}", 10)
        try:
            self.press(self.named(question, "はい", pyatspi.ROLE_PUSH_BUTTON))
        except Exception:
            pass  # the trainer may end before it answers the press
        self.assertEqual(self.trainer.wait(15), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
