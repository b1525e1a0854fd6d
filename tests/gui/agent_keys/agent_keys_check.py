#!/usr/bin/env python3
"""The real program on a virtual X screen, driven from the keyboard.

    agent_keys_check.py AGENT_PROGRAM [--shots FOLDER]

The program file is linked into a private program folder with its own
"vantor.ini" (the local Firebird server's password, a web service address
that refuses at once), so the local database is created there. On an Xvfb
screen, with xdotool:

1. Every window is toured with the keyboard: the monitor window, the
   settings window, the options dialog and the access key's password prompt
   (the last two opened with Space from their buttons in the settings
   window, since Enter does not click a button on a plain window). At each
   step the focus moves on with Tab and Enter and Escape are pressed; a
   window that a key opened (folder browser, message box) is closed again
   with Escape. After every key the program must still be running.
2. SIGTERM must end the program with exit status 0, and the settings must
   have been saved on the way out.
3. Once more with a modal dialog open: SIGTERM still ends it with 0.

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
    def __init__(self, root):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24",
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

    def shot(self, folder, name, window):
        if not folder:
            return
        time.sleep(1)   # let it paint
        with open(os.path.join(folder, name + ".xwd"), "wb") as f:
            subprocess.run(["xwd", "-id", window, "-silent"], env=self.env, stdout=f, check=False)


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
        """Escape closes every window opened since keep was taken."""
        for _ in range(10):
            extra = [w for w in self.screen.windows() if w not in keep]
            if not extra:
                return
            self.press(extra[-1], "Escape", "Escape in \"%s\", opened by %s" %
                       (self.screen.windows().get(extra[-1], "?"), self.what))
        raise Failure("windows left open after Escape: %s" %
                      [n for w, n in self.screen.windows().items() if w not in keep])

    def terminate(self, timeout=60):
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


def check_tour(screen, exe, folder, log, shots):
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

    agent.what = "SIGTERM"
    rc = agent.terminate()
    if rc != 0:
        raise Failure("SIGTERM: %s, expected exit status 0" % status_text(rc))
    with open(ini, "rb") as f:
        if b"FOLDER_COUNT=" not in f.read():
            raise Failure("the settings were not saved on SIGTERM")


def check_term_with_modal(screen, exe, log):
    agent = Agent(screen, exe, log)
    monitor = screen.wait_for(MONITOR)
    settings = screen.wait_for(SETTINGS)
    keep = {monitor, settings}
    for i in range(24):
        agent.press(settings, "Tab", "Tab %d" % (i + 1))
        agent.press(settings, "space", "Space at Tab %d" % (i + 1))
        if OPTIONS in screen.windows().values():
            break
        agent.close_extra(keep)
    else:
        raise Failure("the options dialog did not open")
    rc = agent.terminate()
    if rc != 0:
        raise Failure("SIGTERM with the options dialog open: %s, expected exit status 0" % status_text(rc))


def main():
    args = sys.argv[1:]
    shots = None
    if "--shots" in args:
        i = args.index("--shots")
        shots = args[i + 1]
        del args[i:i + 2]
        os.makedirs(shots, exist_ok=True)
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
        with open(log_name, "wb") as log:
            check_tour(screen, exe, folder, log, shots)
            check_term_with_modal(screen, exe, log)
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
