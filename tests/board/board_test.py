#!/usr/bin/python3
# The board on SQLite in one process, over HTTP: the committed records and records of
# the scripted player at several seeds and lengths, a forged claim, 99 ships, a
# stranger's script dressed as a record, the same record twice, two prefixes of one
# session, a copy with another comment under another key, hostile bodies, a flood,
# the board's order, a restart, and the host's tools.
import argparse
import glob
import os
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_client import Board, Failure, check, make_record, new_key, verifier  # noqa: E402

KEY_LIMIT = 10


def read(path):
    with open(path, "rb") as file:
        return file.read()


def notes(record):
    return [line for line in record.decode().splitlines() if line.startswith("# game ")]


def scores(board, query):
    status, value, _ = board.request("GET", "/api/board?" + query)
    check(status == 200, "board %s: %s %s" % (query, status, value))
    return value["entries"]


def main():
    parser = argparse.ArgumentParser()
    for name in ("board", "sim", "player", "source"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in ("board", "sim", "player", "source"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    work = tempfile.mkdtemp(prefix="board-test-")
    sim, env = verifier(args.sim, args.source, work)
    print("verifier:", sim)
    database = os.path.join(work, "board.sqlite")
    options = ["--database", database, "--table", os.path.join(args.source, "data/Colision.tbl"),
               "--sim", sim, "--workers", "2", "--work-dir", os.path.join(work, "proofs"),
               "--submissions-per-hour", str(KEY_LIMIT), "--address-submissions-per-hour",
               "1000", "--origin", "https://page.example"]
    log = os.path.join(work, "board.log")
    board = Board(args.board, options, log, env)
    try:
        run(board, args, work)
        board.stop()
        # A restart finds everything; the host's tools work on the stopped board.
        board = Board(args.board, options, log, env)
        restarted(board, args, work, database, options, env, log)
        board.stop()
    except Failure:
        print(board.errors(), file=sys.stderr)
        board.kill()
        raise
    addresses(args, work, env, sim)
    print("board test: all checks passed")


def addresses(args, work, env, sim):
    """The limit by address: X-Forwarded-For counts only behind --trust-proxy."""
    with open(os.path.join(args.source, "tests/records/hyperspace_death.rec"), "rb") as file:
        record = file.read()
    for trusted in (False, True):
        options = ["--database", os.path.join(work, "proxy-%d.sqlite" % trusted), "--sim", sim,
                   "--table", os.path.join(args.source, "data/Colision.tbl"), "--workers", "1",
                   "--submissions-per-hour", "100", "--address-submissions-per-hour", "2"]
        board = Board(args.board, options + (["--trust-proxy"] if trusted else []),
                      os.path.join(work, "proxy.log"), env)
        statuses = []
        for i, forwarded in enumerate(["10.0.0.1", "10.0.0.2", "10.0.0.1", "10.0.0.1",
                                       "10.0.0.3, 10.0.0.2"]):
            status, _, _ = board.request("POST", "/api/games?name=P%d" % i,
                                         record + b"frames %d\n" % i, new_key(),
                                         {"X-Forwarded-For": forwarded})
            statuses.append(status)
        # Behind a proxy the last address is the client's; without, all are 127.0.0.1.
        expected = [202, 202, 202, 429, 202] if trusted else [202, 202, 429, 429, 429]
        check(statuses == expected, "trust-proxy %s: %s" % (trusted, statuses))
        board.stop()


STATE = {}


def run(board, args, work):
    ada, bea, cat = new_key(), new_key(), new_key()
    committed = {os.path.basename(p): read(p)
                 for p in sorted(glob.glob(os.path.join(args.source, "tests/records/*.rec")))}

    # The committed records, one key: each proved, with the games its notes claim.
    ids = {}
    for name, record in committed.items():
        status, value = board.submit(record, ada, "Ada")
        check(status == 202, "%s: %s %s" % (name, status, value))
        ids[name] = value["id"]
    for name, ident in ids.items():
        verdict = board.wait(ident)
        check(verdict["status"] == "proved", "%s: %s" % (name, verdict))
        check(len(verdict["games"]) == len(notes(committed[name])), name)
        # extra_ship.rec's player raises the ships per game to 43 on the help screen
        # during its first game: the games after it rank on a board of their own.
        rules = [g["rules"] for g in verdict["games"]]
        if name == "extra_ship.rec":
            check(rules == ["standard"] + ["ships-43"] * (len(rules) - 1), "%s: %s" % (name, rules))
        else:
            check(all(r == "standard" for r in rules), "%s: %s" % (name, rules))
        check(verdict["proof"] == "proved by replay", name)

    # Records of the scripted player at other seeds and lengths, another key.
    made = {}
    for plan, seed in (("several-games", 2), ("several-games", 3), ("hyperspace-death", 5),
                       ("saucer-kill", 4)):
        record = make_record(args.player, args.source, work, plan, seed, "%s-%d.rec" % (plan, seed))
        status, value = board.submit(record, bea, "Bea \u00e9")
        check(status == 202, "%s %d: %s %s" % (plan, seed, status, value))
        made[(plan, seed)] = (value["id"], record)
    for (plan, seed), (ident, record) in made.items():
        verdict = board.wait(ident)
        check(verdict["status"] == "proved", "%s %d: %s" % (plan, seed, verdict))
        check(len(verdict["games"]) == len(notes(record)), "%s %d" % (plan, seed))

    # A forged claim: game 3's score raised.
    several = committed["several_games.rec"]
    forged = several.replace(b"# game 3 score 0002310", b"# game 3 score 0009310")
    status, value = board.submit(forged, cat, "Cat")
    check(status == 202 and value["id"] != ids["several_games.rec"], "forged: %s" % value)
    verdict = board.wait(value["id"])
    check(verdict["status"] == "refused", "forged: %s" % verdict)
    check("0009310" in verdict["reason"], "forged reason: %s" % verdict["reason"])
    status, _, _ = board.request("GET", "/api/games/%s/record" % value["id"])
    check(status == 404, "a refused record is not served")

    # 99 ships a game: proved, on a board of its own.
    ships = make_record(args.player, args.source, work, "hyperspace-death", 7, "ships99.rec",
                        b"203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n99\r\n1\r\n")
    status, value = board.submit(ships, cat, "Cat")
    check(status == 202, "99 ships: %s" % value)
    verdict = board.wait(value["id"])
    check(verdict["status"] == "proved", "99 ships: %s" % verdict)
    check(all(g["rules"] == "ships-99" for g in verdict["games"]), "99 ships: %s" % verdict)
    ships_id = value["id"]

    # A stranger's script dressed as a record: the verifier refuses it.
    stranger = read(os.path.join(args.source, "tests/strangers/boulder_count.sim"))
    dressed = (b"#! zader-sim --time-of-day 5 --check-crc32 Colision.tbl=0f738c98 "
               b"--made-by zader-1.0.0\n# zaderdata-hex 3230330d0a\n" + stranger)
    status, value = board.submit(dressed, cat, "Cat")
    check(status == 202, "stranger: %s" % value)
    verdict = board.wait(value["id"])
    check(verdict["status"] == "refused" and verdict["reason"], "stranger: %s" % verdict)

    # The same record twice: one submission.
    status, value = board.submit(committed["help_save.rec"], ada)
    check(status == 202 and value["id"] == ids["help_save.rec"] and not value["new"],
          "twice: %s" % value)
    check(value["status"] == "proved", "twice: %s" % value)

    # A copy with another comment, another key: the same submission, still Ada's.
    copy = several.replace(b"# A session of zader.", b"# My own session of zader.")
    status, value = board.submit(copy, cat, "Cat")
    check(status == 202 and value["id"] == ids["several_games.rec"] and not value["new"],
          "copy: %s" % value)
    # A copy that adds frames after the last game: another submission, the same games.
    longer = several.rstrip(b"\n").rsplit(b"\n", 1)[0] + b"\nframes 3\n"
    status, value = board.submit(longer, cat, "Cat")
    check(status == 202 and value["new"], "longer: %s" % value)
    verdict = board.wait(value["id"])
    check(verdict["status"] == "proved", "longer: %s" % verdict)
    status, mine, _ = board.request("GET", "/api/players/me", key=cat)
    check(status == 200, "me: %s" % mine)
    check(all(e["rules"] == "ships-99" for e in mine["entries"]),
          "Cat owns none of Ada's games: %s" % mine)

    # Two prefixes of one session: several_games' three games are saucer_kill's first.
    status, mine, _ = board.request("GET", "/api/players/me", key=ada)
    by_id = {}
    for entry in mine["entries"]:
        by_id.setdefault(entry["entry"], []).append(entry)
    check(all(len(v) == 1 for v in by_id.values()), "an entry listed twice")
    saucer = board.wait(ids["saucer_kill.rec"])
    small = board.wait(ids["several_games.rec"])
    check([g["entry"] for g in small["games"]] == [g["entry"] for g in saucer["games"][:3]],
          "prefix entries differ")
    owners = {e["entry"]: e["id"] for e in mine["entries"]}
    check(owners[small["games"][0]["entry"]] in (ids["several_games.rec"], ids["saucer_kill.rec"]),
          "prefix owner")
    distinct = set()
    for name in committed:
        distinct.update(g["entry"] for g in board.wait(ids[name])["games"])
    check(len(mine["entries"]) == len(distinct), "Ada's entries: %d of %d" %
          (len(mine["entries"]), len(distinct)))

    hostile(board, ada, several)
    flood(board, several)

    # The order: the standard board, each player's best once, ties to the earlier proof.
    best = scores(board, "rules=standard&period=all")
    check([e["name"] for e in best][:2] and len(best) == 2, "two players: %s" % best)
    check(best[0]["score"] >= best[1]["score"], "order")
    every = scores(board, "rules=standard&period=all&all=1&limit=100")
    keys = [(e["score"], -e["rank"]) for e in every]
    check(keys == sorted(keys, reverse=True), "every entry in order")
    check([e["rank"] for e in every] == list(range(1, len(every) + 1)), "ranks")
    check(every[0]["score"] == best[0]["score"], "the best first")
    standard = set()
    for name in committed:
        standard.update(g["entry"] for g in board.wait(ids[name])["games"]
                        if g["rules"] == "standard")
    check(len(every) == len(standard) + sum(
        len(board.wait(i)["games"]) for i, _ in made.values()), "every entry once")
    today = scores(board, "rules=standard&period=today&all=1&limit=100")
    month = scores(board, "rules=standard&period=month&all=1&limit=100")
    check(today == every and month == every, "all of it received today")
    page = scores(board, "rules=standard&all=1&limit=3&offset=2")
    check([e["entry"] for e in page] == [e["entry"] for e in every[2:5]], "paging")
    mine_marked = board.request("GET", "/api/board?all=1&limit=100", key=ada)[1]["entries"]
    check(any(e["mine"] for e in mine_marked) and not all(e["mine"] for e in mine_marked),
          "own entries marked")
    ships_board = scores(board, "rules=ships-99")
    check(len(ships_board) == 1 and ships_board[0]["name"] == "Cat", "ships-99: %s" % ships_board)
    check(ships_id == ships_board[0]["id"], "ships-99 id")
    for bad in ("rules=<b>", "period=week", "limit=0", "limit=101", "offset=-1", "limit=x"):
        status, value, _ = board.request("GET", "/api/board?" + bad)
        check(status == 400 and value["error"], "%s: %s" % (bad, status))
    # Around an entry: its rank and its neighbours.
    third = every[2]
    status, around, _ = board.request(
        "GET", "/api/board/around/%s?game=%d&all=1" % (third["id"], third["game"]))
    check(status == 200 and around["rank"] == 3, "around: %s" % around)
    check([e["entry"] for e in around["entries"]] == [e["entry"] for e in every[:11]],
          "around's neighbours")
    # The record of a proved game, for a replay.
    status, body, _ = board.request("GET", "/api/games/%s/record" % ids["several_games.rec"])
    check(status == 200 and body == several, "the record served")
    # CORS for the origins given, none for others.
    _, _, response = board.request("GET", "/api/board", headers={"Origin": "https://page.example"})
    check(response.getheader("Access-Control-Allow-Origin") == "https://page.example", "CORS")
    _, _, response = board.request("GET", "/api/board", headers={"Origin": "https://evil.example"})
    check(response.getheader("Access-Control-Allow-Origin") is None, "no CORS for others")
    # Health and metrics.
    status, value, _ = board.request("GET", "/healthz")
    check(status == 200 and value["ok"], "healthz")
    status, metrics, _ = board.request("GET", "/metrics")
    text = metrics.decode()
    check(status == 200 and "zader_board_queue_length 0\n" in text, "metrics: %s" % text)
    check('zader_board_refused{reason="the replay does not match the record"} 1' in text,
          "refusals by reason: %s" % text)
    # Entries on the other boards: the 99 ships' one, and extra_ship.rec's games at 43.
    elsewhere = 1 + sum(1 for name in committed for g in board.wait(ids[name])["games"]
                        if g["rules"] != "standard")
    STATE.update(ada=ada, cat=cat, ids=ids, every=every, ships=ships_id, several=several,
                 elsewhere=elsewhere)


def hostile(board, key, record):
    import gzip
    cases = [
        ("no key", lambda: board.submit(record, None, "X"), 401),
        ("a short key", lambda: board.submit(record, "abc", "X"), 401),
        ("a bidi name", lambda: board.submit(record, new_key(), "a\u202eb"), 400),
        ("a long name", lambda: board.submit(record, new_key(), "x" * 25), 400),
        ("no name for a new key", lambda: board.submit(record, new_key()), 400),
        ("a taken name", lambda: board.submit(record, new_key(), "Ada"), 409),
        ("not text", lambda: board.submit(b"#! zader-sim --made-by x\n\x00\x01", new_key(), "Y"),
         415),
        ("no record", lambda: board.submit(b"frames 10\n", new_key(), "Z"), 400),
        ("too large", lambda: board.submit(b"#" * (3 << 20), new_key(), "W"), 413),
        ("a gzip bomb", lambda: board.request(
            "POST", "/api/games?name=V", gzip.compress(b"#! zader-sim --made-by x\n" +
                                                        b"\n" * (17 << 20)), new_key(),
            {"Content-Encoding": "gzip"})[:2], 413),
    ]
    for name, send, expected in cases:
        status, value = send()
        check(status == expected, "%s: %s %s (expected %d)" % (name, status, value, expected))
        if isinstance(value, dict):
            check(value.get("error"), "%s gives a reason" % name)
    # gzip is accepted, and unpacks to the same submission.
    status, value = board.submit(record, key, gzipped=True)
    check(status == 202 and not value["new"], "gzip: %s %s" % (status, value))


def flood(board, record):
    key = new_key()
    answers = [board.submit(record + b"frames %d\n" % i, key, "Flood")
               for i in range(1, KEY_LIMIT + 3)]
    statuses = [s for s, _ in answers]
    check(statuses == [202] * KEY_LIMIT + [429, 429], "flood: %s" % statuses)
    _, _, response = board.request("POST", "/api/games?name=Flood", record, key)
    check(response.status == 429 and int(response.getheader("Retry-After")) > 0, "Retry-After")
    for _, value in answers[:KEY_LIMIT]:
        board.wait(value["id"])


def restarted(board, args, work, database, options, env, log):
    every = scores(board, "rules=standard&all=1&limit=100")
    check(every == STATE["every"], "the same board after a restart")
    ids = STATE["ids"]
    board.stop()
    tool = [args.board, "--database", database]
    import subprocess

    def host(*words, code=0):
        run = subprocess.run(tool + list(words), capture_output=True, timeout=300, env=env)
        check(run.returncode == code, "%s: %s %s" % (words, run.returncode, run.stderr))
        return run

    backup = os.path.join(work, "backup.sqlite")
    host("backup", backup)
    copy = sqlite3.connect(backup)
    check(copy.execute("SELECT COUNT(*) FROM entries").fetchone()[0] ==
          len(every) + STATE["elsewhere"], "the backup holds every entry")
    copy.close()
    reverify = host("reverify", "--table", os.path.join(args.source, "data/Colision.tbl"),
                    "--sim", options[options.index("--sim") + 1])
    check(reverify.stdout == b"", "every record proves again: %s" % reverify.stdout)
    # With another Colision.tbl no record proves: each is listed, and the exit is 1.
    table = os.path.join(work, "Colision.tbl")
    with open(os.path.join(args.source, "data/Colision.tbl"), "rb") as file:
        changed = bytearray(file.read())
    changed[-3] ^= 1
    with open(table, "wb") as file:
        file.write(changed)
    reverify = host("reverify", "--table", table, "--sim", options[options.index("--sim") + 1],
                    code=1)
    listed = {line.split()[0] for line in reverify.stdout.decode().splitlines()}
    proved = {i for i in ids.values()} | {STATE["ships"]}
    check(proved <= listed, "reverify lists what no longer proves: %d of %d" %
          (len(proved & listed), len(proved)))
    host("rename", "Cat", "Cato")
    host("rename", "Nobody", "Other", code=1)
    host("remove", STATE["ships"])
    host("remove", "0" * 64, code=1)
    from board_client import Board as Again
    again = Again(args.board, options, log, env)
    ships = scores(again, "rules=ships-99")
    check(ships == [], "removed: %s" % ships)
    status, _, _ = again.request("GET", "/api/games/" + STATE["ships"])
    check(status == 404, "a removed submission is gone")
    every = scores(again, "rules=standard&all=1&limit=100")
    names = {e["name"] for e in every}
    check("Ada" in names, "names: %s" % names)
    again.stop()
    import hashlib
    host("ban", hashlib.sha256(STATE["ada"].encode()).hexdigest())
    again = Again(args.board, options, log, env)
    left = scores(again, "rules=standard&all=1&limit=100")
    check(all(e["name"] != "Ada" for e in left), "a banned key's entries are gone")
    status, value = again.submit(STATE["several"] + b"frames 9\n", STATE["ada"])
    check(status == 403, "a banned key may not submit: %s" % status)
    board.process = again.process
    board.port = again.port


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print("board test FAILED:", failure, file=sys.stderr)
        sys.exit(1)
