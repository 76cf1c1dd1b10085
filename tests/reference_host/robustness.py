#!/usr/bin/env python3
"""pe-kv-host as a careless or hostile user runs it: robustness.py --host HOST GROUP...

Each case is a row: what the run is given (the design, the options, what is
at the output's path, the state of the standard streams, limits and
signals), the exit status it must end with, the message it must print, and
what it must leave in its folder, every name of it. Every row runs in a
folder of its own, made with mkdtemp, and nothing points the program at a
path outside it: devices are mknod copies made there, and the standard
output's links are links made there. Every message of every row is also
checked for raw control characters and for lines too long to read.

The groups: output, diagnostics, signals, input, texts (what a report
shows of a design's texts), memory (the sweep of address-space limits, and
a design of many long instance paths in the room of a few; not with
--sanitized: a sanitizer's shadow memory cannot run under a limit of the
address space) and progress (on a pseudo-terminal).

A row that needs a file system without unnamed temporary files (vfat, CIFS,
many FUSE ones) runs the program with --no-unnamed-files preloaded, which
makes open() refuse O_TMPFILE; a row for a user who is not root runs it as
nobody through setpriv. A row that needs a small, full or read-only file
system mounts a 64 KiB tmpfs on its own folder's `fs` inside a private
mount namespace (unshare), gone when the run ends; it is skipped when not
root or when the namespace is refused.
"""
import argparse
import dataclasses
import fcntl
import filecmp
import glob
import json
import os
import pty
import re
import resource
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
from typing import Callable, Dict, List, Optional, Union

HOST = ""
# The preloaded library that refuses O_TMPFILE.
NO_UNNAMED_FILES = ""
DESIGN = "design.json"
# A message line longer than this floods a terminal; the design errors cut
# what they echo to 64 characters.
LINE_LIMIT = 400
ROOT = os.geteuid() == 0
# The exit status of a run of the table whose every row was skipped.
SKIPPED = 77
EXTRA_DESCRIPTOR = 5
# The user and group that the rows for a user who is not root run as.
NOBODY = 65534

SMALL = '{"format_version": 1, "blocks": [{"instance": "top/a", "top_level_kind": 8809}]}'
# Two blocks: an element that annotate_power refuses, one that
# annotate_toggle_rate refuses with a debug message first, and a class that
# refuses its top-level kind (constructed first, so it stops a run at once).
FAILING = """{"format_version": 1, "blocks": [
    {"instance": "top/a/b/pair_0/ch_0", "top_level_kind": 8292,
     "sub_blocks": [{"kind": 8321}, {"kind": 8324}]},
    {"instance": "top/z", "top_level_kind": 8292, "class": "PE_KV_ZEB",
     "sub_blocks": [{"kind": 9514}]}]}"""


def blocks_design(count, instance="top/z{}"):
    blocks = [{"instance": instance.format(index), "top_level_kind": 8809}
              for index in range(count)]
    return json.dumps({"format_version": 1, "blocks": blocks})


# A report of about 350 KiB as text: larger than a pipe's buffer and than
# the file-size limit of the rows that need the report cut short.
MANY = blocks_design(1500)

# What is left in the folder, by relative path: the text of a regular file,
# one of these kinds, or the report of the row's design and report options.
REPORT = "<the report>"
CHARACTER_DEVICE = "<character device>"
FIFO = "<fifo>"
SOCKET = "<socket>"
FOLDER = "<folder>"


@dataclasses.dataclass
class LINK:
    target: str


@dataclasses.dataclass
class MATCH:
    """A text that re.search finds the pattern in."""
    pattern: str


@dataclasses.dataclass
class FILE:
    """A regular file with its text, and optionally its mode and owner."""
    text: Union[str, bytes]
    mode: Optional[int] = None
    owner: Optional[tuple] = None


@dataclasses.dataclass
class CASE:
    name: str
    group: str
    args: List[str] = dataclasses.field(default_factory=list)
    status: int = 0
    # re.search over the standard error; None checks nothing, "" wants it empty.
    message: Optional[str] = ""
    # The design's text, written as design.json, or None when `setup` puts
    # something else at the design's path.
    design: Optional[Union[str, bytes]] = SMALL
    design_path: str = DESIGN
    # The options that shape the report, which its reference copy is written with.
    report_args: List[str] = dataclasses.field(default_factory=list)
    # Everything in the folder afterwards, the design included.
    left: Optional[Dict[str, object]] = None
    # What the standard output must hold: a text, REPORT, a MATCH, or None
    # for anything.
    stdout: Optional[str] = ""
    # "pipe", "closed", "full" (a copy of the full device), "broken" (a pipe
    # whose reader has gone) or "append:NAME" (a file of the folder opened
    # for appending).
    stdout_kind: str = "pipe"
    stderr_kind: str = "pipe"
    setup: Optional[Callable[[str], None]] = None
    # Runs the program instead of the plain run: given the case, the folder,
    # a folder for the streams' devices and the command, returns the status,
    # the standard output and error, and the faults that it saw itself.
    driver: Optional[Callable] = None
    limits: Dict[int, int] = dataclasses.field(default_factory=dict)
    # A file of the folder that the program gets open for appending as
    # descriptor EXTRA_DESCRIPTOR.
    extra_file: Optional[str] = None
    # Run as a user who is not root, whoever runs the table: root may write
    # where a user may not.
    as_user: bool = False
    # Run on what seems a file system without unnamed temporary files.
    no_unnamed_files: bool = False
    # Added to the environment; "{folder}" stands for the row's folder.
    env: Dict[str, str] = dataclasses.field(default_factory=dict)
    # The options that the report of REPORT is written with, when they are
    # not `report_args`: another spelling of the same options.
    reference_args: Optional[List[str]] = None


class SKIP(Exception):
    """The row cannot run here."""


def mknod(path, major, minor):
    try:
        os.mknod(path, 0o600 | stat.S_IFCHR, os.makedev(major, minor))
    except PermissionError as error:
        raise SKIP("making a device node needs privileges") from error


def make_null(folder, name="null"):
    mknod(os.path.join(folder, name), 1, 3)


def make_full(folder, name="full"):
    mknod(os.path.join(folder, name), 1, 7)


def write(folder, name, text, mode=None):
    path = os.path.join(folder, name)
    with open(path, "wb") as out:
        out.write(text.encode() if isinstance(text, str) else text)
    if mode is not None:
        os.chmod(path, mode)


def symlink(folder, name, target):
    os.symlink(target, os.path.join(folder, name))


# The flags of a file (chattr), from linux/fs.h.
FS_IOC_GETFLAGS = 0x80086601
FS_IOC_SETFLAGS = 0x40086602
FS_IMMUTABLE_FL = 0x10
FS_APPEND_FL = 0x20


def set_file_flags(path, flags, quiet=False):
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW)
    except OSError:
        if quiet:
            return
        raise
    try:
        fcntl.ioctl(descriptor, FS_IOC_SETFLAGS, struct.pack("l", flags))
    except OSError as error:
        if not quiet:
            raise SKIP(f"the file system keeps no file flags: {error}") from error
    finally:
        os.close(descriptor)


# --- running -----------------------------------------------------------


def environment(case, folder):
    env = dict(os.environ)
    env.update({name: value.replace("{folder}", folder) for name, value in case.env.items()})
    if case.no_unnamed_files:
        if not NO_UNNAMED_FILES:
            raise SKIP("needs --no-unnamed-files")
        env["LD_PRELOAD"] = NO_UNNAMED_FILES
        # A sanitizer's runtime would otherwise refuse to come after it.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""),
                                                     "verify_asan_link_order=0"]))
    return env


def stream(kind, folder, side, name):
    """The file object for a standard stream of the kind, and whether to
    close the descriptor in the child."""
    if kind == "pipe":
        return subprocess.PIPE, False
    if kind == "closed":
        return subprocess.DEVNULL, True
    if kind == "full":
        path = os.path.join(side, name + ".full")
        if not os.path.exists(path):
            make_full(side, name + ".full")
        return open(path, "wb"), False
    if kind == "broken":
        reader, writer = os.pipe()
        os.close(reader)
        return writer, False
    if kind.startswith("append:"):
        return open(os.path.join(folder, kind[len("append:"):]), "ab"), False
    raise ValueError(kind)


def preexec(limits, closed, default_signals=(), extra=None):
    def child():
        if extra is not None:
            os.dup2(extra, EXTRA_DESCRIPTOR, inheritable=True)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        for limit, value in limits.items():
            resource.setrlimit(limit, (value, value))
        for number in default_signals:
            signal.signal(number, signal.SIG_DFL)
        for descriptor in closed:
            os.close(descriptor)
    return child


def run_plain(case, folder, side, command, timeout=60):
    out, close_out = stream(case.stdout_kind, folder, side, "stdout")
    err, close_err = stream(case.stderr_kind, folder, side, "stderr")
    closed = [fd for fd, close in ((1, close_out), (2, close_err)) if close]
    extra = None
    if case.extra_file:
        extra = os.open(os.path.join(folder, case.extra_file), os.O_WRONLY | os.O_APPEND)
    try:
        child = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
                               stderr=err, timeout=timeout, close_fds=extra is None,
                               env=environment(case, folder),
                               preexec_fn=preexec(case.limits, closed, extra=extra))
    finally:
        if extra is not None:
            os.close(extra)
        for handle in (out, err):
            if isinstance(handle, int) and handle >= 0:
                os.close(handle)
            elif hasattr(handle, "close"):
                handle.close()
    return (child.returncode, (child.stdout or b"").decode("utf-8", "replace"),
            (child.stderr or b"").decode("utf-8", "replace"), [])


_REPORTS = {}


def reference_report(design, report_args, name=DESIGN):
    """The report of `design` as a clean run to the standard output writes it,
    the design given by `name` (which the report's heading shows)."""
    key = (design, tuple(report_args), name)
    if key not in _REPORTS:
        folder = tempfile.mkdtemp(prefix="pe-kv-robustness-reference.")
        try:
            write(folder, name, design)
            child = subprocess.run([HOST, name] + report_args, cwd=folder,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            if child.returncode not in (0, 3) or not child.stdout:
                raise RuntimeError(f"no reference report: {child.stderr.decode()}")
            _REPORTS[key] = child.stdout.decode("utf-8", "replace")
        finally:
            shutil.rmtree(folder)
    return _REPORTS[key]


# --- checking ----------------------------------------------------------


def describe(path):
    status = os.lstat(path)
    if stat.S_ISLNK(status.st_mode):
        return LINK(os.readlink(path))
    if stat.S_ISCHR(status.st_mode):
        return CHARACTER_DEVICE
    if stat.S_ISFIFO(status.st_mode):
        return FIFO
    if stat.S_ISSOCK(status.st_mode):
        return SOCKET
    if stat.S_ISDIR(status.st_mode):
        return FOLDER
    with open(path, "rb") as text:
        return FILE(text.read().decode("utf-8", "replace"), status.st_mode & 0o7777,
                    (status.st_uid, status.st_gid))


def contents(folder):
    found = {}
    for at, folders, files in os.walk(folder, followlinks=False):
        for name in folders + files:
            path = os.path.join(at, name)
            found[os.path.relpath(path, folder)] = describe(path)
    return found


def left_faults(case, folder, report):
    expected = case.left if case.left is not None else {}
    if case.design is not None and case.design_path == DESIGN:
        expected = {DESIGN: case.design if isinstance(case.design, str) else None, **expected}
    found = contents(folder)
    faults = []
    if sorted(found) != sorted(expected):
        faults.append(f"left {sorted(found)}, expected {sorted(expected)}")
    for name, want in expected.items():
        have = found.get(name)
        if have is None or want is None:
            continue
        if want == REPORT:
            want = FILE(report)
        if isinstance(want, str) and not want.startswith("<"):
            want = FILE(want)
        if isinstance(want, FILE):
            if report is not None:
                want = dataclasses.replace(want, text=want.text.replace(REPORT, report))
            if not isinstance(have, FILE):
                faults.append(f"{name}: {have}, expected a regular file")
                continue
            if want.text != have.text:
                faults.append(f"{name}: holds {have.text[:120]!r}..., "
                              f"expected {want.text[:120]!r}...")
            if want.mode is not None and want.mode != have.mode:
                faults.append(f"{name}: mode {have.mode:o}, expected {want.mode:o}")
            if want.owner is not None and want.owner != have.owner:
                faults.append(f"{name}: owner {have.owner}, expected {want.owner}")
        elif want != have:
            faults.append(f"{name}: {have}, expected {want}")
    return faults


# Control characters, and those that hide themselves or reorder the text
# around them (bidirectional overrides, zero-width characters, separators).
CONTROL = re.compile("[\x00-\x09\x0b-\x1f\x7f\x80-\x9f\u061c\u180e\u200b-\u200f"
                     "\u2028-\u202e\u2060-\u2064\u2066-\u2069\ufeff]")


def message_faults(case, stderr):
    faults = []
    if case.message == "" and stderr:
        faults.append(f"printed {stderr[:300]!r}")
    elif case.message and not re.search(case.message, stderr):
        faults.append(f"message {stderr[:600]!r} does not match {case.message!r}")
    if case.group != "progress":
        if CONTROL.search(stderr):
            faults.append(f"a raw control character in {stderr[:300]!r}")
        for line in stderr.splitlines():
            if len(line) > LINE_LIMIT:
                faults.append(f"a message line of {len(line)} characters")
    return faults


def run_case(case):
    folder = tempfile.mkdtemp(prefix="pe-kv-robustness.")
    side = tempfile.mkdtemp(prefix="pe-kv-robustness-streams.")
    try:
        return check_case(case, folder, side), None
    except SKIP as skip:
        return None, str(skip)
    finally:
        # A folder that a row made unwritable is made writable to be removed,
        # and a file that it made immutable or append-only is freed.
        for at, folders, files in os.walk(folder):
            for name in folders:
                os.chmod(os.path.join(at, name), 0o700)
            for name in files:
                set_file_flags(os.path.join(at, name), 0, quiet=True)
        shutil.rmtree(folder)
        shutil.rmtree(side)


def check_case(case, folder, side):
    if case.design is not None:
        write(folder, DESIGN, case.design)
    if case.setup:
        case.setup(folder)
    command = [HOST, case.design_path] + case.report_args + case.args
    if case.as_user and ROOT:
        if not shutil.which("setpriv"):
            raise SKIP("running as another user needs setpriv")
        # The user may pass through the row's folder and read the design.
        os.chmod(folder, 0o711)
        command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                   *command]
    driver = case.driver or run_plain
    try:
        status, stdout, stderr, faults = driver(case, folder, side, command)
    except subprocess.TimeoutExpired as expired:
        return [f"did not end within {expired.timeout} s"]
    needs_report = case.stdout == REPORT or any(
        want == REPORT or (isinstance(want, FILE) and REPORT in want.text)
        for want in (case.left or {}).values())
    reference_args = case.report_args if case.reference_args is None else case.reference_args
    report = reference_report(case.design, reference_args, case.design_path) if needs_report else None
    if status != case.status:
        faults.append(f"status {status}, expected {case.status}")
    faults += message_faults(case, stderr)
    if isinstance(case.stdout, MATCH):
        if not re.search(case.stdout.pattern, stdout):
            faults.append(f"standard output {stdout[:200]!r} does not match {case.stdout}")
    elif case.stdout is not None:
        want = report if case.stdout == REPORT else case.stdout
        if stdout != want:
            faults.append(f"standard output {stdout[:200]!r}..., expected {want[:200]!r}...")
    faults += left_faults(case, folder, report)
    return faults


# --- drivers -------------------------------------------------------------


def in_background(work):
    """Runs `work` on a daemon thread and returns the event it sets when
    done: a FIFO that the program never opens leaves the thread blocked
    without holding the table up."""
    done = threading.Event()

    def run():
        work()
        done.set()
    threading.Thread(target=run, daemon=True).start()
    return done


def wait_for(event, child, timeout=30):
    """Waits until `event` is set, unless the program ends first."""
    deadline = time.monotonic() + timeout
    while not event.wait(0.05):
        if child.poll() is not None or time.monotonic() > deadline:
            return False
    return True


# Run in a mount namespace of its own: the tmpfs that a row mounts on its
# folder's `fs` is gone with the namespace, and nothing outside the row's
# folder is ever mounted.
IN_A_SMALL_FILE_SYSTEM = """
fs=$1 side=$2
shift 2
mount -t tmpfs -o size=64k,mode=0755 pe-kv-robustness "$fs" || exit 1
: > "$side/mounted"
(cd "$fs" && eval "$PE_KV_PREPARE") 2> "$side/prepare.err"
"$@"
status=$?
mkdir "$side/fs" && cp -a "$fs/." "$side/fs/"
exit $status
"""


def in_a_small_file_system(prepare, expected, timeout=20):
    """A driver that mounts a 64 KiB tmpfs on the row's folder `fs`, runs the
    shell text `prepare` in it (which may fill it, or remount it read-only:
    $fs names it), runs the program, and checks that the file system then
    holds `expected`: name to text, or None for any text."""
    def driver(case, folder, side, command):
        if not ROOT:
            raise SKIP("mounting a file system needs root")
        if not shutil.which("unshare"):
            raise SKIP("a mount namespace needs unshare")
        os.mkdir(os.path.join(folder, "fs"))
        env = environment(case, folder)
        env["PE_KV_PREPARE"] = prepare
        child = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
             IN_A_SMALL_FILE_SYSTEM, "sh", os.path.join(folder, "fs"), side, *command],
            cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=env, start_new_session=True)
        try:
            stdout, stderr = child.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            # The program may be blocked on a FIFO: end the whole session.
            os.killpg(child.pid, signal.SIGKILL)
            child.communicate()
            raise
        if not os.path.exists(os.path.join(side, "mounted")):
            raise SKIP(f"no tmpfs in a mount namespace here: {stderr.decode(errors='replace')}")
        faults = []
        found = contents(os.path.join(side, "fs")) if os.path.isdir(os.path.join(side, "fs")) else {}
        if sorted(found) != sorted(expected):
            faults.append(f"the file system holds {sorted(found)}, expected {sorted(expected)}")
        for name, text in expected.items():
            have = found.get(name)
            if text is not None and isinstance(have, FILE) and have.text != text:
                faults.append(f"fs/{name}: holds {have.text[:120]!r}, expected {text!r}")
        return (child.returncode, stdout.decode("utf-8", "replace"),
                stderr.decode("utf-8", "replace"), faults)
    return driver


def popen(case, folder, command, default_signals=(), **streams):
    streams.setdefault("stdout", subprocess.PIPE)
    streams.setdefault("stderr", subprocess.PIPE)
    return subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL,
                            env=environment(case, folder),
                            preexec_fn=preexec(case.limits, [], default_signals), **streams)


def finish(child, timeout=30):
    """The status and the two streams of the program; killed if it has not
    ended in `timeout` seconds."""
    try:
        stdout, stderr = child.communicate(timeout=timeout)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    return child.returncode, (stdout or b"").decode(), (stderr or b"").decode()


def reading_fifo(case, folder, side, command):
    """Reads the FIFO `fifo` of the folder while the program writes it: it
    must get the report."""
    got = []

    def read():
        with open(os.path.join(folder, "fifo"), "rb") as fifo:
            got.append(fifo.read().decode())
    done = in_background(read)
    status, stdout, stderr, faults = run_plain(case, folder, side, command)
    done.wait(30)
    if got != [reference_report(case.design, case.report_args, case.design_path)]:
        faults.append("the FIFO's reader did not get the report")
    return status, stdout, stderr, faults


def signalled(number, fifo_name, work):
    """Runs the program with the signal's default action (whatever the table
    was started with), lets `work(fifo, started)` use the FIFO of the folder
    and set `started` once the program is where the signal must find it,
    sends the signal and lets `work` close the FIFO after the program has
    ended."""
    def driver(case, folder, side, command):
        started, ended = threading.Event(), threading.Event()
        child = popen(case, folder, command, default_signals=[number])
        try:
            in_background(lambda: work(os.path.join(folder, fifo_name), started, ended))
            if not wait_for(started, child):
                return (*finish(child), ["the program ended before the signal"])
            time.sleep(0.3)
            child.send_signal(number)
            return (*finish(child), [])
        finally:
            ended.set()
    return driver


def feed_half_a_design(path, started, ended):
    # The design comes no further than this, and never ends while the run
    # lives: the output is open by now, for it is opened before the design
    # is read.
    with open(path, "w") as fifo:
        fifo.write(SMALL[:20])
        fifo.flush()
        started.set()
        ended.wait(60)


def read_a_little_of_the_report(path, started, ended):
    # The program is left blocked in the middle of the report.
    with open(path, "rb") as fifo:
        fifo.read(4096)
        started.set()
        ended.wait(60)


def on_terminal(case, folder, side, command):
    """Runs the program with both standard streams on a pseudo-terminal and a
    design that comes through a FIFO, the first bytes at once and the rest
    after more than a second, so that the progress meter, silent in a run's
    first second, is awake for the report. What the terminal showed is the
    standard error, with the terminal's CR LF made LF again. A report shown
    on the terminal must come whole after the meter's last line, which the
    meter clears before the report's first byte."""
    master, slave = pty.openpty()
    child = popen(case, folder, command, stdout=slave, stderr=slave)
    os.close(slave)
    chunks = []

    def read():
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:
                return
            if not data:
                return
            chunks.append(data)

    def feed():
        with open(os.path.join(folder, "design.fifo"), "w") as fifo:
            fifo.write(case.design[:100])
            fifo.flush()
            time.sleep(1.2)
            fifo.write(case.design[100:])
    try:
        shown_all = in_background(read)
        in_background(feed)
        status = finish(child, timeout=120)[0]
        shown_all.wait(30)
    finally:
        os.close(master)
    shown = b"".join(chunks).decode("utf-8", "replace").replace("\r\n", "\n")
    faults = []
    if "--output" not in case.args:
        report = reference_report(case.design, case.report_args, case.design_path)
        tail = shown[shown.rfind("\x1b[K") + 3:] if "\x1b[K" in shown else shown
        if tail != report:
            faults.append(f"the terminal showed {tail[:200]!r}... after the meter's last line")
    return status, "", shown, faults


# --- the table -----------------------------------------------------------


def mode_and_owner_kept(folder):
    write(folder, "report.txt", "the old report\n", 0o600)
    if ROOT:
        os.chown(os.path.join(folder, "report.txt"), 4321, 8765)


def hard_linked(folder):
    write(folder, "report.txt", "the old report\n")
    os.link(os.path.join(folder, "report.txt"), os.path.join(folder, "other-name.txt"))


def link_chain(folder):
    os.mkdir(os.path.join(folder, "sub"))
    write(folder, "target.txt", "the old report\n")
    symlink(folder, "link.txt", "sub/inner")
    # Relative to the link's own folder, as the kernel reads it.
    symlink(folder, "sub/inner", "../target.txt")


def link_loop(folder):
    symlink(folder, "a", "b")
    symlink(folder, "b", "a")


def bound_socket(folder):
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(os.path.join(folder, "socket"))
    listener.close()


def old_stdout_file(folder):
    write(folder, "out.txt", "what was there before\n")
    symlink(folder, "stdout", "/proc/self/fd/1")


def old_descriptor_file(folder):
    write(folder, "log.txt", "what was there before\n")
    symlink(folder, "descriptor", f"/proc/self/fd/{EXTRA_DESCRIPTOR}")


def unwritable_folder(folder):
    os.mkdir(os.path.join(folder, "locked"))
    os.chmod(os.path.join(folder, "locked"), 0o555)


def old_report(folder):
    write(folder, "report.txt", "the old report\n")


def fifo(name):
    def setup(folder):
        os.mkfifo(os.path.join(folder, name))
    return setup


def both(*setups):
    def setup(folder):
        for each in setups:
            each(folder)
    return setup


def feed_most_of(design, path, started, ended):
    # Enough blocks for the run's threads to be at work, then no more while
    # the run lives.
    with open(path, "w") as fifo:
        fifo.write(design[:-100])
        fifo.flush()
        started.set()
        ended.wait(60)


def signalled_twice(number, runs):
    """Sends the signal twice in quick succession while the run's threads
    wait for more of the design, `runs` times over: the second signal,
    which any of the threads may take, must not end the run before the
    first has removed what it made. Each run must leave the folder as it
    found it."""
    def driver(case, folder, side, command):
        before = sorted(os.listdir(folder))
        result = (0, "", "", [])
        for run in range(runs):
            started, ended = threading.Event(), threading.Event()
            child = popen(case, folder, command, default_signals=[number])
            try:
                in_background(lambda: feed_most_of(MANY, os.path.join(folder, "design.fifo"),
                                                   started, ended))
                if not wait_for(started, child):
                    return (*finish(child), [f"run {run}: the program ended before the signal"])
                time.sleep(0.2)
                child.send_signal(number)
                # While the first one's clean-up waits for the file system.
                time.sleep(0.01)
                child.send_signal(number)
                result = (*finish(child), [])
            finally:
                ended.set()
            after = sorted(os.listdir(folder))
            if after != before or result[0] != -number:
                return (*result[:3], [f"run {run}: status {result[0]}, left {after}"])
        return result
    return driver


def planted_link(folder):
    # Another user's link in a folder that anyone may write, as in /tmp,
    # to root's private file.
    os.mkdir(os.path.join(folder, "shared"))
    os.chmod(os.path.join(folder, "shared"), 0o1777)
    write(folder, "secret.txt", "root's secret\n", 0o600)
    symlink(folder, "shared/report.txt", "../secret.txt")
    os.lchown(os.path.join(folder, "shared/report.txt"), NOBODY, NOBODY)


def own_link_in_a_shared_folder(folder):
    os.mkdir(os.path.join(folder, "shared"))
    os.chmod(os.path.join(folder, "shared"), 0o1777)
    write(folder, "target.txt", OLD)
    symlink(folder, "shared/report.txt", "../target.txt")


# Each link's text climbs down DEPTH folders and back up again: short for the
# kernel, which reads one link at a time, but a path of thousands of bytes
# once the texts of the chain are joined.
CHAIN_LINKS, CHAIN_DEPTH = 36, 30
CHAIN_STEP = "d/" * CHAIN_DEPTH + "../" * CHAIN_DEPTH


def long_chain_of_links(folder):
    os.makedirs(os.path.join(folder, *["d"] * CHAIN_DEPTH))
    for link in range(CHAIN_LINKS):
        symlink(folder, f"link{link}", f"{CHAIN_STEP}link{link + 1}")
    symlink(folder, f"link{CHAIN_LINKS}", "target.txt")
    write(folder, "target.txt", OLD)


def chain_left():
    left = {f"link{link}": LINK(f"{CHAIN_STEP}link{link + 1}") for link in range(CHAIN_LINKS)}
    left[f"link{CHAIN_LINKS}"] = LINK("target.txt")
    for depth in range(1, CHAIN_DEPTH + 1):
        left[os.path.join(*["d"] * depth)] = FOLDER
    left["target.txt"] = REPORT
    return left


def flagged_report(flags):
    def setup(folder):
        old_report(folder)
        set_file_flags(os.path.join(folder, "report.txt"), flags)
    return setup


def others_file_in_a_sticky_folder(folder):
    os.mkdir(os.path.join(folder, "shared"))
    os.chmod(os.path.join(folder, "shared"), 0o1777)
    write(folder, "shared/report.txt", OLD, 0o666)


def plug_in_without_the_classes(folder):
    # The stand-in host's library under the plug-in's name: a libpe_kv.so.1
    # that lacks every class.
    found = sorted(glob.glob(os.path.join(os.path.dirname(HOST), "..", "host",
                                          "libpe_kv_host.so.[0-9]")))
    if not found:
        raise SKIP("needs the build tree's libpe_kv_host.so")
    library = found[-1]
    os.mkdir(os.path.join(folder, "lib"))
    shutil.copy(library, os.path.join(folder, "lib", "libpe_kv.so.1"))
    old_report(folder)


def hard_linked_design(folder):
    os.link(os.path.join(folder, DESIGN), os.path.join(folder, "same.json"))


# Two blocks whose paths are the same up to a NUL in one of them.
NUL_PATH_DESIGN = ('{"format_version": 1, "blocks": [{"instance": "top/a\\u0000/x", '
                   '"top_level_kind": 8809}, {"instance": "top/a", "top_level_kind": 8809}]}')
# A design file name that is not UTF-8, as Python passes such bytes through.
NOT_UTF8_NAME = os.fsdecode(b"d\xff.json")
# What the text reports must show of a design's texts, and never raw.
DECEIVING = ("top/\\u001b[2J\\u0007bell", "top/del\\u007f/c1\\u0085", "zeb_\\u202e1_bez",
             "top/zero\\u200bwidth\\u2028line\\ufeff")
DECEIVING_DESIGN = blocks_design(0)[:-2] + ", ".join(
    f'{{"instance": "{text}", "top_level_kind": 8809, "top_level": {{"power": {{"3030": 1}}}}}}'
    for text in DECEIVING) + "]}"
RAW_DECEIVING = "[\x07\x1b\x7f\x85\u202e\u200b\u2028\ufeff]"


def without(pattern, then):
    """A MATCH for a text that holds `then` and nowhere `pattern`."""
    return MATCH(f"^(?![\\s\\S]*{pattern})[\\s\\S]*{then}")


# Twelve blocks of powers with more digits than a report shows.
MANY_POWERS = json.dumps({"format_version": 1, "blocks": [
    {"instance": f"top/p{index}", "top_level_kind": 8809,
     "top_level": {"power": {"3030": 0.1234567890123 * (index + 1)}}} for index in range(12)]})


OLD = "the old report\n"
# The progress meter shows the phases of a run of some thousand elements.
TERMINAL_DESIGN = blocks_design(3000)
LONG_NAME = "n" * os.pathconf(tempfile.gettempdir(), "PC_NAME_MAX")

CASES = [
    # --- output: never destroys what it names ---------------------------
    CASE("new_file", "output", ["--output", "report.txt"], left={"report.txt": REPORT}),
    CASE("dash_is_the_standard_output", "output", ["--output", "-"], stdout=REPORT),
    CASE("replaced_file_keeps_mode_and_owner", "output", ["--output", "report.txt"],
         setup=mode_and_owner_kept,
         left={"report.txt": FILE(REPORT, 0o600, (4321, 8765) if ROOT else None)}),
    CASE("hard_link_keeps_the_old_report_under_its_other_name", "output",
         ["--output", "report.txt"], setup=hard_linked,
         left={"report.txt": REPORT, "other-name.txt": OLD}),
    CASE("symbolic_links_are_written_through", "output", ["--output", "link.txt"],
         setup=link_chain,
         left={"link.txt": LINK("sub/inner"), "sub": FOLDER, "sub/inner": LINK("../target.txt"),
               "target.txt": REPORT}),
    CASE("dangling_link_makes_its_target", "output", ["--output", "link.txt"],
         setup=lambda folder: symlink(folder, "link.txt", "new.txt"),
         left={"link.txt": LINK("new.txt"), "new.txt": REPORT}),
    CASE("loop_of_links", "output", ["--output", "a"], status=1, setup=link_loop,
         message=r"^pe-kv-host: error: cannot write a: Too many levels of symbolic links\n$",
         left={"a": LINK("b"), "b": LINK("a")}),
    CASE("null_device_stays_a_device", "output", ["--output", "null"], setup=make_null,
         left={"null": CHARACTER_DEVICE}),
    # What the null device is given cannot be seen, so nothing is set aside
    # for it: no temporary folder is needed, where a pipe needs one.
    CASE("null_device_takes_the_report_as_it_goes", "output",
         ["--output", "null", "--format", "json"], setup=make_null,
         env={"TMPDIR": "{folder}/no-such-folder"}, left={"null": CHARACTER_DEVICE}),
    CASE("full_device_stays_a_device", "output", ["--output", "full"], status=1,
         setup=make_full, message=r"^pe-kv-host: error: cannot write the report: No space left",
         left={"full": CHARACTER_DEVICE}),
    CASE("fifo_is_written_not_replaced", "output", ["--output", "fifo"], setup=fifo("fifo"),
         design=MANY, driver=reading_fifo, left={"fifo": FIFO}),
    CASE("socket_is_refused_and_kept", "output", ["--output", "socket"], status=1,
         setup=bound_socket, message=r"^pe-kv-host: error: cannot write socket: it is a socket\n$",
         left={"socket": SOCKET}),
    CASE("link_to_the_standard_output", "output", ["--output", "stdout"],
         setup=lambda folder: symlink(folder, "stdout", "/dev/stdout"), stdout=REPORT,
         left={"stdout": LINK("/dev/stdout")}),
    CASE("standard_output_appended_to_through_its_link", "output", ["--output", "stdout"],
         setup=old_stdout_file, stdout_kind="append:out.txt", stdout=None,
         left={"stdout": LINK("/proc/self/fd/1"),
               "out.txt": FILE("what was there before\n" + REPORT)}),
    CASE("link_to_the_standard_outputs_descriptor", "output", ["--output", "stdout"],
         setup=lambda folder: symlink(folder, "stdout", "/dev/fd/1"), stdout=REPORT,
         left={"stdout": LINK("/dev/fd/1")}),
    CASE("other_descriptors_file_appended_to_through_its_link", "output",
         ["--output", "descriptor"], setup=old_descriptor_file, extra_file="log.txt",
         left={"descriptor": LINK(f"/proc/self/fd/{EXTRA_DESCRIPTOR}"),
               "log.txt": FILE("what was there before\n" + REPORT)}),
    CASE("empty_output_is_a_bad_command_line", "output", ["--output", ""], status=2,
         message=r"--output: an empty FILE names no file \(- is standard output\)"),
    CASE("missing_folder_is_found_before_the_design_is_read", "output",
         ["--output", "no/such/report.txt"], status=1, design=None,
         design_path="design.fifo", setup=fifo("design.fifo"),
         message=r"^pe-kv-host: error: cannot create a file in the folder of no/such/report.txt: "
                 r"No such file or directory\n$",
         left={"design.fifo": FIFO}),
    CASE("file_in_place_of_the_folder_is_found_before_a_bad_design", "output",
         ["--output", "design.json/report.txt"], status=1, design="not JSON",
         message=r"cannot create a file in the folder of design.json/report.txt: Not a directory"),
    CASE("unwritable_folder_is_found_before_the_design_is_read", "output",
         ["--output", "locked/report.txt"], status=1, design=None, design_path="design.fifo",
         setup=both(fifo("design.fifo"), unwritable_folder), as_user=True,
         message=r"cannot create a file in the folder of locked/report.txt: Permission denied",
         left={"design.fifo": FIFO, "locked": FOLDER}),
    CASE("folder_as_output", "output", ["--output", "."], status=1,
         message=r"^pe-kv-host: error: cannot write \.: Is a directory\n$"),
    CASE("name_at_the_limit", "output", ["--output", LONG_NAME], setup=old_report,
         left={LONG_NAME: REPORT, "report.txt": OLD}),
    CASE("name_over_the_limit_is_found_before_a_bad_design", "output",
         ["--output", LONG_NAME + "x"], status=1, design="not JSON",
         message=r"File name too long\n$"),
    # The design is never its own report, however either is named.
    *[CASE(f"design_as_the_output_{how}", "output", ["--output", output], status=2,
           setup=setup, message=r"^pe-kv-host: error: --output: \S+ is the design file itself, "
                                r"which the report would overwrite\nTry 'pe-kv-host --help'",
           left=left)
      for how, output, setup, left in (
          ("by_name", DESIGN, None, {}),
          ("by_another_path", "./" + DESIGN, None, {}),
          ("through_a_link", "alias.json",
           lambda folder: symlink(folder, "alias.json", DESIGN), {"alias.json": LINK(DESIGN)}),
          ("through_a_hard_link", "same.json", hard_linked_design, {"same.json": SMALL}))],
    CASE("design_as_the_standard_output", "output", [], status=2, stdout_kind=f"append:{DESIGN}",
         stdout=None, message=r"^pe-kv-host: error: the standard output is the design file itself"),
    # The kernel's rule for links in sticky folders that anyone may write,
    # whatever fs.protected_symlinks says.
    CASE("another_users_link_in_a_shared_folder_is_not_followed", "output",
         ["--output", "shared/report.txt"], status=1, setup=planted_link,
         message=r"^pe-kv-host: error: cannot write shared/report.txt \(a link of another user in "
                 r"a folder that anyone may write\): Permission denied\n$",
         left={"shared": FOLDER, "shared/report.txt": LINK("../secret.txt"),
               "secret.txt": FILE("root's secret\n", 0o600)}),
    CASE("own_link_in_a_shared_folder_is_followed", "output", ["--output", "shared/report.txt"],
         setup=own_link_in_a_shared_folder,
         left={"shared": FOLDER, "shared/report.txt": LINK("../target.txt"),
               "target.txt": REPORT}),
    CASE("long_chain_of_links_is_followed_link_by_link", "output", ["--output", "link0"],
         setup=long_chain_of_links, left=chain_left()),
    *[CASE(f"folder_slash_on_{what}", "output", ["--output", output], status=1, setup=old_report,
           message=f"^pe-kv-host: error: cannot write {output}: {error}\n$",
           left={"report.txt": OLD})
      for what, output, error in (("a_file", "report.txt/", "Not a directory"),
                                  ("nothing", "missing/", "No such file or directory"))],
    # What would refuse the report only after the whole run.
    *[CASE(f"{what}_file_is_found_before_the_design_is_read", "output",
           ["--output", "report.txt"], status=1, design=None, design_path="design.fifo",
           setup=both(fifo("design.fifo"), flagged_report(flags)),
           message=f"^pe-kv-host: error: cannot replace report.txt \\(it is {what}\\): "
                   r"Operation not permitted\n$",
           left={"design.fifo": FIFO, "report.txt": OLD})
      for what, flags in (("immutable", FS_IMMUTABLE_FL), ("append-only", FS_APPEND_FL))],
    CASE("another_users_file_in_a_sticky_folder_is_found_before_the_design_is_read", "output",
         ["--output", "shared/report.txt"], status=1, design=None, design_path="design.fifo",
         setup=both(fifo("design.fifo"), others_file_in_a_sticky_folder), as_user=True,
         message=r"^pe-kv-host: error: cannot replace shared/report.txt \(another user's file in "
                 r"a sticky folder\): Operation not permitted\n$",
         left={"design.fifo": FIFO, "shared": FOLDER, "shared/report.txt": FILE(OLD, 0o666)}),
    # A read-only mount, or the old report being a mount point itself (a file
    # bound over it), would refuse the rename only after the whole run.
    *[CASE(f"{what}_is_found_before_the_design_is_read", "output",
           ["--output", "fs/report.txt"], status=1, design=None, design_path="design.fifo",
           setup=fifo("design.fifo"),
           driver=in_a_small_file_system(f"printf 'the old report\\n' > report.txt && {mount}",
                                         {"report.txt": OLD}),
           message=f"^pe-kv-host: error: cannot replace fs/report.txt{why}\n$",
           left={"design.fifo": FIFO, "fs": FOLDER})
      for what, mount, why in (
          ("old_report_on_a_read_only_mount", 'mount -o remount,ro "$fs"',
           ": Read-only file system"),
          ("old_report_that_is_a_mount_point",
           "mount --bind report.txt report.txt && mount -o remount,bind,ro report.txt",
           r" \(it is a mount point\): Device or resource busy"))],
    CASE("plug_in_without_the_classes_stops_before_anything_is_opened", "output",
         ["--output", "report.txt"], status=127, setup=plug_in_without_the_classes,
         no_unnamed_files=True, env={"LD_LIBRARY_PATH": "{folder}/lib"},
         message=r"undefined symbol", left={"report.txt": OLD, "lib": FOLDER,
                                            "lib/libpe_kv.so.1": None}),

    # --- diagnostics: a failing standard error changes nothing ----------
    *[CASE(f"keep_going_with_standard_error_{kind}", "diagnostics",
           ["--output", "report.json", "--debug-level", "2"], status=3, design=FAILING,
           report_args=["--format", "json", "--keep-going"], stderr_kind=kind,
           message=None if kind == "pipe" else "",
           left={"report.json": REPORT})
      for kind in ("closed", "full", "broken")],
    *[CASE(f"timings_with_standard_error_{kind}", "diagnostics",
           ["--output", "report.txt", "--timings"], stderr_kind=kind,
           left={"report.txt": REPORT})
      for kind in ("closed", "full", "broken")],
    *[CASE(f"stop_at_an_internal_error_with_standard_error_{kind}", "diagnostics",
           ["--output", "report.txt"], status=3, design=FAILING, stderr_kind=kind,
           setup=old_report, left={"report.txt": OLD})
      for kind in ("closed", "full", "broken")],
    CASE("bad_design_with_standard_error_closed", "diagnostics", ["--output", "report.txt"],
         status=2, design="[]", stderr_kind="closed"),
    CASE("report_to_a_full_standard_output", "diagnostics", [], status=1, stdout_kind="full",
         stdout=None, message=r"^pe-kv-host: error: cannot write the report: No space left"),
    CASE("report_to_a_closed_standard_output", "diagnostics", ["--output", "-"], status=1,
         stdout_kind="closed", stdout=None,
         message=r"^pe-kv-host: error: cannot write the report: Bad file descriptor\n$"),
    # As command-line tools do when their reader has gone (| head): quiet,
    # with a status that says the report is not whole.
    *[CASE(f"report_to_a_broken_pipe_{how}", "diagnostics", args, status=1, stdout_kind="broken",
           stdout=None, setup=setup, left=left)
      for how, args, setup, left in (
          ("as_the_standard_output", [], None, {}),
          ("through_a_link", ["--output", "stdout"],
           lambda folder: symlink(folder, "stdout", "/dev/stdout"),
           {"stdout": LINK("/dev/stdout")}))],
    *[CASE(f"temporary_folder_{what}_is_named", "diagnostics", report_args, status=1,
           env={"TMPDIR": "{folder}/" + name}, setup=setup, stdout=None,
           message=f"^pe-kv-host: error: cannot set the report aside in a temporary file in "
                   f"\\S+/{name} \\(TMPDIR\\): {error}\n$",
           left=left)
      for what, name, setup, error, left, report_args in (
          ("missing", "no-such-folder", None, "No such file or directory", {}, []),
          ("not_a_folder", "full", make_full, "Not a directory", {"full": CHARACTER_DEVICE},
           ["--format", "json"]))],
    # A full TMPDIR fails the first write, not the creation: named all the
    # same, and the unnamed file leaves nothing behind.
    *[CASE(f"temporary_folder_full_is_named_{format}", "diagnostics", ["--format", format],
           status=1, design=MANY, env={"TMPDIR": "{folder}/fs"}, stdout=None,
           driver=in_a_small_file_system("yes pe-kv > fill", {"fill": None}),
           message=r"^pe-kv-host: error: cannot set the report aside in a temporary file in "
                   r"\S+/fs \(TMPDIR\): No space left on device\n$",
           left={"fs": FOLDER})
      for format in ("text", "json")],
    CASE("internal_error_message_escapes_the_block", "diagnostics", [], status=3,
         design=FAILING.replace("top/z", "top/\\u001b[2J\\u009bz"),
         message=r"in block top/\\u001B\[2J\\u009Bz\):\n"),

    # --- signals: an interrupted run leaves nothing ---------------------
    *[CASE(f"{name}_while_reading_keeps_the_old_report", "signals", ["--output", "report.txt"],
           status=-number, design=None, design_path="design.fifo",
           setup=both(fifo("design.fifo"), old_report),
           driver=signalled(number, "design.fifo", feed_half_a_design),
           message=None, stdout=None, left={"design.fifo": FIFO, "report.txt": OLD})
      for name, number in (("sigint", signal.SIGINT), ("sigterm", signal.SIGTERM),
                           ("sighup", signal.SIGHUP))],
    # Without unnamed temporary files the report has a hidden name until it
    # is complete: every signal that ends a run removes it, a second one
    # included.
    *[CASE(f"{name}_while_reading_without_unnamed_files_keeps_the_old_report", "signals",
           ["--output", "report.txt"], status=-number, design=None, design_path="design.fifo",
           setup=both(fifo("design.fifo"), old_report), no_unnamed_files=True,
           driver=signalled(number, "design.fifo", feed_half_a_design),
           message=None, stdout=None, left={"design.fifo": FIFO, "report.txt": OLD})
      for name, number in (("sigterm", signal.SIGTERM), ("sigalrm", signal.SIGALRM),
                           ("sigusr1", signal.SIGUSR1), ("sigusr2", signal.SIGUSR2),
                           ("sigprof", signal.SIGPROF), ("sigvtalrm", signal.SIGVTALRM))],
    CASE("two_quick_sighups_without_unnamed_files_keep_the_old_report", "signals",
         ["--output", "report.txt"], status=-signal.SIGHUP, design=None,
         design_path="design.fifo", setup=both(fifo("design.fifo"), old_report),
         no_unnamed_files=True, driver=signalled_twice(signal.SIGHUP, 10), message=None,
         stdout=None, left={"design.fifo": FIFO, "report.txt": OLD}),
    CASE("sigterm_while_reading_leaves_no_new_file", "signals", ["--output", "report.txt"],
         status=-signal.SIGTERM, design=None, design_path="design.fifo",
         setup=fifo("design.fifo"),
         driver=signalled(signal.SIGTERM, "design.fifo", feed_half_a_design),
         message=None, stdout=None, left={"design.fifo": FIFO}),
    # The JSON report, every element of it, is larger than a FIFO's or the
    # limit's room.
    CASE("file_size_limit_during_the_report", "signals", ["--output", "report.txt"],
         report_args=["--format", "json"],
         status=-signal.SIGXFSZ, design=MANY, setup=old_report,
         limits={resource.RLIMIT_FSIZE: 64 * 1024}, message=None, left={"report.txt": OLD}),
    CASE("sigterm_while_the_report_fills_a_fifo", "signals", ["--output", "fifo"],
         report_args=["--format", "json"],
         status=-signal.SIGTERM, design=MANY, setup=fifo("fifo"),
         driver=signalled(signal.SIGTERM, "fifo", read_a_little_of_the_report), message=None,
         stdout=None,
         left={"fifo": FIFO}),

    # --- input: bounded reading and messages that do not hurt -----------
    CASE("nul_bytes_after_the_design", "input", status=2,
         design=SMALL + "\n" + "\0" * (1 << 20),
         message=r"design.json:2: malformed JSON at column 1: expected the end of the text after "
                 r"the root object, found '\\u0000'\n$", left={DESIGN: None}),
    CASE("garbage_after_the_design", "input", status=2, design=SMALL + " }x",
         message=r"design.json:1: malformed JSON at column \d+: expected the end of the text "
                 r"after the root object, found '}'"),
    CASE("endless_zero_device_as_the_design", "input", status=2, design=None,
         design_path="zero", setup=lambda folder: mknod(os.path.join(folder, "zero"), 1, 5),
         message=r"zero:1: malformed JSON at column 1: expected a value, found '\\u0000'\n$",
         left={"zero": CHARACTER_DEVICE}),
    CASE("leading_nul", "input", status=2, design="\0" + SMALL,
         message=r"expected a value, found '\\u0000'\n$", left={DESIGN: None}),
    CASE("escaped_blocks_key", "input", design=SMALL.replace('"blocks"', '"bl\\u006fcks"'),
         stdout=MATCH(r"^pe-kv-host \S+ power report\n(.*\n)*  elements      1 in 1 blocks?\n")),
    CASE("missing_comma_at_its_true_place", "input", status=2,
         design='{"format_version": 1, "blocks": [\n{"instance": "a" "top_level_kind": 8809}]}',
         message=r"design.json:2: malformed JSON at column 18: expected ',' or '}' after a "
                 r"member, found \"top_level_kind\"\n$"),
    CASE("bracket_mismatch_quotes_the_file", "input", status=2,
         design='{"format_version": 1, "blocks": [}',
         message=r"design.json:1: malformed JSON at column 34: expected a value, found '}'\n$"),
    CASE("trailing_comma_quotes_the_file", "input", status=2,
         design=SMALL.replace("}]}", "},]}"),
         message=r"design.json:1: malformed JSON at column 80: expected a value, found ']'\n$"),
    CASE("long_unknown_key_is_cut", "input", status=2,
         design='{"format_version": 1, "blocks": [], "' + "k" * 100000 + '": 1}',
         message=r"unknown field \"k{64}\.\.\.\""),
    CASE("long_number_is_cut", "input", status=2,
         design='{"format_version": 1' + "1" * 100000 + ', "blocks": []}',
         message=r"found 1{64}\.\.\.\n$"),
    CASE("control_characters_in_a_key_are_escaped", "input", status=2,
         design='{"format_version": 1, "blocks": [], "\\u001b[2J\\u0007": 1}',
         message=r"unknown field \"\\u001B\[2J\\u0007\""),
    CASE("raw_control_characters_in_a_string_are_escaped", "input", status=2,
         design='{"format_version": 1, "blocks": [], "\x1b[2J": 1}',
         message=r"column 38: expected a control character in a string to be escaped, found "
                 r"byte 0x1B\n$"),
    CASE("underflow_is_refused", "input", status=2,
         design=SMALL.replace('8809}', '8809, "top_level": {"power": {"3030": 1e-400}}}'),
         message=r"/blocks/0/top_level/power/3030: number out of range: .* found 1e-400\n$"),
    CASE("overflow_is_refused_alike", "input", status=2,
         design=SMALL.replace('8809}', '8809, "top_level": {"power": {"3030": 1e400}}}'),
         message=r"/blocks/0/top_level/power/3030: number out of range: .* found 1e400\n$"),
    *[CASE(f"nesting_{depth}_deep", "input", status=2,
           design='{"format_version": 1, "blocks": ' + "[" * depth + "]" * depth + "}",
           message=r"^pe-kv-host: error: design.json:1: /blocks/0: expected a block, an object, "
                   r"found an array\n$")
      # Within a window of the reader, and beyond every window it starts with.
      for depth in (100000, 1000000)],

    CASE("byte_order_mark_is_named", "input", status=2, design="\ufeff" + SMALL,
         message=r"^pe-kv-host: error: design.json:1: malformed JSON at column 1: expected a "
                 r"value, found '\\uFEFF'\n$"),
    # The root's members in any order: units before the version are read.
    CASE("units_before_the_version_are_read", "input",
         design='{"units": {"power": "mW"}, "format_version": 2, "blocks": []}',
         stdout=MATCH(r"power unit    mW, as the design declares")),
    CASE("largest_float_is_read", "input",
         design=SMALL.replace('8809}', '8809, "top_level": {"base_vexo": {"values": '
                                       '{"x": 3.4028235e+38, "y": -3.4028235e+38}}}}'),
         stdout=MATCH(r"power report")),
    CASE("deceiving_key_is_escaped_in_the_message", "input", status=2,
         design='{"format_version": 1, "blocks": [], "zeb_\\u202e1_bez\\u200b": 1}',
         message=r"unknown field \"zeb_\\u202E1_bez\\u200B\""),
    # A rail a block: the summary stays a summary, for people.
    *[CASE(f"many_rails_keep_the_{report_format}_summary_short", "input",
           ["--format", report_format], design=json.dumps({"format_version": 1, "blocks": [
               {"instance": f"top/b{index}", "top_level_kind": 8809,
                "top_level": {"power": {str(1000 + index): 0.001 * (index + 1)}}}
               for index in range(200)]}),
           stdout=MATCH(pattern))
      for report_format, pattern in (("text", r"\n  160 more rails +160 "),
                                     ("html", r">160 more rails<"))],
    # Numbers in decimal, as the help says, whatever their leading zeros.
    *[CASE(f"{option[2:]}_{given}_is_decimal", "input", [option, given], design=MANY_POWERS,
           stdout=REPORT, reference_args=[option, meant])
      for option, given, meant in (("--top", "010", "10"), ("--top", "08", "8"),
                                   ("--digits", "010", "10"))],

    # --- texts: what a report shows of a design's texts deceives no one --
    CASE("csv_formula_is_marked", "texts", ["--format", "csv"],
         design=SMALL.replace("top/a", '=HYPERLINK(\\"http://x.invalid\\")'),
         stdout=MATCH(r"\r\n1,\"'=HYPERLINK\(\"\"http://x.invalid\"\"\)\",")),
    *[CASE(f"{report_format}_report_shows_no_deceiving_character_raw", "texts",
           ["--format", report_format], design=DECEIVING_DESIGN,
           stdout=without(RAW_DECEIVING, then))
      for report_format, then in (("text", r"zeb_\\u202E1_bez"),
                                  ("html", r"zeb_\\u202E1_bez"),
                                  ("csv", r"'zeb_\\u202E1_bez"),
                                  ("json", r"zeb_\\u202e1_bez"))],
    # A NUL in a path does not end it: a pattern that names the text before
    # the NUL names another path, and one that spans the NUL takes it.
    *[CASE(f"instance_{name}", "texts", ["--instance", pattern, "--format", "json"],
           design=NUL_PATH_DESIGN, stdout=MATCH(f'\\{{"pattern":"{re.escape(pattern)}",'
                                                f'"elements":1,'))
      for name, pattern in (("naming_the_text_before_a_nul_takes_that_path_only", "top/a"),
                            ("spanning_a_nul_takes_that_path", "top/a?/x"))],
    CASE("instance_detail_of_the_text_before_a_nul_shows_that_path_only", "texts",
         ["--instance", "top/a"], design=NUL_PATH_DESIGN,
         stdout=without(r"block top/a\\u0000", r"Element detail: 1 element that --instance "
                                               r"selects\n\n#2 ")),
    CASE("json_report_of_a_design_name_that_is_not_utf8", "texts",
         ["--format", "json"], design=None, design_path=NOT_UTF8_NAME,
         setup=lambda folder: write(folder, NOT_UTF8_NAME, SMALL),
         stdout=MATCH(r'"file": "d\\ufffd\.json"'), left={NOT_UTF8_NAME: SMALL}),

    # --- progress: never drawn into a report on the same terminal -------
    CASE("report_on_the_progress_terminal_is_not_drawn_into", "progress", [],
         design=TERMINAL_DESIGN, design_path="design.fifo", setup=fifo("design.fifo"),
         driver=on_terminal, message=r"running the design, elements: \d+", stdout=None,
         left={DESIGN: None, "design.fifo": FIFO}),
    CASE("report_to_a_file_keeps_the_progress", "progress", ["--output", "report.txt"],
         design=TERMINAL_DESIGN, design_path="design.fifo", setup=fifo("design.fifo"),
         driver=on_terminal, message=r"running the design, elements: \d+", stdout=None,
         left={DESIGN: None, "design.fifo": FIFO, "report.txt": REPORT}),
]


# The sweep's jobs: one, a few, and far more than any processor count, which
# a limit must not turn into a thread or a chunk in flight each.
SWEEP_JOBS = ("1", "4", "1024")


def memory_sweep(jobs):
    """Runs the program with `jobs` under address-space limits from the least
    it can start in, in small steps, until the run has finished several times
    in a row (the allocator's reservations make the need uneven): every run
    must end with status 0 and the report, or with status 1, the stage that
    ran out of memory and the old report kept, never a crash."""
    generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                             "gen-design")
    design = subprocess.run([sys.executable, generator, "--blocks", "1000", "--seed", "7"],
                            check=True, capture_output=True, text=True).stdout
    report_args = ["--format", "json", "--jobs", jobs]
    expected = reference_report(design, report_args)
    stages = re.compile(r"^pe-kv-host: error: out of memory while "
                        r"(reading the design|running the flow|writing the report)\n$")
    faults, seen, runs = [], set(), 0
    folder = tempfile.mkdtemp(prefix="pe-kv-robustness-memory.")
    try:
        write(folder, DESIGN, design)

        def run(limit, *arguments):
            return subprocess.run([HOST, *arguments], cwd=folder, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=60,
                                  preexec_fn=preexec({resource.RLIMIT_AS: limit}, []))
        # Below some limit the libraries' start-up, before main, cannot
        # allocate what it needs: the sweep begins where --version runs.
        low, high = 1 << 20, 1 << 32
        while high - low > 1 << 17:
            middle = (low + high) // 2
            if run(middle, "--version").returncode == 0:
                high = middle
            else:
                low = middle
        def check(limit):
            """One run under `limit`: the stage that ran out, None when it
            finished; a run that does neither is a fault."""
            write(folder, "report.json", OLD)
            child = run(limit, DESIGN, *report_args, "--output", "report.json")
            message = child.stderr.decode("utf-8", "replace")
            with open(os.path.join(folder, "report.json"), encoding="utf-8") as left:
                report = left.read()
            names = sorted(os.listdir(folder))
            if names != [DESIGN, "report.json"]:
                faults.append(f"limit {limit >> 10} KiB: left {names}")
            match = stages.match(message)
            if child.returncode == 0 and report == expected and not message:
                return None
            if child.returncode == 1 and match and report == OLD:
                seen.add(match.group(1))
                return match.group(1)
            faults.append(f"limit {limit >> 10} KiB: status {child.returncode}, "
                          f"{message[:200]!r}, report {'kept' if report == OLD else 'changed'}")
            return "fault"
        step = 128 << 10
        limit, finished, stage_at = high, 0, []
        while finished < 8:
            runs += 1
            stage = check(limit)
            stage_at.append((limit, stage))
            finished = finished + 1 if stage is None else 0
            limit += step
            if limit > high + (1 << 30):
                faults.append("no limit up to 1 GiB over the start lets the run finish")
                break
        # The flow needs little beyond what reading the design needs, and
        # threads start or not as the limit allows: the limits at which the
        # flow runs out are narrow bands, 16 KiB here and there about where
        # runs first finish, which the sweep's steps may all miss. They are
        # looked for there in small steps, until one is met.
        first_finished = next((at for at, stage in stage_at if stage is None), None)
        if "running the flow" not in seen and first_finished is not None:
            for closer in range(first_finished - (2 << 20), first_finished + (1 << 20), 16 << 10):
                runs += 1
                if check(closer) == "running the flow":
                    break
        # Further up, in coarser steps, the limits that leave room for several
        # threads and chunks in flight, and where they would not fit all.
        for coarse in range(limit, limit + (384 << 20), 12 << 20):
            runs += 1
            check(coarse)
    finally:
        shutil.rmtree(folder)
    return faults, seen, f"{runs} runs from {high >> 10} KiB; ran out while {', '.join(sorted(seen))}"



# The formats whose memory the design's long paths must not grow: each shows
# every level's path, a path per element, or a listing of the highest ones.
LONG_PATH_FORMATS = ("json", "html", "text", "csv", "summary")
# The formats of a comparison of such a design's reports.
COMPARED_FORMATS = ("text", "json")
# The paths of the bounded run, each 1 MiB long: a few, more than the
# reports list one by one (--top, 10), and many more.
FEW_LONG_PATHS, MANY_LONG_PATHS = 12, 48
# The room that the many may take beyond what the few need: a few of their
# paths, not every one of them.
LONG_PATH_ROOM = 16 << 20


def long_paths_bounded(report_format, compared=False):
    """The least address space in which a design of FEW_LONG_PATHS long paths
    runs must let one of MANY_LONG_PATHS run too, with LONG_PATH_ROOM more:
    the paths that a run keeps past their blocks (hierarchy levels, the
    highest blocks and elements) must not stay whole in memory. The report
    must be the one that a run without a limit writes. `compared`: the same
    for `compare` of the design's JSON report with itself, whose levels are
    the paths again."""
    generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                             "gen-hostile")
    folder = tempfile.mkdtemp(prefix="pe-kv-robustness-paths.")
    faults = []
    try:
        for count in (FEW_LONG_PATHS, MANY_LONG_PATHS):
            subprocess.run([sys.executable, generator, "long-paths", str(count), "--output",
                            os.path.join(folder, f"paths-{count}.json")], check=True)
        report_args = ["--format", report_format, "--jobs", "1"]
        if compared:
            for count in (FEW_LONG_PATHS, MANY_LONG_PATHS):
                subprocess.run([HOST, f"paths-{count}.json", "--format", "json", "--output",
                                f"paths-{count}.report.json"], cwd=folder, check=True,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=120)

        def run(design, limit, output):
            limits = {resource.RLIMIT_AS: limit} if limit else {}
            if compared:
                report = design.replace(".json", ".report.json")
                command = [HOST, "compare", report, report, "--format", report_format]
            else:
                command = [HOST, design, *report_args]
            return subprocess.run([*command, "--output", output], cwd=folder,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                                  preexec_fn=preexec(limits, []))
        few = f"paths-{FEW_LONG_PATHS}.json"
        # To a MiB, well within the room: each run reads 12 MiB.
        low, high = 16 << 20, 1 << 30
        while high - low > 1 << 20:
            middle = (low + high) // 2
            if run(few, middle, "few.out").returncode == 0:
                high = middle
            else:
                low = middle
        many = f"paths-{MANY_LONG_PATHS}.json"
        unbounded = run(many, None, "expected.out")
        if unbounded.returncode != 0:
            faults.append(f"no report without a limit: status {unbounded.returncode}")
            return faults, ""
        limit = high + LONG_PATH_ROOM
        bounded = run(many, limit, "many.out")
        message = bounded.stderr.decode("utf-8", "replace")
        if bounded.returncode != 0:
            faults.append(f"{MANY_LONG_PATHS} paths under {limit >> 20} MiB: status "
                          f"{bounded.returncode}, {message[:200]!r}")
        elif not filecmp.cmp(os.path.join(folder, "many.out"),
                             os.path.join(folder, "expected.out"), shallow=False):
            faults.append(f"{MANY_LONG_PATHS} paths under {limit >> 20} MiB: another report")
        return faults, (f"{FEW_LONG_PATHS} paths of 1 MiB run in {high >> 20} MiB, "
                        f"{MANY_LONG_PATHS} given {limit >> 20} MiB")
    finally:
        shutil.rmtree(folder)



def main():
    global HOST, NO_UNNAMED_FILES
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True)
    parser.add_argument("--no-unnamed-files", default="")
    parser.add_argument("--sanitized", action="store_true")
    parser.add_argument("groups", nargs="+")
    arguments = parser.parse_args()
    HOST = os.path.abspath(arguments.host)
    if arguments.no_unnamed_files:
        NO_UNNAMED_FILES = os.path.abspath(arguments.no_unnamed_files)
    failed = ran = 0
    for group in arguments.groups:
        if group == "memory":
            if arguments.sanitized:
                print("skip memory.address_space_sweep: not under a sanitizer")
                continue
            seen = set()
            for jobs in SWEEP_JOBS:
                ran += 1
                faults, stages, note = memory_sweep(jobs)
                seen |= stages
                print(f"{'FAIL' if faults else 'ok  '} memory.address_space_sweep, --jobs {jobs} "
                      f"({note})")
                for fault in faults:
                    print(f"       {fault}")
                failed += bool(faults)
            for stage in ("reading the design", "running the flow", "writing the report"):
                if stage not in seen:
                    print(f"FAIL memory.address_space_sweep: no limit ran out while {stage}")
                    failed += 1
            for compared, report_format in ([(False, name) for name in LONG_PATH_FORMATS] +
                                            [(True, name) for name in COMPARED_FORMATS]):
                ran += 1
                faults, note = long_paths_bounded(report_format, compared)
                print(f"{'FAIL' if faults else 'ok  '} memory.long_paths_are_not_kept_whole, "
                      f"{'compare ' if compared else ''}--format {report_format} ({note})")
                for fault in faults:
                    print(f"       {fault}")
                failed += bool(faults)
            continue
        cases = [case for case in CASES if case.group == group]
        if not cases:
            sys.exit(f"no group {group}")
        for case in cases:
            faults, note = run_case(case)
            if note:
                print(f"skip {group}.{case.name}: {note}")
                continue
            ran += 1
            print(f"{'FAIL' if faults else 'ok  '} {group}.{case.name}")
            for fault in faults:
                print(f"       {fault}")
            failed += bool(faults)
    if failed:
        return 1
    # Every row skipped: the test did not run, which ctest is told.
    return 0 if ran else SKIPPED


if __name__ == "__main__":
    sys.exit(main())
