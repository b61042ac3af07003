#!/usr/bin/python3
"""Songs that a broken or hostile quillon.mid could be, and a count of how
often a program opens one, for the hostile song test and its benchmark.

  hostile_songs.py write NAME FILE       writes the song NAME: empty-tracks (32,767 tracks that end at
                                         once), fast-tempo (a tempo of 1 us at division 32,767: one timer
                                         period is 32.8 million ticks) or gigabyte (one valid track of
                                         1 GiB, of zero bytes that take no disk: messages before any status)
  hostile_songs.py opens FILE SECONDS READY
                                         counts the opens of FILE for SECONDS and prints the count;
                                         creates READY once it is watching
"""
import ctypes
import os
import select
import struct
import sys
import time

END = bytes([0x00, 0xFF, 0x2F, 0x00])


def header(fmt, tracks, division):
    return b"MThd" + struct.pack(">IhhH", 6, fmt, tracks, division)


def track(data):
    return b"MTrk" + struct.pack(">I", len(data)) + data


def write(name, path):
    with open(path, "wb") as f:
        if name == "empty-tracks":
            f.write(header(1, 32767, 96) + track(END) * 32767)
        elif name == "fast-tempo":
            # The tempo event at tick 0, a note, and its end 65,535 ticks later: gone in the second period.
            events = bytes([0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x01, 0x00, 0x90, 0x3C, 0x40,
                            0x83, 0xFF, 0x7F, 0x80, 0x3C, 0x00]) + END
            f.write(header(0, 1, 32767) + track(events))
        elif name == "gigabyte":
            length = 1 << 30  # (length - 4) zero bytes are whole three-byte messages, then the end
            f.write(header(0, 1, 96) + b"MTrk" + struct.pack(">I", length))
            f.seek(length - len(END), os.SEEK_CUR)
            f.write(END)
        else:
            sys.exit("no song " + name)


def opens(path, seconds, ready):
    libc = ctypes.CDLL(None, use_errno=True)
    in_open = 0x20
    fd = libc.inotify_init1(os.O_CLOEXEC)
    if fd < 0 or libc.inotify_add_watch(fd, path.encode(), in_open) < 0:
        sys.exit("inotify: " + os.strerror(ctypes.get_errno()))
    open(ready, "w").close()
    count = 0
    until = time.monotonic() + seconds
    while (left := until - time.monotonic()) > 0:
        if select.select([fd], [], [], left)[0]:
            data = os.read(fd, 65536)
            offset = 0
            while offset < len(data):  # struct inotify_event: wd, mask, cookie, len, name
                _, mask, _, length = struct.unpack_from("iIII", data, offset)
                count += bool(mask & in_open)
                offset += 16 + length
    print(count)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "opens":
        opens(sys.argv[2], float(sys.argv[3]), sys.argv[4])
    else:
        sys.exit(__doc__)
