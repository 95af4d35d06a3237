# What the board's tests and benchmark share: a board started as a child (its address
# read from its first line), requests with a key, the wait for a verdict (bounded in
# count and time, on the board's answers), records made by the scripted player, and
# the choice of zader-sim or its stand-in.
import gzip
import http.client
import json
import os
import secrets
import select
import shutil
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
STANDARD_SETTINGS = b"203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n3\r\n1\r\n"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def new_key():
    return secrets.token_hex(16)


def verifier(sim, source, work):
    """zader-sim if its verdict names the rules, else the stand-in over it, and the
    environment the board needs for it."""
    probe = os.path.join(work, "probe")
    os.makedirs(probe, exist_ok=True)
    shutil.copy(os.path.join(source, "data", "Colision.tbl"), probe)
    run = subprocess.run([sim, "--verify", os.path.join(source, "tests/records/several_games.rec"),
                          "--max-frames", "1000000"], cwd=probe, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, timeout=120, check=False)
    shutil.rmtree(probe)
    lines = run.stdout.decode("ascii", "replace").strip().splitlines()
    try:
        games = json.loads(lines[-1]).get("games", []) if lines else []
    except ValueError:
        games = []
    env = dict(os.environ)
    if games and all("rules" in game for game in games):
        return sim, env
    env["ZADER_BOARD_REAL_SIM"] = sim
    return os.path.join(HERE, "stub_sim.py"), env


def make_record(player, source, work, plan, seed, name, settings=STANDARD_SETTINGS):
    """A record of the scripted player's plan at a seed, in a fresh folder."""
    folder = tempfile.mkdtemp(dir=work)
    shutil.copy(os.path.join(source, "data", "Colision.tbl"), folder)
    with open(os.path.join(folder, "zaderdata"), "wb") as file:
        file.write(settings)
    out = os.path.join(work, name)
    subprocess.run([player, plan, out, str(seed)], cwd=folder, check=True,
                   stderr=subprocess.DEVNULL, timeout=600)
    shutil.rmtree(folder)
    with open(out, "rb") as file:
        return file.read()


class Board:
    """A zader-board child on a free port of 127.0.0.1."""

    def __init__(self, board, args, log, env=None, may_die=False):
        self.log = log
        with open(log, "ab") as errors:
            self.process = subprocess.Popen([board, "--port", "0", "--bind", "127.0.0.1"] + args,
                                            stdout=subprocess.PIPE, stderr=errors, env=env)
        deadline = time.monotonic() + 30
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
            if not ready:
                self.process.kill()
                raise Failure("the board printed no address in 30 s")
            chunk = os.read(self.process.stdout.fileno(), 1)
            if not chunk:
                if may_die and self.process.wait(timeout=60) == -9:
                    self.port = None  # stopped dead at a kill point before it listened
                    return
                raise Failure("the board ended before it listened: " + self.errors())
            line += chunk
        address = line.decode().strip()
        check(address.startswith("http://127.0.0.1:"), "address line: " + address)
        self.port = int(address.rsplit(":", 1)[1].strip("/"))

    def request(self, method, path, body=None, key=None, headers=None, timeout=60):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        sent = dict(headers or {})
        if key is not None:
            sent["Authorization"] = "Bearer " + key
        connection.request(method, path, body=body, headers=sent)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        kind = response.getheader("Content-Type", "")
        value = json.loads(data) if kind.startswith("application/json") else data
        return response.status, value, response

    def submit(self, record, key, name=None, gzipped=False):
        path = "/api/games" + ("?name=" + _quote(name) if name is not None else "")
        headers = {"Content-Type": "text/plain"}
        body = record
        if gzipped:
            body = gzip.compress(record)
            headers["Content-Encoding"] = "gzip"
        status, value, _ = self.request("POST", path, body, key, headers)
        return status, value

    def wait(self, ident, seconds=120, polls=20000):
        """The submission's state once it is decided: polled, bounded in count and time."""
        deadline = time.monotonic() + seconds
        for _ in range(polls):
            status, value, _ = self.request("GET", "/api/games/" + ident)
            check(status == 200, "GET %s: %s %s" % (ident, status, value))
            if value["status"] != "pending":
                return value
            if time.monotonic() > deadline:
                break
            time.sleep(0.02)  # between polls of the board, not a guess at a duration
        raise Failure("%s still pending after %s s" % (ident, seconds))

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=120)
        check(code == 0, "the board stopped with %s: %s" % (code, self.errors()))

    def errors(self):
        with open(self.log, "rb") as file:
            return file.read().decode(errors="replace")[-3000:]

    def kill(self):
        self.process.kill()
        self.process.wait(timeout=60)


def _quote(text):
    from urllib.parse import quote
    return quote(text, safe="")


class Postgres:
    """A throwaway PostgreSQL cluster: initdb in a temporary folder as the postgres user,
    listening on a Unix socket only (no TCP), trusted locally, stopped by stop()."""

    def __init__(self, work):
        import glob as globbing
        bins = sorted(globbing.glob("/usr/lib/postgresql/*/bin/initdb"))
        if not bins or os.geteuid() != 0:
            raise FileNotFoundError("PostgreSQL's initdb, run as root through runuser")
        self.bin = os.path.dirname(bins[-1])
        self.root = tempfile.mkdtemp(prefix="board-pg-", dir=work)
        os.chmod(work, 0o755)
        os.chmod(self.root, 0o755)
        self.data = os.path.join(self.root, "data")
        self.socket = os.path.join(self.root, "socket")
        os.mkdir(self.socket)
        shutil.chown(self.root, "postgres", "postgres")
        shutil.chown(self.socket, "postgres", "postgres")
        self.as_postgres([os.path.join(self.bin, "initdb"), "-D", self.data, "--auth=trust",
                          "-U", "postgres", "--no-sync"])
        self.as_postgres([os.path.join(self.bin, "pg_ctl"), "-D", self.data, "-w", "-l",
                          os.path.join(self.root, "log"), "-o",
                          "-c listen_addresses='' -c unix_socket_directories=%s "
                          "-c max_connections=200 -c fsync=on" % self.socket, "start"])

    def as_postgres(self, command):
        subprocess.run(["runuser", "-u", "postgres", "--"] + command, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120,
                       cwd=self.root)

    def create(self, name):
        self.as_postgres([os.path.join(self.bin, "createdb"), "-h", self.socket, "-U",
                          "postgres", name])
        return "postgresql:///%s?host=%s&user=postgres" % (name, self.socket)

    def query(self, name, sql):
        run = subprocess.run(["runuser", "-u", "postgres", "--", os.path.join(self.bin, "psql"),
                              "-h", self.socket, "-U", "postgres", "-d", name, "-At", "-c", sql],
                             check=True, stdout=subprocess.PIPE, timeout=120, cwd=self.root)
        return run.stdout.decode().splitlines()

    def stop(self):
        self.as_postgres([os.path.join(self.bin, "pg_ctl"), "-D", self.data, "-w", "-m", "fast",
                          "stop"])
