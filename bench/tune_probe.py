#!/usr/bin/python3
"""Probes for bench/media_cpu.sh, each printing one line of figures.

  tune_probe.py offline PLAYER TUNE SECONDS BANK
      the CPU seconds the player program takes to render SECONDS of TUNE
      into memory, in periods as an output asks for them, once its bank is
      loaded (no audio driver: the synthesis alone)
  tune_probe.py blocks PLAYER TUNE SECONDS BANK
      the CPU time, in milliseconds, that the player's thread takes to
      render each period of SECONDS of TUNE as above (schedstat, the least
      of three players for each period: what the machine's other work adds
      to a period now and then is left out), after a period rendered before
      the play, as an audio output renders from its start: the longest,
      which period it was, the first (which holds the tune's program changes
      at its start) and the median
  tune_probe.py first-sound TARVIK
      seconds from Tarvik's main window being mapped (on the X server of
      DISPLAY) to the first sound on the PulseAudio sink "out", as its
      monitor records it
"""
import os
import re
import select
import struct
import subprocess
import sys
import time

PERIOD = 4096
RATE = 44100


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_ns(pid):
    with open(f"/proc/{pid}/task/{pid}/schedstat") as stat:
        return int(stat.read().split()[0])


def ready_player(player, tune, bank):
    process = subprocess.Popen([player, tune, bank, "", "audio.file.name=/dev/null"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    first = process.stdout.readline().strip()
    # A player that tells its output first reads the tune once told "open"
    # (an older build says "ready" at once).
    if first == "output":
        process.stdin.write("open\n")
        process.stdin.flush()
        first = process.stdout.readline().strip()
    if first != "ready":
        sys.exit("the player did not say ready")
    return process


def ask(process, command):
    process.stdin.write(command + "\n")
    process.stdin.flush()
    process.stdout.readline()


def offline(player, tune, seconds, bank):
    process = ready_player(player, tune, bank)
    before = cpu_seconds(process.pid)
    periods = int(seconds * RATE / PERIOD)
    process.stdin.write("play\n" + f"render {PERIOD}\n" * periods)
    process.stdin.flush()
    for _ in range(periods + 1):
        process.stdout.readline()
    after = cpu_seconds(process.pid)
    process.stdin.close()
    process.wait()
    print(f"{after - before:.4f} {periods * PERIOD / RATE:.3f}")


def blocks(player, tune, seconds, bank):
    periods = int(seconds * RATE / PERIOD)
    times = [(float("inf"), period) for period in range(periods)]
    for _ in range(3):
        process = ready_player(player, tune, bank)
        ask(process, f"render {PERIOD}")
        ask(process, "play")
        for period in range(periods):
            before = thread_ns(process.pid)
            ask(process, f"render {PERIOD}")
            times[period] = (min(times[period][0], (thread_ns(process.pid) - before) / 1e6), period)
        process.stdin.close()
        process.wait()
    first = times[0][0]
    times.sort()
    print(f"{times[-1][0]:.3f} {times[-1][1]} {first:.3f} {times[len(times) // 2][0]:.3f}")


def first_sound(tarvik):
    recorder = subprocess.Popen(["parec", "--device=out.monitor", "--raw", "--format=float32le",
                                 "--rate=44100", "--channels=2", "--latency-msec=10"],
                                stdout=subprocess.PIPE)
    events = subprocess.Popen(["xev", "-root", "-event", "substructure"], stdout=subprocess.PIPE)
    # The recorder takes a second or two to start recording; once it does,
    # what it records reaches this process within a few milliseconds. What
    # it has recorded so far is the sink's silence before the start.
    started = time.monotonic()
    while not select.select([recorder.stdout], [], [], 0.1)[0] and time.monotonic() < started + 10:
        pass
    settled = time.monotonic() + 0.3
    while time.monotonic() < settled:
        if select.select([recorder.stdout], [], [], 0.01)[0]:
            os.read(recorder.stdout.fileno(), 1 << 16)
    program = subprocess.Popen([tarvik], cwd=os.path.dirname(tarvik),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = heard = None
    deadline = time.monotonic() + 20
    while (mapped is None or heard is None) and time.monotonic() < deadline:
        ready = select.select([recorder.stdout, events.stdout], [], [], 0.1)[0]
        now = time.monotonic()
        # (Read as bytes: a line reader's buffer would hide what select sees.)
        if events.stdout in ready and b"MapNotify" in os.read(events.stdout.fileno(), 1 << 16) and mapped is None:
            mapped = now
        if recorder.stdout in ready:
            data = os.read(recorder.stdout.fileno(), 1 << 16)
            count = len(data) // 4
            samples = struct.unpack(f"{count}f", data[:count * 4])
            loud = next((i for i, s in enumerate(samples) if abs(s) > 1e-3), None)
            if heard is None and loud is not None:
                # The chunk came now; its first loud sample played this long before.
                heard = now - (count - loud) / 2 / RATE
    program.terminate()
    program.wait()
    for process in (recorder, events):
        process.kill()
        process.wait()
    if mapped is None or heard is None:
        sys.exit("no map or no sound within 20 s")
    print(f"{heard - mapped:.3f}")


if __name__ == "__main__":
    if sys.argv[1:2] in (["offline"], ["blocks"]) and len(sys.argv) == 6:
        (offline if sys.argv[1] == "offline" else blocks)(sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5])
    elif sys.argv[1:2] == ["first-sound"] and len(sys.argv) == 3:
        first_sound(sys.argv[2])
    else:
        sys.exit(__doc__)
