#!/usr/bin/env python3
"""Whole-process start-up figures, side by side in one run.

For every run, in turn: the empty Qt Quick window, the app (quembo --exit-when-ready with a saved
store, so it opens that store's home) and, if present, headless Chromium showing the same store's
web page from the same talvor-platform. Times are taken from just before the process is started;
CPU time is the whole process tree's (children included once reaped), memory is sampled over the
process tree every 20 ms (RSS summed, and PSS summed, which counts shared pages once).

Usage: bench/app/startup.py [--build DIR] [--runs N] [--platform offscreen|xcb] [--no-chromium]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SLUG = "annapoorna-fresh"
STORE_NAME = "Annapoorna Fresh Mart"


def children_of(root):
    """Pids of root and every descendant, from /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The command may hold spaces and parentheses: the ppid is the second field after the last ')'.
        rest = stat[stat.rfind(b")") + 2:].split()
        parents.setdefault(int(rest[1]), []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(parents.get(pid, []))
    return found


def tree_memory(root):
    rss = pss = 0
    for pid in children_of(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss / 1024, pss / 1024


class Run:
    """One process tree from start to exit: wall time, CPU time, peak tree memory, its stdout."""

    def __init__(self, argv, env, timeout=60):
        self.peak_rss = self.peak_pss = 0.0
        self.started_ns = time.monotonic_ns()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     start_new_session=True)
        self.done = threading.Event()
        sampler = threading.Thread(target=self.sample, daemon=True)
        sampler.start()
        timer = threading.Timer(timeout, lambda: os.killpg(self.proc.pid, signal.SIGKILL))
        timer.start()
        out = self.proc.stdout.read()
        err = self.proc.stderr.read()
        _, status, usage = os.wait4(self.proc.pid, 0)
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        timer.cancel()
        self.ended_ns = time.monotonic_ns()
        self.done.set()
        sampler.join()
        self.cpu_s = usage.ru_utime + usage.ru_stime
        self.out = out.decode(errors="replace")
        self.err = err.decode(errors="replace")
        if self.proc.returncode != 0:
            raise RuntimeError(f"{argv[0]} ended with {self.proc.returncode}: {self.err[-2000:]}")

    def sample(self):
        while not self.done.wait(0.02):
            rss, pss = tree_memory(self.proc.pid)
            self.peak_rss, self.peak_pss = max(self.peak_rss, rss), max(self.peak_pss, pss)

    def field(self, name):
        for word in self.out.split():
            if word.startswith(name + "="):
                return float(word.split("=", 1)[1])
        raise RuntimeError(f"no {name} in: {self.out!r}")

    def since_start_ms(self, name, optional=False):
        if optional and f"{name}=" not in self.out:
            return float("nan")  # a build from before that step was marked
        return (self.field(name) - self.started_ns) / 1e6


def start_server(build, work):
    server = os.path.join(build, "server", "talvor-platform")
    out = open(os.path.join(work, "server.out"), "w+")
    proc = subprocess.Popen([server, "--port", "0", "--data", os.path.join(work, "data"), "--fast-hash", "--quiet"],
                            stdout=out, stderr=subprocess.DEVNULL)
    for _ in range(100):
        out.seek(0)
        url = out.readline().strip()
        if url:
            return proc, url
        time.sleep(0.1)
    proc.kill()
    raise RuntimeError("talvor-platform did not start")


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--platform", default="offscreen", choices=["offscreen", "xcb"])
    parser.add_argument("--no-chromium", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    quembo = os.path.join(build, "quembo")
    empty = os.path.join(build, "bench", "app", "talvor-empty-window")
    chromium = None if args.no_chromium else shutil.which("chromium")

    work = tempfile.mkdtemp()
    server, url = start_server(build, work)
    try:
        env = dict(os.environ, QT_QPA_PLATFORM=args.platform, DBUS_SESSION_BUS_ADDRESS="disabled:")
        for name in ("config", "cache", "data", "runtime"):
            os.makedirs(os.path.join(work, "xdg", name), exist_ok=True)
        os.chmod(os.path.join(work, "xdg", "runtime"), 0o700)
        env.update(XDG_CONFIG_HOME=os.path.join(work, "xdg", "config"), XDG_CACHE_HOME=os.path.join(work, "xdg", "cache"),
                   XDG_DATA_HOME=os.path.join(work, "xdg", "data"), XDG_RUNTIME_DIR=os.path.join(work, "xdg", "runtime"))
        os.makedirs(os.path.join(work, "xdg", "config", "TALVOR"), exist_ok=True)
        with open(os.path.join(work, "xdg", "config", "TALVOR", "Shop.conf"), "w") as f:
            f.write('[General]\nshop.store="{\\"slug\\":\\"%s\\",\\"name\\":\\"%s\\"}"\n' % (SLUG, STORE_NAME))

        app_argv = [quembo, "--base-url", url, "--exit-when-ready"]
        chromium_argv = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         "--window-size=1280,720", f"--user-data-dir={work}/chromium",
                         f"--screenshot={work}/chromium.png", f"{url}/store/{SLUG}"]
        # One warm-up of each, not counted: the first start reads every file from disk.
        Run([empty], env)
        Run(app_argv, env)
        if chromium:
            Run(chromium_argv, env)

        figures = {k: [] for k in ("empty_frame", "empty_rss", "empty_cpu", "app_start", "app_restored", "app_root_built",
                                   "app_window_frame", "app_frame", "app_ready",
                                   "app_rss", "app_tree_rss", "app_tree_pss", "app_cpu", "chr_wall", "chr_cpu",
                                   "chr_tree_rss", "chr_tree_pss")}
        for _ in range(args.runs):
            e = Run([empty], env)
            figures["empty_frame"].append(e.since_start_ms("first_frame_ns"))
            figures["empty_rss"].append(e.field("rss_mib"))
            figures["empty_cpu"].append(e.cpu_s * 1000)
            a = Run(app_argv, env)
            figures["app_start"].append(a.since_start_ms("app_start_ns", True))
            figures["app_restored"].append(a.since_start_ms("restored_ns", True))
            figures["app_root_built"].append(a.since_start_ms("root_built_ns", True))
            figures["app_window_frame"].append(a.since_start_ms("window_frame_ns"))
            figures["app_frame"].append(a.since_start_ms("app_frame_ns"))
            figures["app_ready"].append(a.since_start_ms("ready_ns"))
            figures["app_rss"].append(a.field("rss_mib"))
            figures["app_tree_rss"].append(a.peak_rss)
            figures["app_tree_pss"].append(a.peak_pss)
            figures["app_cpu"].append(a.cpu_s * 1000)
            if chromium:
                c = Run(chromium_argv, env)
                figures["chr_wall"].append((c.ended_ns - c.started_ns) / 1e6)
                figures["chr_cpu"].append(c.cpu_s * 1000)
                figures["chr_tree_rss"].append(c.peak_rss)
                figures["chr_tree_pss"].append(c.peak_pss)
        m = {k: median(v) for k, v in figures.items()}
        print(f"{args.platform}, {os.cpu_count()} cores, medians of {args.runs} runs, times from process start")
        print(f"empty window : first frame {m['empty_frame']:.1f} ms, RSS {m['empty_rss']:.1f} MiB, "
              f"CPU to exit {m['empty_cpu']:.0f} ms")
        print(f"app          : window frame {m['app_window_frame']:.1f} ms, first app frame {m['app_frame']:.1f} ms "
              f"({m['app_frame'] / m['empty_frame']:.2f}x, budget 2x), home with grid {m['app_ready']:.1f} ms "
              f"({m['app_ready'] / m['empty_frame']:.2f}x, budget 3x), RSS then {m['app_rss']:.1f} MiB "
              f"({m['app_rss'] / m['empty_rss']:.2f}x, budget 1.6x)")
        print(f"               steps: app entered {m['app_start']:.1f} ms, session restored {m['app_restored']:.1f} ms, "
              f"root built {m['app_root_built']:.1f} ms")
        print(f"               CPU to home {m['app_cpu']:.0f} ms, peak tree RSS {m['app_tree_rss']:.1f} MiB, "
              f"PSS {m['app_tree_pss']:.1f} MiB")
        if chromium:
            print(f"chromium     : page shown and exited {m['chr_wall']:.0f} ms, CPU {m['chr_cpu']:.0f} ms, "
                  f"peak tree RSS {m['chr_tree_rss']:.1f} MiB, PSS {m['chr_tree_pss']:.1f} MiB")
            print(f"app / chromium: CPU {m['app_cpu'] / m['chr_cpu']:.2f}x, tree RSS "
                  f"{m['app_tree_rss'] / m['chr_tree_rss']:.2f}x, tree PSS {m['app_tree_pss'] / m['chr_tree_pss']:.2f}x "
                  f"(budget 0.33x)")
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
