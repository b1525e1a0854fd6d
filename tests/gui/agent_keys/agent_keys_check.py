#!/usr/bin/env python3
"""The real program on a virtual X screen, driven from the keyboard.

    agent_keys_check.py AGENT_PROGRAM [--shots FOLDER] [--term-seconds N]
                        [--second-agent] [--screens]

The program file is linked into a private program folder with its own
"vantor.ini" (the local Firebird server's password, a web service address
that refuses at once), so the local database is created there. On an Xvfb
screen, with xdotool:

1. Every window is toured with the keyboard: the monitor window, the
   settings window, the options dialog and the access key's password prompt
   (the last two opened with Space from their buttons in the settings
   window, since Enter does not click a button on a plain window). At each
   step the focus moves on with Tab and Enter and Escape are pressed; a
   window that a key opened (message box) is closed again with Escape; a
   folder chooser first takes Enter, which must not accept anything (it
   opens on the computer's folder list). After every key the program must
   still be running.
2. SIGTERM must end the program with exit status 0 (within --term-seconds,
   default 60), and the settings must have been saved on the way out.
3. Once more with a modal dialog open: SIGTERM still ends it with 0.

--second-agent: before step 2, a second agent started on the same program
folder must do no work (no monitor window of its own), say so, and exit 0
within 5 s of its message being answered, leaving the first one running.
--screens (with --shots; --screens-only skips the rest): pictures of the windows on screens of 1024x768
and 1366x768, at 100% and 125% fonts (QT_FONT_DPI=120), each in a folder
of its own, the whole screen included.
--shots keeps a picture (XWD) of each window as the tour opens it.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MONITOR = "Monitor Vantor Desktop"
SETTINGS = "Configurações"
OPTIONS = "Vantor Desktop - Configurações"
PROMPT = "Chave de Acesso"
CHOOSERS = ("Selecione a pasta dos módulos da Kivora", "Selecione a pasta que deseja reanalisar")
SETTLE = 0.3


class Failure(Exception):
    pass


def status_text(rc):
    return "killed by signal %d" % -rc if rc < 0 else "exit status %d" % rc


def firebird_password():
    if os.environ.get("ISC_PASSWORD"):
        return os.environ["ISC_PASSWORD"]
    try:
        with open("/etc/firebird/3.0/SYSDBA.password", encoding="latin-1") as f:
            for line in f:
                if line.startswith("ISC_PASSWORD="):
                    return line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return "masterkey"


def give_to_server(path):
    """The Firebird server runs as its own user and writes DATA.FDB here."""
    try:
        import pwd
        pw = pwd.getpwnam("firebird")
        if os.geteuid() == 0:
            os.chown(path, pw.pw_uid, pw.pw_gid)
    except (KeyError, ImportError, OSError):
        pass
    os.chmod(path, 0o777)


def make_program_folder(agent, root):
    folder = os.path.join(root, "prog")
    data = os.path.join(folder, "Log", "Data")
    os.makedirs(data)
    for p in (folder, os.path.join(folder, "Log"), data):
        give_to_server(p)
    exe = os.path.join(folder, os.path.basename(agent))
    try:
        os.link(agent, exe)   # the program folder is that of the program file itself
    except OSError:
        shutil.copy2(agent, exe)
    with open(os.path.join(folder, "vantor.ini"), "wb") as f:
        f.write(("[VANTOR]\r\nSENHA_PADRAO_FB=%s\r\nPORT_LOCALHOST_FB=3050\r\nURL_SERVICO=127.0.0.1:9\r\n"
                 % firebird_password()).encode("cp1252"))
    return folder, exe


class Screen:
    def __init__(self, root, size="1600x1000", font_dpi=None):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", size + "x24",
                                      "-nolisten", "tcp"], pass_fds=(w,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        with os.fdopen(r, "rb") as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number.decode()
        runtime = os.path.join(root, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                        XDG_RUNTIME_DIR=runtime)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_FONT_DPI", None)
        if font_dpi:
            self.env["QT_FONT_DPI"] = str(font_dpi)
        if "ASAN_OPTIONS" in self.env:
            # Qt's libraries have no frame pointers: the quick unwinder stops
            # at their first frame, and a leak Qt keeps for the process's
            # life could not be told from one of ours.
            self.env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)

    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def windows(self):
        """Visible top-level windows: id -> title."""
        out = self.xdotool("search", "--onlyvisible", "--name", ".", check=False)
        found = {}
        for w in out.split():
            name = self.xdotool("getwindowname", w, check=False).rstrip("\n")
            if name:
                found[w] = name
        return found

    def wait_for(self, title, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            for w, name in self.windows().items():
                if name == title:
                    return w
            time.sleep(0.2)
        raise Failure("no window \"%s\" after %d s" % (title, timeout))

    def focus(self, w):
        self.xdotool("windowfocus", "--sync", w, check=False)

    def key(self, *keys):
        self.xdotool("key", "--delay", "30", *keys)

    def shot(self, folder, name, window=None):
        """A picture of window (of the whole screen when None)."""
        if not folder:
            return
        time.sleep(1)   # let it paint
        where = ["-id", window] if window else ["-root"]
        with open(os.path.join(folder, name + ".xwd"), "wb") as f:
            subprocess.run(["xwd", *where, "-silent"], env=self.env, stdout=f, check=False)

    def screen_shot(self, folder, name, windows):
        """A picture of the whole screen with windows (bottom first) drawn in
        their places. The server's own picture of the screen leaves windows
        black where their contents are kept off screen, so where netpbm is
        installed each window's own picture is pasted at its position."""
        tools = ("xwdtopnm", "pnmpaste", "pnmtopng")
        if not folder or not all(shutil.which(t) for t in tools):
            self.shot(folder, name)
            return
        time.sleep(1)   # let it paint
        def pnm(where):
            xwd = subprocess.run(["xwd", *where, "-silent"], env=self.env, capture_output=True).stdout
            return subprocess.run(["xwdtopnm"], input=xwd, capture_output=True).stdout
        picture = pnm(["-root"])
        for w in windows:
            place = dict(line.split("=", 1) for line in
                         self.xdotool("getwindowgeometry", "--shell", w, check=False).split())
            window = os.path.join(folder, ".window.pnm")
            with open(window, "wb") as f:
                f.write(pnm(["-id", w]))
            pasted = subprocess.run(["pnmpaste", window, place.get("X", "0"), place.get("Y", "0")],
                                    input=picture, capture_output=True)
            os.remove(window)
            if pasted.returncode == 0:
                picture = pasted.stdout
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(subprocess.run(["pnmtopng"], input=picture, capture_output=True).stdout)


class Agent:
    def __init__(self, screen, exe, log):
        self.screen = screen
        self.log = log
        self.proc = subprocess.Popen([exe], cwd=os.path.dirname(exe), env=screen.env,
                                     stdout=log, stderr=subprocess.STDOUT)
        self.what = "start"

    def alive(self):
        rc = self.proc.poll()
        if rc is not None:
            raise Failure("the program ended (%s) after %s" % (status_text(rc), self.what))

    def press(self, window, key, what):
        """Focus window, press key, and check that the program lives on."""
        self.what = what
        self.screen.focus(window)
        self.screen.key(key)
        time.sleep(0.05 if key == "Tab" else SETTLE)
        self.alive()

    def close_extra(self, keep):
        """Escape closes every window opened since keep was taken; a folder
        chooser first takes Enter, which must accept nothing."""
        for _ in range(10):
            extra = [w for w in self.screen.windows() if w not in keep]
            if not extra:
                return
            title = self.screen.windows().get(extra[-1], "?")
            if title in CHOOSERS:
                self.press(extra[-1], "Return", "Enter in the chooser \"%s\", opened by %s" % (title, self.what))
                if extra[-1] not in self.screen.windows():
                    raise Failure("Enter accepted the folder chooser \"%s\" at its start" % title)
            self.press(extra[-1], "Escape", "Escape in \"%s\", opened by %s" %
                       (self.screen.windows().get(extra[-1], "?"), self.what))
        raise Failure("windows left open after Escape: %s" %
                      [n for w, n in self.screen.windows().items() if w not in keep])

    def terminate(self, timeout=60):
        self.what = "SIGTERM"
        self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure("SIGTERM did not end the program within %d s" % timeout)


def tour(agent, window, steps, keep):
    """Tab through window, pressing Enter and Escape on each control."""
    for i in range(steps):
        agent.press(window, "Tab", "Tab %d" % (i + 1))
        for key in ("Return", "Escape"):
            if window not in agent.screen.windows():
                return
            agent.press(window, key, "%s at Tab %d" % (key, i + 1))
            agent.close_extra(keep)


def tour_dialog(agent, settings, title, steps, keep, shots, typed=""):
    """The dialog opened by Space on the focused control of the settings
    window: for each depth, open it, Tab that far, press Enter (and Escape
    when it is still open)."""
    for depth in range(steps):
        for key in ("Return", "Escape"):
            agent.press(settings, "space", "Space on the button of \"%s\"" % title)
            dialog = agent.screen.wait_for(title, 10)
            if depth == 0 and key == "Return":
                agent.screen.shot(shots, title.replace(" ", "_"), dialog)
            if typed and depth == 0:
                agent.screen.focus(dialog)
                agent.screen.xdotool("type", "--delay", "30", typed)
            for i in range(depth):
                agent.press(dialog, "Tab", "Tab %d in \"%s\"" % (i + 1, title))
            if dialog in agent.screen.windows():
                agent.press(dialog, key, "%s at Tab %d in \"%s\"" % (key, depth, title))
            agent.close_extra(keep)


def check_second_agent(screen, exe, first, keep, log, shots):
    """A second agent on the same program folder: no work, a message, exit 0."""
    second = Agent(screen, exe, log)
    end = time.time() + 15
    message = None
    while time.time() < end and second.proc.poll() is None and not message:
        extra = [w for w in screen.windows() if w not in keep]
        if any(screen.windows().get(w) == MONITOR for w in extra):
            second.proc.kill()
            second.proc.wait()
            raise Failure("a second agent on the same program folder opened its own monitor window")
        message = extra[-1] if extra else None
        time.sleep(0.2)
    if message:
        screen.shot(shots, "second_agent", message)
        screen.focus(message)
        screen.key("Return")
    try:
        rc = second.proc.wait(5)
    except subprocess.TimeoutExpired:
        second.proc.kill()
        second.proc.wait()
        raise Failure("a second agent on the same program folder was still running 5 s after its message")
    if rc != 0:
        raise Failure("a second agent on the same program folder: %s, expected exit status 0" % status_text(rc))
    first.alive()


def check_tour(screen, exe, folder, log, shots, term_seconds=60, second_agent=False):
    agent = Agent(screen, exe, log)
    monitor = screen.wait_for(MONITOR)
    settings = screen.wait_for(SETTINGS)
    # Side by side, as a user would place them (there is no window manager).
    screen.xdotool("windowmove", monitor, "0", "0")
    screen.xdotool("windowmove", settings, "910", "0")
    time.sleep(1)
    keep = set(screen.windows())
    screen.shot(shots, "monitor", monitor)
    screen.shot(shots, "settings", settings)
    # The settings are written when the program closes: take out a key that
    # the closing writes back.
    ini = os.path.join(folder, "vantor.ini")
    with open(ini, "rb") as f:
        lines = [l for l in f.read().split(b"\r\n") if not l.startswith(b"FOLDER_COUNT=")]
    with open(ini, "wb") as f:
        f.write(b"\r\n".join(lines))

    tour(agent, monitor, 16, keep)

    # The key button (reached above) and the options button further on are
    # opened with Space; find them by what they open.
    opened = set()
    for i in range(24):
        agent.press(settings, "space", "Space at Tab %d" % (i + 1))
        titles = {screen.windows().get(w) for w in screen.windows() if w not in keep}
        if PROMPT in titles and PROMPT not in opened:
            agent.close_extra(keep)
            tour_dialog(agent, settings, PROMPT, 4, keep, shots, typed="senha")
            opened.add(PROMPT)
        elif OPTIONS in titles and OPTIONS not in opened:
            agent.close_extra(keep)
            tour_dialog(agent, settings, OPTIONS, 16, keep, shots)
            opened.add(OPTIONS)
        agent.close_extra(keep)
        if settings not in screen.windows():   # "Minimizar"
            screen.xdotool("windowmap", settings, check=False)
        for key in ("Return", "Escape"):
            agent.press(settings, key, "%s at Tab %d" % (key, i + 1))
            agent.close_extra(keep)
        agent.press(settings, "Tab", "Tab %d" % (i + 2))
    missing = {PROMPT, OPTIONS} - opened
    if missing:
        raise Failure("not reached from the settings window: %s" % sorted(missing))

    if second_agent:
        check_second_agent(screen, exe, agent, keep, log, shots)
    rc = agent.terminate(term_seconds)
    if rc != 0:
        raise Failure("SIGTERM: %s, expected exit status 0" % status_text(rc))
    with open(ini, "rb") as f:
        if b"FOLDER_COUNT=" not in f.read():
            raise Failure("the settings were not saved on SIGTERM")


def open_options(agent, screen, settings, keep):
    """Space on each control of the settings window until the options dialog opens."""
    for i in range(24):
        agent.press(settings, "Tab", "Tab %d" % (i + 1))
        agent.press(settings, "space", "Space at Tab %d" % (i + 1))
        for w, name in screen.windows().items():
            if name == OPTIONS:
                return w
        agent.close_extra(keep)
    raise Failure("the options dialog did not open")


def take_screens(agent_file, root, shots, term_seconds):
    """Pictures on common screens at both font sizes."""
    for size in ("1024x768", "1366x768"):
        for dpi in (None, 120):
            name = "%s-%s" % (size, "125" if dpi else "100")
            out = os.path.join(shots, name)
            os.makedirs(out, exist_ok=True)
            base = os.path.join(root, name)
            os.makedirs(base)
            os.chmod(base, 0o755)
            screen = Screen(base, size, dpi)
            try:
                folder, exe = make_program_folder(agent_file, base)
                with open(os.path.join(base, "agent.out"), "wb") as log:
                    agent = Agent(screen, exe, log)
                    monitor = screen.wait_for(MONITOR)
                    settings = screen.wait_for(SETTINGS)
                    time.sleep(1)
                    keep = set(screen.windows())
                    screen.screen_shot(out, "screen", [monitor, settings])
                    for title, w in (("monitor", monitor), ("settings", settings)):
                        screen.xdotool("windowraise", w, check=False)   # no window manager stacks them
                        screen.shot(out, title, w)
                    screen.screen_shot(out, "screen_settings", [monitor, settings])
                    options = open_options(agent, screen, settings, keep)
                    time.sleep(1)
                    screen.shot(out, "options", options)
                    screen.screen_shot(out, "screen_options", [monitor, settings, options])
                    rc = agent.terminate(term_seconds)
                    if rc != 0:
                        raise Failure("%s: SIGTERM: %s, expected exit status 0" % (name, status_text(rc)))
            finally:
                screen.close()


def check_term_with_modal(screen, exe, log, term_seconds=60):
    agent = Agent(screen, exe, log)
    monitor = screen.wait_for(MONITOR)
    settings = screen.wait_for(SETTINGS)
    open_options(agent, screen, settings, {monitor, settings})
    rc = agent.terminate(term_seconds)
    if rc != 0:
        raise Failure("SIGTERM with the options dialog open: %s, expected exit status 0" % status_text(rc))


def main():
    args = sys.argv[1:]
    shots = None
    term_seconds = 60
    flags = {f: f in args for f in ("--second-agent", "--screens", "--screens-only")}
    args = [a for a in args if a not in flags]
    if "--shots" in args:
        i = args.index("--shots")
        shots = args[i + 1]
        del args[i:i + 2]
        os.makedirs(shots, exist_ok=True)
    if "--term-seconds" in args:
        i = args.index("--term-seconds")
        term_seconds = float(args[i + 1])
        del args[i:i + 2]
    if len(args) != 1:
        print(__doc__)
        return 2
    agent_file = os.path.abspath(args[0])
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("FAIL: %s is not installed (scripts/setup.sh installs it)" % tool)
            return 1
    root = tempfile.mkdtemp(prefix="agent-keys-")
    os.chmod(root, 0o755)
    screen = None
    log_name = os.path.join(root, "agent.out")
    try:
        screen = Screen(root)
        folder, exe = make_program_folder(agent_file, root)
        if not flags["--screens-only"]:
            with open(log_name, "wb") as log:
                check_tour(screen, exe, folder, log, shots, term_seconds, flags["--second-agent"])
                check_term_with_modal(screen, exe, log, term_seconds)
        if (flags["--screens"] or flags["--screens-only"]) and shots:
            take_screens(agent_file, root, shots, term_seconds)
        print("PASS: Enter and Escape through every window; SIGTERM ends the program with 0")
        return 0
    except Failure as e:
        print("FAIL:", e)
        try:
            with open(log_name, "rb") as f:
                sys.stdout.write(f.read().decode("utf-8", "replace")[-4000:])
        except OSError:
            pass
        return 1
    finally:
        if screen:
            screen.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
