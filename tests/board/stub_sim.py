#!/usr/bin/python3
# A stand-in for zader-sim --verify where the built zader-sim's verdict does not yet
# name each game's rules: it runs the real one (ZADER_BOARD_REAL_SIM) on the record and
# adds what the newer verdict holds (rules from the record's settings, the time of
# day, the table's CRC, both versions). The board's tests use it only then.
import json
import os
import subprocess
import sys
import zlib


def settings_of(record_lines):
    data = b"".join(bytes.fromhex(line.split()[2]) for line in record_lines
                    if line.startswith("# zaderdata-hex ") and len(line.split()) > 2)
    numbers = []
    for line in data.replace(b"\r\n", b"\n").replace(b"\r", b"\n").split(b"\n"):
        try:
            numbers.append(int(line.strip() or b"0"))
        except ValueError:
            numbers.append(0)
    numbers += [0] * (9 - len(numbers))
    default = numbers[:7] == [203, 205, 57, 200, 208, 49, 28]
    return {"shipsPerGame": numbers[7] % 256, "defaultControls": default,
            "colourMode": 1 if numbers[8] == 1 else 0}


def main():
    args = sys.argv[1:]
    if len(args) < 2 or args[0] != "--verify":
        print("stub_sim: --verify RECORD [--max-frames N]", file=sys.stderr)
        return 64
    record = args[1]
    run = subprocess.run([os.environ["ZADER_BOARD_REAL_SIM"], "--verify", record],
                         stdout=subprocess.PIPE, check=False)
    sys.stderr.flush()
    output = run.stdout.decode("ascii", "replace").strip().splitlines()
    if run.returncode < 0:
        os.kill(os.getpid(), -run.returncode)
    if not output:
        return run.returncode
    try:
        verdict = json.loads(output[-1])
    except ValueError:
        print(output[-1])
        return run.returncode
    if verdict.get("verified"):
        with open(record, encoding="ascii", errors="replace") as file:
            lines = file.read().splitlines()
        rules = settings_of(lines)
        for game in verdict.get("games", []):
            game["rules"] = rules
        words = lines[0].split() if lines else []
        if "--time-of-day" in words:
            verdict["timeOfDay"] = int(words[words.index("--time-of-day") + 1])
        with open("Colision.tbl", "rb") as table:
            verdict["crc32"] = {"Colision.tbl": "%08x" % (zlib.crc32(table.read()) & 0xffffffff)}
        if "--made-by" in words:
            verdict["madeBy"] = words[words.index("--made-by") + 1]
        verdict["replayedBy"] = "zader-1.0.0"
    print(json.dumps(verdict, separators=(",", ":")))
    return run.returncode


sys.exit(main())
