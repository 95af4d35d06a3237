#!/usr/bin/python3
# The SQLite board's faults: killed (SIGKILL) while it proves and at chosen writes (the
# test build's kill points), a full disk (a small tmpfs), a read-only database (a
# read-only bind mount: root writes through file modes). After a restart every
# submission answered 202 is there, and each verdict was committed once.
# Usage: faults_test.py --case kill|disk|readonly --board B --sim S --source DIR
import argparse
import http.client
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_client import Board, Failure, check, new_key, verifier  # noqa: E402

SKIP = 77


def records(source, count, name="hyperspace_death.rec"):
    with open(os.path.join(source, "tests/records", name), "rb") as file:
        lines = file.read().rstrip(b"\n").split(b"\n")
    base = b"\n".join(line for line in lines if not line.startswith(b"# final")) + b"\n"
    return [base + b"frames %d\n" % (i + 1) for i in range(count)]


class Setup:
    def __init__(self, args, work, database):
        self.args = args
        self.work = work
        self.database = database
        self.sim, self.env = verifier(args.sim, args.source, work)
        self.log = os.path.join(work, "board.log")
        self.options = ["--database", database, "--sim", self.sim, "--workers", "2",
                        "--table", os.path.join(args.source, "data/Colision.tbl"),
                        "--work-dir", os.path.join(work, "proofs"),
                        "--submissions-per-hour", "0"]

    def board(self, kill_at=None):
        env = dict(self.env)
        if kill_at:
            env["ZADER_BOARD_KILL_AT"] = kill_at
        return Board(self.args.board, self.options, self.log, env, may_die=kill_at is not None)

    def all_there(self, answered):
        """A clean board on the same database proves every answered submission, once."""
        board = self.board()
        try:
            for ident in answered:
                verdict = board.wait(ident, seconds=300)
                check(verdict["status"] == "proved", "%s: %s" % (ident, verdict))
            board.stop()
        except Failure:
            print(board.errors(), file=sys.stderr)
            board.kill()
            raise
        db = sqlite3.connect(self.database)
        twice = db.execute("SELECT submission_id FROM verdict_log GROUP BY submission_id"
                           " HAVING COUNT(*) > 1").fetchall()
        check(twice == [], "committed twice: %s" % twice)
        db.close()


def send_until_dead(board, batch, key, answered):
    """Sends records until the board dies at its kill point; notes each 202."""
    if board.port is None:
        return
    for record in batch:
        try:
            status, value = board.submit(record, key, "Kim")
        except (OSError, http.client.HTTPException):
            return
        if status == 202:
            answered.add(value["id"])
        if board.process.poll() is not None:
            return


def case_kill(setup):
    key = new_key()
    answered = set()
    batch = records(setup.args.source, 60)
    # While it proves: the board stops dead at its third proof, with the child running.
    board = setup.board("proof:3")
    send_until_dead(board, batch[:6], key, answered)
    code = board.process.wait(timeout=120)
    check(code == -9, "killed at its third proof: %s" % code)
    check(len(answered) >= 2, "answered before the kill: %d" % len(answered))
    setup.all_there(answered)
    # At each of a range of writes: within a transaction, or right after one.
    sent = 6
    deaths = 0
    for write in range(1, 19):
        board = setup.board("write:%d" % write)
        send_until_dead(board, batch[sent:sent + 3], key, answered)
        sent += 3
        if board.process.poll() is None:
            # Not dead yet: its writes go on in its workers; wait for its end.
            try:
                board.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                board.kill()
        deaths += board.process.returncode == -9
        setup.all_there(answered)
    check(len(answered) >= 20, "answered: %d" % len(answered))
    check(deaths == 18, "the board died at each of its writes: %d" % deaths)
    print("kill: %d submissions through %d kills" % (len(answered), deaths + 1))


def mounted(command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          check=False).returncode == 0


def case_disk(setup, folder):
    key = new_key()
    answered = set()
    board = setup.board()
    full = None
    try:
        for record in records(setup.args.source, 200, "extra_ship.rec"):
            status, value = board.submit(record, key, "Kim")
            if status == 202:
                answered.add(value["id"])
                continue
            full = (status, value)
            break
        check(full is not None, "the disk never filled")
        check(full[0] in (503, 507) and "full" in full[1]["error"], "full: %s" % (full,))
        status, value, _ = board.request("GET", "/healthz")
        check(status == 200, "the board stays up with a full disk")
        board.stop()
    except Failure:
        print(board.errors(), file=sys.stderr)
        board.kill()
        raise
    check(mounted(["mount", "-o", "remount,size=256m", folder]), "tmpfs made larger")
    setup.all_there(answered)
    print("disk: %d submissions before the disk filled: %s" % (len(answered), full[1]["error"]))


def case_readonly(setup, target):
    key = new_key()
    answered = set()
    batch = records(setup.args.source, 20)
    board = setup.board()
    try:
        for record in batch[:5]:
            status, value = board.submit(record, key, "Kim")
            check(status == 202, "before: %s" % status)
            answered.add(value["id"])
        for ident in answered:
            board.wait(ident)
        board.stop()
    except Failure:
        print(board.errors(), file=sys.stderr)
        board.kill()
        raise
    # A mount with a writer on it cannot become read-only: the board is stopped first.
    check(mounted(["mount", "-o", "remount,bind,ro", target]), "remounted read-only")
    # Started on a read-only database, the board says why and stops; the file is untouched.
    before = open(setup.database, "rb").read()
    run = subprocess.run([setup.args.board, "--port", "0"] + setup.options, capture_output=True,
                         timeout=60, env=setup.env)
    check(run.returncode == 1 and b"read" in run.stderr.lower(),
          "start on read-only: %s %s" % (run.returncode, run.stderr))
    check(open(setup.database, "rb").read() == before, "the read-only file is unchanged")
    # The host's tools say so too.
    run = subprocess.run([setup.args.board, "--database", setup.database, "rename", "Kim", "Kit"],
                         capture_output=True, timeout=60)
    check(run.returncode == 1 and b"read" in run.stderr.lower(), "rename: %s" % run.stderr)
    check(mounted(["mount", "-o", "remount,bind,rw", target]), "remounted read-write")
    setup.all_there(answered)
    print("readonly: %s; %d submissions kept" % (run.stderr.decode().strip(), len(answered)))


FAKE_VERIFIERS = {
    "crash": ("kill -SEGV $$", "crashed (signal 11"),
    "loop": ("while :; do :; done", "ran out of time"),
    "sanitizer": ("echo '==7==ERROR: AddressSanitizer: heap-buffer-overflow' >&2; exit 1",
                  "sanitizer"),
    "writer": ("echo stolen > stolen.txt; echo '{\"verified\":true,\"games\":[]}'",
               "write a file"),
    "silent": ("exit 3", "no verdict (exit 3)"),
    "slow": ("sleep 3; exec \"$REAL\" \"$@\"", "cut short 3 times"),
}


def case_verifier(args, work):
    """Whatever the verifier does is a refusal with its reason, never the board's fault;
    a proof slower than its lease is never committed, and after three tries refused."""
    record = records(args.source, 1)[0]
    sim, env = verifier(args.sim, args.source, work)
    env["REAL"] = sim
    for name, (body, reason) in FAKE_VERIFIERS.items():
        fake = os.path.join(work, name + ".sh")
        with open(fake, "w") as file:
            file.write("#!/bin/bash\n" + body + "\n")
        os.chmod(fake, 0o755)
        database = os.path.join(work, name + ".sqlite")
        options = ["--database", database, "--sim", fake, "--workers", "1",
                   "--table", os.path.join(args.source, "data/Colision.tbl"),
                   "--work-dir", os.path.join(work, "proofs-" + name), "--proof-cpu-seconds", "1"]
        if name == "slow":
            options += ["--lease-seconds", "1"]
        board = Board(args.board, options, os.path.join(work, name + ".log"), env)
        try:
            status, value = board.submit(record, new_key(), "Kim")
            check(status == 202, "%s: %s" % (name, status))
            verdict = board.wait(value["id"], seconds=120)
            check(verdict["status"] == "refused" and reason in verdict["reason"],
                  "%s: %s" % (name, verdict))
            status, value, _ = board.request("GET", "/healthz")
            check(status == 200, "%s: the board stays up" % name)
            board.stop()
        except Failure:
            print(board.errors(), file=sys.stderr)
            board.kill()
            raise
        db = sqlite3.connect(database)
        logged = db.execute("SELECT COUNT(*) FROM verdict_log").fetchone()[0]
        check(logged == 1, "%s: %d verdicts logged" % (name, logged))
        db.close()
        check(not os.path.exists(os.path.join(work, "proofs-" + name, "stolen.txt")),
              "nothing written")
        print("verifier %s: %s" % (name, verdict["reason"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", required=True, choices=("kill", "disk", "readonly", "verifier"))
    for name in ("board", "sim", "source"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in ("board", "sim", "source"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    work = tempfile.mkdtemp(prefix="board-faults-")
    if args.case == "verifier":
        case_verifier(args, work)
        return 0
    if args.case == "kill":
        case_kill(Setup(args, work, os.path.join(work, "board.sqlite")))
        return 0
    folder = os.path.join(work, "db")
    os.mkdir(folder)
    if args.case == "disk":
        if not mounted(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", folder]):
            print("skipped: no tmpfs can be mounted here")
            return SKIP
        try:
            case_disk(Setup(args, work, os.path.join(folder, "board.sqlite")), folder)
        finally:
            mounted(["umount", folder])
        return 0
    source = os.path.join(work, "real")
    os.mkdir(source)
    if not mounted(["mount", "--bind", source, folder]):
        print("skipped: no bind mount can be made here")
        return SKIP
    try:
        case_readonly(Setup(args, work, os.path.join(folder, "board.sqlite")), folder)
    finally:
        mounted(["umount", folder])
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("faults test FAILED:", failure, file=sys.stderr)
        sys.exit(1)
