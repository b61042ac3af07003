#!/usr/bin/python3
"""The shipped program makes its own signal settings: started with every
signal at its default and none blocked (as a desktop may start it), it
ignores SIGXFSZ, so that a full disk fails a save instead of killing the
game; it catches SIGTERM, SIGHUP and SIGINT, which end it in order; and it
catches the crash signals, to give the display back. Then, with a file-size
limit standing for a full disk, a page turn's save fails and the game goes
on, and SIGTERM still ends it with code 0.

    own_signals.py QUILLON SOURCE-DIR
"""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

quillon, source = os.path.abspath(sys.argv[1]), sys.argv[2]
work = tempfile.mkdtemp(prefix="quillon-signals-")
procs = []


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def cleanup():
    for p in reversed(procs):
        if p.poll() is None:
            p.kill()
            p.wait()
    shutil.rmtree(work, ignore_errors=True)


def defaults():
    """In the child before it runs the program: nothing inherited."""
    for s in range(1, signal.NSIG):
        if s not in (signal.SIGKILL, signal.SIGSTOP):
            try:
                signal.signal(s, signal.SIG_DFL)
            except (OSError, ValueError):
                pass
    signal.pthread_sigmask(signal.SIG_SETMASK, [])
    resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))  # a page is 304678 bytes


def mask(status, field):
    for line in status.splitlines():
        if line.startswith(field + ":"):
            bits = int(line.split()[1], 16)
            return {s for s in range(1, 65) if bits >> (s - 1) & 1}
    fail(f"no {field} in the process status")


def main():
    read_fd, write_fd = os.pipe()
    procs.append(subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "800x600x24", "-nolisten",
                                   "tcp", "-noreset"], pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = ":" + f.readline().strip()
    game = os.path.join(work, "game")
    runtime = os.path.join(work, "runtime")
    os.makedirs(game)
    os.makedirs(runtime, mode=0o700)
    for name in os.listdir(os.path.join(source, "resources", "pages")):
        shutil.copy(os.path.join(source, "resources", "pages", name), game)
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, HOME=work, SDL_AUDIODRIVER="dummy")

    def xdotool(*args):
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=20).stdout.strip()

    # Xvfb takes connections once it has written its number; one look makes
    # sure. Without -noreset the server would start afresh when that look
    # leaves, and refuse the program meanwhile.
    for _ in range(100):
        if subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0:
            break
        time.sleep(0.1)
    else:
        fail("the private X server did not answer within 10 s")
    p = subprocess.Popen([quillon], cwd=game, env=env, preexec_fn=defaults, restore_signals=False,
                         stdout=open(os.path.join(work, "out.log"), "w"), stderr=subprocess.STDOUT)
    procs.append(p)
    for _ in range(200):
        if xdotool("search", "--onlyvisible", "--pid", str(p.pid)) or p.poll() is not None:
            break
        time.sleep(0.05)
    if p.poll() is not None:
        fail(f"the program ended with code {p.returncode}: {open(os.path.join(work, 'out.log')).read()}")
    time.sleep(1)

    with open(f"/proc/{p.pid}/status") as f:
        status = f.read()
    ignored, caught, blocked = mask(status, "SigIgn"), mask(status, "SigCgt"), mask(status, "SigBlk")
    S = signal.Signals
    print("ignored:", ", ".join(S(s).name for s in sorted(ignored) if s in S._value2member_map_))
    print("caught: ", ", ".join(S(s).name for s in sorted(caught) if s in S._value2member_map_))
    problems = []
    if signal.SIGXFSZ not in ignored:
        problems.append("SIGXFSZ is not ignored: a full disk would kill the game")
    for s in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        if s not in caught:
            problems.append(f"{s.name} is not caught: it would end the game without saving the page")
        if s in blocked:
            problems.append(f"{s.name} is blocked")
    for s in (signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGILL):
        if s not in caught:
            problems.append(f"{s.name} is not caught: a crash would leave the display as the game set it")
    if problems:
        fail("; ".join(problems))

    # A full disk: colouring, then a turn whose save cannot be written.
    xdotool("mousemove", "400", "300")
    xdotool("key", "Return")
    time.sleep(1.5)
    xdotool("mousemove", "477", "518", "click", "1")
    time.sleep(1.5)
    xdotool("key", "Next")
    time.sleep(2)
    if p.poll() is not None:
        fail(f"a save on a full disk ended the game (code {p.returncode})")
    p.send_signal(signal.SIGTERM)
    try:
        code = p.wait(15)
    except subprocess.TimeoutExpired:
        fail("still running 15 s after SIGTERM")
    if code != 0:
        fail(f"SIGTERM ended the game with code {code}")
    print("ok: the program's own signal settings hold, and a full disk leaves the game running")


try:
    main()
finally:
    cleanup()
