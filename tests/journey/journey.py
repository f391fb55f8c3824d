#!/usr/bin/env python3
"""A person's journey through the real program, on a virtual X server with a window manager.

Runs the built program under Xvfb and openbox and drives it with real key and mouse events
(xdotool): types a product and presses Enter, chooses shops in the shop dialog, toggles both
View items, adds a shop and a purchase in 我的网购, closes and reopens it, asks for help, and
finally reads the record database the program wrote. Every page comes from the local server
of journeytool (also the browser's proxy); nothing reaches the internet.

Usage: journey.py PROGRAM JOURNEYTOOL   (exit 77: a needed tool is missing, the test is skipped)
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
TOOLS = ["Xvfb", "openbox", "xdotool", "xwininfo", "import", "compare"]


class JourneyFailed(Exception):
    pass


def wait_for(what, check, timeout=30.0, step=0.2):
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise JourneyFailed("timed out waiting for " + what)
        time.sleep(step)


class Desktop:
    """Xvfb with openbox on a display nobody else uses."""

    def __init__(self, scratch):
        self.processes = []
        # Xvfb picks a free display itself and writes its number once it accepts connections:
        # choosing a number by the files in /tmp races with other servers starting meanwhile,
        # and its socket may exist before it answers.
        ready, written = os.pipe()
        log = open(os.path.join(scratch, "xvfb.log"), "wb")
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(written), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            stdout=log, stderr=subprocess.STDOUT, pass_fds=(written,), start_new_session=True))
        os.close(written)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise JourneyFailed("the X server did not start")
            if select.select([ready], [], [], 0.5)[0]:
                chunk = os.read(ready, 16)
                if not chunk:  # the server ended before it was ready
                    raise JourneyFailed("the X server did not start")
                number += chunk
        os.close(ready)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.start(["openbox", "--sm-disable"], scratch, "openbox")
        wait_for("the window manager", lambda: subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True, text=True
        ).stdout.find("window id") >= 0 if shutil.which("xprop") else time.sleep(1) or True)

    def start(self, command, scratch, name, env=None):
        log = open(os.path.join(scratch, name + ".log"), "wb")
        process = subprocess.Popen(command, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()

    # --- real input
    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        return done.stdout.strip()

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.3)

    def type(self, text):
        self.xdotool("type", "--delay", "60", text)
        time.sleep(0.3)

    def click(self, window, x, y):
        """A left click at (x, y) of the window's client area."""
        left, top = self.client_origin(window)
        self.xdotool("mousemove", str(left + x), str(top + y))
        time.sleep(0.15)
        self.xdotool("click", "1")
        time.sleep(0.4)

    def client_origin(self, window):
        info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
        values = {}
        for line in info.splitlines():
            if ":" in line:
                name, _, value = line.strip().partition(":")
                values[name.strip()] = value.strip()
        return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])

    def client_size(self, window):
        info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
        values = dict((l.strip().partition(":")[0].strip(), l.strip().partition(":")[2].strip())
                      for l in info.splitlines() if ":" in l)
        return int(values["Width"]), int(values["Height"])

    def window(self, title, timeout=30.0):
        """The visible top-level window whose whole title is `title`."""
        def find():
            found = self.xdotool("search", "--onlyvisible", "--name", "^" + title + "$")
            return found.splitlines()[-1] if found else None
        return wait_for("window " + title, find, timeout)

    def gone(self, window, timeout=10.0):
        wait_for("window to close", lambda: self.xdotool("search", "--onlyvisible", "--name", ".") .split().count(window) == 0,
                 timeout)

    def active(self):
        return self.xdotool("getactivewindow")

    def activate(self, window):
        self.xdotool("windowactivate", "--sync", window)
        time.sleep(0.3)

    def picture(self, window, region, path):
        """The pixels of `region` (x, y, w, h) of the window's client area, as a file."""
        x, y, w, h = region
        subprocess.run(["import", "-window", window, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path],
                       env=self.env, check=True, capture_output=True)
        return path


def differ(first, second):
    """Number of pixels in which two pictures of the same size differ."""
    done = subprocess.run(["compare", "-metric", "AE", first, second, "null:"], capture_output=True, text=True)
    return int(float(done.stderr.split()[0]))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, tool = sys.argv[1], sys.argv[2]
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print("journey skipped, missing: " + " ".join(missing) + " (scripts/install-deps installs them)")
        return SKIPPED

    scratch = tempfile.mkdtemp(prefix="tendro-journey-")
    desktop = None
    try:
        desktop = Desktop(scratch)
        run_journey(desktop, program, tool, scratch)
        print("journey passed")
        return 0
    except JourneyFailed as failure:
        print("journey FAILED: %s" % failure)
        if desktop:
            subprocess.run(["import", "-window", "root", os.path.join(scratch, "failed.png")], env=desktop.env)
        for name in sorted(os.listdir(scratch)):
            if name.endswith(".log"):
                with open(os.path.join(scratch, name), errors="replace") as log:
                    tail = log.read()[-3000:]
                if tail.strip():
                    print("--- %s\n%s" % (name, tail))
        print("(pictures and logs kept in %s)" % scratch)
        scratch = None
        return 1
    finally:
        if desktop:
            desktop.stop()
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


def run_journey(desktop, program, tool, scratch):
    home = os.path.join(scratch, "home")
    os.mkdir(home, 0o700)
    with open(os.path.join(home, "tq4m.ini"), "wb") as settings:
        settings.write(b"[AD]\r\nAD=0\r\n")

    # The local server, which is also the browser's proxy: every shop host lands there.
    requests_log = os.path.join(scratch, "requests.txt")
    open(requests_log, "w").close()
    server = subprocess.Popen([tool, "serve", requests_log], stdout=subprocess.PIPE, text=True,
                              start_new_session=True)
    desktop.processes.insert(0, server)
    port = int(server.stdout.readline())

    # What the desktop is asked to open (help) is noted instead of opened.
    bin_dir = os.path.join(scratch, "bin")
    os.mkdir(bin_dir)
    opened_log = os.path.join(scratch, "opened.txt")
    with open(os.path.join(bin_dir, "xdg-open"), "w") as fake:
        fake.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % opened_log)
    os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)

    env = dict(desktop.env)
    env.update({
        "TENDRO_HOME": home,
        "QT_QPA_PLATFORM": "xcb",
        "QTWEBENGINE_DISABLE_SANDBOX": "1",
        "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu --no-first-run --disable-background-networking "
                                      "--disable-component-update --proxy-server=http://127.0.0.1:%d" % port,
        "PATH": bin_dir + os.pathsep + os.environ.get("PATH", ""),
    })
    for variable in ("LANGUAGE", "LC_ALL"):
        env.pop(variable, None)
    tendro = desktop.start([program], scratch, "tendro", env)

    main = desktop.window("Tendro", 60)
    desktop.activate(main)
    wait_for("the start page", lambda: os.path.exists(os.path.join(home, "pelk")))
    time.sleep(1.5)
    layout = Layout(desktop, main)

    # 1. Choose two shops: a click in the shop field opens the dialog; the first two shops
    #    of the tree are ticked with the keyboard and the choice confirmed with 确定.
    desktop.click(main, *layout.shop_field)
    dialog = desktop.window("Tendro - 选择网上商店")
    desktop.activate(dialog)
    desktop.key("Home", "Down", "space", "Down", "space")
    width, height = desktop.client_size(dialog)
    desktop.click(dialog, width - 40, height - 12)
    desktop.gone(dialog)

    # 2. Type a product into the goods box and press Enter: one tab per shop, each page
    #    asked of its shop's host.
    desktop.activate(main)
    desktop.click(main, *layout.goods_box)
    desktop.type("mp3")
    desktop.key("Return")
    expected = ["www.amazon.cn /search/search.asp?source=net18&searchWord=mp3",
                "union.dangdang.com /transfer/transfer.aspx?from=J-6705518&backurl=http://search.dangdang.com/search.aspx?key=mp3"]

    def searched():
        with open(requests_log) as log:
            lines = log.read().splitlines()
        return all(line in lines for line in expected)
    wait_for("both shops' result pages (Enter in the goods box)", searched, 60)
    time.sleep(1)

    # 3. The two View toggles, by Alt+V and the item's letter: each hides its bar and the
    #    second choice brings it back.
    width, height = desktop.client_size(main)
    for letter, region, what in (("b", (0, height - 19, width, 19), "status bar"),
                                 ("t", layout.page_toolbar(width), "page toolbar")):
        before = desktop.picture(main, region, os.path.join(scratch, what + "-before.png"))
        desktop.key("alt+v")
        desktop.key(letter)
        time.sleep(0.8)
        hidden = desktop.picture(main, region, os.path.join(scratch, what + "-hidden.png"))
        if differ(before, hidden) < region[2]:
            raise JourneyFailed("查看 → %s did not hide the %s" % (letter, what))
        desktop.key("alt+v")
        desktop.key(letter)
        time.sleep(0.8)
        back = desktop.picture(main, region, os.path.join(scratch, what + "-back.png"))
        if differ(before, back) > region[2] // 4:
            raise JourneyFailed("查看 → %s did not show the %s again" % (letter, what))

    # 4. 我的网购: a new shop and a purchase, the dialog closed and shown again.
    desktop.key("alt+b")
    desktop.key("b")
    records = desktop.window("Tendro - 我的网购")
    desktop.activate(records)
    desktop.click(records, *RecordsLayout.new_shop)
    desktop.click(records, *RecordsLayout.shop_name)
    desktop.type("Journey Shop")
    desktop.click(records, *RecordsLayout.shop_address)
    desktop.type("http://journey.test/")
    desktop.click(records, *RecordsLayout.save_shop)
    desktop.click(records, *RecordsLayout.navigator(4))  # 新增 购物纪录
    desktop.click(records, *RecordsLayout.product)
    desktop.type("mp3 player")
    desktop.click(records, *RecordsLayout.paid)
    desktop.key("ctrl+a")
    desktop.type("12.5")
    desktop.click(records, *RecordsLayout.navigator(7))  # 保存 购物纪录
    desktop.key("alt+F4")
    desktop.gone(records)
    desktop.activate(main)
    desktop.key("alt+b")
    desktop.key("b")
    records = desktop.window("Tendro - 我的网购")
    desktop.activate(records)
    desktop.key("alt+F4")
    desktop.gone(records)

    # 5. Help on a new install opens the guide that ships with the program.
    desktop.activate(main)
    desktop.key("alt+h")
    desktop.key("h")
    wait_for("help to open the user guide",
             lambda: os.path.exists(opened_log) and "guide.html" in open(opened_log).read(), 15)

    # 6. Alt+F4 ends the program through its close sequence; the database holds what was typed.
    desktop.activate(main)
    desktop.key("alt+F4")
    try:
        tendro.wait(60)
    except subprocess.TimeoutExpired:
        raise JourneyFailed("the program did not end on Alt+F4")
    with open(os.path.join(home, "tq4m.1"), "rb") as history:
        if history.read() != b"mp3\r\n":
            raise JourneyFailed("the goods history does not hold mp3 once")
    stored = subprocess.run([tool, "records", home], capture_output=True, text=True)
    rows = stored.stdout.splitlines()
    if "shop\tJourney Shop\thttp://journey.test/" not in rows:
        raise JourneyFailed("the new shop is not in the database: %r %s" % (rows, stored.stderr))
    if not any(row.startswith("purchase\tmp3 player\t12.5") for row in rows):
        raise JourneyFailed("the new purchase is not in the database: %r %s" % (rows, stored.stderr))


class Layout:
    """Where the main window's controls lie, in its client area: the menu band's height is
    measured from the font, the rest follows the window layout."""

    def __init__(self, desktop, window):
        self.menu_band = 26  # set by calibrate()
        band2 = self.menu_band + 1
        self.shop_field = (40 + 150, band2 + 15)
        self.goods_box = (465 + 60, band2 + 15)
        self.band3 = band2 + 30 + 1

    def page_toolbar(self, width):
        return (0, self.band3, 300, 27)


class RecordsLayout:
    # Client-area points of the records dialog's controls (its frame is fixed, 438 x 386).
    group = (0, 0)
    new_shop = (225 + 32, 18 + 12)
    save_shop = (294 + 32, 18 + 12)
    shop_name = (8 + 60, 19 + 11)
    shop_address = (48 + 150, 49 + 11)
    product = (76 + 150, 81 + 7 + 11)
    paid = (312 + 50, 81 + 35 + 11)

    @staticmethod
    def navigator(button):
        return (int(438 / 10 * button + 21), 81 + 92 + 12)


if __name__ == "__main__":
    sys.exit(main())
