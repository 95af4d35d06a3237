#!/usr/bin/python3
# Two boards on one throwaway PostgreSQL: started at once (their migrations do not
# race), 2,000 submissions spread over both, one board killed (SIGKILL) in the middle
# and started again. Every submission answered 202 is proved exactly once: its verdict
# is in, and the log of commits holds it once.
import argparse
import os
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_client import Board, Failure, Postgres, check, new_key, verifier  # noqa: E402

SUBMISSIONS = 2000
KEYS = 20
SKIP = 77


def variants(source):
    """Distinct records that prove: committed short sessions without their final dump,
    a different number of frames after the last game."""
    bases = []
    for name in ("hyperspace_death.rec", "help_save.rec", "extra_ship.rec"):
        with open(os.path.join(source, "tests/records", name), "rb") as file:
            lines = file.read().rstrip(b"\n").split(b"\n")
        bases.append(b"\n".join(line for line in lines if not line.startswith(b"# final")) + b"\n")
    return [bases[i % 2] + b"frames %d\n" % (i + 1) for i in range(SUBMISSIONS)]


def main():
    parser = argparse.ArgumentParser()
    for name in ("board", "sim", "source"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in ("board", "sim", "source"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    work = tempfile.mkdtemp(prefix="board-pg-test-")
    try:
        cluster = Postgres(work)
    except (FileNotFoundError, OSError) as missing:
        print("skipped: no PostgreSQL cluster can be made here (%s)" % missing)
        return SKIP
    try:
        run(args, work, cluster)
    finally:
        cluster.stop()
    print("postgres test: all checks passed")
    return 0


def run(args, work, cluster):
    sim, env = verifier(args.sim, args.source, work)
    database = cluster.create("board")
    options = ["--database", database, "--table", os.path.join(args.source, "data/Colision.tbl"),
               "--sim", sim, "--workers", "3", "--submissions-per-hour", "0",
               "--lease-seconds", "30"]
    logs = [os.path.join(work, "a.log"), os.path.join(work, "b.log")]
    # Both at once on an empty database: one runs the migrations, the other waits.
    started = [None, None]
    threads = [threading.Thread(target=lambda i=i: started.__setitem__(
        i, Board(args.board, options + ["--work-dir", os.path.join(work, "w%d" % i)], logs[i],
                 env))) for i in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    check(all(started), "both boards started")
    boards = started
    check(cluster.query("board", "SELECT COUNT(*) FROM board_schema") == ["1"],
          "the migrations ran once")
    records = variants(args.source)
    keys = [new_key() for _ in range(KEYS)]
    answered = {}
    lost_in_flight = 0
    killed_at = SUBMISSIONS // 2
    try:
        for i, record in enumerate(records):
            if i == killed_at:
                boards[0].process.kill()  # SIGKILL, in the middle of its proofs
                boards[0].process.wait(timeout=60)
            board = boards[i % 2] if i < killed_at or i >= killed_at + 200 else boards[1]
            if i == killed_at + 200:
                boards[0] = Board(args.board, options + ["--work-dir", os.path.join(work, "w0")],
                                  logs[0], env)
                board = boards[0]
            try:
                status, value = board.submit(record, keys[i % KEYS], "P%d" % (i % KEYS))
            except OSError:
                # Sent to the board as it died: sent again to the other, as a client would.
                lost_in_flight += 1
                status, value = boards[1].submit(record, keys[i % KEYS], "P%d" % (i % KEYS))
            check(status == 202, "submission %d: %s %s" % (i, status, value))
            answered[value["id"]] = i
        check(len(answered) == SUBMISSIONS, "every submission answered: %d" % len(answered))
        # Wait for the queue to empty, on the board's own answers.
        for ident in answered:
            verdict = boards[answered[ident] % 2].wait(ident, seconds=600)
            check(verdict["status"] == "proved", "%s: %s" % (ident, verdict))
        pending = cluster.query("board", "SELECT COUNT(*) FROM submissions WHERE state = 'pending'")
        check(pending == ["0"], "nothing pending")
        counts = cluster.query("board", "SELECT submission_id, COUNT(*) FROM verdict_log"
                                        " GROUP BY submission_id HAVING COUNT(*) <> 1")
        check(counts == [], "a verdict committed twice: %s" % counts[:5])
        logged = cluster.query("board", "SELECT COUNT(DISTINCT submission_id) FROM verdict_log")
        check(logged == [str(SUBMISSIONS)], "verdicts logged: %s" % logged)
        stored = cluster.query("board", "SELECT COUNT(*) FROM submissions")
        check(stored == [str(SUBMISSIONS)], "submissions stored: %s" % stored)
        workers = cluster.query("board", "SELECT COUNT(DISTINCT worker) FROM verdict_log")
        check(int(workers[0]) >= 4, "both boards proved: %s workers" % workers)
        print("%d submissions, %d in flight at the kill, %s workers" %
              (len(answered), lost_in_flight, workers[0]))
        for board in boards:
            board.stop()
    except Failure:
        for board in boards:
            print(board.errors(), file=sys.stderr)
            board.kill()
        raise


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("postgres test FAILED:", failure, file=sys.stderr)
        sys.exit(1)
