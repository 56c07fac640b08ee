#!/usr/bin/python3
"""Plays a 2 x 2 game to the win as a blind player would: keys alone, and
nothing read but what the assistive-technology bus says.

    screenreader_play.py PATH-TO-TILVARO

Run inside tests/board/atspi_session.sh, which gives it an X server, a
session bus and an assistive-technology bus. The board's cells tell where
each tile belongs ("Row 1, column 2, tile 3"); the keys go to the real window
through the X server. Every wait polls with a deadline.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

CELL_NAME = re.compile(r"^Row (\d+), column (\d+), tile (\d+)(, picked|, home)?$")


class Failure(Exception):
    pass


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, seconds, check):
    """Polls check() until it gives something true, and returns that."""
    deadline = time.monotonic() + seconds
    while True:
        pump()
        found = check()
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.02)


def fresh(accessible):
    # Read what the program says now, not what an earlier answer left.
    accessible.clear_cache()
    return accessible


def name_of(accessible):
    return fresh(accessible).get_name() or ""


def role_of(accessible):
    return accessible.get_role_name()


def states_of(accessible):
    return fresh(accessible).get_state_set()


def walk(accessible, depth=0):
    if accessible is None or depth > 12:
        return
    yield accessible
    if role_of(accessible) == "table":
        return
    for i in range(accessible.get_child_count()):
        yield from walk(accessible.get_child_at_index(i), depth + 1)


def find(root, role, name=None):
    for accessible in walk(root):
        if role_of(accessible) == role and (name is None or name_of(accessible) == name):
            return accessible
    return None


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


class Events:
    """What the program sends, as a screen reader would hear it."""

    def __init__(self):
        self.notifications = []  # names of notifications as they showed
        self.renamed = []  # (role, name) of every accessible-name change
        self._listener = Atspi.EventListener.new(self._heard)
        for kind in ("object:state-changed:showing", "object:property-change:accessible-name", "focus:"):
            self._listener.register(kind)

    def _heard(self, event):
        try:
            source = event.source
            role = role_of(source)
            if event.type.startswith("object:state-changed:showing") and event.detail1 == 1 and role == "notification":
                self.notifications.append(name_of(source))
            elif event.type.startswith("object:property-change:accessible-name"):
                self.renamed.append((role, name_of(source)))
        except GLib.Error:
            pass  # the object went before its event was read


def copy_program(exe, folder):
    # The program's own folder is its data folder: a copy keeps the build's clean.
    shutil.copy(exe, os.path.join(folder, "tilvaro"))
    shutil.copy(os.path.join(os.path.dirname(exe), "picture.png"), folder)
    return os.path.join(folder, "tilvaro")


def application_of(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def focus_window(pid):
    wait_for(
        "the window to take the keyboard",
        20,
        lambda: any(
            subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True).returncode == 0
            for window in subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "Tilvaro"],
                capture_output=True,
                text=True,
            ).stdout.split()
        ),
    )


def focused(app):
    for accessible in walk(app):
        if states_of(accessible).contains(Atspi.StateType.FOCUSED):
            return accessible
    return None


def focused_cell(table):
    for i in range(table.get_child_count()):
        cell = table.get_child_at_index(i)
        if states_of(cell).contains(Atspi.StateType.FOCUSED):
            return cell
    return None


def read_cell(cell):
    match = CELL_NAME.match(name_of(cell))
    if not match:
        raise Failure("a cell named %r" % name_of(cell))
    return (int(match.group(1)) - 1, int(match.group(2)) - 1, int(match.group(3)), match.group(4) or "")


def tab_to(app, role, name):
    """Tab until the control named `name` has the keyboard."""
    for _ in range(12):
        now = focused(app)
        if now is not None and role_of(now) == role and name_of(now) == name:
            return now
        key("Tab")
        wait_for("the focus to move", 5, lambda: focused(app) is not None and focused(app) != now)
    raise Failure("Tab never reached %s %r" % (role, name))


def play(exe):
    work = tempfile.mkdtemp()
    game = None
    try:
        game = subprocess.Popen([copy_program(exe, work)], cwd=work)
        events = Events()
        app = wait_for("the game on the accessibility bus", 20, lambda: application_of(game.pid))
        frame = wait_for("the main window", 20, lambda: find(app, "frame"))
        board = wait_for("the board", 20, lambda: find(frame, "table", "Board"))
        status = find(frame, "status bar")
        # No window manager here: the window takes the keyboard as a desktop
        # would give it on opening.
        focus_window(game.pid)
        wait_for("the picture", 20, lambda: find(frame, "push button", "Start Game") is not None
                 and states_of(find(frame, "push button", "Start Game")).contains(Atspi.StateType.ENABLED))

        # A 2 x 2 board, chosen and dealt from the keyboard.
        for spin in ("Columns:", "Rows:"):
            tab_to(app, "spin button", spin)
            key("ctrl+a", "2")
        key("ctrl+n")
        wait_for("a 2 x 2 board", 10, lambda: board.get_child_count() == 4)
        wait_for("the board to have the keyboard", 10, lambda: focused_cell(board) is not None)

        # A hint, told without looking.
        key("h")
        hint = wait_for("the hint told", 10, lambda: [n for n in events.notifications if n.startswith("Hint: ")])
        print("heard:", hint[0])

        def cells():
            return [read_cell(board.get_child_at_index(i)) for i in range(board.get_child_count())]

        def move_to(row, column):
            for _ in range(8):
                at = focused_cell(board)
                r, c, _, _ = read_cell(at)
                if (r, c) == (row, column):
                    return at
                key("Down" if r < row else "Up" if r > row else "Right" if c < column else "Left")
                wait_for("the focus to follow the arrow", 5, lambda: focused_cell(board) not in (None, at))
            raise Failure("the arrows never reached row %d, column %d" % (row + 1, column + 1))

        def pick(row, column, told):
            cell = move_to(row, column)
            for _ in range(2):
                # The first key may only bring the focus mark back to sight.
                key("space")
                try:
                    return wait_for("the pick", 2, lambda: told(read_cell(cell)))
                except Failure:
                    pass
            raise Failure("Space never picked row %d, column %d" % (row + 1, column + 1))

        def settled_cells():
            # The same names twice, a moment apart: no move is still being
            # told.
            def same_twice():
                first = cells()
                time.sleep(0.2)
                return first if cells() == first else None
            return wait_for("the cells' names to settle", 10, same_twice)

        moves = 0
        for _ in range(4):
            if any("You win!" in n for n in events.notifications):
                break
            board_now = settled_cells()
            misplaced = [c for c in board_now if c[3] != ", home"]
            if not misplaced:
                break
            row, column, _, _ = misplaced[0]
            wanted = row * 2 + column + 1
            holder = next(c for c in board_now if c[2] == wanted)
            pick(row, column, lambda read: read[3] == ", picked")
            target = board.get_child_at_index(row * 2 + column)
            # The second pick makes the move: the tile is home at once, while
            # it glides there.
            pick(holder[0], holder[1], lambda read: read_cell(target)[2:] == (wanted, ", home"))
            moves += 1

        win = wait_for("the win told", 10, lambda: [n for n in events.notifications if "You win!" in n])
        print("heard:", win[0])
        box = wait_for("the win's box", 10, lambda: find(app, "alert") or find(app, "dialog"))
        box_text = " ".join(name_of(a) for a in walk(box) if role_of(a) == "label")
        if "You win!" not in box_text:
            raise Failure("the box after the win says %r" % box_text)
        landings = [n for n in events.notifications if ", home" in n]
        if not landings:
            raise Failure("no landing was told: %r" % events.notifications)
        print("heard:", landings[0])

        # The status line is named by the moves and hints, not by the clock.
        line = find(status, "label", "Moves: %d  Hints: 1" % moves)
        if line is None:
            raise Failure("the status line is named %r" % [name_of(a) for a in walk(status)])
        clocked = [name for role, name in events.renamed if role == "label" and "sec" in name]
        if clocked:
            raise Failure("the clock renamed the status line: %r" % clocked)
        if "Moves: %d" % moves not in (fresh(line).get_description() or ""):
            raise Failure("the status line's description is %r" % line.get_description())

        key("Return")
        wait_for("the box to close", 10, lambda: find(app, "alert") is None and find(app, "dialog") is None)
        # ... and back, as a desktop gives it back once a box has gone.
        focus_window(game.pid)
        key("ctrl+q")
        if game.wait(timeout=20) != 0:
            raise Failure("the game ended with status %d" % game.returncode)
        game = None
        print("won in %d moves by keys alone" % moves)
    finally:
        if game is not None:
            game.kill()
            game.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        play(sys.argv[1])
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        sys.exit(1)
