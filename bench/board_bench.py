#!/usr/bin/python3
# The board's benchmark (figures for bench/RESULTS.md, never a test's pass or fail):
#   proofs   the proofs' throughput on hour-long records against workers x one
#            zader-sim --verify's own rate;
#   listing  GET /api/board with a million entries, 200 clients at once (SQLite and
#            PostgreSQL), without and with Accept-Encoding as a browser sends it:
#            p50, p99, errors, and the board's resident memory;
#   kill     10,000 submissions through a SIGKILL: none lost, none proved twice.
# usage: board_bench.py BUILD_DIR [proofs|listing|kill ...] [--workers N]
import argparse
import os
import random
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests/board"))
from board_client import Board, Postgres, check, make_record, new_key, verifier  # noqa: E402

ENTRIES = 1000000
PLAYERS = 250000
CLIENTS = 200


def without_final(record):
    lines = record.rstrip(b"\n").split(b"\n")
    return b"\n".join(line for line in lines if not line.startswith(b"# final")) + b"\n"


def bench_proofs(build, work, workers):
    sim = os.path.join(build, "zader-sim")
    hour = make_record(os.path.join(build, "zader-record-player"), SOURCE, work, "hour", 1,
                       "hour.rec")
    run_dir = tempfile.mkdtemp(dir=work)
    subprocess.run(["cp", os.path.join(SOURCE, "data/Colision.tbl"), run_dir], check=True)
    single = []
    for _ in range(3):
        before = time.monotonic()
        subprocess.run([sim, "--verify", os.path.join(work, "hour.rec")], cwd=run_dir,
                       stdout=subprocess.DEVNULL, check=True)
        single.append(time.monotonic() - before)
    one = min(single)
    chosen, env = verifier(sim, SOURCE, work)
    count = workers * 6
    board = Board(os.path.join(build, "zader-board"),
                  ["--database", os.path.join(work, "proofs.sqlite"), "--sim", chosen,
                   "--table", os.path.join(SOURCE, "data/Colision.tbl"), "--workers",
                   str(workers), "--submissions-per-hour", "0"],
                  os.path.join(work, "proofs.log"), env)
    base = without_final(hour)
    key = new_key()
    before = time.monotonic()
    ids = [board.submit(base + b"frames %d\n" % (i + 1), key, "Hour")[1]["id"]
           for i in range(count)]
    for ident in ids:
        check(board.wait(ident, seconds=900)["status"] == "proved", ident)
    took = time.monotonic() - before
    board.stop()
    rate = count / took
    print("proofs: %d hour-long records (%d KB, %d games), %d workers, %.1f s: %.2f proofs/s;"
          " one zader-sim --verify %.2f s (%.2f/s); ratio %.2f of workers x single"
          % (count, len(hour) // 1024, hour.count(b"\n# game "), workers, took, rate, one,
             1 / one, rate / (workers / one)))


def fill_sqlite(path):
    db = sqlite3.connect(path)
    now = int(time.time())
    day = now - now % 86400
    month = day - (time.gmtime(now).tm_mday - 1) * 86400
    rng = random.Random(1)
    db.execute("BEGIN")
    db.executemany("INSERT INTO players (key_hash, name, first_seen) VALUES (?, ?, ?)",
                   (("%064x" % p, "player %d" % p, now) for p in range(PLAYERS)))
    db.executemany("INSERT INTO names (name, key_hash) VALUES (?, ?)",
                   (("player %d" % p, "%064x" % p) for p in range(PLAYERS)))
    best = {}
    rows = []
    for e in range(ENTRIES):
        player = e % PLAYERS
        points = rng.randrange(0, 200000) * 10
        rows.append(("e%063x" % e, "o%063x" % e, "s%063x" % e, 1, "%064x" % player, "standard",
                     points, "%07d" % points, 1 + points // 20000, 10000, now, day, month))
        if player not in best or points > best[player][0]:
            best[player] = (points, e + 1, "e%063x" % e)
    db.executemany("INSERT INTO entries (entry_id, outcome_id, submission_id, game, key_hash,"
                   " rules, points, score, level, frames, received, day, month)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    for period, start in (("all", 0), ("month", month), ("today", day)):
        db.executemany("INSERT INTO bests (rules, period, start, key_hash, points, seq, entry_id)"
                       " VALUES ('standard', ?, ?, ?, ?, ?, ?)",
                       ((period, start, "%064x" % p, b[0], b[1], b[2]) for p, b in best.items()))
    db.commit()
    db.execute("ANALYZE")
    db.close()


def fill_postgres(cluster, name):
    now = int(time.time())
    day = now - now % 86400
    month = day - (time.gmtime(now).tm_mday - 1) * 86400
    sql = """
    INSERT INTO players (key_hash, name, first_seen)
      SELECT lpad(to_hex(p), 64, '0'), 'player ' || p, {now} FROM generate_series(0, {players} - 1) p;
    INSERT INTO names (name, key_hash) SELECT name, key_hash FROM players;
    INSERT INTO entries (entry_id, outcome_id, submission_id, game, key_hash, rules, points,
                         score, level, frames, received, day, month)
      SELECT 'e' || lpad(to_hex(e), 63, '0'), 'o' || lpad(to_hex(e), 63, '0'),
             's' || lpad(to_hex(e), 63, '0'), 1, lpad(to_hex(e % {players}), 64, '0'),
             'standard', pts, lpad(pts::text, 7, '0'), 1, 10000, {now}, {day}, {month}
      FROM (SELECT e, (floor(random() * 200000) * 10)::bigint AS pts
            FROM generate_series(0, {entries} - 1) e) g;
    INSERT INTO bests (rules, period, start, key_hash, points, seq, entry_id)
      SELECT 'standard', p.period, p.start, key_hash, points, seq, entry_id
      FROM (SELECT DISTINCT ON (key_hash) key_hash, points, seq, entry_id FROM entries
            ORDER BY key_hash, points DESC, seq) b
      CROSS JOIN (VALUES ('all', 0::bigint), ('month', {month}), ('today', {day})) p(period, start);
    ANALYZE;
    """.format(now=now, day=day, month=month, players=PLAYERS, entries=ENTRIES)
    cluster.query(name, sql)
    # What autovacuum does within a minute of such a fill: it sets the visibility map,
    # without which each index-only scan of a listing visits the table for every row
    # it passes (a page at offset 4,900: 9 to 21 ms instead of 2).
    cluster.query(name, "VACUUM ANALYZE")


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def listing_paths():
    paths = ["/api/board", "/api/board?period=today", "/api/board?period=month",
             "/api/board?all=1", "/api/board?all=1&period=today"]
    rng = random.Random(2)
    paths += ["/api/board?offset=%d" % rng.randrange(0, 5000) for _ in range(20)]
    return paths


def bench_listing(build, work, kind, cluster=None):
    board_path = os.path.join(build, "zader-board")
    if kind == "sqlite":
        database = os.path.join(work, "million.sqlite")
        # The schema, made by the board itself, then the rows straight into the file.
        subprocess.run([board_path, "--database", database, "rename", "x", "y"],
                       stderr=subprocess.DEVNULL, check=False)
        before = time.monotonic()
        fill_sqlite(database)
    else:
        database = cluster.create("million")
        subprocess.run([board_path, "--database", database, "rename", "x", "y"],
                       stderr=subprocess.DEVNULL, check=False)
        before = time.monotonic()
        fill_postgres(cluster, "million")
    filled = time.monotonic() - before
    chosen, env = verifier(os.path.join(build, "zader-sim"), SOURCE, work)
    board = Board(board_path, ["--database", database, "--sim", chosen, "--workers", "1",
                               "--table", os.path.join(SOURCE, "data/Colision.tbl"),
                               "--max-connections", str(CLIENTS + 8)],
                  os.path.join(work, kind + ".log"), env)
    figures = []
    for label, each, key, encodings in (("anonymous", 500, None, None),
                                        ("as a browser asks (br)", 500, None, "gzip, deflate, br"),
                                        ("with a key", 50, new_key(), None)):
        load_env = dict(os.environ)
        if key:
            load_env["ZADER_BOARD_KEY"] = key
        if encodings:
            load_env["ZADER_BOARD_ACCEPT_ENCODING"] = encodings
        load = subprocess.run([os.path.join(build, "zader-board-load"), str(board.port),
                               str(CLIENTS), str(each)] + listing_paths(),
                              stdout=subprocess.PIPE, check=False, env=load_env)
        figures.append("%s, %d clients x %d: %s" % (label, CLIENTS, each,
                                                    load.stdout.decode().strip()))
    rss = resident_kb(board.process.pid)
    board.stop()
    print("listing on %s: %d entries of %d players (filled in %.0f s); %s; resident %d MB"
          % (kind, ENTRIES, PLAYERS, filled, "; ".join(figures), rss // 1024))


def bench_kill(build, work):
    chosen, env = verifier(os.path.join(build, "zader-sim"), SOURCE, work)
    database = os.path.join(work, "kill.sqlite")
    options = ["--database", database, "--sim", chosen, "--workers", "4",
               "--table", os.path.join(SOURCE, "data/Colision.tbl"),
               "--submissions-per-hour", "0"]
    with open(os.path.join(SOURCE, "tests/records/hyperspace_death.rec"), "rb") as file:
        base = without_final(file.read())
    log = os.path.join(work, "kill.log")
    board = Board(os.path.join(build, "zader-board"), options, log, env)
    keys = [new_key() for _ in range(50)]
    answered = set()
    total = 10000
    before = time.monotonic()
    for i in range(total):
        if i == total // 2:
            board.process.kill()
            board.process.wait()
            board = Board(os.path.join(build, "zader-board"), options, log, env)
        status, value = board.submit(base + b"frames %d\n" % (i + 1), keys[i % 50], "K%d" % (i % 50))
        check(status == 202, "%d: %s" % (i, status))
        answered.add(value["id"])
    for ident in answered:
        check(board.wait(ident, seconds=1800)["status"] == "proved", ident)
    took = time.monotonic() - before
    board.stop()
    db = sqlite3.connect(database)
    stored = db.execute("SELECT COUNT(*) FROM submissions WHERE state = 'proved'").fetchone()[0]
    twice = db.execute("SELECT COUNT(*) FROM (SELECT submission_id FROM verdict_log"
                       " GROUP BY submission_id HAVING COUNT(*) > 1)").fetchone()[0]
    logged = db.execute("SELECT COUNT(DISTINCT submission_id) FROM verdict_log").fetchone()[0]
    print("kill: %d submissions through a SIGKILL at %d, %.0f s: %d proved, %d logged,"
          " %d proved twice, %d lost" % (total, total // 2, took, stored, logged, twice,
                                         len(answered) - stored))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("parts", nargs="*", default=["proofs", "listing", "kill"])
    parser.add_argument("--workers", type=int, default=4)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="board-bench-")
    os.chmod(work, 0o755)
    print("host: %d cores; %s" % (os.cpu_count(), time.strftime("%Y-%m-%d %H:%M UTC",
                                                                   time.gmtime())))
    if "proofs" in args.parts:
        bench_proofs(build, work, args.workers)
    if "listing" in args.parts:
        bench_listing(build, work, "sqlite")
        try:
            cluster = Postgres(work)
        except (FileNotFoundError, OSError) as missing:
            print("listing on postgresql: skipped (%s)" % missing)
        else:
            try:
                bench_listing(build, work, "postgresql", cluster)
            finally:
                cluster.stop()
    if "kill" in args.parts:
        bench_kill(build, work)
    subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    main()
