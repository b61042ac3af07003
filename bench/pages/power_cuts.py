#!/usr/bin/env python3
"""Power cuts and kills while the program saves, on real file systems.

power_cuts.py PAGES_DRIVER RESOURCES [TRIALS]

For each file system (XFS; ext4; ext4 mounted with noauto_da_alloc), on a
loop device of its own: the program colours and turns pages in a folder on
it; at a random moment within 0.3 s the file system is shut down the way a
power cut leaves it (xfs_io's shutdown without flushing the log: nothing more
reaches the disk) and the program is killed; the file system is then mounted
again, its journal replayed, and every page must be whole: as shipped, or a
saved page with the same line art. Prints the trials and the damage found
per file system. Needs root (loop devices, mount) and xfsprogs.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

# The game's page list.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "page", "pagelist.h")) as f:
    PAGES = re.findall(r'"([a-z0-9_]+\.qpg)"', f.read())
SAVED_SIZE = 1078 + 660 * 460


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def line_art(shipped):
    off = int.from_bytes(shipped[10:14], "little")
    art = bytearray(660 * 460)
    for r in range(460):
        row = shipped[off + r * 84: off + r * 84 + 84]
        for x in range(660):
            art[r * 660 + x] = 0 if (row[x // 8] >> (7 - x % 8)) & 1 else 1
    return bytes(art)


def damage(path, shipped, art):
    """"" when the page is whole, else what is wrong."""
    with open(path, "rb") as f:
        data = f.read()
    if data == shipped:
        return ""
    if len(data) != SAVED_SIZE:
        return f"size {len(data)}"
    if data[0:2] != b"QP" or data[10] != 0x36 or data[11] != 0x04 or data[28] != 8:
        return "header"
    pixels = data[1078:]
    for i in range(len(art)):
        if (pixels[i] == 0) != bool(art[i]):
            return f"pixel {i}"
    return ""


def trials_on(kind, driver, resources, trials, work, rng):
    image = os.path.join(work, kind + ".img")
    mnt = os.path.join(work, "mnt")
    os.makedirs(mnt, exist_ok=True)
    with open(image, "wb") as f:
        f.truncate(320 << 20)
    loop = subprocess.run(["losetup", "-f", "--show", image], check=True, capture_output=True, text=True).stdout.strip()
    fs, options = {"xfs": ("xfs", "defaults"), "ext4": ("ext4", "defaults"),
                   "ext4-noauto_da_alloc": ("ext4", "noauto_da_alloc")}[kind]
    shipped = {p: open(os.path.join(resources, "pages", p), "rb").read() for p in PAGES}
    art = {p: line_art(shipped[p]) for p in PAGES}
    damaged, saved, leftovers = [], 0, 0
    try:
        run("mkfs." + fs, *(["-f"] if fs == "xfs" else ["-q", "-F"]), loop)
        run("mount", "-o", options, loop, mnt)
        folder = os.path.join(mnt, "game")
        os.makedirs(folder)
        for p in PAGES:
            shutil.copyfile(os.path.join(resources, "pages", p), os.path.join(folder, p))
        run("sync")
        run("umount", mnt)
        for trial in range(trials):
            run("mount", "-o", options, loop, mnt)
            child = subprocess.Popen([driver, "colour"], cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
            try:
                if child.stdout.readline().strip() != b"ready":
                    raise SystemExit(f"{kind}: the program did not start colouring")
                child.stdin.write(b"g")
                child.stdin.flush()
                time.sleep(rng.uniform(0.0, 0.3))
                run("xfs_io", "-x", "-c", "shutdown", mnt)
            finally:
                child.kill()
                child.wait()
            run("umount", mnt)
            run("mount", "-o", options, loop, mnt)
            for p in PAGES:
                why = damage(os.path.join(folder, p), shipped[p], art[p])
                if why:
                    damaged.append(f"trial {trial} {p}: {why}")
                elif open(os.path.join(folder, p), "rb").read() != shipped[p]:
                    saved += 1
            leftovers += sum(1 for n in os.listdir(folder) if n.endswith(".new"))
            run("umount", mnt)
    finally:
        subprocess.run(["umount", mnt], stderr=subprocess.DEVNULL)
        subprocess.run(["losetup", "-d", loop])
    print(f"{kind}: {trials} power cuts, {len(damaged)} pages damaged, {saved} saved pages found whole, "
          f"{leftovers} unfinished saves (.new) left for the next start to remove")
    for line in damaged:
        print("  " + line)
    return not damaged


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    driver, resources = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    trials = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    rng = random.Random(1)
    work = tempfile.mkdtemp()
    try:
        whole = [trials_on(kind, driver, resources, trials, work, rng) for kind in ("xfs", "ext4", "ext4-noauto_da_alloc")]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if all(whole) else 1)


if __name__ == "__main__":
    main()
