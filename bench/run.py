#!/usr/bin/env python3
"""Measures Tendro where its users wait: start-up, the search press with many shops, page
loading, memory of the whole process tree, and the address builder. Prints one table and
writes it into bench/RESULTS.md.

Run through scripts/bench, which builds the Release binaries first. Every program measured
here runs in a network namespace of its own that holds only the loopback interface (when the
machine allows one), and reaches its pages through the local server, which is also its proxy.
A slow figure is reported, never turned into a failure.
"""

import argparse
import datetime
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
KEYWORD = "MP3 播放器"
CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE_SIZE_KB = os.sysconf("SC_PAGE_SIZE") // 1024

# A run during which other work on the machine took more than this many cores is repeated.
FOREIGN_LOAD_LIMIT = 0.30
# Before each run the machine must be this quiet (cores busy with other work), or we wait.
QUIET_LOAD = 0.15
QUIET_WAIT_S = 60
SETTLE_S = 3.0
# The price overview reads the pages once they have loaded; a second memory reading, this long
# after the first, shows what its reading leaves behind once the engine has tidied up.
LATER_S = 12.0


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


# ----------------------------------------------------------------------------------------
# Processes, CPU and memory from /proc

def read_stat(pid):
    """(ppid, cpu ticks including reaped children) of a process, or None."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    fields = text[text.rindex(")") + 2:].split()
    # fields[0] is the state (field 3); utime..cstime are fields 14..17.
    ppid = int(fields[1])
    ticks = sum(int(fields[i]) for i in range(11, 15))
    return ppid, ticks


def process_tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        stat = read_stat(int(entry))
        if stat:
            children.setdefault(stat[0], []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        if read_stat(pid) is None:
            continue
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def tree_cpu_ticks(pids):
    total = 0
    for pid in pids:
        stat = read_stat(pid)
        if stat:
            total += stat[1]
    return total


def tree_memory(pids):
    """Summed PSS and RSS in KiB of the processes, and how many were read."""
    pss = rss = count = 0
    for pid in pids:
        try:
            text = Path(f"/proc/{pid}/smaps_rollup").read_text()
        except OSError:
            continue
        count += 1
        for line in text.splitlines():
            if line.startswith("Pss:"):
                pss += int(line.split()[1])
            elif line.startswith("Rss:"):
                rss += int(line.split()[1])
    return pss, rss, count


def niced_and_stolen_ticks():
    """CPU time of work at lowered priority, and time the hypervisor gave to other machines."""
    with open("/proc/stat") as f:
        fields = [int(x) for x in f.readline().split()[1:]]
    return fields[1], fields[7]


def system_busy_ticks():
    """CPU time the machine spent on work at normal priority. Work that other users lowered
    with nice (builds, fuzzers) yields to the measured programs and is left out."""
    with open("/proc/stat") as f:
        fields = [int(x) for x in f.readline().split()[1:]]
    # user nice system idle iowait irq softirq steal
    return fields[0] + fields[2] + fields[5] + fields[6]


class LoadMeter:
    """How many cores other work at normal priority kept busy while we measured."""

    def __init__(self, own_pids_fn):
        self.own_pids_fn = own_pids_fn

    def start(self):
        self.t = time.monotonic()
        self.busy = system_busy_ticks()
        self.own = tree_cpu_ticks(self.own_pids_fn())

    def foreign_cores(self, extra_own_ticks=0):
        elapsed = time.monotonic() - self.t
        busy = system_busy_ticks() - self.busy
        own = tree_cpu_ticks(self.own_pids_fn()) - self.own + extra_own_ticks
        return max(0.0, (busy - own) / CLK_TCK / max(elapsed, 1e-3))


def wait_for_quiet(meter, limit):
    """Waits (up to `limit` seconds) until other work leaves the machine nearly idle."""
    waited = 0.0
    while True:
        meter.start()
        time.sleep(1.0)
        load = meter.foreign_cores()
        if load <= QUIET_LOAD or waited >= limit:
            return load, waited
        time.sleep(2.0)
        waited += 3.0


# ----------------------------------------------------------------------------------------
# The local server

class Server:
    def __init__(self, build):
        self.proc = subprocess.Popen([str(build / "bench" / "tendro_benchserver"), KEYWORD],
                                     stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self.shops = []
        self.beacons = []
        self.lock = threading.Lock()
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            if line.startswith("PORT "):
                self.port = int(line.split()[1])
            elif line.startswith("SHOP\t"):
                _, row, url, name, page, extra, alias = line.split("\t")
                self.shops.append({"row": int(row), "url": url, "name": name,
                                   "page": int(page), "resources": int(extra), "alias": alias})
            elif line == "READY":
                break
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "BEACON":
                with self.lock:
                    self.beacons.append((int(parts[1]), parts[2]))

    def beacons_since(self, t0):
        with self.lock:
            return [b for b in self.beacons if b[0] >= t0]

    @property
    def proxy(self):
        return f"http://127.0.0.1:{self.port}"

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


# ----------------------------------------------------------------------------------------
# Display

class Display:
    """Xvfb with the xcb platform when installed, else Qt's offscreen platform."""

    def __init__(self, wanted):
        self.proc = None
        self.kind = "offscreen"
        if wanted in ("auto", "xcb") and shutil.which("Xvfb"):
            r, w = os.pipe()
            self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                                          "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(w)
            number = b""
            while not number.endswith(b"\n"):
                chunk = os.read(r, 16)
                if not chunk:
                    break
                number += chunk
            os.close(r)
            if number.strip():
                self.display = ":" + number.decode().strip()
                self.kind = "xcb"
            else:
                self.proc.kill()
                self.proc = None
        elif wanted == "xcb":
            log("Xvfb is not installed: measuring on the offscreen platform")

    def env(self):
        if self.kind == "xcb":
            return {"QT_QPA_PLATFORM": "xcb", "DISPLAY": self.display}
        return {"QT_QPA_PLATFORM": "offscreen"}

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(10)


# ----------------------------------------------------------------------------------------
# One measured run of one program

class Run:
    def __init__(self, argv, env, log_path=None):
        self.argv = argv
        self.env = env
        self.log_path = log_path
        self.events = {}
        self.cpu = {}  # CPU time of the logging thread at each event
        self.loaded = []
        self.proc = None

    def start(self):
        self.t0 = time.monotonic_ns()
        self.proc = subprocess.Popen(self.argv, env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)

    def read_log(self):
        if not self.log_path or not os.path.exists(self.log_path):
            return
        self.loaded = []
        with open(self.log_path) as f:
            for line in f:
                parts = line.split()
                if len(parts) < 3:
                    continue
                t, cpu, name = int(parts[0]), int(parts[1]), parts[2]
                if name == "loaded":
                    self.loaded.append((t, parts[4] == "ok"))
                elif name == "ui-stall-ms":
                    self.events[name] = float(parts[3])
                else:
                    self.events.setdefault(name, t)
                    self.cpu.setdefault(name, cpu)

    def ms(self, name, since=None):
        if name not in self.events:
            return None
        base = self.t0 if since is None else self.events.get(since)
        return None if base is None else (self.events[name] - base) / 1e6

    def wait_for(self, predicate, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.read_log()
            if predicate():
                return True
            if self.proc.poll() is not None:
                return False
            time.sleep(0.01)
        return False

    def tree(self):
        return process_tree(self.proc.pid)

    def stop(self):
        if self.proc is None or self.proc.poll() is not None:
            return
        pids = self.tree()
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(15)
        except subprocess.TimeoutExpired:
            pass
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            pass


# ----------------------------------------------------------------------------------------
# The bench

class Bench:
    def __init__(self, args):
        self.args = args
        self.build = Path(args.build).resolve()
        self.tmp = Path(tempfile.mkdtemp(prefix="tendro-bench-"))
        self.server = Server(self.build)
        self.display = Display(args.platform)
        self.meter = LoadMeter(self.own_pids)
        self.chromium = shutil.which("chromium") if args.chromium else None
        self.loads = []  # foreign load of every kept run
        self.current = None  # the run under way

    def own_pids(self):
        pids = [os.getpid(), self.server.proc.pid]
        if self.display.proc:
            pids.append(self.display.proc.pid)
        return pids

    def close(self):
        if self.current:
            self.current.stop()
        self.server.stop()
        self.display.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def base_env(self, limit=None):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("QT_") and k not in ("DISPLAY", "WAYLAND_DISPLAY", "TENDRO_BENCH_LOG",
                                                        "QTWEBENGINE_CHROMIUM_FLAGS", "TENDRO_HOME")}
        env.update(self.display.env())
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        flags = f"--disable-gpu --proxy-server={self.server.proxy}"
        if limit is not None:
            flags += f" --renderer-process-limit={limit}"
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = flags
        return env

    def new_home(self, name):
        home = Path(tempfile.mkdtemp(prefix=name + "-", dir=self.tmp))
        # The ad strip stays off: it would ask the maker's server for a page.
        (home / "tq4m.ini").write_bytes(b"[AD]\r\nAD=0\r\n")
        return home

    def measured(self, make_run, until, timeout, settle=False, later=0.0):
        """Runs a program until `until` holds; repeats it while other work disturbed it."""
        best = None
        for attempt in range(3):
            quiet, waited = wait_for_quiet(self.meter, self.args.quiet_wait)
            run = make_run()
            self.current = run
            run.quiet_before = quiet
            run.waited = waited
            own_before = tree_cpu_ticks(self.own_pids())
            busy_before = system_busy_ticks()
            niced_before, stolen_before = niced_and_stolen_ticks()
            t_start = time.monotonic()
            run.start()
            ok = run.wait_for(lambda: until(run), timeout)
            run.ok = ok
            if ok and settle:
                time.sleep(SETTLE_S)
            pids = run.tree() if run.proc.poll() is None else []
            run.pss, run.rss, run.nproc = tree_memory(pids)
            run_ticks = tree_cpu_ticks(pids)
            run.tree_cpu = run_ticks / CLK_TCK * 1000
            elapsed = time.monotonic() - t_start
            busy = system_busy_ticks() - busy_before
            own = tree_cpu_ticks(self.own_pids()) - own_before + run_ticks
            run.foreign = max(0.0, (busy - own) / CLK_TCK / elapsed)
            niced, stolen = niced_and_stolen_ticks()
            run.niced = (niced - niced_before) / CLK_TCK / elapsed
            run.stolen = (stolen - stolen_before) / CLK_TCK / elapsed
            # Taken after the load figures, so the wait counts in none of them.
            run.pss_later = None
            if ok and later and run.proc.poll() is None:
                time.sleep(later)
                run.pss_later = tree_memory(run.tree())[0]
            run.read_log()
            run.stop()
            self.current = None
            if best is None or (not run.ok, run.foreign) < (not best.ok, best.foreign):
                best = run
            if ok and run.foreign <= FOREIGN_LOAD_LIMIT:
                break
            log(f"    run repeated: other work took {run.foreign:.2f} cores" if ok else "    run timed out")
        self.loads.append((best.foreign, best.niced, best.stolen))
        return best

    # -- start-up ------------------------------------------------------------------------

    def startup(self):
        runs = self.args.startup_runs
        homes = {"tendro": self.new_home("startup")}
        results = {"tendro": [], "floor": []}

        def make(kind):
            log_path = self.tmp / f"{kind}-{time.monotonic_ns()}.log"
            env = self.base_env()
            env["TENDRO_BENCH_LOG"] = str(log_path)
            if kind == "tendro":
                env["TENDRO_HOME"] = str(homes["tendro"])
                argv = [str(self.build / "tendro")]
            else:
                argv = [str(self.build / "bench" / "tendro_floor")]
            return Run(argv, env, log_path)

        # One run each first, not counted: it fills the page cache and creates the home.
        for i in range(runs + 1):
            for kind in ("tendro", "floor") if i % 2 == 0 else ("floor", "tendro"):
                run = self.measured(lambda: make(kind), lambda r: "idle" in r.events, 60)
                if i > 0 and run.ok:
                    painted_cpu = run.cpu["painted"] / 1e6 if "painted" in run.cpu else None
                    results[kind].append((run.ms("painted"), run.ms("idle"), run.ms("main"), painted_cpu))
                log(f"  start-up {kind}: painted {fmt(run.ms('painted'))} ms, idle {fmt(run.ms('idle'))} ms, "
                    f"other load {run.foreign:.2f}, niced {run.niced:.2f}, stolen {run.stolen:.2f}")
        return results

    # -- the search press ----------------------------------------------------------------

    def tendro_search(self, n, limit=None, overview=None):
        shops = self.server.shops[:n]

        def make():
            log_path = self.tmp / f"search-{time.monotonic_ns()}.log"
            env = self.base_env(limit)
            if overview is not None:
                # The price overview reads every page's offers; "0" starts the program without it.
                env["TENDRO_PRICE_OVERVIEW"] = "1" if overview else "0"
            env["TENDRO_BENCH_LOG"] = str(log_path)
            env["TENDRO_HOME"] = str(self.new_home("search"))
            argv = [str(self.build / "tendro")]
            for shop in shops:
                argv += ["--shop", shop["name"]]
            argv += ["--", KEYWORD]
            return Run(argv, env, log_path)

        return self.measured(make, lambda r: "loaded-all" in r.events, 180, settle=True,
                             later=LATER_S if overview is not None else 0.0)

    def floor_search(self, n, limit=None):
        shops = self.server.shops[:n]

        def make():
            log_path = self.tmp / f"floor-{time.monotonic_ns()}.log"
            env = self.base_env(limit)
            env["TENDRO_BENCH_LOG"] = str(log_path)
            argv = [str(self.build / "bench" / "tendro_floor")] + [s["url"] for s in shops]
            return Run(argv, env, log_path)

        return self.measured(make, lambda r: "loaded-all" in r.events, 180, settle=True)

    def chromium_search(self, n):
        shops = self.server.shops[:n]
        # The same pages on hosts that are not on the browser's built-in HTTPS-only list.
        hosts = {s["alias"].split("/")[2] for s in shops}

        def make():
            profile = tempfile.mkdtemp(prefix="chromium-", dir=self.tmp)
            env = self.base_env()
            argv = [self.chromium, "--no-sandbox", f"--user-data-dir={profile}", "--no-first-run",
                    "--no-default-browser-check", "--disable-gpu", f"--proxy-server={self.server.proxy}",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--disable-default-apps", "--password-store=basic", "--window-size=831,619",
                    # This server speaks plain HTTP only: no attempt at HTTPS first.
                    "--disable-features=HttpsUpgrades"]
            if self.display.kind != "xcb":
                argv.append("--headless=new")
            return Run(argv + [s["alias"] for s in shops], env)

        def all_beacons(run):
            got = {h for _, h in self.server.beacons_since(run.t0)}
            if hosts <= got:
                run.events["loaded-all"] = max(t for t, h in self.server.beacons_since(run.t0) if h in hosts)
                return True
            return False

        return self.measured(make, all_beacons, 180, settle=True)

    def search_row(self, kind, n, limit=None, overview=None):
        runs = []
        for _ in range(self.args.search_runs):
            if kind == "tendro":
                run = self.tendro_search(n, limit, overview)
            elif kind == "floor":
                run = self.floor_search(n, limit)
            else:
                run = self.chromium_search(n)
            beacons = len({h for _, h in self.server.beacons_since(run.t0)})
            failed = sum(1 for _, ok in run.loaded if not ok)
            entry = {
                "ok": run.ok,
                "launch": run.ms("launch-end", "launch-start"),
                "launch_cpu": ((run.cpu["launch-end"] - run.cpu["launch-start"]) / 1e6
                               if "launch-end" in run.cpu and "launch-start" in run.cpu else None),
                "loaded": run.ms("loaded-all"),
                "loaded_after_launch": run.ms("loaded-all", "launch-start"),
                "stall": run.events.get("ui-stall-ms"),
                "ui_cpu": ((run.cpu["loaded-all"] - run.cpu["launch-start"]) / 1e6
                           if "loaded-all" in run.cpu and "launch-start" in run.cpu else None),
                "pss": run.pss / 1024, "rss": run.rss / 1024, "nproc": run.nproc, "tree_cpu": run.tree_cpu,
                "pss_later": run.pss_later / 1024 if run.pss_later else None,
                "beacons": beacons, "failed": failed, "foreign": run.foreign,
            }
            runs.append(entry)
            log(f"  {kind} {n} shops" + (f" limit {limit}" if limit is not None else "") +
                f": launch {fmt(entry['launch'])} ms, loaded {fmt(entry['loaded'])} ms, "
                f"PSS {entry['pss']:.0f} MiB, {entry['nproc']} processes, other load {run.foreign:.2f}, "
                f"niced {run.niced:.2f}, stolen {run.stolen:.2f}")
        return runs

    # -- the address builder -------------------------------------------------------------

    def addresses(self):
        exe = self.build / "bench" / "bench_addresses"
        if not exe.exists():
            return None
        quiet, _ = wait_for_quiet(self.meter, self.args.quiet_wait)
        out = subprocess.run([str(exe), "--benchmark_format=json", "--benchmark_repetitions=5",
                              "--benchmark_report_aggregates_only=true"],
                             capture_output=True, text=True, check=True).stdout
        result = {}
        for b in json.loads(out)["benchmarks"]:
            if b.get("aggregate_name") != "median":
                continue
            name = b["run_name"]
            ns = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
            if name.startswith("SearchAddressAllShops"):
                ns /= len(self.server.shops)
                name = "all 38 shops, per address"
            result[name] = ns
        return result


    def ledger(self):
        """The purchase records with 20,000 purchases: bench_ledger prints a Markdown table of
        its steps; the medians of the three steps with a goal are taken from it."""
        exe = self.build / "bench" / "bench_ledger"
        if not exe.exists():
            return None
        wait_for_quiet(self.meter, self.args.quiet_wait)
        env = dict(self.base_env())
        text = subprocess.run([str(exe)], capture_output=True, text=True, check=True, env=env,
                              timeout=600).stdout
        medians = {}
        for line in text.splitlines():
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 3 and cells[1].endswith(" ms"):
                medians[cells[0]] = float(cells[1][:-3])
        starts = {"open": "Opening 我的网购", "switch": "Switching", "statistics": "Statistics page"}
        found = {step: next((v for k, v in medians.items() if k.startswith(prefix)), None)
                 for step, prefix in starts.items()}
        return {"text": text, "goals": found}


# ----------------------------------------------------------------------------------------
# Figures and the table

def fmt(v, digits=0):
    return "—" if v is None else f"{v:.{digits}f}"


def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def summarize(runs):
    keys = ("launch", "launch_cpu", "loaded", "loaded_after_launch", "stall", "ui_cpu", "tree_cpu", "pss", "pss_later",
            "rss", "nproc", "beacons", "failed", "foreign")
    out = {k: med([r[k] for r in runs if r["ok"]]) for k in keys}
    out["runs"] = sum(1 for r in runs if r["ok"])
    return out


def machine_text(display, chromium):
    cpu = "unknown"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    mem_kb = int(Path("/proc/meminfo").read_text().split()[1])
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6webenginecore6"],
                        capture_output=True, text=True).stdout or "unknown"
    lines = [f"{os.cpu_count()} cores ({cpu}), {mem_kb / 1048576:.0f} GiB RAM, Linux {platform.release()}",
             f"Qt WebEngine {qt}; platform: {display}"]
    if chromium:
        version = subprocess.run([chromium, "--version"], capture_output=True, text=True).stdout.strip()
        lines.append(version)
    return lines


def render(bench, report):
    L = []
    today = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    L.append(f"Run of {today}. Machine: " + "; ".join(report["machine"]) + ".")
    loads = list(zip(*bench.loads)) or [[], [], []]
    L.append(f"Network: {report['network']}. Load from other work while measuring, in cores (median / highest of "
             f"the kept runs): at normal priority {fmt(med(loads[0]), 2)} / {fmt(max(loads[0], default=None), 2)}, "
             f"niced (other agents' builds and fuzzers) "
             f"{fmt(med(loads[1]), 2)} / {fmt(max(loads[1], default=None), 2)}, stolen by the hypervisor "
             f"{fmt(med(loads[2]), 2)} / {fmt(max(loads[2], default=None), 2)}. A run with more than "
             f"{FOREIGN_LOAD_LIMIT} cores of other normal-priority work was repeated (best of 3 kept).")
    L.append("")
    s = report.get("startup")
    if s:
        L.append(f"Start-up, from process start (medians of {s['runs']} alternating runs each):")
        L.append("")
        L.append("| Program | Window painted | First idle | main() reached | UI-thread CPU until painted |")
        L.append("|---|---|---|---|---|")
        for label, v in (("Tendro", s["tendro"]), ("Floor: one window, one view, blank page", s["floor"])):
            L.append(f"| {label} | {fmt(v[0])} ms | {fmt(v[1])} ms | {fmt(v[2])} ms | {fmt(v[3])} ms |")
        L.append(f"| Ratio Tendro / floor | {fmt(s['ratio_painted'], 2)} | {fmt(s['ratio_idle'], 2)} | | |")
        L.append("")
    rows = report.get("search")
    if rows:
        L.append(f"The search press, pages of about {report['page_kb']:.0f} KB (+{report['extra_kb']:.0f} KB of "
                 f"pictures and script) each on its own host, medians of {bench.args.search_runs} runs; memory "
                 f"{SETTLE_S:.0f} s after the last page loaded:")
        L.append("")
        L.append("| Program | Shops | Launch on UI thread (its CPU) | All loaded (from process start) | from launch | "
                 "UI-thread CPU, launch to all loaded | CPU of all its processes, to the memory reading | "
                 "Longest UI stall while loading | "
                 "PSS | RSS | Processes |")
        L.append("|---|---|---|---|---|---|---|---|---|---|---|")
        for label, n, v in rows:
            L.append(f"| {label} | {n} | {fmt(v['launch'], 1)} ms ({fmt(v['launch_cpu'], 1)} ms) | {fmt(v['loaded'] / 1000 if v['loaded'] else None, 2)} s | "
                     f"{fmt(v['loaded_after_launch'] / 1000 if v['loaded_after_launch'] else None, 2)} s | "
                     f"{fmt(v['ui_cpu'])} ms | {fmt(v['tree_cpu'] / 1000 if v['tree_cpu'] else None, 1)} s | {fmt(v['stall'])} ms | {fmt(v['pss'])} MiB | {fmt(v['rss'])} MiB | "
                     f"{fmt(v['nproc'])} |")
        L.append("")
        growth = report.get("growth")
        if growth:
            L.append("Memory per extra tab (PSS): " + "; ".join(growth) + ".")
            L.append("")
    sweep = report.get("sweep")
    if sweep:
        L.append("Renderer-process limit, Tendro with 38 shops (the limit given through QTWEBENGINE_CHROMIUM_FLAGS; "
                 "0 is the engine's own default):")
        L.append("")
        L.append("| Limit | All loaded | Launch (its CPU) | Longest UI stall | PSS | RSS | Processes | Tabs per renderer |")
        L.append("|---|---|---|---|---|---|---|---|")
        for limit, v in sweep:
            per = 38 / limit if limit else 1
            L.append(f"| {limit or 'default'} | {fmt(v['loaded'] / 1000 if v['loaded'] else None, 2)} s | "
                     f"{fmt(v['launch'], 1)} ms ({fmt(v['launch_cpu'], 1)} ms) | {fmt(v['stall'])} ms | {fmt(v['pss'])} MiB | {fmt(v['rss'])} MiB | "
                     f"{fmt(v['nproc'])} | {per:.1f} |")
        L.append("")
    a = report.get("addresses")
    if a:
        L.append("The address builder, `SearchAddress` for \"MP3 播放器\" (Google Benchmark, median of 5):")
        L.append("")
        L.append("| Case | Time per address |")
        L.append("|---|---|")
        names = {"SearchAddressOneShop/6": "GBK row (6)", "SearchAddressOneShop/0": "UTF-8 row (0)",
                 "SearchAddressOneShop/8": "listing \"2URL\" (8)", "SearchAddressOneShop/18": "listing \"1URL\" (18)"}
        for name, ns in a.items():
            L.append(f"| {names.get(name, name)} | {ns / 1000:.2f} µs |")
        L.append("")
    ledger = report.get("ledger")
    if ledger:
        L.append("我的网购 with a generated database (`bench/ledger/bench_ledger`), each step with the drawing "
                 "it asks for:")
        L.append("")
        L.append(ledger["text"].strip())
        L.append("")
    goals = report.get("goals")
    if goals:
        L.append("Goals:")
        L.append("")
        for g in goals:
            L.append(f"- {g}")
        L.append("")
    return "\n".join(L)


# The renderer-process limit the program gives the engine (app/rendererlimit.cpp): the fair
# reference for loading is the floor with the same process model.
PROGRAM_RENDERER_LIMIT = 4
FLOOR_SAME_LIMIT = f"Floor, --renderer-process-limit={PROGRAM_RENDERER_LIMIT}"


def goal(text, value, ok):
    """One line of the goal list: what is asked, what was measured, met or missed."""
    if value is None:
        return f"{text}: not measured"
    return f"{text}: {value} — " + ("met" if ok else "missed")


def goals(report):
    out = []
    s = report.get("startup")
    if s and s["ratio_painted"]:
        r = s["ratio_painted"]
        out.append(goal("start-up to the window painted ≤ 1.10 × the floor program",
                        f"{r:.2f} × ({fmt(s['tendro'][0])} ms against {fmt(s['floor'][0])} ms)", r <= 1.10))
    rows = {(label, n): v for label, n, v in report.get("search", [])}
    t = rows.get(("Tendro", 38))
    if t:
        launch = t["launch"]
        out.append(goal("the search press, 38 shops, on the user-interface thread ≤ 50 ms",
                        None if launch is None else f"{launch:.1f} ms", launch is not None and launch <= 50))
        f = rows.get((FLOOR_SAME_LIMIT, 38))
        if f and t["loaded"] and f["loaded"]:
            r = t["loaded"] / f["loaded"]
            out.append(goal(f"all 38 pages loaded ≤ 1.05 × the floor program with the same renderer limit "
                            f"({PROGRAM_RENDERER_LIMIT})",
                            f"{r:.2f} × ({t['loaded'] / 1000:.2f} s against {f['loaded'] / 1000:.2f} s)", r <= 1.05))
        stall = t["stall"]
        out.append(goal("longest stall of the user-interface thread while 38 pages load ≤ 50 ms",
                        None if stall is None else f"{stall:.0f} ms", stall is not None and stall <= 50))
        c = rows.get(("Chromium", 38))
        if t["pss"]:
            ratio = t["pss"] / c["pss"] if c and c["pss"] else None
            value = f"{t['pss']:.0f} MiB" + (f", {ratio:.2f} × Chromium's {c['pss']:.0f} MiB" if ratio else "")
            out.append(goal("memory (PSS) with 38 loaded tabs ≤ 600 MiB and ≤ 0.6 × Chromium", value,
                            t["pss"] <= 600 and (ratio is None or ratio <= 0.6)))
    on, off = rows.get(("Tendro, price overview on", 38)), rows.get(("Tendro, price overview off", 38))
    if on and off and on["loaded"] and off["loaded"] and on["pss"] and off["pss"]:
        r_load, r_mem = on["loaded"] / off["loaded"], on["pss"] / off["pss"]
        later = ""
        if on.get("pss_later") and off.get("pss_later"):
            later = (f" ({on['pss_later'] / off['pss_later']:.2f} × for memory {SETTLE_S + LATER_S:.0f} s after "
                     f"the last page loaded: {on['pss_later']:.0f} MiB against {off['pss_later']:.0f} MiB)")
        out.append(goal("38 tabs with the price overview on: loading ≤ 1.05 × and memory ≤ 1.05 × with it off",
                        f"{r_load:.2f} × and {r_mem:.2f} ×{later}", r_load <= 1.05 and r_mem <= 1.05))
    ledger = report.get("ledger")
    if ledger:
        for step, label in (("open", "opening 我的网购"), ("switch", "switching shop"),
                            ("statistics", "the statistics page")):
            ms = ledger["goals"].get(step)
            out.append(goal(f"我的网购 with 20,000 purchases over 200 shops: {label} ≤ 300 ms",
                            None if ms is None else f"{ms:.1f} ms", ms is not None and ms <= 300))
    return out


def write_results(text, path):
    begin, end = "<!-- bench:begin -->", "<!-- bench:end -->"
    old = path.read_text() if path.exists() else "# Benchmark results\n\n" + begin + "\n" + end + "\n"
    if begin not in old:
        old += "\n" + begin + "\n" + end + "\n"
    head, rest = old.split(begin, 1)
    tail = rest.split(end, 1)[1] if end in rest else ""
    path.write_text(head + begin + "\n" + text + "\n" + end + tail)


# ----------------------------------------------------------------------------------------

def enter_loopback_namespace():
    """Re-runs this script inside a network namespace with nothing but loopback."""
    if os.environ.get("TENDRO_BENCH_NETNS"):
        return os.environ["TENDRO_BENCH_NETNS"]
    unshare = shutil.which("unshare")
    ip = shutil.which("ip")
    if not unshare or not ip:
        return None
    user = [] if os.geteuid() == 0 else ["--map-root-user"]
    probe = subprocess.run([unshare, "--net", *user, ip, "link", "set", "lo", "up"], capture_output=True)
    if probe.returncode != 0:
        return None
    env = dict(os.environ, TENDRO_BENCH_NETNS="a network namespace with only loopback")
    script = f'{ip} link set lo up && exec "$0" "$@"'
    os.execvpe(unshare, [unshare, "--net", *user, "sh", "-c", script, sys.executable, *sys.argv], env)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the Release build directory")
    parser.add_argument("--platform", choices=("auto", "xcb", "offscreen"), default="auto")
    parser.add_argument("--startup-runs", type=int, default=7)
    parser.add_argument("--search-runs", type=int, default=3)
    parser.add_argument("--only", default="startup,search,addresses,ledger,overview",
                        help="comma-separated parts: startup, search, addresses, ledger, overview, sweep")
    parser.add_argument("--sweep-limits", default="2,3,4,6,8,0",
                        help="renderer-process limits for the sweep part (0: the engine's default)")
    parser.add_argument("--quiet-wait", type=float, default=QUIET_WAIT_S,
                        help="longest wait before a run for other work on the machine to calm down (s)")
    parser.add_argument("--no-chromium", dest="chromium", action="store_false")
    parser.add_argument("--results", default=str(HERE / "RESULTS.md"), help="file to write; '-' for none")
    args = parser.parse_args()
    # Stopped from outside, the bench still ends the programs and the server it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    network = enter_loopback_namespace() or "the machine's own network (no namespace could be made)"
    parts = set(args.only.split(","))

    bench = Bench(args)
    report = {"network": network}
    try:
        report["machine"] = machine_text(bench.display.kind if bench.display.kind == "offscreen"
                                         else "xcb on Xvfb", bench.chromium)
        shops = bench.server.shops
        report["page_kb"] = statistics.mean(s["page"] for s in shops) / 1024
        report["extra_kb"] = statistics.mean(s["resources"] for s in shops) / 1024
        if "startup" in parts:
            log("start-up")
            res = bench.startup()
            t = [med([r[i] for r in res["tendro"]]) for i in range(4)]
            f = [med([r[i] for r in res["floor"]]) for i in range(4)]
            report["startup"] = {
                "runs": min(len(res["tendro"]), len(res["floor"])), "tendro": t, "floor": f,
                "ratio_painted": t[0] / f[0] if t[0] and f[0] else None,
                "ratio_idle": t[1] / f[1] if t[1] and f[1] else None,
            }
        rows = []
        if "search" in parts:
            log("search")
            for n in (1, 10):
                rows.append(("Tendro", n, summarize(bench.search_row("tendro", n))))
        if parts & {"search", "tendro38"}:
            rows.append(("Tendro", 38, summarize(bench.search_row("tendro", 38))))
        if parts & {"search", "floor38"}:
            rows.append(("Floor, one view per tab, defaults", 38, summarize(bench.search_row("floor", 38))))
            rows.append((FLOOR_SAME_LIMIT, 38, summarize(bench.search_row("floor", 38, PROGRAM_RENDERER_LIMIT))))
        if parts & {"search", "chromium38"} and bench.chromium:
            rows.append(("Chromium", 38, summarize(bench.search_row("chromium", 38))))
        if rows:
            report["search"] = rows
            t = {n: v for label, n, v in rows if label == "Tendro"}
            if all(n in t and t[n]["pss"] for n in (1, 10, 38)):
                report["growth"] = [f"1→10 shops {(t[10]['pss'] - t[1]['pss']) / 9:.1f} MiB",
                                    f"10→38 shops {(t[38]['pss'] - t[10]['pss']) / 28:.1f} MiB"]
        if "overview" in parts:
            log("price overview on and off")
            rows.append(("Tendro, price overview on", 38, summarize(bench.search_row("tendro", 38, overview=True))))
            rows.append(("Tendro, price overview off", 38, summarize(bench.search_row("tendro", 38, overview=False))))
            report["search"] = rows
        if "sweep" in parts:
            log("renderer-process limits")
            report["sweep"] = [(int(x), summarize(bench.search_row("tendro", 38, int(x))))
                               for x in args.sweep_limits.split(",")]
        if "addresses" in parts:
            log("address builder")
            report["addresses"] = bench.addresses()
        if "ledger" in parts:
            log("purchase records at scale")
            report["ledger"] = bench.ledger()
        report["goals"] = goals(report)
        text = render(bench, report)
    finally:
        bench.close()
    print(text)
    if args.results != "-":
        write_results(text, Path(args.results))


if __name__ == "__main__":
    main()
